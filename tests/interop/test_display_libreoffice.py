#!/usr/bin/python3
"""Display text against two spreadsheet programs: a table of (format, value) pairs that xlwt writes into a
workbook, which LibreOffice renders in the ru-RU locale (CSV with values as shown) and Gnumeric in
ru_RU.UTF-8 (`ssconvert` to its configurable text format, keeping the formatted values); `xlstool display`
must render each row as the two show it. A row where the two differ says which one we follow and why; a
row with a reason of its own keeps our text on purpose.

Gnumeric writes the minus of a negative number as U+2212 and takes the thousands separator of glibc's
ru_RU (U+202F); they are read here as "-" and the no-break space of the Windows settings. Its General depends
on the column's width, so the column is 16 characters wide, where General shows the 15 digits of a number.

Needs KS6_BIN (the folder with xlstool), soffice, ssconvert and the ru_RU.UTF-8 locale; run with
/usr/bin/python3. DISPLAY_DUMP=1 prints every row with both programs' texts and ours.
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
# The rows of issue 24: what both programs show where our text once differed.
GROUPS += [
    # a number in a format whose only section is text, or that falls to a text section
    (["@\" шт.\"", "\"Итог: \"@", "@@", "[Red]@", "0;@\" шт.\"", "0.0;-0.0;\"z\"@", "General;@"],
     [7.25, -7.25, 0, 12345678.5]),
    # the system's long time and long date, and other languages' names
    (["[$-F400]h:mm:ss AM/PM", "[$-F400]", "[$-F800]dddd, mmmm dd, yyyy", "[$-F800]", "[$-409]mmmm d, yyyy",
      "[$-409]dddd, mmmm d, yyyy", "[$-409]ddd mmm", "[$-809]d mmmm yyyy", "[$-10409]mmmm", "[$-409]h:mm AM/PM",
      "[$-419]mmmm", "[$-FC19]dd mmmm yyyy"],
     [MARCH_15_2023, MARCH_15_2023 + 0.25, MARCH_15_2023 + 0.75]),
    # scientific formats with several integer digits
    (["00.00E+00", "000.0E+00", "##0.0E+0", "000.00E+0", "##0.00E+00", "0.00E+00"],
     [1, 12345, 1234, -12345, 0.00123, 0.5, 99.999, 0, 1e100]),
    # where General takes the exponent form, and how it writes it
    (["General"],
     [1e100, 1e16, 1e15, 999999999999999, 123456789012345, 1e-4, 0.00012345, 1e-5, 1e-9, 1e-10, -1e20,
      1.2345e-12, 12345678901.5, 0.1 + 0.2]),
    # serials below zero in clock and elapsed formats
    (["hh:mm", "h:mm AM/PM", "dd.mm.yyyy hh:mm", "mm:ss", "dddd", "[h]:mm:ss", "[mm]:ss"],
     [-0.25, -1.25, -2.5, -0.3]),
    # fractions with a fixed denominator
    (["0 ?/10", "# ?/100", "# ?/10", "0 ??/100", "# ?/4", "?/10"], [0.999, 2, 2.5, -0.999, 3, 0.01]),
]

# Text values in formats with a text section or none.
TEXT_ROWS = [(f, v) for f in ["@", "0.00;-0.00;0;\"t:\"@", "General", "0.00", "\"[\"@\"]\"", ";;;@\" шт.\"",
                              "#,##0;-#,##0;0;[Red]@"]
             for v in ["abc", "Смета"]]

# Why a row keeps our own text.
PARENTHESIS = ("the library's own built-in strings carry a \"(\" in the positive sections of codes 5-8 and "
               "37-40; a parenthesis without a partner in its section is dropped so they show as a "
               "spreadsheet shows those built-ins")
SPACED_SYMBOL = ("the locale's currency symbol written as spacing (\"_р_.\") is the room of the symbol, one "
                 "space; LibreOffice gives a space for each of its characters and one more, Gnumeric two")
HALF_SECOND = ("the value is 1.5 seconds on the 15 digits a spreadsheet keeps, and a time is rounded to the "
               "shown second with halves up; both programs round the binary value, a little below the half")
ROUNDED_IN_THE_LOCALE = ("rounded to the shown second as Gnumeric rounds, written with the date separator, the "
                         "day names and the day count of LibreOffice (see the reasons below)")
SYSTEM_TIME_PATTERN = ("\"[$-F400]\" is the user's long time, H:mm:ss on a Russian Windows; both programs use a "
                       "pattern of their own with two-digit hours, and LibreOffice shows the bare tag as a number")
SYSTEM_DATE_PATTERN = ("\"[$-F800]\" is the user's long date, d MMMM yyyy 'г.' on a Russian Windows; LibreOffice "
                       "uses a long date of its own, Gnumeric keeps the section's pattern (or one of its own)")

# Rows where we keep our own text on purpose: (format, value) -> (our text, why).
DELIBERATE = {
    ('(#,##0_);(#,##0)', 0): ('0 ', PARENTHESIS),  # LibreOffice '(0 ', Gnumeric '(0 '
    ('(#,##0_);(#,##0)', 1234.5): ('1\xa0235 ', PARENTHESIS),  # LibreOffice '(1\xa0235 ', Gnumeric '(1\xa0235 '
    ('(#,##0_);(#,##0)', 0.004): ('0 ', PARENTHESIS),  # LibreOffice '(0 ', Gnumeric '(0 '
    ('(#,##0_);(#,##0)', 1000000): ('1\xa0000\xa0000 ', PARENTHESIS),  # LibreOffice '(1\xa0000\xa0000 ', Gnumeric '(1\xa0000\xa0000 '
    ('(#,##0.00_);[Red](#,##0.00)', 0): ('0,00 ', PARENTHESIS),  # LibreOffice '(0,00 ', Gnumeric '(0,00 '
    ('(#,##0.00_);[Red](#,##0.00)', 1234.5): ('1\xa0234,50 ', PARENTHESIS),  # LibreOffice '(1\xa0234,50 ', Gnumeric '(1\xa0234,50 '
    ('(#,##0.00_);[Red](#,##0.00)', 0.004): ('0,00 ', PARENTHESIS),  # LibreOffice '(0,00 ', Gnumeric '(0,00 '
    ('(#,##0.00_);[Red](#,##0.00)', 1000000): ('1\xa0000\xa0000,00 ', PARENTHESIS),  # LibreOffice '(1\xa0000\xa0000,00 ', Gnumeric '(1\xa0000\xa0000,00 '
    ('#,##0.00_р_.;-#,##0.00_р_.', 0): ('0,00 ', SPACED_SYMBOL),  # LibreOffice '0,00   ', Gnumeric '0,00  '
    ('#,##0.00_р_.;-#,##0.00_р_.', 1234.5): ('1\xa0234,50 ', SPACED_SYMBOL),  # LibreOffice '1\xa0234,50   ', Gnumeric '1\xa0234,50  '
    ('#,##0.00_р_.;-#,##0.00_р_.', -1234.5): ('-1\xa0234,50 ', SPACED_SYMBOL),  # LibreOffice '-1\xa0234,50   ', Gnumeric '-1\xa0234,50  '
    ('#,##0.00_р_.;-#,##0.00_р_.', 0.004): ('0,00 ', SPACED_SYMBOL),  # LibreOffice '0,00   ', Gnumeric '0,00  '
    ('#,##0.00_р_.;-#,##0.00_р_.', 1000000): ('1\xa0000\xa0000,00 ', SPACED_SYMBOL),  # LibreOffice '1\xa0000\xa0000,00   ', Gnumeric '1\xa0000\xa0000,00  '
    ('dd/mm/yyyy', 44927.999999): ('02.01.2023', ROUNDED_IN_THE_LOCALE),  # LibreOffice '01.01.2023', Gnumeric '02/01/2023'
    ('dddd', 44927.999999): ('понедельник', ROUNDED_IN_THE_LOCALE),  # LibreOffice 'воскресенье', Gnumeric 'Понедельник'
    ('dddd, d mmmm', 44927.999999): ('понедельник, 2 января', ROUNDED_IN_THE_LOCALE),  # LibreOffice 'воскресенье, 1 января', Gnumeric 'Понедельник, 2 января'
    ('mm/dd/yy', 44927.999999): ('01.02.23', ROUNDED_IN_THE_LOCALE),  # LibreOffice '01.01.23', Gnumeric '01/02/23'
    ('hh:mm:ss', 1.736111111111111e-05): ('00:00:02', HALF_SECOND),  # LibreOffice '00:00:01', Gnumeric '00:00:01'
    ('h:mm:ss AM/PM', 1.736111111111111e-05): ('12:00:02 AM', HALF_SECOND),  # LibreOffice '12:00:01 AM', Gnumeric '12:00:01 AM'
    ('mm:ss', 1.736111111111111e-05): ('00:02', HALF_SECOND),  # LibreOffice '00:01', Gnumeric '00:01'
    ('dd.mm.yyyy hh:mm', 0.0006898148148148148): ('30.12.1899 00:01', ROUNDED_IN_THE_LOCALE),  # LibreOffice '30.12.1899 00:00', Gnumeric '31.12.1899 00:01'
    ('[$-F400]h:mm:ss AM/PM', 45000): ('0:00:00', SYSTEM_TIME_PATTERN),  # LibreOffice '00:00:00', Gnumeric '00:00:00'
    ('[$-F400]h:mm:ss AM/PM', 45000.25): ('6:00:00', SYSTEM_TIME_PATTERN),  # LibreOffice '06:00:00', Gnumeric '06:00:00'
    ('[$-F400]', 45000): ('0:00:00', SYSTEM_TIME_PATTERN),  # LibreOffice '45000', Gnumeric '00:00:00'
    ('[$-F400]', 45000.25): ('6:00:00', SYSTEM_TIME_PATTERN),  # LibreOffice '45000,25', Gnumeric '06:00:00'
    ('[$-F800]dddd, mmmm dd, yyyy', 45000): ('15 марта 2023 г.', SYSTEM_DATE_PATTERN),  # LibreOffice 'среда, 15 марта, 2023', Gnumeric 'Среда, марта 15, 2023'
    ('[$-F800]dddd, mmmm dd, yyyy', 45000.25): ('15 марта 2023 г.', SYSTEM_DATE_PATTERN),  # LibreOffice 'среда, 15 марта, 2023', Gnumeric 'Среда, марта 15, 2023'
    ('[$-F800]dddd, mmmm dd, yyyy', 45000.75): ('15 марта 2023 г.', SYSTEM_DATE_PATTERN),  # LibreOffice 'среда, 15 марта, 2023', Gnumeric 'Среда, марта 15, 2023'
    ('[$-F800]', 45000): ('15 марта 2023 г.', SYSTEM_DATE_PATTERN),  # LibreOffice '45000', Gnumeric 'Среда, марта 15, 2023'
    ('[$-F800]', 45000.25): ('15 марта 2023 г.', SYSTEM_DATE_PATTERN),  # LibreOffice '45000,25', Gnumeric 'Среда, марта 15, 2023'
    ('[$-F800]', 45000.75): ('15 марта 2023 г.', SYSTEM_DATE_PATTERN),  # LibreOffice '45000,75', Gnumeric 'Среда, марта 15, 2023'
}

LIBREOFFICE = "LibreOffice"
GNUMERIC = "Gnumeric"

# Why we follow one program where the two differ.
DECIMAL_ROUNDING = ("a spreadsheet rounds the 15 significant digits it keeps, halves away from zero, so 2.675 "
                    "shows as 2,68; Gnumeric rounds the binary value, a little below")
BARE_POINT = ("a decimal point with no digit shown after it is left out, and \"#\" shows nothing for zero, as "
              "LibreOffice shows them; Gnumeric keeps the point and writes the zero")
FRACTION_ROOM = ("the room of a fraction is one space for each placeholder of the numerator and the "
                 "denominator, none after a fixed denominator; Gnumeric lays it out with spaces of its own")
HALF_EVEN = ("a numerator of exactly one half is rounded to even (3.5/4 shows as 4/4, which carries into the "
             "whole number), as Gnumeric shows it; LibreOffice rounds it down")
FILL = ("a fill (\"*x\") shows nothing in a text that has no width; Gnumeric fills the column's width with "
        "spaces")
CONDITION_SIGN = ("a section other than the first shows no sign of its own, conditions or not; Gnumeric writes "
                  "a minus before the second section")
EPOCH = ("a number in a date format is an OLE date, day 0 being 30.12.1899, as the reader has made the file's "
         "day numbers; Gnumeric counts the days of the 1900 date system (day 1 is 01.01.1900)")
ELAPSED_HALF = ("the value is 1.5 seconds on the 15 digits a spreadsheet keeps; elapsed times are rounded to "
                "the shown second with halves up, as LibreOffice shows them; Gnumeric rounds the binary value")
ROUNDED = ("a spreadsheet rounds a date and time to the second it shows (or the tenth, hundredth, thousandth of "
           "it) before it takes the fields apart, as Gnumeric does; LibreOffice cuts the seconds of a clock time")
DATE_SEPARATOR = "\"/\" in a date format is the locale's date separator; Gnumeric writes \"/\" itself"
NAMES = ("month and day names are the Windows locale's: the nominative month without a day (the genitive "
         "after one), day names in lower case; Gnumeric takes the genitive everywhere and capitalises days")
SYSTEM_TIME = "\"[$-F400]\" alone is the user's long time, as Gnumeric shows it; LibreOffice shows the number"
LANGUAGE_TAG = ("a locale tag of another language takes that language's month and day names; Gnumeric keeps "
                "the user's")
GENERAL = ("General writes the exponent with its sign and two digits at least, and takes the exponent form "
           "from 1E15 and below 1E-4, as Gnumeric does in a column wide enough for 15 digits; LibreOffice "
           "writes three digits (1E+016) and chooses the shorter of the two forms")
NEGATIVE_DAY = ("a serial below zero is a point on the time line: both programs take the time of day from "
                "x - floor(x), and the day is floor(x) with it, as LibreOffice shows; Gnumeric takes the day "
                "from the whole part, a day later than the time it shows")

# Rows where the two programs differ: (format, value) -> (the program we follow, why).
FOLLOWED = {}


def _follow(program, reason, rows):
    for fmt, values in rows:
        for value in values:
            FOLLOWED[(fmt, value)] = (program, reason)


_follow(LIBREOFFICE, DECIMAL_ROUNDING, [
    ('0.00', [2.675]),
    ('#,##0.00', [2.675]),
    ('#.##', [2.675]),
    ('0.0#', [2.675]),
    ('00.00', [2.675]),
    ('"Итого: "0.00', [2.675]),
    ('0.00_)', [2.675]),
    ('0.0?', [2.675]),
    ('##0.0E+0', [0.00012345]),
])
_follow(LIBREOFFICE, BARE_POINT, [
    ('#', [0, 0.004, 1e-07]),
    ('#.##', [0, 1, -1, 0.004, 1e-07]),
    ('0.###', [0, 1, -1, 1e-07]),
])
_follow(LIBREOFFICE, FRACTION_ROOM, [
    ('# ?/?', [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    ('# ??/??', [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    ('?/?', [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    ('??/??', [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    ('# ?/8', [0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 12.875, -0.75]),
    ('# ??/16', [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    ('0 ?/4', [0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, -0.75]),
    ('# ???/???', [0, 0.5, -0.5, 2.25, -2.25, 0.3333, 3.14159, 2.99, 0.01, 12.875, -0.75]),
    ('0 ?/10', [2.5]),
    ('# ?/100', [2.5, 0.01]),
    ('# ?/10', [2.5]),
    ('0 ??/100', [0.999, 2, 2.5, -0.999, 3, 0.01]),
    ('# ?/4', [2.5]),
    ('?/10', [0.999, 2, 2.5, -0.999, 3, 0.01]),
])
_follow(GNUMERIC, HALF_EVEN, [
    ('0 ?/4', [12.875]),
])
_follow(LIBREOFFICE, FILL, [
    ('_-* #,##0.00\\ [$₽-419]_-;\\-* #,##0.00\\ [$₽-419]_-', [0, 1234.5, -1234.5, 0.004, 1000000]),
])
_follow(LIBREOFFICE, CONDITION_SIGN, [
    ('[>=1000]#,##0,"K";0', [-5]),
    ('[<=0]"none";0.0', [-5, -0.4]),
    ('[>=100]0;[<=-100]-0;0.00', [-5]),
    ('[=0]"нуль";0', [-5, -150]),
])
_follow(LIBREOFFICE, EPOCH, [
    ('dd.mm.yyyy', [1]),
    ('d.m.yy', [1]),
    ('dd/mm/yyyy', [1]),
    ('yyyy-mm-dd', [1]),
    ('dd-mmm-yy', [1]),
    ('dd-mmm', [1]),
    ('mmm-yy', [1]),
    ('mmmm yyyy', [1]),
    ('d mmmm yyyy', [1]),
    ('[$-419]d mmmm yyyy', [1]),
    ('dd mmmm', [1]),
    ('mmmm', [1]),
    ('mmm', [1]),
    ('mmmmm', [1]),
    ('ddd', [1]),
    ('dddd', [1]),
    ('dddd, d mmmm', [1]),
    ('"на "dd.mm.yyyy" г."', [1]),
    ('[Red]dd.mm.yy', [1]),
    ('dd.mm.yyyy;@', [1]),
    ('mm/dd/yy', [1]),
    ('yy', [1]),
    ('d', [1]),
    ('dd.mm.yyyy hh:mm', [0, 0.75, 1.75, 1.736111111111111e-05, 0.99999, 2.000011574, 0.123456]),
])
_follow(GNUMERIC, ROUNDED, [
    ('dd.mm.yyyy', [44927.999999]),
    ('d.m.yy', [44927.999999]),
    ('yyyy-mm-dd', [44927.999999]),
    ('dd-mmm-yy', [44927.999999]),
    ('dd-mmm', [44927.999999]),
    ('d mmmm yyyy', [44927.999999]),
    ('[$-419]d mmmm yyyy', [44927.999999]),
    ('dd mmmm', [44927.999999]),
    ('ddd', [44927.999999]),
    ('"на "dd.mm.yyyy" г."', [44927.999999]),
    ('[Red]dd.mm.yy', [44927.999999]),
    ('dd.mm.yyyy;@', [44927.999999]),
    ('d', [44927.999999]),
    ('h:mm', [0.0006898148148148148]),
    ('hh:mm:ss', [0.0006898148148148148, 2.000011574, 0.123456]),
    ('h:mm AM/PM', [0.0006898148148148148]),
    ('h:mm:ss AM/PM', [0.0006898148148148148, 2.000011574, 0.123456]),
    ('mm:ss', [0.0006898148148148148, 2.000011574, 0.123456]),
    ('mm:ss.0', [2.000011574]),
    ('h:mm;@', [0.0006898148148148148]),
    ('hh"ч" mm"мин"', [0.0006898148148148148]),
])
_follow(LIBREOFFICE, DATE_SEPARATOR, [
    ('dd/mm/yyyy', [45000, 45000.75, 61, 36526]),
    ('mm/dd/yy', [45000, 45000.75, 61, 36526]),
])
_follow(LIBREOFFICE, NAMES, [
    ('mmmm yyyy', [45000, 45000.75, 61, 36526, 44927.999999]),
    ('mmmm', [45000, 45000.75, 61, 36526, 44927.999999]),
    ('mmmmm', [45000, 45000.75, 61, 36526, 44927.999999]),
    ('dddd', [45000, 45000.75, 61, 36526]),
    ('dddd, d mmmm', [45000, 45000.75, 61, 36526]),
    ('[$-419]mmmm', [45000, 45000.25, 45000.75]),
])
_follow(LIBREOFFICE, ELAPSED_HALF, [
    ('[h]:mm:ss', [1.736111111111111e-05]),
    ('[mm]:ss', [1.736111111111111e-05]),
    ('[ss]', [1.736111111111111e-05]),
    ('[s]', [1.736111111111111e-05]),
])
_follow(GNUMERIC, SYSTEM_TIME, [
    ('[$-F400]', [45000.75]),
])
_follow(LIBREOFFICE, LANGUAGE_TAG, [
    ('[$-409]mmmm d, yyyy', [45000, 45000.25, 45000.75]),
    ('[$-409]dddd, mmmm d, yyyy', [45000, 45000.25, 45000.75]),
    ('[$-409]ddd mmm', [45000, 45000.25, 45000.75]),
    ('[$-809]d mmmm yyyy', [45000, 45000.25, 45000.75]),
    ('[$-10409]mmmm', [45000, 45000.25, 45000.75]),
])
_follow(GNUMERIC, GENERAL, [
    ('General', [1e+16, 1000000000000000.0, 1e-05, 1e-09, -1e+20]),
])
_follow(LIBREOFFICE, NEGATIVE_DAY, [
    ('dd.mm.yyyy hh:mm', [-0.25, -1.25, -2.5, -0.3]),
    ('dddd', [-0.25, -1.25, -2.5, -0.3]),
])


def rows():
    out = []
    for formats, values in GROUPS:
        out += [(f, v) for f in formats for v in values]
    return out + TEXT_ROWS


def ours(fmt, value):
    arg = value if isinstance(value, str) else repr(float(value))
    result = subprocess.run([TOOL, "display", "--format", fmt, "--", arg], capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode("utf-8").rstrip("\n"), result.stderr.decode("utf-8")


def workbook(table, tmp):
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
    sheet.col(0).width = 256 * 16  # Gnumeric's General fits the column
    path = os.path.join(tmp, "display.xls")
    book.save(path)
    return path


RU_ENV = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")


def libreoffice(path, tmp):
    env = RU_ENV
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"), "--headless",
                    "--convert-to", CSV_FILTER, "--outdir", tmp, path], capture_output=True, timeout=300,
                   check=True, env=env)
    with open(os.path.join(tmp, "display.csv"), encoding="utf-8", newline="") as f:
        return [r[0] if r else "" for r in csv.reader(f)]


def gnumeric(path, tmp):
    out = os.path.join(tmp, "display-gnumeric.txt")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant", "-O",
                    "format=preserve quoting-mode=always separator=, eol=unix charset=UTF-8 locale=ru_RU.UTF-8",
                    path, out], capture_output=True, timeout=300, check=True, env=RU_ENV)
    with open(out, encoding="utf-8", newline="") as f:
        return [(r[0] if r else "").replace("\u2212", "-").replace("\u202f", NBSP) for r in csv.reader(f)]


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
        path = workbook(cls.table, cls.tmp)
        cls.shown = libreoffice(path, cls.tmp)
        cls.gnumeric = gnumeric(path, cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_every_row_as_the_programs_show_it(self):
        self.assertGreaterEqual(len(self.table), 300)
        self.assertEqual(len(self.shown), len(self.table))
        self.assertEqual(len(self.gnumeric), len(self.table))
        dump = os.environ.get("DISPLAY_DUMP")
        failures = []
        for (fmt, value), lo, gn in zip(self.table, self.shown, self.gnumeric):
            code, text, err = ours(fmt, value)
            row = (fmt, value)
            if row in DELIBERATE:
                expected, judge = DELIBERATE[row][0], "our own"
            elif lo == gn:
                expected, judge = lo, "both programs"
            elif row in FOLLOWED:
                judge = FOLLOWED[row][0]
                expected = lo if judge == LIBREOFFICE else gn
            else:
                expected, judge = None, "neither (the programs differ and no row says which one we follow)"
            if dump:
                print("%-36s %-14r LO=%r GN=%r ours=%r %s" % (fmt, value, lo, gn, text,
                                                              "" if text == expected else "DIFF"))
            if code != 0 or text != expected:
                failures.append("%r of %r: LibreOffice %r, Gnumeric %r, ours %r, expected %r from %s %s"
                                % (fmt, value, lo, gn, text, expected, judge, err.strip()))
        self.assertEqual(failures, [], "\n" + "\n".join(failures))

    def test_rows_that_follow_one_program_are_rows_where_they_differ(self):
        # A row listed as followed where the two programs agree would hide nothing, but it says what is no
        # longer so: the list is kept to the rows that need it.
        index = {row: i for i, row in enumerate(self.table)}
        stale = [row for row in FOLLOWED
                 if row not in index or self.shown[index[row]] == self.gnumeric[index[row]]]
        self.assertEqual(stale, [])


if __name__ == "__main__":
    unittest.main()
