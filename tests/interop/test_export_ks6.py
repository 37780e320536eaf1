"""The export end to end: ks6-export runs the plug-in on estimates (the bundled sample and small ones made
here) with the bundled template; xlrd reads the workbook, and every number of the sheet "КС-6" is checked
against what this script computes from the estimate JSON alone. olefile reads the page header and footer,
xlwt writes faulty templates, and the failure texts are checked as the command shows them."""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import olefile
import xlrd
import xlwt

BIN = os.environ.get("KS6_BIN", "")
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "estimate.json")
MONTHS = ["январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь",
          "ноябрь", "декабрь"]
FAILURE = "Экспорт формы КС-6 простыня в MS Excel не получился!"
HEADING = ("Шаблон события \"PlugIn\": \r'Акт по ф. КС-6, создание и экспорт в MS Excel за год активного "
           "Акта'\r\r")


def run_export(folder, estimate, *args, env_extra=None):
    """Writes the estimate into the folder and exports it; (exit status, standard output)."""
    path = os.path.join(folder, "estimate.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(estimate, f, ensure_ascii=False)
    env = dict(os.environ, HOME=folder)  # the posix registry lives under HOME: none is set here
    env.update(env_extra or {})
    done = subprocess.run([os.path.join(BIN, "ks6-export"), path, *args], cwd=folder, env=env,
                          capture_output=True, timeout=300)
    return done.returncode, done.stdout.decode("utf-8")


def box(text):
    """A message box's text as the simulated host prints it: one line per carriage return."""
    return text.replace("\r", "\n")


# --- what the KS-6 sheet must show, computed from the estimate alone ------------------------------------

def rounded(value, places):
    return round(value + (1e-9 if value >= 0 else -1e-9), places)


def general_text(value):
    return ("%.15g" % value).replace(".", ",")


def month_number(text):
    return MONTHS.index(text) + 1


def amounts(acts, row, field):
    """The amounts of the acts for one row and field, leaving out acts that give none."""
    values = []
    for act in acts:
        entry = act["rows"][row] or {}
        if entry.get(field) is not None:
            values.append(float(entry[field]))
    return values


def total(acts, row, field, places):
    """The host's value of a formula joining the acts' amounts: none when no act gives one."""
    values = amounts(acts, row, field)
    return rounded(sum(values), places) if values else None


def money(value):
    """The estimate's cost as the title shows it: "272 260,50"."""
    text = "{:,.2f}".format(abs(value)).replace(",", " ").replace(".", ",")
    return ("-" if value < 0 and text.strip("0, ") else "") + text


def expected_sheet(estimate, act_id, totals, unit_cost=True):
    acts = estimate["acts"]
    active = [a for a in acts if str(a["id"]) == act_id][0]
    year = int(active["year"])
    in_year = [a for a in acts if int(a["year"]) <= year]
    measure = "VSEGO" if totals == "ВСЕГО" else "IPZ"
    precision = dict({"VOLUME": 3, "VSEGO": 2, "IPZ": 2, "RESULT": 2}, **estimate["main_table"].get("precisions", {}))
    rows = []
    positions = 0
    counted = 0
    after_other = False
    for r, row in enumerate(estimate["main_table"]["rows"]):
        cells = {}
        kind = row["kind"]
        if kind == "section":
            cells[0] = row["caption"]
        elif kind == "position":
            f = row["fields"]
            flags = int(f.get("ESTFLAG", 0))
            returned = flags & 32
            positions += 1
            volume = f.get("VOLUME")
            volume = rounded(float(volume), precision["VOLUME"]) if volume is not None else None
            numbered = not (flags & 1) and volume is not None and abs(volume) > 1e-12
            if numbered:
                counted += 1
            name = f.get("NAME", "")
            if returned:
                cut = min([i for i in (name.find("\r"), name.find("\n"), name.find("|")) if i >= 0], default=-1)
                name = name + " (возврат)" if cut < 0 else name[:cut] + " (возврат)" + name[cut:]
            cost_field = "IVOZVRAT" if returned else measure
            cost = f.get(cost_field)
            cost = rounded(float(cost), precision[measure]) if cost is not None else None
            cells[0] = str(positions)
            cells[1] = str(counted) if numbered else ""
            cells[2] = name
            cells[3] = f.get("CYP", "") + " " + (f.get("CYPNOTE", "") if numbered else "")
            cells[4] = f.get("ED", "")
            cells[5] = volume
            cells[7] = cost
            vol = volume or 0.0
            if unit_cost:
                cells[6] = "0" if vol <= 0.000001 else round((cost or 0.0) / vol, 4)
            act_cost = "IVOZVRAT" if returned else measure
            year_volume = year_cost = None
            for m in range(1, 13):
                month_acts = [a for a in acts if int(a["year"]) == year and month_number(a["month"]) == m]
                if not month_acts:
                    continue
                v = total(month_acts, r, "VOLUME", precision["VOLUME"])
                c = total(month_acts, r, act_cost, precision[measure])
                since = [a for a in acts
                         if int(a["year"]) < year or (int(a["year"]) == year and month_number(a["month"]) <= m)]
                cells[8 + 3 * (m - 1)] = v
                cells[9 + 3 * (m - 1)] = c
                cells[10 + 3 * (m - 1)] = total(since, r, act_cost, precision[measure])
                year_volume = (year_volume or 0.0) + (v or 0.0)
                year_cost = (year_cost or 0.0) + (c or 0.0)
            cells[44] = None if year_volume is None else rounded(year_volume, precision["VOLUME"])
            cells[45] = None if year_cost is None else rounded(year_cost, precision[measure])
            cells[46] = total(in_year, r, "VOLUME", precision["VOLUME"])
            cells[47] = total(in_year, r, act_cost, precision[measure])
        elif kind == "result":
            f = row["fields"]
            caption = f.get("CAPTION", "")
            while "{*" in caption and "*}" in caption[caption.index("{*"):]:
                start = caption.index("{*")
                caption = caption[:start] + caption[caption.index("*}", start) + 2:]
            cells[2] = caption
            result = f.get("RESULT")
            cells[7] = rounded(float(result), precision["RESULT"]) if result is not None else None
            # A result line's amounts are costs: each month's under the month's cost, the year's under
            # the year's cost, all acts' under the cost since the start of the works.
            for m in range(1, 13):
                month_acts = [a for a in acts if int(a["year"]) == year and month_number(a["month"]) == m]
                if month_acts:
                    cells[9 + 3 * (m - 1)] = total(month_acts, r, "RESULT", precision["RESULT"])
            year_acts = [a for a in acts if int(a["year"]) == year]
            if year_acts:
                cells[45] = total(year_acts, r, "RESULT", precision["RESULT"])
            cells[47] = total(in_year, r, "RESULT", precision["RESULT"])
        else:
            after_other = True
        rows.append((kind, cells, after_other))
    return rows


# --- reading the workbook independently ----------------------------------------------------------------

def biff_records(path):
    """(record type, body) of the Workbook stream, in order."""
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream("Workbook").read()
    position = 0
    while position + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, position)
        yield kind, data[position + 4:position + 4 + length]
        position += 4 + length


