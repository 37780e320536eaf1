#!/usr/bin/python3
"""The command line of xlstool, make_template and ks6-export as docs/xlstool.md states it: every command
and option with its output or exact message and its exit code, in tables. Files the tools write are read
back with xlrd, not with our own reader.

Needs KS6_BIN (the folder with the programs) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import csv
import io
import json
import os
import re
import subprocess
import tempfile
import unittest
import zipfile

import xlrd

BIN = os.environ.get("KS6_BIN", "")
DATA = os.environ.get("KS6_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SMALL = os.path.join(DATA, "tools", "xlwt_small.xls")  # Данные (A1:B4) and an empty Second
MIXED = os.path.join(DATA, "reader", "xlwt_mixed.xls")  # with a hidden sheet
BOOK5 = os.path.join(DATA, "tools", "stream_named_book.xls")
TEMPLATE = os.path.join(ROOT, "Template", "Excel", "КС6-Простыня.xls")
NOT_OURS = "; xlstool reads Excel 97–2003 workbooks (.xls)"
HELP_HINT = "Run with --help for more information.\n"

SMALL_CSV = 'Наименование,"12,5"\r\nКладка,\r\nИтого,\r\n31.01.2024,\r\n'


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(ks6export VERSION (\S+)", f.read()).group(1)


def run(program, *args, stdin=b"", cwd=None):
    result = subprocess.run([os.path.join(BIN, program), *args], input=stdin, capture_output=True, cwd=cwd,
                            timeout=120)
    return result.returncode, result.stdout, result.stderr.decode("utf-8")


class Case:
    """One command line: what it prints (exact text, or a predicate) and how it exits."""

    def __init__(self, args, code, out=None, err="", stdin=b"", program="xlstool"):
        self.program, self.args, self.code, self.out, self.err, self.stdin = program, args, code, out, err, stdin


def check(test, case, cwd=None):
    code, out, err = run(case.program, *case.args, stdin=case.stdin, cwd=cwd)
    where = f"{case.program} {' '.join(case.args)}"
    test.assertEqual((code, err), (case.code, case.err), where)
    if callable(case.out):
        test.assertTrue(case.out(out), f"{where}: {out[:300]!r}")
    elif case.out is not None:
        test.assertEqual(out.decode("utf-8"), case.out, where)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Versions(unittest.TestCase):
    def test_every_program_answers_version_and_help(self):
        version = project_version()
        cases = [
            Case(["--version"], 0, f"xlstool {version}\n"),
            Case(["--version"], 0, f"make_template {version}\n", program="make_template"),
            Case(["--version"], 0, f"ks6-export {version}\n", program="ks6-export"),
            Case(["--help"], 0, lambda out: b"csv" in out and b"sheets" in out and b"json2xls" in out),
            Case(["--help"], 0, lambda out: out.startswith(b"Writes the KS-6 template") and b"OUTPUT" in out,
                 program="make_template"),
            Case(["csv", "--help"], 0, lambda out: all(o in out for o in [b"--sheet", b"--all-sheets", b"--raw",
                                                                          b"--separator", b"-o,--output"])),
        ]
        for case in cases:
            check(self, case)

    def test_wrong_command_lines_exit_2(self):
        cases = [
            Case([], 2, None, "A subcommand is required\n" + HELP_HINT),
            Case(["csv"], 2, None, "IN is required\n" + HELP_HINT),
            Case(["csv", SMALL, "--sheet"], 2, None, "--sheet: 1 required TEXT missing\n" + HELP_HINT),
            Case(["csv", SMALL, "--bogus"], 2, None, "The following argument was not expected: --bogus\n" + HELP_HINT),
            Case(["csv", SMALL, "--separator", ";;"], 2, "",
                 "--separator: one character other than a quotation mark, CR or LF expected, got \";;\"\n"),
            Case(["csv", SMALL, "--separator", '"'], 2, "",
                 "--separator: one character other than a quotation mark, CR or LF expected, got \"\"\"\n"),
            Case(["csv", SMALL, "--all-sheets", "out", "--sheet", "1"], 2, "",
                 "--all-sheets writes every sheet to its own file: it goes without --sheet and -o\n"),
            Case(["sheets"], 2, None, "IN is required\n" + HELP_HINT),
            Case([], 2, None, "OUTPUT is required\n" + HELP_HINT, program="make_template"),
            Case(["a.xls", "b.xls"], 2, None, "The following argument was not expected: b.xls\n" + HELP_HINT,
                 program="make_template"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for case in cases:
                check(self, case, cwd=tmp)
            # make_template --help and a wrong command line write nothing (it once wrote "--help").
            self.assertEqual(os.listdir(tmp), [])


class Csv(unittest.TestCase):
    def test_options(self):
        cases = [
            Case(["csv", SMALL], 0, SMALL_CSV),
            Case(["csv", SMALL, "--sheet", "Данные"], 0, SMALL_CSV),
            Case(["csv", SMALL, "--sheet", "1"], 0, SMALL_CSV),
            Case(["csv", SMALL, "--sheet", "Second"], 0, ""),
            Case(["csv", SMALL, "--sheet", "2"], 0, ""),
            Case(["csv", SMALL, "--sheet", "3"], 1, "", f'{SMALL} has no sheet "3" (2 sheets)\n'),
            Case(["csv", SMALL, "--sheet", "данные"], 1, "", f'{SMALL} has no sheet "данные" (2 sheets)\n'),
            Case(["csv", SMALL, "--separator", ";"], 0,
                 "Наименование;12,5\r\nКладка;\r\nИтого;\r\n31.01.2024;\r\n"),
            Case(["csv", SMALL, "--separator", "\t"], 0,
                 "Наименование\t12,5\r\nКладка\t\r\nИтого\t\r\n31.01.2024\t\r\n"),
            Case(["csv", SMALL, "--separator", "№"], 0,
                 "Наименование№12,5\r\nКладка№\r\nИтого№\r\n31.01.2024№\r\n"),
            Case(["csv", SMALL, "--raw"], 0, "Наименование,12.5\r\nКладка,\r\nИтого,\r\n2024-01-31,\r\n"),
            Case(["csv", "-"], 0, SMALL_CSV, stdin=read(SMALL)),
            Case(["csv", "-", "--sheet", "5"], 1, "", 'standard input has no sheet "5" (2 sheets)\n',
                 stdin=read(SMALL)),
        ]
        for case in cases:
            check(self, case)

    def test_quoting_follows_rfc_4180(self):
        # A workbook whose texts hold the separator, quotation marks and line breaks.
        book = {"sheets": [{"name": "Q", "cells": [
            {"row": 0, "col": 0, "type": "olestr", "value": 'say "hi"'},
            {"row": 0, "col": 2, "type": "olestr", "value": "a,b"},
            {"row": 1, "col": 1, "type": "olestr", "value": "two\nlines"},
            {"row": 2, "col": 0, "type": "olestr", "value": "a;b"},
            {"row": 2, "col": 1, "type": "boolean", "value": True},
            {"row": 2, "col": 2, "type": "double", "value": 0.1},
        ]}]}
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "q.xls")
            code, _, err = run("xlstool", "json2xls", "-", path, stdin=json.dumps(book).encode())
            self.assertEqual((code, err), (0, ""))
            check(self, Case(["csv", path], 0, '"say ""hi""",,"a,b"\r\n,"two\nlines",\r\na;b,TRUE,"0,1"\r\n'))
            check(self, Case(["csv", path, "--separator", ";"], 0,
                             '"say ""hi""";;a,b\r\n;"two\nlines";\r\n"a;b";TRUE;0,1\r\n'))
            check(self, Case(["csv", path, "--raw"], 0, '"say ""hi""",,"a,b"\r\n,"two\nlines",\r\na;b,TRUE,0.1\r\n'))

    def test_output_file_and_all_sheets(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "one.csv")
            check(self, Case(["csv", SMALL, "-o", out], 0, ""))
            self.assertEqual(read(out).decode("utf-8"), SMALL_CSV)
            folder = os.path.join(tmp, "sheets")
            names = [os.path.join(folder, n) for n in ["Данные.csv", "Hidden.csv", "Numbers.csv"]]
            check(self, Case(["csv", MIXED, "--all-sheets", folder], 0, "".join(n + "\n" for n in names)))
            self.assertEqual(sorted(os.listdir(folder)), sorted(os.path.basename(n) for n in names))
            for index, name in enumerate(names, 1):
                _, single, _ = run("xlstool", "csv", MIXED, "--sheet", str(index))
                self.assertEqual(read(name), single, name)


