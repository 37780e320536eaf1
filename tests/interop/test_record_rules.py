#!/usr/bin/python3
"""Records in the workbooks we write keep the format's rules, and records other writers leave are read:

- every workbook our writers produce for the tests (write_sample's kinds, json2xls, the committed
  template, and the files of xlwt, LibreOffice and Gnumeric read and saved again by resave) is checked
  with xls_rules.py: no record over 8224 data bytes, STYLE records naming style XFs, rich-text runs at
  strictly increasing characters;
- a rich-text cell written by Gnumeric's ssconvert (an RSTRING record) keeps its text and runs, compared
  with python3-xlrd before and after our library saves it again;
- a formula with a text result of 5,000 characters: the STRING record goes on in CONTINUE, and xlrd and
  LibreOffice read the text whole;
- a workbook msoffcrypto-tool decrypts (FILEPASS left as a record of type 0) reads whole;
- a formula too long for its record is refused before json2xls touches its output.

Needs KS6_BIN (write_sample, resave, read_dump, xlstool) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import msoffcrypto
import xlrd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xls_rules  # noqa: E402

BIN = os.environ.get("KS6_BIN", "")
DATA = os.environ.get("KS6_TEST_DATA", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PASSWORD = "Пароль1"
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"

RICH_FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Лист1">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>обычный <text:span text:style-name="T1">жирный</text:span> и <text:span text:style-name="T2">наклонный</text:span> конец</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p><text:span text:style-name="T1">Bold</text:span> start</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>plain</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
"""


def run(program, *args, check=True):
    result = subprocess.run([os.path.join(BIN, program), *args], capture_output=True, text=True, timeout=300)
    if check and result.returncode != 0:
        raise RuntimeError("%s %s: %s" % (program, " ".join(args), result.stderr))
    return result


def soffice(target, outdir, files, profile):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
                    "--outdir", outdir, *files], capture_output=True, timeout=300, check=True)


def dump(path, *password):
    return [json.loads(line) for line in run("read_dump", path, *password).stdout.splitlines()]


def cells_of(lines):
    return {(c["sheet"], c["row"], c["col"]): (c["type"], c["value"]) for c in lines if c["kind"] == "cell"}


def font_style(font):
    """(bold, italic): xlrd's own bold flag reads a bit BIFF8 leaves reserved, so the weight decides."""
    return font.weight >= 700, bool(font.italic)


def styled_runs(book, sheet, row, col):
    """The runs of a rich-text cell as (first character, bold, italic), from xlrd's fonts."""
    runs = book.sheet_by_index(sheet).rich_text_runlist_map.get((row, col), [])
    return [(at, font_style(book.font_list[font])[0], font_style(book.font_list[font])[1]) for at, font in runs]


def effective_styles(book, sheet, row, col):
    """(bold, italic) of every character of a cell: the cell's font, overridden by its runs."""
    cell = book.sheet_by_index(sheet).cell(row, col)
    base = book.font_list[book.xf_list[cell.xf_index].font_index]
    styles = [font_style(base)] * len(cell.value)
    for at, bold, italic in styled_runs(book, sheet, row, col):
        for k in range(at, len(styles)):
            styles[k] = (bool(bold), bool(italic))
    return styles


