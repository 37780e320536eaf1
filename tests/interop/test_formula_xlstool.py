#!/usr/bin/python3
"""The xlstool contract of docs/xlstool.md: output formats, options, exit codes and messages.

Needs KS6_BIN (the folder with xlstool); run with /usr/bin/python3.
"""
import os
import subprocess
import unittest

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")


def run(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


class FormulaCommand(unittest.TestCase):
    def test_prints_upper_case_hex_pairs_on_one_line(self):
        self.assertEqual(run("formula", "--list-sep", ";", "SUM(A1:B2)"),
                         (0, "25 00 00 01 00 00 C0 01 C0 42 01 04 00\n", ""))

    def test_relative_to_a_base_cell(self):
        self.assertEqual(run("formula", "--relative", "0", "0", "A2")[1], "4C 01 00 00 C0\n")
        self.assertEqual(run("formula", "A2")[1], "44 01 00 00 C0\n")

    def test_sheets_are_registered_in_order_utf8_in(self):
        code, out, _ = run("formula", "--sheets", "Лист1,Sheet2", "Sheet2!A1+'Лист1'!B1")
        self.assertEqual((code, out), (0, "5A 01 00 00 00 00 C0 5A 00 00 00 00 01 C0 03\n"))

    def test_separators(self):
        self.assertEqual(run("formula", "--list-sep", ";", "--decimal-sep", ",", "ROUND(A1*1,5;2)")[0], 0)
        self.assertEqual(run("formula", "--list-sep", ",", "--decimal-sep", ".", "ROUND(A1*1.5,2)")[0], 0)

    def test_a_leading_sign_after_double_dash(self):
        self.assertEqual(run("formula", "--", "-A1")[1], "44 00 00 00 C0 13\n")

    def test_failure_prints_the_message_and_exits_1(self):
        self.assertEqual(run("formula", "SUM("), (1, "", "Invalid formula. SUM(\n"))
        self.assertEqual(run("formula", "--", "2*-A1"), (1, "", "Invalid formula. 2*-A1\n"))
        code, _, err = run("formula", '"' + "я" * 256 + '"')
        self.assertEqual((code, err), (1, 'Invalid formula. "' + "я" * 256 + '"\n'))

    def test_usage_errors_exit_2(self):
        self.assertEqual(run("formula")[0], 2)
        self.assertEqual(run("formula", "--relative", "0", "256", "A1")[0], 2)
        self.assertEqual(run("formula", "--list-sep", ";;", "A1")[0], 2)
        self.assertEqual(run()[0], 2)


class DecodeCommand(unittest.TestCase):
    def test_prints_the_text(self):
        self.assertEqual(run("decode", "--list-sep", ";", "1E 01 00 1E 02 00 21 D4 00"), (0, "ROUNDUP(1;2)\n", ""))
        self.assertEqual(run("decode", "--list-sep", ";", "1E01001E020021D400")[1], "ROUNDUP(1;2)\n")

    def test_base_cell_and_sheets(self):
        self.assertEqual(run("decode", "--base", "5", "5", "4C FF FF 01 C0")[1], "G5\n")
        self.assertEqual(run("decode", "--sheets", "Sheet1,Лист2", "5A 01 00 00 00 00 C0")[1], "'Лист2'!A1\n")

    def test_decimal_separator(self):
        self.assertEqual(run("decode", "--decimal-sep", ",", "1F 00 00 00 00 00 00 F8 3F")[1], "1,5\n")
        self.assertEqual(run("decode", "--decimal-sep", ".", "1F 00 00 00 00 00 00 F8 3F")[1], "1.5\n")

    def test_powers_and_percent_keep_their_grouping(self):
        self.assertEqual(run("decode", "1E 02 00 13 1E 02 00 07"), (0, "(-2)^2\n", ""))
        self.assertEqual(run("decode", "1E 02 00 1E 02 00 07 13"), (0, "-2^2\n", ""))
        self.assertEqual(run("formula", "--", "-2^2"), (0, "1F 00 00 00 00 00 00 00 40 1F 00 00 00 00 00 00 00 40 07 13\n", ""))
        self.assertEqual(run("formula", "50%"), (0, "1F 00 00 00 00 00 00 49 40 14\n", ""))

    def test_unsupported_arrays_exit_1(self):
        code, out, err = run("decode", "24 00 00 00 C0 24 00 00 01 C0 10")  # a union
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "The token array holds a token the decoder does not support.\n")
        self.assertEqual(run("decode", "5A 00 00 00 00 00 C0"), (1, "", "Invalid data. Error in link table.\n"))

    def test_bad_hex_exits_2(self):
        self.assertEqual(run("decode", "1E 0")[0], 2)
        self.assertEqual(run("decode", "XY")[0], 2)

    def test_decode_inverts_formula(self):
        for text in ["IF(A1>0;\"да\";\"нет\")", "'Лист 1'!$A$1:B2", "SUM(A1:B2)*2", "MYFUNC(1;2)"]:
            with self.subTest(text=text):
                common = ["--list-sep", ";", "--sheets", "Лист 1"]
                code, hexed, err = run("formula", *common, text)
                self.assertEqual(code, 0, err)
                if "MYFUNC" in text:
                    continue  # the add-in document lives only as long as one run
                self.assertEqual(run("decode", *common, hexed.strip())[1], text + "\n")