class Sheets(unittest.TestCase):
    def test_listing(self):
        cases = [
            Case(["sheets", SMALL], 0, "1\tДанные\tvisible\tA1:B4\n2\tSecond\tvisible\t-\n"),
            Case(["sheets", "-"], 0, "1\tДанные\tvisible\tA1:B4\n2\tSecond\tvisible\t-\n", stdin=read(SMALL)),
            Case(["sheets", TEMPLATE], 0, "1\tТитул\tvisible\tA1:E27\n2\tКС-6\tvisible\tA1:AV13\n"
                                          "3\tРеквизиты\tvisible\tA1:D16\n"),
        ]
        for case in cases:
            check(self, case)
        # The visibility of the hidden sheet, as xlrd reads it.
        code, out, _ = run("xlstool", "sheets", MIXED)
        rows = [line.split("\t") for line in out.decode("utf-8").splitlines()]
        book = xlrd.open_workbook(MIXED, on_demand=True)
        self.assertEqual([(r[1], r[2]) for r in rows],
                         [(s.name, ["visible", "hidden", "very-hidden"][s.visibility]) for s in book.sheets()])


class ForeignFiles(unittest.TestCase):
    """Files that are not ours are named for what they are, by every command that reads a workbook."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = cls.tmp.name

        def make(name, data):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            return path

        xlsx = os.path.join(folder, "book.xlsx")
        with zipfile.ZipFile(xlsx, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("[Content_Types].xml", "<Types/>")
            z.writestr("_rels/.rels", "<Relationships/>")
            z.writestr("xl/workbook.xml", "<workbook/>")
        ods = os.path.join(folder, "book.ods")
        with zipfile.ZipFile(ods, "w") as z:
            z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
            z.writestr("content.xml", "<office:document-content/>", zipfile.ZIP_DEFLATED)
        cls.cases = [
            (xlsx, "an Office Open XML workbook (.xlsx)"),
            (ods, "an OpenDocument spreadsheet (.ods)"),
            (BOOK5, "an Excel 5.0/95 workbook (BIFF5)"),
            (make("data.csv", "Наименование;Объём\nКладка;12,5\n".encode()),
             "a text file (CSV or another delimited text)"),
            (make("notes.txt", b"just words\n"), "a text file"),
            (make("empty.xls", b""), "an empty file"),
            (make("page.xls", b"\xef\xbb\xbf<!DOCTYPE html><html><table></table></html>"), "an HTML page"),
            (make("book.xml", b'<?xml version="1.0"?>\n<Workbook xmlns="urn:schemas-microsoft-com:office:'
                              b'spreadsheet"/>'), "an XML Spreadsheet 2003 workbook (.xml)"),
            (make("doc.pdf", b"%PDF-1.4\n"), "a PDF document"),
            (make("book.json", b'{"sheets": []}'), "a JSON document (json2xls makes a workbook of one)"),
            (make("biff4.xls", bytes([0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00])),
             "an Excel 3.0/4.0 workbook (BIFF3/BIFF4)"),
        ]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_reading_command_says_what_the_file_is(self):
        for path, kind in self.cases:
            for command in (["sheets"], ["csv"], ["xls2json"], ["records"]):
                check(self, Case(command + [path], 1, "", f"{path} is {kind}{NOT_OURS}\n"))
        path, kind = self.cases[0]
        check(self, Case(["csv", "-"], 1, "", f"standard input is {kind}{NOT_OURS}\n", stdin=read(path)))

    def test_a_missing_file_keeps_the_library_message(self):
        missing = os.path.join(self.tmp.name, "missing.xls")
        check(self, Case(["sheets", missing], 1, "",
                         "Can not open a file (probably it is already opened or does not exist)\n"
                         f'  caused by: cannot open "{missing}": No such file or directory\n'))


class StandardStreams(unittest.TestCase):
    def test_xls2json_reads_standard_input_and_writes_a_file(self):
        _, expected, _ = run("xlstool", "xls2json", SMALL)
        json.loads(expected)
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "small.json")
            check(self, Case(["xls2json", "-", "-o", out], 0, "", stdin=read(SMALL)))
            self.assertEqual(read(out), expected)
            check(self, Case(["xls2json", SMALL, "-o", "-"], 0, expected.decode("utf-8")))

    def test_json2xls_reads_standard_input_and_writes_standard_output(self):
        _, document, _ = run("xlstool", "xls2json", SMALL)
        with tempfile.TemporaryDirectory() as tmp:
            from_stdin = os.path.join(tmp, "from_stdin.xls")
            check(self, Case(["json2xls", "-", from_stdin], 0, "", stdin=document))
            code, workbook, err = run("xlstool", "json2xls", "-", "-", stdin=document, cwd=tmp)
            self.assertEqual((code, err), (0, ""))
            self.assertTrue(workbook.startswith(bytes.fromhex("D0CF11E0A1B11AE1")))
            # Nothing is left behind under the name "-".
            self.assertEqual(sorted(os.listdir(tmp)), ["from_stdin.xls"])
            for book in (xlrd.open_workbook(from_stdin), xlrd.open_workbook(file_contents=workbook)):
                sheet = book.sheet_by_name("Данные")
                self.assertEqual((sheet.cell_value(0, 0), sheet.cell_value(0, 1)), ("Наименование", 12.5))
            # And what went to standard output reads back as the same workbook.
            code, again, _ = run("xlstool", "xls2json", "-", stdin=workbook)
            self.assertEqual((code, again), (0, document))


class Formulas(unittest.TestCase):
    def test_the_other_separator_convention_is_refused_with_its_place(self):
        cases = [
            Case(["formula", "ROUND(A1;2)"], 0, "44 00 00 00 C0 1F 00 00 00 00 00 00 00 40 42 02 1B 00\n"),
            Case(["formula", "ROUND(A1,2)"], 1, "", "Invalid formula. ROUND(A1,2)\n"
                 '  caused by: "A1,2" at character 7 is not a name (the argument separator is ";")\n'),
            Case(["formula", "--list-sep", ",", "ROUND(A1;2)"], 1, "", "Invalid formula. ROUND(A1;2)\n"
                 '  caused by: "A1;2" at character 7 is not a name (the argument separator is ",")\n'),
            Case(["formula", "=ROUND(A1)"], 1, "", "Invalid formula. =ROUND(A1)\n"
                 "  caused by: ROUND at character 2 takes 2 arguments, not 1\n"),
            Case(["formula", "СУММ(A1)+Итог"], 0, lambda out: b" 42 02 FF 00 " in out),
            Case(["formula", "SUM("], 1, "", "Invalid formula. SUM(\n"),
        ]
        for case in cases:
            check(self, case)


if __name__ == "__main__":
    unittest.main()
