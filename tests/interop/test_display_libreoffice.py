#!/usr/bin/python3
"""Display text against LibreOffice: a table of (format, value) pairs that xlwt writes into a workbook,
LibreOffice renders in the ru-RU locale as the text of each cell (CSV with values as shown), and
`xlstool display` must render the same way. A row with a reason keeps our own text on purpose.

Needs KS6_BIN (the folder with xlstool), soffice and the ru_RU.UTF-8 locale; run with /usr/bin/python3.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import xlwt

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1049,false,true,true"
NBSP = "\u00a0"
MARCH_15_2023 = 45000  # a Wednesday

# Formats crossed with values; every pair is one row.
NUMBER_VALUES = [0, 1, -1, 0.5, -0.5, 1234.5, -1234.5, 1234567.891, 0.004, 2.675, 999.5, 1e-7]
GROUPS = [
    # numbers
    (["0", "0.00", "#,##0", "#,##0.00", "#", "#.##", "0.0#", "000", "#,##0.000", "0.###", "# ##0", "00.00",
      "#,##0,", "#,##0.0,,", "0,", "#,##0 \"шт.\"", "\"Итого: \"0.00", "0\\ \\к\\г", "0.00_)", "#,##0_-",
      "0.0?", "??0.0??"], NUMBER_VALUES),
    # percents and scientific
    (["0%", "0.00%", "#,##0.0%", "0.00E+00", "0.0E-0", "##0.0E+0", "0E+00", "#0.0E+00"],
     [0, 0.25, -0.125, 1234.5, 0.00012345, 9.999, -98765.4321]),
    # fractions
    (["# ?/?", "# ??/??", "?/?", "??/??", "# ?/8", "# ??/16", "0 ?/4", "# ???/???"],
     [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    # currency and accounting with locale tags
    (["#,##0.00 [$₽-419]", "#,##0.00\\ [$р.-419]", "[$₽-419]#,##0.00", "#,##0\\ [$€-407]",
      "[$$-409]#,##0.00", "[$-419]#,##0.00", "#,##0.00 \"р.\";[Red]-#,##0.00 \"р.\"",
      "#,##0.00 [$₽-419];-#,##0.00 [$₽-419]", "_-* #,##0.00\\ [$₽-419]_-;\\-* #,##0.00\\ [$₽-419]_-",
      "(#,##0_);(#,##0)", "(#,##0.00_);[Red](#,##0.00)", "#,##0_);(#,##0)", "#,##0.00_р_.;-#,##0.00_р_."],
     [0, 1234.5, -1234.5, 0.004, 1000000]),
    # sections and brackets
    (["0.00;-0.00;\"zero\"", "0;0", "0;(0)", "0;-0;;@", "[Red]0.0", "[Blue]0;[Red]-0", "[Color10]0.00",
      "0.00;[Red]0.00", "[>100]\"big\";[<0]\"neg\";0", "[>=1000]#,##0,\"K\";0", "[<=0]\"none\";0.0",
      "General;General", "General;-General;\"нуль\"", "0;;", ";;;", "General", "@"],
     [0, 5, -5, 150, 1234.5, -0.4]),
    # conditions and the sign
    (["[<0]0;0", "[<0]\"минус \"0;0", "[>=100]0;[<=-100]-0;0.00", "[=0]\"нуль\";0", "[<>0]0.0;\"нет\""],
     [0, 5, -5, 150, -150]),
    # dates
    (["dd.mm.yyyy", "d.m.yy", "dd/mm/yyyy", "yyyy-mm-dd", "dd-mmm-yy", "dd-mmm", "mmm-yy", "mmmm yyyy",
      "d mmmm yyyy", "[$-419]d mmmm yyyy", "dd mmmm", "mmmm", "mmm", "mmmmm", "ddd", "dddd", "dddd, d mmmm",
      "\"на \"dd.mm.yyyy\" г.\"", "[Red]dd.mm.yy", "dd.mm.yyyy;@", "mm/dd/yy", "yy", "d"],
     [MARCH_15_2023, MARCH_15_2023 + 0.75, 1, 61, 36526, 44927.999999]),
    # times and elapsed times
    (["h:mm", "hh:mm:ss", "h:mm AM/PM", "h:mm:ss AM/PM", "mm:ss", "mm:ss.0", "[h]:mm:ss", "[h]:mm", "[hh]:mm",
      "[mm]:ss", "[m]", "[ss]", "[s]", "dd.mm.yyyy hh:mm", "h:mm;@", "hh\"ч\" mm\"мин\""],
     [0, 0.75, 1.75, 0.5 / 86400 * 3, 0.99999, 1.0 / 86400 * 59.6, 2.000011574, 0.123456]),
]
# Text values in formats with a text section or none.
TEXT_ROWS = [(f, v) for f in ["@", "0.00;-0.00;0;\"t:\"@", "General", "0.00", "\"[\"@\"]\"", ";;;@\" шт.\"",
                              "#,##0;-#,##0;0;[Red]@"]
             for v in ["abc", "Смета"]]

# Why a row keeps our own text.
ROUNDED = ("a spreadsheet rounds a date and time to the second it shows (or the tenth, hundredth, "
           "thousandth of it) before it takes the fields apart; LibreOffice cuts the seconds of a clock time")
PARENTHESIS = ("the library's own built-in strings carry a \"(\" in the positive sections of codes 5-8 and "
               "37-40; a parenthesis without a partner in its section is dropped so they show as a "
               "spreadsheet shows those built-ins")
SPACED_SYMBOL = ("the locale's currency symbol written as spacing (\"_р_.\") is the room of the symbol, one "
                 "space; LibreOffice gives a space for each of its characters and one more")
HALF_EVEN = ("a numerator of exactly one half is rounded to even (3.5/4 shows as 4/4, which carries into the "
             "whole number); LibreOffice rounds it down")

# Rows where we keep our own text on purpose: (format, value) -> (our text, why).
DELIBERATE = {
    ('dd.mm.yyyy', 44927.999999): ('02.01.2023', ROUNDED),  # LibreOffice '01.01.2023'
    ('d.m.yy', 44927.999999): ('2.1.23', ROUNDED),  # LibreOffice '1.1.23'
    ('dd/mm/yyyy', 44927.999999): ('02.01.2023', ROUNDED),  # LibreOffice '01.01.2023'
    ('yyyy-mm-dd', 44927.999999): ('2023-01-02', ROUNDED),  # LibreOffice '2023-01-01'
    ('dd-mmm-yy', 44927.999999): ('02-янв-23', ROUNDED),  # LibreOffice '01-янв-23'
    ('dd-mmm', 44927.999999): ('02-янв', ROUNDED),  # LibreOffice '01-янв'
    ('d mmmm yyyy', 44927.999999): ('2 января 2023', ROUNDED),  # LibreOffice '1 января 2023'
    ('[$-419]d mmmm yyyy', 44927.999999): ('2 января 2023', ROUNDED),  # LibreOffice '1 января 2023'
    ('dd mmmm', 44927.999999): ('02 января', ROUNDED),  # LibreOffice '01 января'
    ('ddd', 44927.999999): ('Пн', ROUNDED),  # LibreOffice 'Вс'
    ('dddd', 44927.999999): ('понедельник', ROUNDED),  # LibreOffice 'воскресенье'
    ('dddd, d mmmm', 44927.999999): ('понедельник, 2 января', ROUNDED),  # LibreOffice 'воскресенье, 1 января'
    ('"на "dd.mm.yyyy" г."', 44927.999999): ('на 02.01.2023 г.', ROUNDED),  # LibreOffice 'на 01.01.2023 г.'
    ('[Red]dd.mm.yy', 44927.999999): ('02.01.23', ROUNDED),  # LibreOffice '01.01.23'
    ('dd.mm.yyyy;@', 44927.999999): ('02.01.2023', ROUNDED),  # LibreOffice '01.01.2023'
    ('mm/dd/yy', 44927.999999): ('01.02.23', ROUNDED),  # LibreOffice '01.01.23'
    ('d', 44927.999999): ('2', ROUNDED),  # LibreOffice '1'
    ('h:mm', 0.0006898148148148148): ('0:01', ROUNDED),  # LibreOffice '0:00'
    ('hh:mm:ss', 1.736111111111111e-05): ('00:00:02', ROUNDED),  # LibreOffice '00:00:01'
    ('hh:mm:ss', 0.0006898148148148148): ('00:01:00', ROUNDED),  # LibreOffice '00:00:59'
    ('hh:mm:ss', 2.000011574): ('00:00:01', ROUNDED),  # LibreOffice '00:00:00'
    ('hh:mm:ss', 0.123456): ('02:57:47', ROUNDED),  # LibreOffice '02:57:46'
    ('h:mm AM/PM', 0.0006898148148148148): ('12:01 AM', ROUNDED),  # LibreOffice '12:00 AM'
    ('h:mm:ss AM/PM', 1.736111111111111e-05): ('12:00:02 AM', ROUNDED),  # LibreOffice '12:00:01 AM'
    ('h:mm:ss AM/PM', 0.0006898148148148148): ('12:01:00 AM', ROUNDED),  # LibreOffice '12:00:59 AM'
    ('h:mm:ss AM/PM', 2.000011574): ('12:00:01 AM', ROUNDED),  # LibreOffice '12:00:00 AM'
    ('h:mm:ss AM/PM', 0.123456): ('2:57:47 AM', ROUNDED),  # LibreOffice '2:57:46 AM'
    ('mm:ss', 1.736111111111111e-05): ('00:02', ROUNDED),  # LibreOffice '00:01'
    ('mm:ss', 0.0006898148148148148): ('01:00', ROUNDED),  # LibreOffice '00:59'
    ('mm:ss', 2.000011574): ('00:01', ROUNDED),  # LibreOffice '00:00'
    ('mm:ss', 0.123456): ('57:47', ROUNDED),  # LibreOffice '57:46'
    ('mm:ss.0', 2.000011574): ('00:01,0', ROUNDED),  # LibreOffice '00:00,9'
    ('dd.mm.yyyy hh:mm', 0.0006898148148148148): ('30.12.1899 00:01', ROUNDED),  # LibreOffice '30.12.1899 00:00'
    ('h:mm;@', 0.0006898148148148148): ('0:01', ROUNDED),  # LibreOffice '0:00'
    ('hh"ч" mm"мин"', 0.0006898148148148148): ('00ч 01мин', ROUNDED),  # LibreOffice '00ч 00мин'
    ('(#,##0_);(#,##0)', 0): ('0 ', PARENTHESIS),  # LibreOffice '(0 '
    ('(#,##0_);(#,##0)', 1234.5): ('1\xa0235 ', PARENTHESIS),  # LibreOffice '(1\xa0235 '
    ('(#,##0_);(#,##0)', 0.004): ('0 ', PARENTHESIS),  # LibreOffice '(0 '
    ('(#,##0_);(#,##0)', 1000000): ('1\xa0000\xa0000 ', PARENTHESIS),  # LibreOffice '(1\xa0000\xa0000 '
    ('(#,##0.00_);[Red](#,##0.00)', 0): ('0,00 ', PARENTHESIS),  # LibreOffice '(0,00 '
    ('(#,##0.00_);[Red](#,##0.00)', 1234.5): ('1\xa0234,50 ', PARENTHESIS),  # LibreOffice '(1\xa0234,50 '
    ('(#,##0.00_);[Red](#,##0.00)', 0.004): ('0,00 ', PARENTHESIS),  # LibreOffice '(0,00 '
    ('(#,##0.00_);[Red](#,##0.00)', 1000000): ('1\xa0000\xa0000,00 ', PARENTHESIS),  # LibreOffice '(1\xa0000\xa0000,00 '
    ('#,##0.00_р_.;-#,##0.00_р_.', 0): ('0,00 ', SPACED_SYMBOL),  # LibreOffice '0,00   '
    ('#,##0.00_р_.;-#,##0.00_р_.', 1234.5): ('1\xa0234,50 ', SPACED_SYMBOL),  # LibreOffice '1\xa0234,50   '
    ('#,##0.00_р_.;-#,##0.00_р_.', -1234.5): ('-1\xa0234,50 ', SPACED_SYMBOL),  # LibreOffice '-1\xa0234,50   '
    ('#,##0.00_р_.;-#,##0.00_р_.', 0.004): ('0,00 ', SPACED_SYMBOL),  # LibreOffice '0,00   '
    ('#,##0.00_р_.;-#,##0.00_р_.', 1000000): ('1\xa0000\xa0000,00 ', SPACED_SYMBOL),  # LibreOffice '1\xa0000\xa0000,00   '
    ('0 ?/4', 12.875): ('13   ', HALF_EVEN),  # LibreOffice '12 3/4'
}


def rows():
    out = []
    for formats, values in GROUPS:
        out += [(f, v) for f in formats for v in values]
    return out + TEXT_ROWS


def ours(fmt, value):
    arg = value if isinstance(value, str) else repr(float(value))
    result = subprocess.run([TOOL, "display", "--format", fmt, "--", arg], capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode("utf-8").rstrip("\n"), result.stderr.decode("utf-8")


def libreoffice(table, tmp):
    book = xlwt.Workbook(encoding="utf-8")
    # xlwt stores the strings of built-in formats as their codes, which LibreOffice then shows in its
    # own locale's way; every format here is to be read as the string it is.
    codes = book._Workbook__styles._num_formats
    for text in [t for t in codes if t != "General"]:
        codes["\0" + text] = codes.pop(text)
    sheet = book.add_sheet("S")
    styles = {}
    for i, (fmt, value) in enumerate(table):
        if fmt not in styles:
            styles[fmt] = xlwt.XFStyle()
            styles[fmt].num_format_str = fmt
        sheet.write(i, 0, value, styles[fmt])
    path = os.path.join(tmp, "display.xls")
    book.save(path)
    env = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"), "--headless",
                    "--convert-to", CSV_FILTER, "--outdir", tmp, path], capture_output=True, timeout=300,
                   check=True, env=env)
    with open(os.path.join(tmp, "display.csv"), encoding="utf-8", newline="") as f:
        return [r[0] if r else "" for r in csv.reader(f)]


def ensure_locale():
    """LibreOffice takes its locale from LANG, and the locale has to exist for that."""
    found = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if any(name.lower() in ("ru_ru.utf8", "ru_ru.utf-8") for name in found):
        return
    subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", "ru_RU.UTF-8"], check=True)


class DisplayAgainstLibreOffice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_locale()
        cls.tmp = tempfile.mkdtemp(prefix="display_lo_")
        cls.table = rows()
        cls.shown = libreoffice(cls.table, cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_every_row_as_libreoffice_shows_it(self):
        self.assertGreaterEqual(len(self.table), 300)
        self.assertEqual(len(self.shown), len(self.table))
        dump = os.environ.get("DISPLAY_DUMP")
        failures = []
        for (fmt, value), theirs in zip(self.table, self.shown):
            code, text, err = ours(fmt, value)
            expected = theirs
            if (fmt, value) in DELIBERATE:
                expected = DELIBERATE[(fmt, value)][0]
            if dump:
                print("%-40s %-14r LO=%r ours=%r %s" % (fmt, value, theirs, text, "" if text == expected else "DIFF"))
            if code != 0 or text != expected:
                failures.append("%r of %r: LibreOffice %r, ours %r %s" % (fmt, value, expected, text, err.strip()))
        self.assertEqual(failures, [], "\n" + "\n".join(failures))


if __name__ == "__main__":
    unittest.main()