def header_and_footer(path, sheet_number):
    """HEADER and FOOTER texts of the n-th worksheet substream (0-based)."""
    substream = -1
    found = {}
    for kind, body in biff_records(path):
        if kind == 0x0809:
            substream += 1
        if substream - 1 == sheet_number and kind in (0x0014, 0x0015) and body:
            count, flags = struct.unpack_from("<HB", body, 0)
            raw = body[3:]
            found[kind] = raw[:2 * count].decode("utf-16-le") if flags & 1 else raw[:count].decode("latin-1")
    return found.get(0x0014, ""), found.get(0x0015, "")


def sheet_records(path, sheet_number, nested=True):
    """(record type, body) of the n-th sheet substream (0-based), with the substreams inside it (an
    embedded chart's) unless nested is False."""
    substream = -1
    depth = 0
    for kind, body in biff_records(path):
        if kind == 0x0809:
            depth += 1
            if depth == 1:
                substream += 1
        if substream - 1 == sheet_number and (nested or depth == 1):
            yield kind, body
        if kind == 0x000A:
            depth -= 1


def page_setup(path, sheet_number):
    """The page setup records of a worksheet: SETUP (paper, scale, fit, orientation), the margins, the
    fit-to-pages flag of WSBOOL and the centring; the left and centre parts of the footer."""
    names = {0x00A1: "SETUP", 0x0026: "LEFTMARGIN", 0x0027: "RIGHTMARGIN", 0x0028: "TOPMARGIN",
             0x0029: "BOTTOMMARGIN", 0x0083: "HCENTER", 0x0084: "VCENTER"}
    found = {}
    for kind, body in sheet_records(path, sheet_number, nested=False):
        if kind in names:
            found[names[kind]] = body if kind != 0x00A1 else body[:16] + body[32:]  # without the resolutions
        elif kind == 0x0081:
            found["WSBOOL fit to page"] = body[1] & 0x01
    return found


def print_to_pdf(soffice, workbook, folder):
    out = os.path.join(folder, "pdf")
    subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                    "--convert-to", "pdf", "--outdir", out, workbook], capture_output=True, timeout=300,
                   check=True)
    return os.path.join(out, os.path.splitext(os.path.basename(workbook))[0] + ".pdf")


def pdf_page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True).stdout.decode("utf-8")
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def pdf_page_text(pdf, page):
    return subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                          capture_output=True, check=True).stdout.decode("utf-8")


def pdf_page_size(pdf, page):
    info = subprocess.run(["pdfinfo", "-f", str(page), "-l", str(page), pdf], capture_output=True,
                          check=True).stdout.decode("utf-8")
    found = re.search(r"size:\s+([\d.]+) x ([\d.]+) pts(?: \((\w+)\))?", info)
    return float(found.group(1)), float(found.group(2)), found.group(3)


