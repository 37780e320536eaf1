#!/usr/bin/python3
"""xlstool json2xls and xls2json against docs/xls-json.md: the round trip through a file, what python3-xlrd
and msoffcrypto-tool read from the files json2xls writes, and the failures.

Needs KS6_BIN (the folder with xlstool) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import base64
import datetime
import io
import json
import os
import subprocess
import tempfile
import unittest

import msoffcrypto
import xlrd

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
DATA = os.path.join(os.environ.get("KS6_TEST_DATA", ""), "tools")
RICH = os.path.join(DATA, "rich_workbook.json")
DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "xls-json.md")


def run(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=120)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def load_rich():
    with open(RICH, encoding="utf-8") as f:
        return json.load(f)


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write_json(self, document, name="in.json"):
        path = self.path(name)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(document, f, ensure_ascii=False)
        return path

    def json2xls(self, source, *options, name="out.xls"):
        target = self.path(name)
        code, out, err = run("json2xls", source, target, *options)
        self.assertEqual((code, out, err), (0, "", ""))
        return target

    def xls2json(self, source, *options):
        code, out, err = run("xls2json", source, *options)
        self.assertEqual((code, err), (0, ""))
        return json.loads(out)


class RoundTrip(Files):
    def test_rich_workbook_comes_back_equal(self):
        # The fixture states every property the file keeps, in the form xls2json writes it.
        self.assertEqual(self.xls2json(self.json2xls(RICH)), load_rich())

    def test_second_trip_is_stable(self):
        first = self.xls2json(self.json2xls(RICH))
        again = self.xls2json(self.json2xls(self.write_json(first, "first.json"), name="again.xls"))
        self.assertEqual(again, first)

    def test_the_documented_example_comes_back_equal(self):
        with open(DOC, encoding="utf-8") as f:
            page = f.read()
        example = json.loads(page.split("## A complete small example")[1].split("```json")[1].split("```")[0])
        self.assertEqual(self.xls2json(self.json2xls(self.write_json(example))), example)

    def test_minimal_document_and_inferred_types(self):
        document = {"sheets": [{"name": "S", "cells": [
            {"ref": "A1", "value": "текст"}, {"ref": "B1", "value": 2.5}, {"ref": "C1", "value": True},
            {"row": 1, "col": 0, "type": "date", "value": 45322.5},
            {"row": 1, "col": 1, "type": "string", "value": "plain"}]}]}
        cells = self.xls2json(self.json2xls(self.write_json(document)))["sheets"][0]["cells"]
        self.assertEqual([(c["row"], c["col"], c["type"], c.get("value")) for c in cells], [
            (0, 0, "olestr", "текст"), (0, 1, "double", 2.5), (0, 2, "boolean", True),
            (1, 0, "date", "2024-01-31T12:00:00"), (1, 1, "string", "plain")])
        # A date in a General cell takes the date format, as a new cell does in the library.
        self.assertEqual(cells[3]["format"], {"number_format": "mm/dd/yy", "format_code": 14})

    def test_every_value_type_is_written_as_its_number(self):
        values = [("smallint", -32768), ("integer", 2147483647), ("shortint", -128), ("byte", 255),
                  ("word", 65535), ("longword", 4294967295), ("int64", -9007199254740993),
                  ("uint64", 18446744073709551615), ("single", 0.5), ("double", 1e300), ("currency", 12.3456)]
        document = {"sheets": [{"name": "S", "cells": [
            {"row": i, "col": 0, "type": t, "value": v} for i, (t, v) in enumerate(values)]}]}
        sheet = xlrd.open_workbook(self.json2xls(self.write_json(document))).sheet_by_index(0)
        for i, (t, v) in enumerate(values):
            with self.subTest(type=t):
                self.assertEqual(sheet.cell_type(i, 0), xlrd.XL_CELL_NUMBER)
                self.assertEqual(sheet.cell_value(i, 0), float(v))

    def test_dates_around_the_fictitious_29_february_1900(self):
        # The file counts a 29.02.1900 that never was: serials up to 59 are one day off the OLE date.
        dates = {"1900-01-01": 1, "1900-02-28": 59, "1900-03-01": 61, "2024-02-29T23:59:59": 45351 + 86399 / 86400}
        document = {"sheets": [{"name": "S", "cells": [
            {"row": i, "col": 0, "type": "date", "value": d} for i, d in enumerate(dates)]}]}
        target = self.json2xls(self.write_json(document))
        sheet = xlrd.open_workbook(target).sheet_by_index(0)
        self.assertEqual([sheet.cell_value(i, 0) for i in range(len(dates))], list(dates.values()))
        self.assertEqual([c["value"] for c in self.xls2json(target)["sheets"][0]["cells"]], list(dates))

    def test_formula_separators(self):
        # The library's notation by default: ";" between arguments and "," in numbers on the posix backend.
        document = {"sheets": [{"name": "S", "cells": [
            {"ref": "A1", "type": "double", "value": 2.0},
            {"ref": "B1", "type": "double", "value": 3.0, "formula": "ROUND(A1*1.5,2)"}]}]}
        target = self.json2xls(self.write_json(document), "--list-sep", ",", "--decimal-sep", ".")
        self.assertEqual(self.xls2json(target)["sheets"][0]["cells"][1]["formula"], "ROUND(A1*1,5;2)")
        english = self.xls2json(target, "--list-sep", ",", "--decimal-sep", ".")
        self.assertEqual(english, {"sheets": [{"name": "S", "cells": [
            {"row": 0, "col": 0, "type": "double", "value": 2.0},
            {"row": 0, "col": 1, "type": "double", "value": 3.0, "formula": "ROUND(A1*1.5,2)"}]}]})
        code, _, err = run("json2xls", self.write_json(document, "english.json"), self.path("x.xls"))
        self.assertEqual((code, err), (1, "Invalid formula. ROUND(A1*1.5,2)\n"))

    def test_hand_written_colours_and_number_formats(self):
        document = {"sheets": [{"name": "S", "cells": [
            {"ref": "A1", "value": 1, "format": {"fill_pattern": 1, "fill_color": "#FF0000", "number_format": "0.0"}},
            {"ref": "A2", "value": 2, "format": {"format_code": 10}},
            {"ref": "A3", "value": 3, "format": {"number_format": "0.0"}}]}]}
        cells = self.xls2json(self.json2xls(self.write_json(document)))["sheets"][0]["cells"]
        self.assertEqual(cells[0]["format"], {"number_format": "0.0", "format_code": 164, "fill_pattern": 1,
                                              "fill_color": 3})
        self.assertEqual(cells[1]["format"], {"number_format": "0.00%", "format_code": 10})
        # The string found in the list: the code the first cell's format added.
        self.assertEqual(cells[2]["format"], {"number_format": "0.0", "format_code": 164})


def colour_index(colour):
    return colour + 7


class XlrdReadsWhatJson2xlsWrote(Files):
    """Every cell, format, range, link, comment and sheet setting of the fixture as xlrd sees it."""

    @classmethod
    def setUpClass(cls):
        cls.folder_class = tempfile.TemporaryDirectory()
        cls.document = load_rich()
        target = os.path.join(cls.folder_class.name, "rich.xls")
        code, _, err = run("json2xls", RICH, target)
        assert code == 0, err
        cls.book = xlrd.open_workbook(target, formatting_info=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder_class.cleanup()

    def sheet(self, index=0):
        return self.book.sheet_by_index(index), self.document["sheets"][index]

    def test_sheets(self):
        self.assertEqual(self.book.sheet_names(), [s["name"] for s in self.document["sheets"]])
        self.assertEqual([self.book.sheet_by_index(i).visibility for i in range(2)], [0, 1])

    def test_cell_values(self):
        for index in range(2):
            sheet, doc = self.sheet(index)
            for cell in doc["cells"]:
                with self.subTest(sheet=index, row=cell["row"], col=cell["col"]):
                    got = sheet.cell(cell["row"], cell["col"])
                    kind, value = cell["type"], cell.get("value")
                    if kind in ("olestr", "string"):
                        self.assertEqual((got.ctype, got.value), (xlrd.XL_CELL_TEXT, value))
                    elif kind == "double":
                        self.assertEqual((got.ctype, got.value), (xlrd.XL_CELL_NUMBER, value))
                    elif kind == "boolean":
                        self.assertEqual((got.ctype, got.value), (xlrd.XL_CELL_BOOLEAN, int(value)))
                    elif kind == "date":
                        self.assertEqual(got.ctype, xlrd.XL_CELL_DATE)
                        self.assertEqual(datetime.datetime(*xlrd.xldate_as_tuple(got.value, 0)),
                                         datetime.datetime.fromisoformat(value))
                    else:
                        self.assertEqual(got.ctype, xlrd.XL_CELL_BLANK)

    def test_cell_formats(self):
        sheet, doc = self.sheet()
        for cell in doc["cells"]:
            fmt = cell.get("format", {})
            with self.subTest(row=cell["row"], col=cell["col"]):
                xf = self.book.xf_list[sheet.cell_xf_index(cell["row"], cell["col"])]
                font = self.book.font_list[xf.font_index]
                self.assertEqual(self.book.format_map[xf.format_key].format_str,
                                 fmt.get("number_format", "General"))
                self.assertEqual(font.name, fmt.get("font_name", "Arial"))
                self.assertEqual(font.height, 20 * fmt.get("font_size", 10))
                self.assertEqual(font.weight, 700 if fmt.get("bold") else 400)
                self.assertEqual(font.italic, int(fmt.get("italic", False)))
                self.assertEqual(font.struck_out, int(fmt.get("strike_out", False)))
                self.assertEqual(font.escapement, fmt.get("script", 0))
                self.assertEqual(font.underline_type, {0: 0, 1: 1, 2: 2}[fmt.get("underline_style", 0)])
                self.assertEqual(font.colour_index, colour_index(fmt.get("font_color", 57)))
                self.assertEqual(xf.alignment.hor_align, fmt.get("h_align", 0))
                self.assertEqual(xf.alignment.vert_align, fmt.get("v_align", 2))
                self.assertEqual(xf.alignment.text_wrapped, int(fmt.get("wrap_text", False)))
                self.assertEqual(xf.alignment.rotation, fmt.get("rotation", 0))
                self.assertEqual(xf.alignment.indent_level, fmt.get("indent", 0))
                self.assertEqual(xf.protection.cell_locked, int(fmt.get("locked", True)))
                self.assertEqual(xf.background.fill_pattern, fmt.get("fill_pattern", 0))
                # A solid fill shows its foreground colour; other patterns draw the pattern colour over
                # the fill colour ([MS-XLS] 2.5.12, icvFore and icvBack).
                if fmt.get("fill_pattern") == 1:
                    self.assertEqual(xf.background.pattern_colour_index, colour_index(fmt["fill_color"]))
                elif fmt.get("fill_pattern"):
                    self.assertEqual((xf.background.pattern_colour_index, xf.background.background_colour_index),
                                     (colour_index(fmt["pattern_color"]), colour_index(fmt["fill_color"])))
                styles = fmt.get("border_style", {})
                colours = fmt.get("border_color", {})
                for side in ("left", "right", "top", "bottom"):
                    self.assertEqual(getattr(xf.border, side + "_line_style"), styles.get(side, 0), side)
                    if styles.get(side):
                        self.assertEqual(getattr(xf.border, side + "_colour_index"), colour_index(colours[side]))

    def test_rows_and_columns(self):
        sheet, doc = self.sheet()
        for column in doc["columns"]:
            info = sheet.colinfo_map[column["index"]]
            pixels = round(column["width"] * 7 + 5)
            self.assertEqual((info.width, info.hidden, info.outline_level),
                             (round(pixels * 256 / 7), int(column.get("hidden", False)),
                              column.get("outline_level", 0)))
        for row in doc["rows"]:
            info = sheet.rowinfo_map[row["index"]]
            self.assertEqual((info.height, info.hidden, info.outline_level),
                             (round(row.get("height", 12.75) * 20), int(row.get("hidden", False)),
                              row.get("outline_level", 0)))

    def test_merged_and_named_ranges_print_area_and_titles(self):
        sheet, _ = self.sheet()
        self.assertEqual(sheet.merged_cells, [(9, 10, 0, 3)])
        names = {n.name: n for n in self.book.name_obj_list}
        self.assertEqual(names["Суммы"].result.text, "Смета!$B$2:$B$3")
        self.assertEqual(names["Два_блока"].result.text, "Смета!$A$2:$A$3,Смета!$D$7:$D$9")
        self.assertEqual(names["Print_Area"].result.text, "Смета!$A$1:$F$13")
        self.assertEqual(names["Print_Titles"].result.text, "Смета!$A$1:$IV$1,Смета!$A$1:$A$65536")

    def test_hyperlinks(self):
        sheet, doc = self.sheet()
        kinds = {1: "url", 2: "local file", 3: "unc", 4: "workbook"}
        links = [c for c in doc["cells"] if "hyperlink" in c]
        self.assertEqual(len(sheet.hyperlink_list), len(links))
        for cell in links:
            link = sheet.hyperlink_map[(cell["row"], cell["col"])]
            self.assertEqual(link.type, kinds[cell["hyperlink_kind"]])
            target = link.textmark if link.type == "workbook" else link.url_or_path
            self.assertEqual(target, cell["hyperlink"])

    def test_comments(self):
        sheet, doc = self.sheet()
        for comment in doc["comments"]:
            note = sheet.cell_note_map[(comment["row"], comment["col"])]
            self.assertEqual((note.author, note.text), (comment["author"], comment["text"]))

    def test_view_and_protection(self):
        sheet, doc = self.sheet()
        self.assertEqual((sheet.horz_split_pos, sheet.vert_split_pos), (doc["frozen_columns"], doc["frozen_rows"]))
        self.assertEqual(sheet.scl_mag_factor, doc["zoom"])
        self.assertEqual(sheet.show_zero_values, 0)
        second, doc2 = self.sheet(1)
        self.assertEqual((second.show_grid_lines, second.show_sheet_headers, second.show_in_page_break_preview),
                         (0, 0, 1))
        self.assertEqual(second.cell_value(65535, 255), "последняя ячейка")


class WhatTheReaderDoesNotKeep(Files):
    """Properties json2xls writes though xls2json cannot give them back: independent readers see them."""

    def test_page_breaks_and_rich_text_runs(self):
        document = {"sheets": [{"name": "S", "page_breaks": [{"row": 10, "col": 3}, {"row": 20, "col": 0}],
                                "cells": [{"ref": "A1", "value": "полужирный", "rich_text": "1-4(b:1;);"}]}]}
        target = self.json2xls(self.write_json(document))
        sheet = xlrd.open_workbook(target, formatting_info=True).sheet_by_index(0)
        self.assertEqual(sheet.horizontal_page_breaks, [(10, 0, 255), (20, 0, 255)])
        # The second entry has no vertical break: a break before column 0 would end no page.
        self.assertEqual(sheet.vertical_page_breaks, [(3, 0, 65535)])
        self.assertIn((0, 0), sheet.rich_text_runlist_map)

    def test_picture_by_file_name_comes_back_with_its_bytes(self):
        document = load_rich()
        picture = document["sheets"][0]["images"][0]
        path = self.path("картинка.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(picture["data"]))
        by_file = dict(picture, file=path)
        del by_file["data"]
        document["sheets"][0]["images"] = [by_file]
        back = self.xls2json(self.json2xls(self.write_json(document)))
        self.assertEqual(back["sheets"][0]["images"][0]["data"], picture["data"])


class Passwords(Files):
    def test_encrypted_with_a_password(self):
        target = self.json2xls(RICH, "--password", "Секрет1")
        with open(target, "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password="Секрет1")
            plain = io.BytesIO()
            office.decrypt(plain)
        book = xlrd.open_workbook(file_contents=plain.getvalue())
        self.assertEqual(book.sheet_by_index(0).cell_value(0, 0), "Наименование работ")
        self.assertEqual(self.xls2json(target, "--password", "Секрет1"), load_rich())
        self.assertEqual(run("xls2json", target, "--password", "секрет1"),
                         (1, "", "Error: file is protected, and password is invalid!\n"))
        self.assertEqual(run("xls2json", target), (1, "", "Error: file is protected, and password is invalid!\n"))

    def test_protected_workbook_uses_the_default_password(self):
        document = {"protection_hash": 0xCC3D,
                    "sheets": [{"name": "S", "cells": [{"row": 0, "col": 0, "type": "double", "value": 1.5}]}]}
        target = self.json2xls(self.write_json(document))
        with open(target, "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            self.assertTrue(office.is_encrypted())
            office.load_key(password="VelvetSweatshop")
            plain = io.BytesIO()
            office.decrypt(plain)
        self.assertEqual(xlrd.open_workbook(file_contents=plain.getvalue()).sheet_by_index(0).cell_value(0, 0), 1.5)
        self.assertEqual(self.xls2json(target), document)

    def test_password_longer_than_15_characters(self):
        code, _, err = run("json2xls", RICH, self.path("x.xls"), "--password", "п" * 16)
        self.assertEqual((code, err), (1, "File protection password must have 0-15 characters.\n"))


class Failures(Files):
    def refusal(self, document_text):
        source = self.path("bad.json")
        with open(source, "w", encoding="utf-8") as f:
            f.write(document_text)
        code, out, err = run("json2xls", source, self.path("bad.xls"))
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.endswith("\n") and err.count("\n") == 1, err)
        return err[:-1].replace(source, "IN")

    def test_documents_that_are_refused(self):
        one_sheet = '{"sheets": [{"name": "S", "cells": [%s]}]}'
        cases = [
            ('{"sheets": [', "IN: not a JSON document: "),
            ('[]', "IN: an object expected"),
            ('{}', "IN: \"sheets\" expected"),
            ('{"sheets": [], "colour": 1}', "IN: unknown property \"colour\""),
            ('{"sheets": [{"name": "S"}, {"name": "S"}]}', "IN: sheets[1].name: Invalid or duplicated sheet name."),
            ('{"sheets": [{"name": ""}]}', "IN: sheets[0].name: Sheet name must have a length 1..255."),
            ('{"sheets": [{"cells": []}]}', "IN: sheets[0]: \"name\" expected"),
            (one_sheet % '{"ref": "A1", "type": "text", "value": "a"}',
             "IN: sheets[0].cells[0].type: unknown value type \"text\""),
            (one_sheet % '{"ref": "A1", "type": "string", "value": "日本"}',
             "IN: sheets[0].cells[0].value: the text has characters outside the library code page; use type olestr"),
            (one_sheet % '{"ref": "A1", "type": "byte", "value": 256}',
             "IN: sheets[0].cells[0].value: 256 is outside 0..255"),
            (one_sheet % '{"ref": "A1", "type": "date", "value": "2023-02-29"}',
             "IN: sheets[0].cells[0].value: a date YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, or a serial number, expected"),
            (one_sheet % '{"ref": "IW1", "value": 1}', "IN: sheets[0].cells[0].ref: a cell such as \"B3\" expected"),
            (one_sheet % '{"row": 65536, "col": 0, "value": 1}', "IN: sheets[0].cells[0].row: 65536 is outside 0..65535"),
            (one_sheet % '{"ref": "A1", "value": 1, "format": {"bolt": true}}',
             "IN: sheets[0].cells[0].format: unknown property \"bolt\""),
            (one_sheet % '{"ref": "A1", "value": 1, "format": {"fill_color": 59}}',
             "IN: sheets[0].cells[0].format.fill_color: a colour number 1..58 expected"),
            (one_sheet % '{"ref": "A1", "value": 1, "format": {"format_code": 200}}',
             "IN: sheets[0].cells[0].format.format_code: no number format has code 200; give its number_format too"),
            (one_sheet % '{"ref": "A1", "type": "empty", "value": 1}',
             "IN: sheets[0].cells[0].value: an empty cell has no value"),
            ('{"sheets": [{"name": "S", "ranges": [{"name": "a b", "rects": ["A1"]}]}]}',
             "IN: sheets[0].ranges[0]: Invalid range name: a b."),
            (one_sheet % ('{"ref": "A1", "value": "%s"}' % ("я" * 65536)),
             "IN: sheets[0].cells[0]: Invalid cell value or type."),
            ('{"sheets": [{"name": "S", "ranges": [{"rects": ["A1:B"]}]}]}',
             "IN: sheets[0].ranges[0].rects[0]: a cell or an area such as \"A1\" or \"A1:D4\" expected"),
            ('{"sheets": [{"name": "S", "ranges": [{"rects": ["D4:A1"]}]}]}',
             "IN: sheets[0].ranges[0].rects[0]: a cell or an area such as \"A1\" or \"A1:D4\" expected"),
            ('{"sheets": [{"name": "S", "images": [{"row": 0, "col": 0, "data": "!!"}]}]}',
             "IN: sheets[0].images[0].data: the picture's bytes in base64 expected"),
            (one_sheet % '{"ref": "B3", "value": 1}, {"row": 2, "col": 1, "value": 2}',
             "IN: sheets[0].cells[1]: a second entry for cell B3 (the first is sheets[0].cells[0])"),
            ('{"sheets": [{"name": "S", "rows": [{"index": 4}, {"index": 5}, {"index": 4, "hidden": true}]}]}',
             "IN: sheets[0].rows[2]: a second entry for row 4 (the first is sheets[0].rows[0])"),
            ('{"sheets": [{"name": "S", "comments": [{"ref": "B3", "text": "a"}, {"ref": "B3", "text": "b"}]}]}',
             "IN: sheets[0].comments[1]: a second comment for the cell B3"),
            ('{"sheets": []}', "There are no sheets in the workbook."),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                got = self.refusal(text)
                if message.endswith(": "):
                    self.assertTrue(got.startswith(message), got)
                else:
                    self.assertEqual(got, message)

    def test_missing_and_foreign_files(self):
        missing = self.path("missing.json")
        self.assertEqual(run("json2xls", missing, self.path("x.xls")),
                         (1, "", missing + ": cannot open the file\n"))
        code, out, err = run("xls2json", self.path("missing.xls"))
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.endswith("\n") and err.count("\n") == 1 and len(err) > 1, err)
        not_xls = self.path("not.xls")
        with open(not_xls, "wb") as f:
            f.write(b"plain text, not a compound document")
        self.assertEqual(run("xls2json", not_xls)[0], 1)

    def test_output_that_cannot_be_created(self):
        self.assertEqual(run("json2xls", RICH, self.path("no/such/folder.xls")),
                         (1, "", "Can not create a file\n"))

    def test_usage_errors_exit_2(self):
        self.assertEqual(run("json2xls", RICH)[0], 2)
        self.assertEqual(run("xls2json")[0], 2)


if __name__ == "__main__":
    unittest.main()
