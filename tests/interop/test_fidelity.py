#!/usr/bin/python3
"""Read and rewrite without loss: workbooks written by independent writers (python3-xlwt, and LibreOffice
from small .fods documents converted with soffice --headless) are read and saved again by the library
(xlstool xls2json, then json2xls), and python3-xlrd, with a plain record walk for what xlrd does not
decode (header, footer, protection), must see the same workbook before and after: values, dates, formats,
sheet visibility, panes, page breaks, header and footer, protection, hyperlinks, colours. LibreOffice
reads the rewritten 1904 workbook back as the same dates.

Needs KS6_BIN (the folder with xlstool); run with /usr/bin/python3.
"""
import csv
import datetime
import glob
import json
import os
import struct
import subprocess
import tempfile
import unittest

import olefile
import xlrd
import xlwt

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"

HEADER, FOOTER, PROTECT, PASSWORD, BOF, EOF = 0x0014, 0x0015, 0x0012, 0x0013, 0x0809, 0x000A


def run_tool(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError("xlstool %s: %s" % (args[0], result.stderr.decode("utf-8")))
    return result.stdout.decode("utf-8")


def rewrite(source, target):
    """The library reads the file and saves what it read."""
    document = run_tool("xls2json", source)
    json_path = target + ".json"
    with open(json_path, "w", encoding="utf-8") as f:
        f.write(document)
    run_tool("json2xls", json_path, target)
    return json.loads(document)


def substreams(path):
    """The records of each substream of the Workbook stream, as (type, data) lists."""
    with olefile.OleFileIO(path) as ole:
        stream = ole.openstream("Workbook").read()
    at, out, current = 0, [], None
    while at + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, at)
        if rtype == 0 and current is None:
            break
        data = stream[at + 4:at + 4 + length]
        at += 4 + length
        if rtype == BOF:
            current = []
        if current is not None:
            current.append((rtype, data))
        if rtype == EOF and current is not None:
            out.append(current)
            current = None
    return out


def unicode_string(data):
    count, option = struct.unpack_from("<HB", data, 0)
    raw = data[3:]
    return raw[:2 * count].decode("utf-16-le") if option & 1 else raw[:count].decode("latin-1")


def record_facts(records):
    facts = {}
    for rtype, data in records:
        if rtype in (HEADER, FOOTER) and data:
            facts["header" if rtype == HEADER else "footer"] = unicode_string(data)
        elif rtype == PROTECT:
            facts["protect"] = struct.unpack_from("<H", data)[0]
        elif rtype == PASSWORD:
            facts["password"] = struct.unpack_from("<H", data)[0]
    if facts.get("password") == 0:
        del facts["password"]  # hash 0 is no password
    return facts


def center_of(text):
    """The centre section a spreadsheet shows: text without section codes, or after &C."""
    if "&L" not in text and "&C" not in text and "&R" not in text:
        return text
    part = text.split("&C", 1)[1] if "&C" in text else ""
    for code in ("&L", "&R"):
        part = part.split(code, 1)[0]
    return part


def snapshot(path):
    """What xlrd and the record walk see of a workbook."""
    book = xlrd.open_workbook(path, formatting_info=True)
    streams = substreams(path)
    globals_facts = record_facts(streams[0])
    shot = {"protected": globals_facts.get("protect", 0), "password": globals_facts.get("password"),
            "palette": {i: book.colour_map[i] for i in range(8, 64)}, "sheets": []}
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        facts = record_facts(streams[index + 1])
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                number_format = book.format_map[xf.format_key].format_str
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_DATE:
                    try:
                        value = xlrd.xldate_as_tuple(value, book.datemode)
                    except xlrd.xldate.XLDateAmbiguous:  # before 01.03.1900: the serial itself
                        pass
                font = book.font_list[xf.font_index]
                # The colour as shown: the fixed colours 0..7 and palette entries of the same RGB are
                # one colour, as are the two automatic font colours 64 and 0x7FFF.
                colour = "automatic" if font.colour_index in (64, 0x7FFF) else \
                    book.colour_map.get(font.colour_index)
                cells[(r, c)] = (cell.ctype, value, number_format, colour, xf.alignment.shrink_to_fit)
        panes = None
        if sheet.panes_are_frozen:
            panes = ("frozen", sheet.horz_split_pos, sheet.vert_split_pos)
        links = sorted((h.frowx, h.fcolx, h.url_or_path, h.textmark) for h in sheet.hyperlink_list)
        shot["sheets"].append({
            "name": sheet.name, "visibility": sheet.visibility, "cells": cells, "panes": panes,
            "horizontal_breaks": [b[0] for b in sheet.horizontal_page_breaks],
            "vertical_breaks": [b[0] for b in sheet.vertical_page_breaks],
            "header": center_of(facts.get("header", "")), "footer": center_of(facts.get("footer", "")),
            "protected": facts.get("protect", 0), "password": facts.get("password"), "links": links})
    return book, shot