class ExportTest(unittest.TestCase):
    def setUp(self):
        if not BIN or not os.path.exists(os.path.join(BIN, "ks6-export")):
            self.skipTest("KS6_BIN does not hold ks6-export")
        self.folder = tempfile.mkdtemp(prefix="ks6-export-test-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def export(self, estimate, *args, **kwargs):
        status, output = run_export(self.folder, estimate, *args, **kwargs)
        self.assertEqual(status, 0, output)
        workbook = output.strip().splitlines()[-1]
        self.assertTrue(os.path.exists(workbook), workbook)
        return workbook, output

    def check_ks6(self, workbook, estimate, act_id, totals, unit_cost=True):
        book = xlrd.open_workbook(workbook, formatting_info=True)
        sheet = book.sheet_by_name("КС-6")
        expected = expected_sheet(estimate, act_id, totals, unit_cost)
        self.assertLessEqual(sheet.ncols, 48)
        # The example rows are gone: the table's rows start at row 4, one sheet row each.
        self.assertEqual(sheet.nrows, 4 + len(expected))
        self.assertEqual(sheet.cell_value(3, 0), "1")
        for index, (kind, cells, _) in enumerate(expected):
            row = 4 + index
            for column in range(48):
                want = cells.get(column)
                got = sheet.cell_value(row, column) if column < sheet.ncols else ""
                where = "row %d (%s) column %d" % (row, kind, column)
                if want is None:
                    self.assertEqual(got, "", where)
                elif isinstance(want, str):
                    self.assertEqual(got, want, where)
                else:
                    self.assertIsInstance(got, float, where)
                    self.assertAlmostEqual(got, want, places=4 if column == 6 else 3, msg=where)
        return book

    def check_requisites_and_title(self, book, estimate, act_id):
        act = [a for a in estimate["acts"] if str(a["id"]) == act_id][0]
        requisites = book.sheet_by_name("Реквизиты")
        self.assertEqual(requisites.visibility, 1)
        for name, row, text in (("акт№", 1, str(act["id"])), ("актмесяц", 2, act["month"]),
                                ("актгод", 3, str(act["year"])), ("актпериод", 4, act.get("period", ""))):
            named = [n.area2d() for n in book.name_map[name]]
            self.assertEqual(len(named), 1, name)
            self.assertEqual(named[0][0].name, "Реквизиты", name)
            self.assertEqual(named[0][1:], (row, row + 1, 1, 2), name)
            self.assertEqual(requisites.cell_value(row, 1), text, name)
        title = book.sheet_by_name("Титул")
        self.assertEqual(title.cell_value(13, 0), "по акту № %s за %s %s г." % (act["id"], act["month"], act["year"]))
        self.assertEqual(title.cell_value(15, 1), act.get("period", ""))
        results = [r["fields"]["RESULT"] for r in estimate["main_table"]["rows"]
                   if r["kind"] == "result" and r["fields"].get("RESULT") is not None]
        self.assertEqual(title.cell_value(9, 1), money(rounded(results[-1], 2)) + " руб.")
        # Every requisite of the file reaches the sheet, the last one too: the host's own closing row is
        # the one left out.
        for i, requisite in enumerate(estimate.get("requisites", [])):
            self.assertEqual(requisites.cell_value(10 + i, 0), requisite["id"])
            self.assertEqual(requisites.cell_value(10 + i, 1), requisite["value"])
        given = {r["id"]: r["value"] for r in estimate.get("requisites", [])}
        self.assertEqual(title.cell_value(3, 1), given.get("Заказчик", "________________"))
        self.assertEqual(title.cell_value(5, 1), given.get("Объект", "________________"))
        self.assertEqual(title.cell_value(26, 0), "Составил")
        self.assertEqual(title.cell_value(26, 1), given.get("Составил", "________________"))
        for row in range(title.nrows):
            for column in range(title.ncols):
                self.assertFalse(str(title.cell_value(row, column)).startswith("="), (row, column))
        return title

    def check_page(self, workbook, book):
        header, footer = header_and_footer(workbook, book.sheet_names().index("КС-6"))
        self.assertIn('&"Courier New,курсив"&6Программный комплекс "Ривалон"', header)
        self.assertIn('&8Форма КС-6&"Courier New,курсив"&6', footer)
        index = book.sheet_names().index("КС-6")
        titles = [n for n in book.name_map["print_titles"] if n.scope == index]
        self.assertEqual(len(titles), 1)
        areas = sorted((ref.coords[2:] for ref in titles[0].result.value))
        self.assertEqual(areas, [(0, 4, 0, 256), (0, 65536, 0, 2)])

    def check_libreoffice_opens(self, workbook, title_text):
        """LibreOffice converts the workbook; its first sheet, the title page, shows the act."""
        soffice = shutil.which("soffice")
        if soffice is None:
            self.skipTest("LibreOffice is not installed")
        out = os.path.join(self.folder, "lo")
        subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + os.path.join(self.folder, "profile"),
                        "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out, workbook],
                       capture_output=True, timeout=300, check=True)
        with open(os.path.join(out, os.path.splitext(os.path.basename(workbook))[0] + ".csv"), encoding="utf-8") as f:
            self.assertIn(title_text, f.read())

    def test_sample_both_totals_kinds(self):
        with open(SAMPLE, encoding="utf-8") as f:
            estimate = json.load(f)
        shutil.copytree(os.path.join(os.path.dirname(SAMPLE), "books"), os.path.join(self.folder, "books"))
        act_id = str(estimate["acts"][-1]["id"])
        for totals in ("ВСЕГО", "ИПЗ"):
            with self.subTest(totals=totals):
                workbook, _ = self.export(estimate, "--totals", totals)
                book = self.check_ks6(workbook, estimate, act_id, totals)
                title = self.check_requisites_and_title(book, estimate, act_id)
                self.assertEqual(title.cell_value(8, 1), "№ 47-КР от 15.10.2023 г.")
                self.assertEqual(title.cell_value(26, 1), "Инженер-сметчик Петрова А.В.")
                self.check_page(workbook, book)
        self.check_libreoffice_opens(workbook, "по акту № 6 за март 2024 г.")
        # Two runs beside the same estimate: numbered 1 and 2.
        names = sorted(n for n in os.listdir(self.folder) if n.endswith(".xls"))
        self.assertEqual(names, ["Капремонт школы №51.xls", "Капремонт школы №52.xls"])

    def test_sample_workbook_bytes_are_as_recorded(self):
        """The sample's workbooks are the bytes recorded in tests/data/export: a change in what the export
        writes (a value, a format, a width, the order of the records) shows here even where the readers
        above see nothing. When a change is meant, the new workbook (its path is in the message) replaces
        the recorded one in the same commit."""
        recorded = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "export")
        shutil.copy(SAMPLE, self.folder)
        shutil.copytree(os.path.join(os.path.dirname(SAMPLE), "books"), os.path.join(self.folder, "books"))
        env = dict(os.environ, HOME=self.folder)
        for totals, name in (("ВСЕГО", "ks6-sample-vsego.xls"), ("ИПЗ", "ks6-sample-ipz.xls")):
            with self.subTest(totals=totals):
                done = subprocess.run([os.path.join(BIN, "ks6-export"), "estimate.json", "--totals", totals],
                                      cwd=self.folder, env=env, capture_output=True, timeout=300)
                self.assertEqual(done.returncode, 0, done.stdout.decode("utf-8"))
                workbook = os.path.join(self.folder, done.stdout.decode("utf-8").strip().splitlines()[-1])
                with open(workbook, "rb") as f:
                    written = f.read()
                with open(os.path.join(recorded, name), "rb") as f:
                    expected = f.read()
                if written != expected:
                    kept = os.path.join(tempfile.gettempdir(), name)
                    shutil.copy(workbook, kept)
                    first = next((i for i, (a, b) in enumerate(zip(written, expected)) if a != b),
                                 min(len(written), len(expected)))
                    self.fail("%s differs from the recorded workbook from byte %d (%d bytes against %d); "
                              "the new one is kept at %s" % (totals, first, len(written), len(expected), kept))

    def check_row_heights(self, book):
        """A row whose texts take several lines is tall enough for all of them; others keep their height."""
        sheet = book.sheet_by_name("КС-6")
        several = 0
        for row in range(4, sheet.nrows):
            lines = max(str(sheet.cell_value(row, c)).count("\n") + 1 for c in range(sheet.ncols))
            info = sheet.rowinfo_map.get(row)
            if lines == 1:
                continue
            several += 1
            font = book.font_list[book.xf_list[sheet.cell_xf_index(row, 2)].font_index]
            self.assertIsNotNone(info, row)
            # Each line as high as the font's size and a little more: the lines do not overprint.
            self.assertGreaterEqual(info.height, lines * font.height * 1.15, row)
        return several

    def test_sample_printed_pages(self):
        """LibreOffice prints the sample's workbook: the title page, then the pages of "КС-6", each with
        the form's heading rows and its number among the sheet's pages; the template's page setup holds."""
        soffice = shutil.which("soffice")
        if soffice is None or shutil.which("pdftotext") is None:
            self.skipTest("LibreOffice or poppler-utils is not installed")
        with open(SAMPLE, encoding="utf-8") as f:
            estimate = json.load(f)
        shutil.copytree(os.path.join(os.path.dirname(SAMPLE), "books"), os.path.join(self.folder, "books"))
        workbook, _ = self.export(estimate)
        book = xlrd.open_workbook(workbook, formatting_info=True)
        self.assertEqual(self.check_row_heights(book), 1)  # the return position's name of two lines
        template = os.path.join(BIN, "Template", "Excel", "КС6-Простыня.xls")
        ks6 = book.sheet_names().index("КС-6")
        setup = page_setup(workbook, ks6)
        self.assertEqual(setup, page_setup(template, ks6))
        pdf = print_to_pdf(soffice, workbook, self.folder)
        pages = pdf_page_count(pdf)
        texts = [pdf_page_text(pdf, page) for page in range(1, pages + 1)]
        self.assertIn("ЖУРНАЛ УЧЕТА ВЫПОЛНЕННЫХ РАБОТ", texts[0])
        self.assertIn("Составил", texts[0])
        self.assertIn("Инженер-сметчик Петрова А.В.", texts[0])
        # The requisites sheet is hidden and not printed. The form is fitted to two pages across; the
        # sample's rows, their names wrapped within the template's width of the names column, go on two
        # pages down.
        self.assertEqual(pages, 1 + 2 * 2)
        for number, text in enumerate(texts[1:], start=2):
            with self.subTest(page=number):
                # The heading rows with the title columns (the number columns), and the page's header and
                # footer; LibreOffice numbers the pages of the whole print.
                for heading in ("п/п", "№ по", "смете", "Объем", "Стоимость,", "с начала"):
                    self.assertIn(heading, text)
                self.assertIn("Лист %d из %d" % (number, pages), text)
                self.assertIn('Программный комплекс "Ривалон"', text)
                self.assertNotIn("Форма КС-6 Форма КС-6", text)
                self.assertIn("Форма КС-6 выгружена", text)
        # The return position's name shows both its lines, the second on a line of its own.
        self.assertRegex(texts[1], r"\n\s+от демонтажа трубопроводов\n")
        portrait = setup["SETUP"][10] & 0x02
        for page in range(2, pages + 1):
            width, height, paper = pdf_page_size(pdf, page)
            self.assertEqual(paper, "A3", page)
            self.assertEqual(width < height, bool(portrait), page)

    def test_small_estimates(self):
        for name, estimate, act_id in small_estimates():
            with self.subTest(estimate=name):
                for totals in ("ВСЕГО", "ИПЗ"):
                    workbook, _ = self.export(estimate, "--act", act_id, "--totals", totals)
                    book = self.check_ks6(workbook, estimate, act_id, totals)
                    self.check_requisites_and_title(book, estimate, act_id)
                    os.remove(workbook)
                for switch, shown in (("0", False), ("нет", False), ("1", True), ("true", True)):
                    workbook, _ = self.export(estimate, "--act", act_id, "--unit-cost", switch)
                    self.check_ks6(workbook, estimate, act_id, "ВСЕГО", unit_cost=shown)
                    os.remove(workbook)

    def test_unwritable_folder_falls_back_to_a_temporary_file(self):
        estimate = small_estimates()[0][1]
        estimate = dict(estimate, file_name="/proc/Объект.est")
        temporary = os.path.join(self.folder, "tmp")
        os.mkdir(temporary)
        workbook, output = self.export(estimate, "--act", "2", env_extra={"TMP": temporary})
        self.assertEqual(os.path.dirname(workbook), temporary)
        # The command says so rather than leaving the user to look for the workbook.
        self.assertIn("The folder /proc/ cannot be written: the workbook went to the temporary folder\n", output)
        self.assertRegex(os.path.basename(workbook), r"^bxl[0-9A-F]{4}1\.xls$")
        self.check_ks6(workbook, estimate, "2", "ВСЕГО")

    def test_values_the_form_cannot_show(self):
        """A position value beyond what a sheet shows ends the export with the failure box and its reason."""
        base = small_estimates()[1][1]
        cases = [("VOLUME", 1e308, "Row 0 of the KS-6 table, column F: the number 1E308 is beyond the largest a "
                                   "sheet shows (9,99999999999999E+307)"),
                 ("NAME", "а" * 65536, "Row 0 of the KS-6 table, column C: a text of 65536 characters is longer "
                                       "than a cell holds (65535)")]
        for field, value, reason in cases:
            with self.subTest(field=field):
                estimate = json.loads(json.dumps(base))
                estimate["main_table"]["rows"][0]["fields"][field] = value
                status, output = run_export(self.folder, estimate, "--act", "A")
                self.assertEqual(status, 1, output[-500:])
                self.assertIn(box(FAILURE + "\r" + reason) + "\n", output)
        self.assertEqual([n for n in os.listdir(self.folder) if n.endswith(".xls")], [])

    def test_template_faults_through_the_command(self):
        estimate = small_estimates()[0][1]
        bundled = os.path.join(BIN, "Template", "Excel", "КС6-Простыня.xls")
        capitals = os.path.join(self.folder, "Шаблон.XLS")
        shutil.copy(bundled, capitals)
        not_set = HEADING + "не задан или не существует. Задайте шаблон"
        wrong = HEADING + "Неправильно задан шаблон. \r%s\r\r. Выберете правильный шаблон или переустановите \"PlugIn\"."
        missing = "\rОтсутствует обязательный лист шаблона'"
        cases = [(os.path.join(self.folder, "нет.xls"), not_set), (capitals, not_set)]
        for sheets, fault in ((["Титул", "КС-6"], missing + "Реквизиты"),
                              (["Реквизиты", "КС-6"], missing + "Титул' - с форматированием титульного листа."),
                              (["Реквизиты", "Титул"], missing + "КС-6")):
            made = xlwt.Workbook(encoding="utf-8")
            for sheet in sheets:
                made.add_sheet(sheet).write(0, 0, sheet)
            path = os.path.join(self.folder, "-".join(sheets) + ".xls")
            made.save(path)
            cases.append((path, wrong % fault))
        for template, error in cases:
            with self.subTest(template=template):
                status, output = run_export(self.folder, estimate, "--act", "2", "--template", template)
                self.assertEqual(status, 1, output)
                self.assertIn(box(FAILURE + "\r" + error) + "\n", output)
        self.assertEqual([n for n in os.listdir(self.folder) if n.startswith("Объект")], [])


    def test_long_names_and_characters_outside_the_code_page(self):
        """A name of 480 characters wraps in the names column, which keeps the template's width, and prints
        whole; м³, Ø, ≤ and × reach the workbook as they are."""
        soffice = shutil.which("soffice")
        estimate = json.loads(json.dumps(small_estimates()[1][1]))
        words = ["слово%03d" % i for i in range(53)]
        name = " ".join(words) + " Ø57×3,5 ≤ 10"
        self.assertGreaterEqual(len(name), 480)
        fields = estimate["main_table"]["rows"][0]["fields"]
        fields.update({"NAME": name, "ED": "м³", "CYP": "ФЕР×1", "CYPNOTE": "≤"})
        estimate["main_table"]["rows"][1]["fields"]["CAPTION"] = "Итого Ø {*скрыто*}≤ ×"
        estimate["acts"][0]["period"] = "декабрь ×"
        estimate["requisites"] = [{"id": "Объект", "value": "Труба Ø57, 1000 м³"}, {"id": "Отметка ≤", "value": "1"}]
        workbook, output = self.export(estimate, "--act", "A")
        # A requisite's identifier stays in the code page (it becomes a defined name): the command says what
        # it lost.
        self.assertIn('Characters the code page lacks became "?" in:\n  requisites[1].id: ≤\n', output)
        book = self.check_ks6(workbook, estimate, "A", "ВСЕГО")
        sheet = book.sheet_by_name("КС-6")
        self.assertEqual(sheet.cell_value(4, 4), "м³")
        self.assertEqual(sheet.cell_value(4, 2), name)
        self.assertEqual(sheet.cell_value(5, 2), "Итого Ø ≤ ×")
        title = book.sheet_by_name("Титул")
        self.assertEqual(title.cell_value(5, 1), "Труба Ø57, 1000 м³")
        self.assertEqual(title.cell_value(15, 1), "декабрь ×")
        template = xlrd.open_workbook(os.path.join(BIN, "Template", "Excel", "КС6-Простыня.xls"),
                                      formatting_info=True).sheet_by_name("КС-6")
        self.assertEqual(sheet.colinfo_map[2].width, template.colinfo_map[2].width)
        if soffice is None or shutil.which("pdftotext") is None:
            self.skipTest("LibreOffice or poppler-utils is not installed")
        pdf = print_to_pdf(soffice, workbook, self.folder)
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8")
        # Every word of the name is printed: none is cut off below the row or right of the column.
        missing = [w for w in words if w not in text]
        self.assertEqual(missing, [])
        self.assertIn("Ø57×3,5 ≤ 10", text)
        self.assertIn("м³", text)

    def test_refusals_write_nothing(self):
        """More rows than a sheet takes, and options the command does not take, are refused before anything
        is built; no workbook is written."""
        rows = 65537
        estimate = {"file_name": "Большая.est", "environment": {"server_computer": "S", "books_path": "books"},
                    "main_table": {"rows": [{"kind": "position", "fields": {"NAME": "п", "VOLUME": 1}}] * rows},
                    "acts": [{"id": "1", "year": 2024, "month": "май", "rows": [None] * rows}]}
        status, output = run_export(self.folder, estimate)
        self.assertEqual(status, 1, output[-500:])
        self.assertIn(box(FAILURE + "\rОШИБКА: The estimate has 65537 rows; a KS-6 sheet takes at most 65516 (a "
                          "sheet holds 65536 rows, and the template's heading and example rows take 20)") + "\n",
                      output)
        estimate = small_estimates()[0][1]
        for args, message in ((["--unit-cost", "может"], '--unit-cost: "может" is not a switch value'),
                              (["--totals", "СУММА"], '--totals: "СУММА" is not one of the choices of P0003')):
            path = os.path.join(self.folder, "estimate.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(estimate, f, ensure_ascii=False)
            done = subprocess.run([os.path.join(BIN, "ks6-export"), path, *args], cwd=self.folder,
                                  env=dict(os.environ, HOME=self.folder), capture_output=True, timeout=300)
            self.assertEqual(done.returncode, 2)
            self.assertTrue(done.stderr.decode("utf-8").startswith(message), done.stderr)
        self.assertEqual([n for n in os.listdir(self.folder) if n.endswith(".xls")], [])

    def test_template_edited_in_libreoffice(self):
        """docs/template.md's contract: a template edited the allowed ways in LibreOffice (a font, a column's
        width, a sheet of its own) exports; one with a row inserted above the heading is refused."""
        soffice = shutil.which("soffice")
        if soffice is None:
            self.skipTest("LibreOffice is not installed")
        bundled = os.path.join(BIN, "Template", "Excel", "КС6-Простыня.xls")
        restyled = os.path.join(self.folder, "restyled.xls")
        shifted = os.path.join(self.folder, "shifted.xls")
        edit_in_libreoffice(soffice, self.folder, bundled, restyled, insert_row=False)
        edit_in_libreoffice(soffice, self.folder, bundled, shifted, insert_row=True)
        estimate = small_estimates()[0][1]
        workbook, _ = self.export(estimate, "--act", "2", "--template", restyled)
        book = self.check_ks6(workbook, estimate, "2", "ВСЕГО")
        self.assertIn("Заметки", book.sheet_names())
        os.remove(workbook)
        status, output = run_export(self.folder, estimate, "--act", "2", "--template", shifted)
        self.assertEqual(status, 1, output)
        wrong = (HEADING + "Неправильно задан шаблон. \r\rЛист \"КС-6\": номера столбцов 1-48 стоят в строке 5, а "
                 "должны стоять в строке 4: над ними вставлены строки, и строки-образцы 5-20 сдвинуты.\r\r. "
                 "Выберете правильный шаблон или переустановите \"PlugIn\".")
        self.assertIn(box(FAILURE + "\r" + wrong) + "\n", output)
        self.assertEqual([n for n in os.listdir(self.folder) if n.startswith("Объект")], [])

    def test_template_with_a_chart_prints_as_the_template(self):
        """A chart that an administrator put on "КС-6" of the template in LibreOffice: its own substream
        leaves the sheet's page setup and protection as the template has them, the form prints on A3
        landscape two pages across as before, and the chart is in the exported workbook."""
        soffice = shutil.which("soffice")
        if soffice is None or shutil.which("pdftotext") is None:
            self.skipTest("LibreOffice or poppler-utils is not installed")
        bundled = os.path.join(BIN, "Template", "Excel", "КС6-Простыня.xls")
        charted = os.path.join(self.folder, "charted.xls")
        edit_in_libreoffice(soffice, self.folder, bundled, charted, insert_row="chart")
        ks6 = xlrd.open_workbook(charted).sheet_names().index("КС-6")
        self.assertIn(0x0809, [kind for kind, _ in sheet_records(charted, ks6)][1:])  # the chart's BOF
        estimate = small_estimates()[0][1]
        workbook, output = self.export(estimate, "--act", "2", "--template", charted)
        self.assertNotIn("не сохранено", output)
        self.check_ks6(workbook, estimate, "2", "ВСЕГО")
        # What a print depends on: paper, scale, pages across and down, orientation, fitting, margins,
        # centring (the printer's resolution and copies are not the model's and are written as 0).
        def printing(path):
            setup = page_setup(path, ks6)
            body = setup.pop("SETUP")
            setup.update(paper=body[0:2], scale=body[2:4], fit=body[6:10], portrait=body[10] & 0x02)
            return setup
        self.assertEqual(printing(workbook), printing(charted))
        self.assertEqual(printing(charted)["paper"], b"\x08\x00")  # A3
        kinds = [kind for kind, _ in sheet_records(workbook, ks6)]
        self.assertEqual(kinds.count(0x0809), 2)  # the sheet's BOF and the chart's
        pdf = print_to_pdf(soffice, workbook, self.folder)
        for page in range(2, pdf_page_count(pdf) + 1):
            width, height, paper = pdf_page_size(pdf, page)
            self.assertEqual(paper, "A3", page)
            self.assertGreater(width, height, page)


EDIT_MACRO = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Edit" script:language="StarBasic">
Sub Run(source As String, target As String, insertRow As Integer)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, args())
  sheet = doc.Sheets.getByName(&quot;КС-6&quot;)
  If insertRow = 2 Then
    Dim place As New com.sun.star.awt.Rectangle
    place.X = 2000
    place.Y = 500
    place.Width = 9000
    place.Height = 5000
    Dim ranges(0) As New com.sun.star.table.CellRangeAddress
    ranges(0).Sheet = 2
    ranges(0).StartColumn = 3
    ranges(0).StartRow = 3
    ranges(0).EndColumn = 6
    ranges(0).EndRow = 3
    sheet.Charts.addNewByName(&quot;Диаграмма&quot;, place, ranges(), False, False)
  ElseIf insertRow &lt;&gt; 0 Then
    sheet.Rows.insertByIndex(0, 1)
  Else
    sheet.getCellByPosition(0, 0).CharHeight = 16
    sheet.getCellByPosition(0, 0).CharFontName = &quot;DejaVu Serif&quot;
    sheet.getCellByPosition(2, 5).CharWeight = com.sun.star.awt.FontWeight.BOLD
    sheet.Columns.getByIndex(2).Width = 9000
    doc.Sheets.insertNewByName(&quot;Заметки&quot;, 3)
    doc.Sheets.getByName(&quot;Заметки&quot;).getCellByPosition(0, 0).String = &quot;свой лист&quot;
  End If
  Dim save(0) As New com.sun.star.beans.PropertyValue
  save(0).Name = &quot;FilterName&quot;
  save(0).Value = &quot;MS Excel 97&quot;
  doc.storeToURL(ConvertToURL(target), save())
  doc.close(True)