class RecordRules(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ks6_rules_")
        cls.profile = os.path.join(cls.tmp, "profile")
        cls.path = {}
        cls.ours = []
        for kind in ("rich", "password", "protected", "many"):
            cls.path[kind] = os.path.join(cls.tmp, kind + ".xls")
            run("write_sample", kind, cls.path[kind], os.path.join(DATA, "drawing", "picture_7x5.png"))
            cls.ours.append((cls.path[kind], PASSWORD if kind == "password" else None))

        # Gnumeric's BIFF8 writer, from a LibreOffice document with rich text.
        fods = os.path.join(cls.tmp, "rich_text.fods")
        with open(fods, "w", encoding="utf-8") as f:
            f.write(RICH_FODS)
        soffice("ods", cls.tmp, [fods], cls.profile)
        cls.path["gnumeric"] = os.path.join(cls.tmp, "gnumeric.xls")
        subprocess.run(["ssconvert", os.path.join(cls.tmp, "rich_text.ods"), cls.path["gnumeric"]],
                       capture_output=True, timeout=300, check=True)
        cls.path["xlwt"] = os.path.join(DATA, "reader", "xlwt_mixed.xls")
        cls.path["libreoffice"] = os.path.join(DATA, "reader", "libreoffice_mixed.xls")
        for writer in ("gnumeric", "xlwt", "libreoffice"):
            cls.path["resaved_" + writer] = os.path.join(cls.tmp, "resaved_" + writer + ".xls")
            run("resave", cls.path[writer], cls.path["resaved_" + writer])
            cls.ours.append((cls.path["resaved_" + writer], None))

        # A formula whose text result takes 5,000 characters, and adjacent rich-text entries.
        cls.long_text = "".join(chr(ord("а") + i % 32) for i in range(5000))
        document = {"sheets": [{"name": "Лист1", "cells": [
            {"row": 0, "col": 0, "type": "olestr", "value": cls.long_text, "formula": 'LEFT(REPT("%s";157);5000)' % cls.long_text[:32]},
            {"row": 1, "col": 0, "type": "olestr", "value": "abcdefgh",
             "rich_text": "1-3(style:b;);4-6(style:i;);"},
            {"row": 2, "col": 0, "type": "olestr", "value": "abcdefgh",
             "rich_text": "4-6(style:i;);1-3(style:b;);"},
        ]}]}
        for name, doc in (("json", document),):
            source = os.path.join(cls.tmp, name + ".json")
            with open(source, "w", encoding="utf-8") as f:
                json.dump(doc, f, ensure_ascii=False)
            cls.path[name] = os.path.join(cls.tmp, name + ".xls")
            run("xlstool", "json2xls", source, cls.path[name])
            cls.ours.append((cls.path[name], None))
        cls.ours.append((os.path.join(SOURCE, "Template", "Excel", "КС6-Простыня.xls"), None))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_every_written_workbook_keeps_the_record_rules(self):
        for path, password in self.ours:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(xls_rules.violations(path, password), [])

    def test_the_checker_finds_what_it_looks_for(self):
        # The same rules against crafted streams, so that a silent checker cannot pass the test above.
        def record(rtype, data):
            return struct.pack("<HH", rtype, len(data)) + data

        def xf(style):
            return struct.pack("<HHH", 0, 0, 0xFFF5 if style else 0x0001) + bytes(14)

        globals_ = (record(0x0809, bytes(16)) + record(0x00E0, xf(True)) + record(0x00E0, xf(False))
                    + record(0x0293, struct.pack("<HBB", 0x8001, 0, 0xFF))
                    + record(0x00FC, struct.pack("<II", 1, 1) + struct.pack("<HBH", 3, 0x08, 2) + b"abc"
                             + struct.pack("<HHHH", 1, 1, 1, 0))
                    + record(0x0042, bytes(8300)) + record(0x000A, b""))
        found = xls_rules.violations_of_stream(globals_)
        self.assertEqual(found, ["shared string 0: run positions [1, 1] do not strictly increase",
                                 "record 0x0042 at %d has 8300 bytes of data" % (len(globals_) - 8308),
                                 "STYLE at 68 names cell XF 1"])

    def test_gnumeric_rich_text_keeps_its_text_and_runs(self):
        before = xlrd.open_workbook(self.path["gnumeric"], formatting_info=True)
        after = xlrd.open_workbook(self.path["resaved_gnumeric"], formatting_info=True)
        # Gnumeric writes rich text as RSTRING cells, not through the shared strings.
        records = xls_rules.records(xls_rules.workbook_stream(self.path["gnumeric"]))
        self.assertEqual(sum(1 for _, rtype, _ in records if rtype == xls_rules.RSTRING), 2)
        ours = cells_of(dump(self.path["gnumeric"]))
        for row, col, text in ((0, 0, "обычный жирный и наклонный конец"), (0, 1, 42.0),
                               (1, 0, "Bold start"), (1, 1, "plain")):
            with self.subTest(row=row, col=col):
                self.assertEqual(before.sheet_by_index(0).cell_value(row, col), text)
                self.assertEqual(ours[(0, row, col)][1], text)
                self.assertEqual(after.sheet_by_index(0).cell_value(row, col), text)
        for row in (0, 1):
            with self.subTest(row=row):
                self.assertTrue(styled_runs(before, 0, row, 0))
                self.assertEqual(effective_styles(after, 0, row, 0), effective_styles(before, 0, row, 0))

    def test_other_writers_files_keep_their_values_when_saved_again(self):
        for writer in ("gnumeric", "xlwt", "libreoffice"):
            with self.subTest(writer):
                before = xlrd.open_workbook(self.path[writer])
                after = xlrd.open_workbook(self.path["resaved_" + writer])
                first, again = before.sheet_by_index(0), after.sheet_by_index(0)
                values = [[first.cell_value(r, c) for c in range(first.ncols)] for r in range(first.nrows)]
                self.assertEqual([[again.cell_value(r, c) for c in range(first.ncols)]
                                  for r in range(first.nrows)], values)

    def test_long_text_result_continues_and_reads_whole(self):
        records = xls_rules.records(xls_rules.workbook_stream(self.path["json"]))
        types = [rtype for _, rtype, _ in records]
        at = types.index(0x0207)
        self.assertEqual(types[at + 1], xls_rules.CONTINUE)
        self.assertEqual(len(records[at][2]), 8223)
        book = xlrd.open_workbook(self.path["json"])
        self.assertEqual(book.sheet_by_index(0).cell_value(0, 0), self.long_text)
        self.assertEqual(cells_of(dump(self.path["json"]))[(0, 0, 0)], ("text", self.long_text))
        outdir = os.path.join(self.tmp, "csv")
        soffice(CSV_FILTER, outdir, [self.path["json"]], self.profile)
        with open(os.path.join(outdir, "json-Лист1.csv"), encoding="utf-8") as f:
            first = f.readline().rstrip("\n").split(",")[0]
        self.assertEqual(first, self.long_text)  # LibreOffice computes the formula to the same text

    def test_adjacent_rich_text_entries_give_increasing_runs(self):
        book = xlrd.open_workbook(self.path["json"], formatting_info=True)
        for row in (1, 2):
            with self.subTest(row=row):
                runs = styled_runs(book, 0, row, 0)
                self.assertEqual([at for at, _, _ in runs], [0, 3, 6])
                self.assertEqual(effective_styles(book, 0, row, 0),
                                 [(True, False)] * 3 + [(False, True)] * 3 + [(False, False)] * 2)

    def test_workbook_decrypted_by_msoffcrypto_reads_whole(self):
        decrypted = os.path.join(self.tmp, "decrypted.xls")
        with open(self.path["password"], "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password=PASSWORD)
            out = io.BytesIO()
            office.decrypt(out)
        with open(decrypted, "wb") as f:
            f.write(out.getvalue())
        types = [rtype for _, rtype, _ in xls_rules.records(xls_rules.workbook_stream(decrypted))]
        self.assertEqual(types[:2], [0x0809, 0])  # FILEPASS left as zeros of its length
        encrypted = dump(self.path["password"], PASSWORD)
        self.assertTrue(cells_of(encrypted))
        self.assertEqual(dump(decrypted), encrypted)

    def test_formula_too_long_is_refused_before_the_output_is_touched(self):
        formula = "1" + "+1" * 1000
        source = os.path.join(self.tmp, "too_long.json")
        with open(source, "w", encoding="utf-8") as f:
            json.dump({"sheets": [{"name": "Data", "cells": [{"row": 0, "col": 1, "formula": formula}]}]}, f)
        target = os.path.join(self.tmp, "too_long.xls")
        shutil.copyfile(self.path["many"], target)
        with open(target, "rb") as f:
            before = f.read()
        result = run("xlstool", "json2xls", source, target, check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("The FORMULA record of cell Data!B1 would have 10031 data bytes; a record holds at most "
                      "8224 and this one cannot be continued", result.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), before)
        fresh = os.path.join(self.tmp, "never_written.xls")
        self.assertNotEqual(run("xlstool", "json2xls", source, fresh, check=False).returncode, 0)
        self.assertFalse(os.path.exists(fresh))


if __name__ == "__main__":
    unittest.main()