# Cases written with xlwt: (name, builder(workbook)).
def xlwt_1904_dates(wb):
    wb.dates_1904 = True
    ws = wb.add_sheet("Dates")
    date_style = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    time_style = xlwt.easyxf(num_format_str="h:mm")
    ws.write(0, 0, datetime.date(2024, 1, 31), date_style)
    ws.write(1, 0, datetime.datetime(1999, 12, 31, 18, 30), xlwt.easyxf(num_format_str="DD.MM.YYYY h:mm"))
    ws.write(2, 0, datetime.time(12, 0), time_style)
    ws.write(3, 0, 1234.5)


def xlwt_times(wb):
    ws = wb.add_sheet("Times")
    ws.write(0, 0, datetime.time(12, 0), xlwt.easyxf(num_format_str="h:mm"))
    ws.write(1, 0, datetime.time(6, 15, 30), xlwt.easyxf(num_format_str="h:mm:ss"))
    ws.write(2, 0, datetime.date(1900, 2, 28), xlwt.easyxf(num_format_str="DD.MM.YYYY"))
    ws.write(3, 0, datetime.date(1900, 3, 1), xlwt.easyxf(num_format_str="DD.MM.YYYY"))


def xlwt_split_and_frozen(wb):
    split = wb.add_sheet("Split")
    split.write(0, 0, "split")
    split.panes_frozen = False
    split.split_position_units_are_twips = True
    split.horz_split_pos = 1500  # twips
    split.vert_split_pos = 2250
    split.active_pane = 0
    frozen = wb.add_sheet("Frozen")
    frozen.write(0, 0, "frozen")
    frozen.panes_frozen = True
    frozen.horz_split_pos = 2  # rows
    frozen.vert_split_pos = 1  # columns


def xlwt_visibility(wb):
    for name, state in (("Shown", 0), ("Hidden", 1), ("VeryHidden", 2)):
        ws = wb.add_sheet(name)
        ws.write(0, 0, name)
        ws.visibility = state


def xlwt_breaks_header_protection(wb):
    wb.protect = True  # no password
    ws = wb.add_sheet("Print")
    ws.write(0, 0, "x")
    ws.horz_page_breaks = [(10, 0, 255), (30, 0, 255)]
    ws.vert_page_breaks = [(3, 0, 65535)]
    ws.header_str = b"Plain header text"
    ws.footer_str = b"&LLeft&CPage &P&RRight"
    ws.protect = True  # no password
    other = wb.add_sheet("Locked")
    other.write(0, 0, "y")
    other.protect = True
    other.password = "secret"


def xlwt_colours(wb):
    wb.set_colour_RGB(0x21, 0x12, 0x34, 0x56)  # index 33 (colour number 26) changed
    ws = wb.add_sheet("Colours")
    for row, index in enumerate([0x7FFF, 0, 1, 2, 3, 4, 5, 6, 7, 0x21, 10]):
        style = xlwt.XFStyle()
        style.font = xlwt.Font()
        style.font.colour_index = index
        ws.write(row, 0, "colour %d" % index, style)
    shrink = xlwt.XFStyle()
    shrink.alignment = xlwt.Alignment()
    shrink.alignment.shri = xlwt.Alignment.SHRINK_TO_FIT
    ws.write(0, 1, "shrink me to fit", shrink)


XLWT_CASES = [
    ("1904_dates", xlwt_1904_dates),
    ("times", xlwt_times),
    ("split_and_frozen", xlwt_split_and_frozen),
    ("visibility", xlwt_visibility),
    ("breaks_header_protection", xlwt_breaks_header_protection),
    ("colours", xlwt_colours),
]

