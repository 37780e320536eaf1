#!/usr/bin/python3
"""Workbooks written by python3-xlwt and by LibreOffice (tests/data/reader, made by make_fixtures.py) read
by our reader (the read_dump driver) give the same sheets, cells, values and formats as xlrd reports."""

import json
import os
import subprocess
import sys
import unittest

import xlrd

BIN = os.environ.get("KS6_BIN", "")
DATA = os.path.join(os.environ.get("KS6_TEST_DATA", ""), "reader")
FIXTURES = ["xlwt_mixed.xls", "libreoffice_mixed.xls"]


def dump(path, *extra):
    run = subprocess.run([os.path.join(BIN, "read_dump"), path, *extra], capture_output=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError("read_dump failed: " + run.stderr.decode("utf-8", "replace"))
    return [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]


def ole_date(serial):
    """Our dates are OLE Automation dates: the stored day numbers up to 60 move by one day."""
    return serial + 1 if serial < 61 else serial


class ReaderAgainstXlrd(unittest.TestCase):
    def check_fixture(self, name):
        path = os.path.join(DATA, name)
        ours = dump(path)
        book = xlrd.open_workbook(path, formatting_info=True)
        sheets = [line for line in ours if line["kind"] == "sheet"]
        self.assertEqual([s["name"] for s in sheets], book.sheet_names())
        for index, theirs in enumerate(book.sheets()):
            sheet = sheets[index]
            self.assertEqual(sheet["visible"], theirs.visibility == 0, theirs.name)
            self.assertEqual(sorted(tuple(m) for m in sheet["merged"]),
                             sorted((rlo, rhi - 1, clo, chi - 1) for rlo, rhi, clo, chi in theirs.merged_cells))
            merged_cells = {(r, c) for rlo, rhi, clo, chi in theirs.merged_cells
                            for r in range(rlo, rhi) for c in range(clo, chi)}
            cells = {(c["row"], c["col"]): c for c in ours if c["kind"] == "cell" and c["sheet"] == index}
            for r in range(theirs.nrows):
                for c in range(theirs.ncols):
                    cell = theirs.cell(r, c)
                    where = "%s!%d,%d" % (theirs.name, r, c)
                    mine = cells.get((r, c))
                    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK, xlrd.XL_CELL_ERROR):
                        if mine is not None:
                            self.assertEqual(mine["type"], "empty", where)
                        continue
                    self.assertIsNotNone(mine, where)
                    if cell.ctype == xlrd.XL_CELL_TEXT:
                        if cell.value == "":
                            self.assertIn(mine["type"], ("empty", "text"), where)
                        else:
                            self.assertEqual((mine["type"], mine["value"]), ("text", cell.value), where)
                    elif cell.ctype == xlrd.XL_CELL_NUMBER:
                        self.assertEqual(mine["type"], "number", where)
                        self.assertAlmostEqual(mine["value"], cell.value, places=9, msg=where)
                    elif cell.ctype == xlrd.XL_CELL_DATE:
                        self.assertEqual(mine["type"], "date", where)
                        self.assertAlmostEqual(mine["value"], ole_date(cell.value), places=9, msg=where)
                    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                        self.assertEqual((mine["type"], mine["value"]), ("bool", bool(cell.value)), where)
                    xf = book.xf_list[cell.xf_index]
                    font = book.font_list[xf.font_index]
                    self.assertEqual(mine["format_code"], xf.format_key, where)
                    if xf.format_key >= 164:
                        self.assertEqual(mine["format"], book.format_map[xf.format_key].format_str, where)
                    self.assertEqual(mine["font"], font.name, where)
                    self.assertEqual(mine["size"], font.height // 20, where)
                    self.assertEqual(mine["bold"], font.weight >= 700, where)
                    self.assertEqual(mine["italic"], bool(font.italic), where)
                    self.assertEqual(mine["halign"], xf.alignment.hor_align, where)
                    self.assertEqual(mine["wrap"], bool(xf.alignment.text_wrapped), where)
            # Our empty cells are blanks with a format of their own, or the covered part of a merged area.
            for (r, c), mine in cells.items():
                if mine["type"] != "empty" or mine["formula"]:
                    continue
                self.assertTrue((r, c) in merged_cells or
                                (r < theirs.nrows and c < theirs.ncols and
                                 theirs.cell(r, c).ctype in (xlrd.XL_CELL_BLANK, xlrd.XL_CELL_TEXT)),
                                "%s!%d,%d" % (theirs.name, r, c))
            rows = {line["row"]: line for line in ours if line["kind"] == "row" and line["sheet"] == index}
            for r, info in theirs.rowinfo_map.items():
                if r in rows:
                    self.assertAlmostEqual(rows[r]["height"] * 20, info.height, places=6)
                    self.assertEqual(rows[r]["hidden"], bool(info.hidden))
        return ours

    def test_xlwt_workbook(self):
        ours = self.check_fixture("xlwt_mixed.xls")
        cells = {(c["sheet"], c["row"], c["col"]): c for c in ours if c["kind"] == "cell"}
        self.assertEqual(cells[(0, 7, 1)]["formula"], "SUM(B2:B5)")
        self.assertEqual(cells[(0, 7, 2)]["formula"], '"Итого: "&A2')
        self.assertEqual(cells[(0, 2, 0)]["value"], "café au lait")
        sheet = [line for line in ours if line["kind"] == "sheet"][0]
        self.assertEqual(sheet["header"], ["Left", "Centre", "Page &P"])
        self.assertEqual(sheet["footer"], ["", "Footer", ""])
        self.assertEqual(len([c for c in cells if c[0] == 2]), 600)

    def test_libreoffice_workbook(self):
        ours = self.check_fixture("libreoffice_mixed.xls")
        cells = {(c["sheet"], c["row"], c["col"]): c for c in ours if c["kind"] == "cell"}
        # Compressed strings are Latin-1: LibreOffice writes "é" as one byte 0xE9.
        self.assertEqual(cells[(0, 0, 0)]["value"], "Café crème")
        self.assertEqual(cells[(1, 0, 0)]["value"], "ÀÉÎÕÜ ß ñ")
        self.assertEqual(cells[(0, 1, 1)]["formula"], "C1*2")
        self.assertEqual(cells[(0, 3, 0)]["hyperlink"], "https://example.org/путь")
        comments = [line for line in ours if line["kind"] == "comment"]
        self.assertEqual([(c["row"], c["col"], c["text"], c["author"]) for c in comments],
                         [(4, 0, "A note", "Tester")])

    def test_damaged_file_fails_cleanly(self):
        with open(os.path.join(DATA, "xlwt_mixed.xls"), "rb") as source:
            data = bytearray(source.read())
        damaged = os.path.join(os.environ.get("TMPDIR", "/tmp"), "ks6_reader_damaged.xls")
        with open(damaged, "wb") as out:
            out.write(bytes(data[:len(data) // 2]))
        run = subprocess.run([os.path.join(BIN, "read_dump"), damaged], capture_output=True, timeout=60)
        os.remove(damaged)
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stderr.strip())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
