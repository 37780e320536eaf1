#!/usr/bin/python3
"""Workbooks written by TXLSWriter against independent software: python3-xlrd reads the values and
formats, python3-olefile the container, python3-msoffcrypto-tool decrypts the RC4 files (with the
password, and with the default password of [MS-XLS] for a protected workbook), and LibreOffice headless
computes the formulas and keeps merged cells, names, print titles, header and footer, comments, the
picture and the hyperlinks through a conversion to CSV and xlsx.

Needs KS6_BIN (the folder with write_sample) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import csv
import glob
import io
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile

import msoffcrypto
import olefile
import xlrd

BIN = os.environ.get("KS6_BIN", "")
DATA = os.environ.get("KS6_TEST_DATA", "")
DRIVER = os.path.join(BIN, "write_sample")
PICTURE = os.path.join(DATA, "drawing", "picture_7x5.png")
PASSWORD = "Пароль1"
DEFAULT_PASSWORD = "VelvetSweatshop"
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"


def write_sample(kind, path, *extra):
    return subprocess.run([DRIVER, kind, path, *extra], capture_output=True, text=True, timeout=120)


def soffice(target, outdir, files, profile):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
                    "--outdir", outdir, *files], capture_output=True, timeout=300, check=True)


def decrypt(path, password):
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password)
        out = io.BytesIO()
        office.decrypt(out)
    return out.getvalue()


def workbook_stream(path):
    with olefile.OleFileIO(path) as ole:
        return ole.openstream("Workbook").read()


def records(stream, stop_at_zero=True):
    """(offset, type, data) of every record up to the zero padding (msoffcrypto-tool blanks FILEPASS
    into a record of type 0 when it decrypts, so a decrypted stream is walked to its end)."""
    at, out = 0, []
    while at + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, at)
        if rtype == 0 and stop_at_zero:
            break
        out.append((at, rtype, stream[at + 4:at + 4 + length]))
        at += 4 + length
    return out


def long_strings():
    """The strings of the sheet "Long", as the driver builds them."""
    ascii_col, cyrillic_col = [], []
    for i in range(40):
        ascii_col.append(str(i) + chr(ord("a") + i % 26) * (300 + 37 * i))
        cyrillic_col.append(str(i) + chr(ord("а") + i % 32) * (250 + 41 * i))
    return ascii_col, cyrillic_col


class WriterInterop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ks6_writer_")
        cls.path = {}
        for kind in ("rich", "password", "protected", "many"):
            cls.path[kind] = os.path.join(cls.tmp, kind + ".xls")
            result = write_sample(kind, cls.path[kind], PICTURE)
            if result.returncode != 0:
                raise RuntimeError(kind + ": " + result.stderr)
        # LibreOffice cannot ask for a password, so it gets the decrypted copy of the password file.
        cls.path["decrypted"] = os.path.join(cls.tmp, "decrypted.xls")
        with open(cls.path["decrypted"], "wb") as f:
            f.write(decrypt(cls.path["password"], PASSWORD))
        profile = os.path.join(cls.tmp, "profile")
        cls.csv_dir = os.path.join(cls.tmp, "csv")
        cls.xlsx_dir = os.path.join(cls.tmp, "xlsx")
        soffice(CSV_FILTER, cls.csv_dir, [cls.path["rich"], cls.path["protected"], cls.path["decrypted"]], profile)
        soffice("xlsx", cls.xlsx_dir, [cls.path["rich"]], profile)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def csv_rows(self, stem, sheet):
        with open(os.path.join(self.csv_dir, "%s-%s.csv" % (stem, sheet)), encoding="utf-8") as f:
            return list(csv.reader(f))

    def xlsx_part(self, name):
        with zipfile.ZipFile(os.path.join(self.xlsx_dir, "rich.xlsx")) as z:
            return z.read(name).decode("utf-8")

    # --- xlrd -------------------------------------------------------------------------------------

    def test_xlrd_reads_values_of_every_cell_type(self):
        book = xlrd.open_workbook(self.path["rich"], formatting_info=True)
        self.assertEqual(book.sheet_names(), ["Данные", "Итоги", "Long"])
        sheet = book.sheet_by_index(0)
        cases = [
            ((1, 0), xlrd.XL_CELL_TEXT, "Кирпич"),           # byte string in 1251, stored as UTF-16
            ((1, 1), xlrd.XL_CELL_NUMBER, 42.0),
            ((2, 0), xlrd.XL_CELL_TEXT, "Цемент М500"),
            ((2, 1), xlrd.XL_CELL_NUMBER, 3.25),
            ((3, 0), xlrd.XL_CELL_TEXT, "abc"),
            ((3, 1), xlrd.XL_CELL_NUMBER, 123.4567),         # currency
            ((4, 0), xlrd.XL_CELL_TEXT, "abc"),
            ((4, 1), xlrd.XL_CELL_BOOLEAN, 1),
            ((5, 1), xlrd.XL_CELL_DATE, 45292.5),            # 01.01.2024 12:00
            ((6, 1), xlrd.XL_CELL_DATE, 59.0),               # 1900-02-28
            ((7, 1), xlrd.XL_CELL_NUMBER, -9000000000.0),
            ((8, 1), xlrd.XL_CELL_BLANK, ""),
            ((9, 0), xlrd.XL_CELL_TEXT, "«quoted»"),         # 1251 bytes of Latin-1 letters, compressed
            ((9, 1), xlrd.XL_CELL_TEXT, "Абв"),
            ((13, 1), xlrd.XL_CELL_TEXT, "Кирпич-Цемент М500"),  # a formula's cached string
        ]
        for (row, col), ctype, value in cases:
            with self.subTest(cell=(row, col)):
                cell = sheet.cell(row, col)
                self.assertEqual((cell.ctype, cell.value), (ctype, value))
        self.assertEqual(xlrd.xldate_as_tuple(sheet.cell_value(5, 1), book.datemode), (2024, 1, 1, 12, 0, 0))

    def test_xlrd_reads_formats(self):
        book = xlrd.open_workbook(self.path["rich"], formatting_info=True)
        sheet = book.sheet_by_index(0)

        def xf(row, col):
            return book.xf_list[sheet.cell_xf_index(row, col)]

        bold = book.font_list[xf(0, 3).font_index]
        self.assertEqual((bold.weight, bold.colour_index, bold.height), (700, 10, 280))
        italic = book.font_list[xf(1, 3).font_index]
        self.assertEqual((italic.italic, italic.name), (1, "Times New Roman"))
        self.assertEqual((xf(2, 3).background.fill_pattern, xf(2, 3).background.pattern_colour_index), (1, 13))
        border = xf(3, 3).border
        self.assertEqual([border.left_line_style, border.right_line_style, border.top_line_style,
                          border.bottom_line_style], [1, 1, 1, 1])
        self.assertEqual(border.left_colour_index, 8)
        self.assertEqual((xf(4, 3).alignment.hor_align, xf(4, 3).alignment.text_wrapped), (2, 1))
        self.assertEqual(book.format_map[xf(5, 3).format_key].format_str, "#,##0.00")
        self.assertEqual(book.format_map[xf(5, 1).format_key].type, xlrd.formatting.FDT)
        self.assertEqual(sheet.merged_cells, [(17, 19, 0, 3)])
        self.assertEqual(sheet.horizontal_page_breaks, [(10, 0, 255)])
        self.assertEqual(sheet.colinfo_map[0].width, 5303)  # 20 characters: 145 pixels of 7
        self.assertEqual(sheet.rowinfo_map[0].height, 600)   # 30 points in twips

    def test_xlrd_reads_names_and_comment(self):
        book = xlrd.open_workbook(self.path["rich"], formatting_info=True)
        names = {name.name: name for name in book.name_obj_list}
        self.assertIn("Цены", names)
        self.assertEqual(names["Цены"].area2d(), (book.sheet_by_index(0), 1, 3, 1, 2))
        self.assertEqual(names["Print_Titles"].builtin, 1)
        self.assertEqual(names["Print_Area"].builtin, 1)
        sheet = book.sheet_by_index(0)
        note = sheet.cell_note_map[(1, 0)]
        self.assertEqual((note.author, note.text), ("Сметчик", "Проверить объём"))

    def test_long_strings_cross_sst_continue_records(self):
        stream = workbook_stream(self.path["rich"])
        types = [rtype for _, rtype, _ in records(stream)]
        sst = types.index(0x00FC)
        self.assertGreater(types[sst + 1:].index(0x00FF), 1, "the SST needs CONTINUE records")
        sheet = xlrd.open_workbook(self.path["rich"]).sheet_by_name("Long")
        ascii_col, cyrillic_col = long_strings()
        self.assertEqual(sheet.col_values(0), ascii_col)
        self.assertEqual(sheet.col_values(1), cyrillic_col)

    def test_many_distinct_strings(self):
        sheet = xlrd.open_workbook(self.path["many"]).sheet_by_index(0)
        for r in range(3000):
            k = r % 600
            expected = "%d:%s" % (k, ("ж" if k % 2 == 0 else "z") * (40 + k % 160))
            self.assertEqual(sheet.row_values(r), [float(r), expected])

    # --- olefile and msoffcrypto-tool --------------------------------------------------------------

    def test_container_holds_the_workbook_stream_padded(self):
        for kind, block in (("rich", 512), ("many", 512), ("password", 1024), ("protected", 1024)):
            with self.subTest(kind=kind), olefile.OleFileIO(self.path[kind]) as ole:
                self.assertEqual(ole.listdir(), [["Workbook"]])
                self.assertEqual(ole.get_size("Workbook") % block, 0)

    def test_encrypted_file_keeps_bof_filepass_interfacehdr_and_sheet_positions_in_clear(self):
        for kind in ("password", "protected"):
            with self.subTest(kind=kind):
                stream = workbook_stream(self.path[kind])
                self.assertEqual(stream[:4], b"\x09\x08\x10\x00")
                self.assertEqual(stream[4:8], b"\x00\x06\x05\x00")  # BOF data in clear
                self.assertEqual(stream[20:28], b"\x2f\x00\x36\x00\x01\x00\x01\x00")  # FILEPASS, RC4 1.1
                self.assertEqual(stream[78:84], b"\xe1\x00\x02\x00\xb0\x04")  # INTERFACEHDR 1200 in clear
                plain = workbook_stream_from(decrypt(self.path[kind], PASSWORD if kind == "password" else
                                                     DEFAULT_PASSWORD))
                boundsheets = [(at, data) for at, rtype, data in records(plain, False) if rtype == 0x0085]
                self.assertEqual(len(boundsheets), 1)
                at, data = boundsheets[0]
                position = struct.unpack_from("<I", data)[0]
                self.assertEqual(stream[at + 4:at + 8], data[:4])  # the sheet position is not encrypted
                self.assertEqual(plain[position:position + 6], b"\x09\x08\x10\x00\x00\x06")

    def test_msoffcrypto_decrypts_with_password_and_xlrd_reads_result(self):
        with open(self.path["password"], "rb") as f:
            self.assertTrue(msoffcrypto.OfficeFile(f).is_encrypted())
        book = xlrd.open_workbook(file_contents=decrypt(self.path["password"], PASSWORD))
        sheet = book.sheet_by_index(0)
        self.assertEqual(sheet.row_values(0), ["Секрет", 2.5])
        self.assertEqual(sheet.col_values(0, 1, 400), [float(i) for i in range(1, 400)])
        with self.assertRaises(Exception):
            decrypt(self.path["password"], "wrong")

    def test_protected_workbook_uses_the_default_password(self):
        book = xlrd.open_workbook(file_contents=decrypt(self.path["protected"], DEFAULT_PASSWORD))
        self.assertEqual(book.sheet_by_index(0).row_values(0), ["Секрет", 2.5])
        with self.assertRaises(Exception):
            decrypt(self.path["protected"], PASSWORD)

    def test_no_sheets_fails_with_code_12_before_any_file_is_made(self):
        path = os.path.join(self.tmp, "nosheets.xls")
        result = write_sample("nosheets", path)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.strip(), "EXLSError 12: There are no sheets in the workbook.")
        self.assertFalse(os.path.exists(path))

    # --- LibreOffice -------------------------------------------------------------------------------

    def test_libreoffice_computes_formulas(self):
        rows = self.csv_rows("rich", "Данные")
        computed = {rows[r][0]: rows[r][1] for r in range(10, 16)}
        self.assertEqual(computed, {"Sum": "45.25", "Product": "87.25", "Other sheet": "70",
                                    "Text": "Кирпич-Цемент М500", "If": "1", "Named": "45.25"})
        self.assertEqual(self.csv_rows("rich", "Итоги"), [["7"], ["49"]])
        self.assertEqual(rows[1][:2], ["Кирпич", "42"])
        self.assertEqual(rows[5][1], "01/01/2024 12:00:00")
        ascii_col, cyrillic_col = long_strings()
        self.assertEqual(self.csv_rows("rich", "Long"), [list(p) for p in zip(ascii_col, cyrillic_col)])

    def test_libreoffice_opens_encrypted_files(self):
        for stem in ("protected", "decrypted"):
            with self.subTest(file=stem):
                rows = self.csv_rows(stem, "Sheet1")
                self.assertEqual(rows[0], ["Секрет", "2.5"])
                self.assertEqual(rows[400][0], "79800")  # SUM(A2:A400) computed

    def test_libreoffice_keeps_layout_names_comment_picture_and_links(self):
        workbook = self.xlsx_part("xl/workbook.xml")
        self.assertIn('name="_xlnm.Print_Titles" vbProcedure="false">Данные!$1:$1<', workbook)
        self.assertIn('name="_xlnm.Print_Area" vbProcedure="false">Данные!$A$1:$D$20<', workbook)
        self.assertIn('name="Цены" vbProcedure="false">Данные!$B$2:$B$3<', workbook)
        sheet = self.xlsx_part("xl/worksheets/sheet1.xml")
        self.assertIn('<mergeCell ref="A18:C19"/>', sheet)
        self.assertIn("<oddHeader>&amp;CЗаголовок &amp;P</oddHeader>", sheet)
        self.assertIn("<oddFooter>&amp;RPage &amp;P of &amp;N</oddFooter>", sheet)
        self.assertIn('<hyperlink ref="A22" location="Итоги!A1"', sheet)
        self.assertIn('<brk id="10" man="true"', sheet)
        self.assertIn('Target="http://example.com/ks6" TargetMode="External"',
                      self.xlsx_part("xl/worksheets/_rels/sheet1.xml.rels"))
        self.assertIn("Проверить объём", self.xlsx_part("xl/comments1.xml"))
        drawing = self.xlsx_part("xl/drawings/drawing1.xml")
        self.assertIn("<xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row>", drawing)
        with zipfile.ZipFile(os.path.join(self.xlsx_dir, "rich.xlsx")) as z:
            with open(PICTURE, "rb") as f:
                self.assertEqual(z.read("xl/media/image1.png"), f.read())
        styles = self.xlsx_part("xl/styles.xml")
        self.assertIn('<b val="true"/><sz val="14"/><color rgb="FFFF0000"/>', styles)
        self.assertIn('<i val="true"/><sz val="10"/><color rgb="FF000000"/><name val="Times New Roman"/>', styles)
        self.assertIn('<patternFill patternType="solid"><fgColor rgb="FFFFFF00"/>', styles)
        self.assertIn('<left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/>', styles)


def workbook_stream_from(data):
    with olefile.OleFileIO(data) as ole:
        return ole.openstream("Workbook").read()


if __name__ == "__main__":
    unittest.main()