class DisplayCommand(unittest.TestCase):
    def test_numbers_dates_booleans_and_strings(self):
        common = ["--decimal-sep", ",", "--thousands-sep", " ", "--date-sep", "."]
        self.assertEqual(run("display", *common, "--code", "4", "1234.5")[1], "1 234,50\n")
        self.assertEqual(run("display", *common, "--format", "0.00%", "0.25")[1], "25,00%\n")
        self.assertEqual(run("display", *common, "--date", "2024-01-31")[1], "31.01.2024\n")
        self.assertEqual(run("display", *common, "--date", "45322")[1], "31.01.2024\n")
        self.assertEqual(run("display", "true")[1], "TRUE\n")
        self.assertEqual(run("display", "текст")[1], "текст\n")

    def test_bad_date_exits_2(self):
        self.assertEqual(run("display", "--date", "2024-13-01")[0], 2)

    def test_the_issue_formats_as_a_spreadsheet_shows_them(self):
        common = ["--decimal-sep", ",", "--thousands-sep", " "]
        for fmt, value, shown in [("#,##0.00 [$₽-419]", "1234.5", "1 234,50 ₽"),
                                  ("#,##0.00\\ [$р.-419]", "1234.5", "1 234,50 р."),
                                  ("?/?", "0.5", "1/2"), ("General;General", "1234.5", "1234,5"),
                                  ("[hh]:mm", "1.75", "42:00"), ("# ?/?", "-0.5", "- 1/2"),
                                  ("0.00;-0.00;\"zero\"", "0", "zero"), ("0;0", "-1", "1"),
                                  ("#,##0,", "1234567", "1 235"), ("0;0;0;\"<\"@\">\"", "abc", "<abc>")]:
            with self.subTest(fmt=fmt, value=value):
                self.assertEqual(run("display", *common, "--format", fmt, "--", value), (0, shown + "\n", ""))

    def test_text_sections_general_locale_tags_and_negative_clock_times(self):
        for args, shown in [(["--format", "@\" шт.\"", "7.25"], "7,25"), (["1e16"], "1E+16"), (["1e-9"], "1E-09"),
                            (["--format", "[$-F800]", "--date", "2023-03-15"], "15 марта 2023 г."),
                            (["--format", "[$-409]mmmm d, yyyy", "--date", "2023-03-15"], "March 15, 2023"),
                            (["--format", "00.00E+00", "12345"], "01,23E+04"),
                            (["--format", "hh:mm", "--", "-0.25"], "18:00"),
                            (["--format", "[h]:mm", "--", "-0.25"], "-6:00")]:
            with self.subTest(args=args):
                self.assertEqual(run("display", *args), (0, shown + "\n", ""))

    def test_refused_formats_exit_1_with_one_line(self):
        for fmt, message in [("# ?/h", "'h' is not a valid integer value"),
                             ("# ?/", "'' is not a valid integer value"),
                             ("0 ??/ab", "'ab' is not a valid integer value"),
                             ("# ?/ч", "'ч' is not a valid integer value")]:
            with self.subTest(fmt=fmt):
                self.assertEqual(run("display", "--format", fmt, "0.5"), (1, "", message + "\n"))


if __name__ == "__main__":
    unittest.main()