FODS_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
"""

FODS_CASES = [
    ("lo_links", FODS_HEAD + """<office:body><office:spreadsheet><table:table table:name="Links">
<table:table-row><table:table-cell office:value-type="string"><text:p><text:a
 xlink:href="http://example.com/page#part" xlink:type="simple">with location</text:a></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p><text:a
 xlink:href="http://example.com/" xlink:type="simple">plain</text:a></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p><text:a
 xlink:href="#Links.A1" xlink:type="simple">inside</text:a></text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
"""),
    ("lo_1904_protected", FODS_HEAD + """<office:automatic-styles>
<number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text>
<number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>
<table:table table:name="Dates" table:protected="true">
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2024-01-31"><text:p>31.01.2024</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="1905-06-15"><text:p>15.06.1905</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
"""),
]


class Fidelity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.profile = os.path.join(cls.folder.name, "profile")
        sources = {}
        for name, build in XLWT_CASES:
            wb = xlwt.Workbook(encoding="utf-8")
            build(wb)
            path = os.path.join(cls.folder.name, name + ".xls")
            wb.save(path)
            sources[name] = path
        fods = []
        for name, text in FODS_CASES:
            path = os.path.join(cls.folder.name, name + ".fods")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            fods.append(path)
        cls.soffice("xls", cls.folder.name, fods)
        for name, _ in FODS_CASES:
            sources[name] = os.path.join(cls.folder.name, name + ".xls")
        cls.sources = sources
        cls.rewritten, cls.documents = {}, {}
        for name, source in sources.items():
            target = os.path.join(cls.folder.name, name + ".out.xls")
            cls.documents[name] = rewrite(source, target)
            cls.rewritten[name] = target

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def soffice(cls, target, outdir, files):
        subprocess.run(["soffice", "-env:UserInstallation=file://" + cls.profile, "--headless", "--convert-to",
                        target, "--outdir", outdir, *files], capture_output=True, timeout=300, check=True)

    def test_every_case_reads_the_same_before_and_after(self):
        for name in self.sources:
            with self.subTest(case=name):
                before_book, before = snapshot(self.sources[name])
                after_book, after = snapshot(self.rewritten[name])
                self.assertEqual(after_book.datemode, before_book.datemode)
                for key in ("protected", "password", "palette"):
                    self.assertEqual(after[key], before[key], key)
                self.assertEqual(len(after["sheets"]), len(before["sheets"]))
                for b, a in zip(before["sheets"], after["sheets"]):
                    for key in ("name", "visibility", "cells", "horizontal_breaks", "vertical_breaks",
                                "header", "footer", "protected", "password", "links"):
                        self.assertEqual(a[key], b[key], "%s: %s" % (b["name"], key))
                    if b["panes"] is not None:  # frozen panes stay; a split window is kept or dropped
                        self.assertEqual(a["panes"], b["panes"], b["name"])
                    else:
                        self.assertIsNone(a["panes"], b["name"])

    def test_the_cases_hold_what_they_are_meant_to_show(self):
        # Without this, a writer that silently dropped a feature would make the comparison trivial.
        _, shot = snapshot(self.sources["visibility"])
        self.assertEqual([s["visibility"] for s in shot["sheets"]], [0, 1, 2])
        book, shot = snapshot(self.sources["1904_dates"])
        self.assertEqual(book.datemode, 1)
        self.assertEqual(shot["sheets"][0]["cells"][(0, 0)][1], (2024, 1, 31, 0, 0, 0))
        _, shot = snapshot(self.sources["breaks_header_protection"])
        self.assertEqual(shot["protected"], 1)
        self.assertEqual(shot["sheets"][0]["horizontal_breaks"], [10, 30])
        self.assertEqual(shot["sheets"][0]["header"], "Plain header text")
        self.assertEqual(shot["sheets"][0]["protected"], 1)
        self.assertIsNone(shot["sheets"][0]["password"])
        _, shot = snapshot(self.sources["split_and_frozen"])
        self.assertEqual(shot["sheets"][1]["panes"], ("frozen", 2, 1))
        _, shot = snapshot(self.sources["lo_links"])
        self.assertIn((0, 0, "http://example.com/page", "part"), shot["sheets"][0]["links"])
        book, shot = snapshot(self.sources["lo_1904_protected"])
        self.assertEqual(book.datemode, 1)
        self.assertEqual(shot["sheets"][0]["protected"], 1)

    def test_the_library_reads_what_it_should(self):
        doc = self.documents["1904_dates"]
        self.assertTrue(doc["date_1904"])
        cells = {(c["row"], c["col"]): c for c in doc["sheets"][0]["cells"]}
        self.assertEqual(cells[(0, 0)]["value"], "2024-01-31")
        self.assertEqual(cells[(2, 0)]["value"], "1899-12-30T12:00:00")
        sheets = self.documents["visibility"]["sheets"]
        self.assertEqual([(s.get("visible", True), s.get("very_hidden", False)) for s in sheets],
                         [(True, False), (False, False), (False, True)])
        sheets = self.documents["split_and_frozen"]["sheets"]
        self.assertNotIn("frozen_rows", sheets[0])
        self.assertEqual((sheets[1]["frozen_rows"], sheets[1]["frozen_columns"]), (2, 1))
        doc = self.documents["breaks_header_protection"]
        self.assertTrue(doc["protected"])
        self.assertEqual(doc["sheets"][0]["page_setup"]["header"], {"center": "Plain header text"})
        self.assertEqual(doc["sheets"][0]["page_breaks"],
                         [{"row": 10, "col": 3}, {"row": 30, "col": 0}])
        doc = self.documents["colours"]
        self.assertEqual(len(doc["palette"]), 56)
        self.assertEqual(doc["palette"][33 - 8], "#123456")
        cells = {(c["row"], c["col"]): c for c in doc["sheets"][0]["cells"]}
        self.assertNotIn("font_color", cells[(0, 0)]["format"])  # 0x7FFF: automatic, the default
        self.assertEqual([cells[(r, 0)]["format"]["font_color"] for r in range(1, 9)], [1, 2, 3, 4, 5, 6, 7, 8])
        self.assertTrue(cells[(0, 1)]["format"]["shrink_to_fit"])
        links = {(c["row"], c["col"]): c.get("hyperlink") for c in self.documents["lo_links"]["sheets"][0]["cells"]}
        self.assertEqual(links[(0, 0)], "http://example.com/page#part")

    def test_libreoffice_shows_the_same_dates_after_the_rewrite(self):
        for name in ("1904_dates", "lo_1904_protected"):
            with self.subTest(case=name):
                texts = []
                for path in (self.sources[name], self.rewritten[name]):
                    outdir = os.path.join(self.folder.name, "csv-" + os.path.basename(path))
                    os.makedirs(outdir, exist_ok=True)
                    self.soffice(CSV_FILTER, outdir, [path])
                    sheets = []
                    for csv_path in sorted(glob.glob(os.path.join(outdir, "*.csv"))):  # one file a sheet
                        with open(csv_path, encoding="utf-8") as f:
                            sheets.append(list(csv.reader(f)))
                    self.assertTrue(sheets, path)
                    texts.append(sheets)
                self.assertEqual(texts[1], texts[0])
                self.assertTrue(any("2024" in cell for sheet in texts[0] for row in sheet for cell in row))

    def test_a_time_of_day_from_json_is_a_fraction_of_a_day(self):
        document = {"sheets": [{"name": "T", "cells": [
            {"row": 0, "col": 0, "type": "date", "value": "1899-12-30T12:00:00",
             "format": {"number_format": "h:mm", "format_code": 20}},
            {"row": 1, "col": 0, "type": "date", "value": "2024-01-31T06:00:00"}]}]}
        for date_1904 in (False, True):
            with self.subTest(date_1904=date_1904):
                document["date_1904"] = date_1904
                source = os.path.join(self.folder.name, "time.json")
                with open(source, "w", encoding="utf-8") as f:
                    json.dump(document, f)
                target = os.path.join(self.folder.name, "time.xls")
                run_tool("json2xls", source, target)
                book = xlrd.open_workbook(target)
                sheet = book.sheet_by_index(0)
                self.assertEqual(book.datemode, 1 if date_1904 else 0)
                self.assertEqual(sheet.cell_value(0, 0), 0.5)
                self.assertEqual(xlrd.xldate_as_tuple(sheet.cell_value(1, 0), book.datemode),
                                 (2024, 1, 31, 6, 0, 0))


if __name__ == "__main__":
    unittest.main()