End Sub
</script:module>
"""


def edit_in_libreoffice(soffice, folder, source, target, insert_row):
    """Edits a template with LibreOffice itself: a Basic macro in a profile of its own opens the workbook,
    changes it as a user would and saves it as Excel 97. insert_row: False restyles, True inserts a row
    above the heading, "chart" puts a chart on "КС-6"."""
    profile = os.path.join(folder, "edit-profile")
    standard = os.path.join(profile, "user", "basic", "Standard")
    environment = "-env:UserInstallation=file://" + profile
    if not os.path.exists(os.path.join(standard, "Edit.xba")):
        # The first start lays out the profile and its Basic library; the macro is added to it after.
        subprocess.run([soffice, "--headless", environment, "--terminate_after_init"], capture_output=True,
                       timeout=300, check=True)
        with open(os.path.join(standard, "Edit.xba"), "w", encoding="utf-8") as f:
            f.write(EDIT_MACRO)
        listing = os.path.join(standard, "script.xlb")
        with open(listing, encoding="utf-8") as f:
            text = f.read()
        with open(listing, "w", encoding="utf-8") as f:
            f.write(text.replace("</library:library>", ' <library:element library:name="Edit"/>\n</library:library>'))
    subprocess.run([soffice, "--headless", environment,
                    'macro:///Standard.Edit.Run("%s","%s",%d)' % (source, target,
                                                                   2 if insert_row == "chart" else 1 if insert_row else 0)],
                   capture_output=True, timeout=300, check=True)
    if not os.path.exists(target):
        raise AssertionError("LibreOffice did not save " + target)


def small_estimates():
    """Small estimates that each show something: returns, unnumbered positions, acts of the previous
    year and after the active month, two acts in one month, tagged captions, rows of another kind."""
    environment = {"server_computer": "SRV", "books_path": "books"}
    first = {
        "file_name": "Объект.est",
        "environment": environment,
        "main_table": {"rows": [
            {"kind": "section", "level": 1, "caption": "Раздел 1"},
            {"kind": "position", "fields": {"CYP": "ФЕР1", "CYPNOTE": "прим.", "NAME": "Кладка", "ED": "м3",
                                             "VOLUME": 10, "VSEGO": 1000, "IPZ": 800}},
            {"kind": "position", "fields": {"CYP": "ФЕР2", "CYPNOTE": "не выводится", "NAME": "Материал",
                                             "ED": "т", "ESTFLAG": 1, "VOLUME": 3, "VSEGO": 300, "IPZ": 250}},
            {"kind": "position", "fields": {"CYP": "ФЕР3", "NAME": "Лом\nчерных металлов", "ED": "т",
                                             "ESTFLAG": 32, "VOLUME": 2, "VSEGO": 0, "IPZ": 0,
                                             "IVOZVRAT": -50}},
            {"kind": "position", "fields": {"CYP": "ФЕР4", "NAME": "Нулевой объем", "ED": "шт", "VOLUME": 0,
                                             "VSEGO": 10, "IPZ": 9}},
            {"kind": "section", "level": 2, "caption": "Подраздел 1.1"},
            {"kind": "position", "fields": {"CYP": "ФЕР5", "NAME": "Окраска", "ED": "м2", "VOLUME": 0.5,
                                             "VSEGO": 10.25, "IPZ": 8.5}},
            {"kind": "result", "fields": {"CAPTION": "Итого {*скрыто*}по разделу", "RESULT": 1310.25}},
            {"kind": "other"},
            {"kind": "result", "level": 0, "fields": {"CAPTION": "Всего{*a*} по смете{*b*}", "RESULT": 1310.25}},
        ]},
        "acts": [
            {"id": "1", "year": 2023, "month": "декабрь", "period": "декабрь 2023",
             "rows": [None, {"VOLUME": 1, "VSEGO": 100, "IPZ": 80}, None, {"VOLUME": 1, "IVOZVRAT": -25},
                      None, None, None, {"RESULT": 75}, None, {"RESULT": 75}]},
            {"id": "2", "year": 2024, "month": "март", "period": "01.03.2024-31.03.2024",
             "rows": [None, {"VOLUME": 5, "VSEGO": 500, "IPZ": 400}, {"VOLUME": 1, "VSEGO": 100, "IPZ": 83},
                      None, None, None, {"VOLUME": 0.25, "VSEGO": 5.12, "IPZ": 4.25}, {"RESULT": 605.12}, None,
                      {"RESULT": 605.12}]},
            {"id": "3", "year": 2024, "month": "март", "period": "корректировка",
             "rows": [None, {"VOLUME": -2, "VSEGO": -200, "IPZ": -160}, None, {"VOLUME": 1, "IVOZVRAT": -25},
                      None, None, None, {"RESULT": -225}, None, {"RESULT": -225}]},
            {"id": "4", "year": 2024, "month": "май", "period": "май 2024",
             "rows": [None, {"VOLUME": 1.5, "VSEGO": 150, "IPZ": 120}, None, None, None, None,
                      {"VOLUME": 0.25, "VSEGO": 5.13, "IPZ": 4.25}, {"RESULT": 155.13}, None,
                      {"RESULT": 155.13}]},
            {"id": "5", "year": 2025, "month": "январь",
             "rows": [None, {"VOLUME": 1, "VSEGO": 100, "IPZ": 80}, None, None, None, None, None,
                      {"RESULT": 100}, None, {"RESULT": 100}]},
        ],
        "requisites": [{"id": "Заказчик", "value": "Заказчик \"Тест\""}, {"id": "Объект", "value": "Школа"},
                       {"id": "Составил", "value": "Иванов"}],
    }
    second = {
        "file_name": "Второй.est",
        "environment": environment,
        "main_table": {"precisions": {"VOLUME": 2}, "rows": [
            {"kind": "position", "fields": {"NAME": "Без раздела", "VOLUME": 1.234, "VSEGO": 99.99, "IPZ": 1}},
            {"kind": "result", "fields": {"CAPTION": "Итого", "RESULT": 99.99}},
        ]},
        "acts": [{"id": "A", "year": 2024, "month": "декабрь",
                  "rows": [{"VOLUME": 1.234, "VSEGO": 99.99, "IPZ": 1}, {"RESULT": 99.99}]}],
    }
    return [("returns and acts of three years", first, "2"), ("no sections, one act", second, "A")]


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
