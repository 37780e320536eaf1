#!/usr/bin/python3
"""`xlstool csv` against LibreOffice: every sheet of the interoperability fixtures as LibreOffice writes
it to CSV in the ru-RU locale with the cells' text as shown, and as `xlstool csv` writes it, compared cell
by cell. A cell where we keep our own text on purpose is listed with the text we give and the reason.

Needs KS6_BIN (the folder with xlstool), soffice and the ru_RU.UTF-8 locale; run with /usr/bin/python3.
"""
import csv
import io
import os
import shutil
import subprocess
import tempfile
import unittest

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
DATA = os.environ.get("KS6_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# Comma-separated, quoted with '"', UTF-8 (76), from line 1, Russian (1049), text as shown, every sheet
# (-1) to a file of its own.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1049,false,true,true,false,false,-1"

FIXTURES = {
    "libreoffice_mixed": os.path.join(DATA, "reader", "libreoffice_mixed.xls"),
    "xlwt_mixed": os.path.join(DATA, "reader", "xlwt_mixed.xls"),
    "ks6_ipz": os.path.join(DATA, "export", "ks6-sample-ipz.xls"),
    "ks6_vsego": os.path.join(DATA, "export", "ks6-sample-vsego.xls"),
    "template": os.path.join(ROOT, "Template", "Excel", "КС6-Простыня.xls"),
}

CALCULATED = ("the library does not calculate: the cell shows the result stored in the file, and LibreOffice "
              "calculates the formula again when it opens the file")
NO_RESULT = ("xlwt stores a formula without its result, which the cell shows as empty; LibreOffice calculates "
             "it when it opens the file")
LEAP_1900 = ("a spreadsheet's calendar has a 29 February 1900, so serials 1 to 59 show the day before "
             "LibreOffice's, which does not")
BOOLEAN = ("a Boolean shows as TRUE or FALSE, the library's display text of a Boolean; LibreOffice writes the "
           "number 1 or 0 to CSV")

# (fixture, sheet, cell) -> (our text, why).
DELIBERATE = {
    ("libreoffice_mixed", "Лист1", "C2"): ("0", CALCULATED),  # LibreOffice 'Café crème!'
    ("xlwt_mixed", "Данные", "C3"): ("28.02.1900", LEAP_1900),  # LibreOffice '27.02.1900'
    ("xlwt_mixed", "Данные", "A6"): ("TRUE", BOOLEAN),  # LibreOffice '1'
    ("xlwt_mixed", "Данные", "B6"): ("FALSE", BOOLEAN),  # LibreOffice '0'
    ("xlwt_mixed", "Данные", "B8"): ("", NO_RESULT),  # LibreOffice '1 000 000 000 001 280,00 р.'
    ("xlwt_mixed", "Данные", "C8"): ("", NO_RESULT),  # LibreOffice 'Итого: Кирпич'
    # The template's title holds formulas over the requisites sheet, stored with the texts the export
    # turns them into; LibreOffice recomputes them from the still empty requisites.
    ("template", "Титул", "B9"): ("№ ____ от __.__.____ г.", CALCULATED),
    ("template", "Титул", "B10"): ("____ руб.", CALCULATED),
    ("template", "Титул", "A14"): ("по акту № ____ за ________ ____ г.", CALCULATED),
    ("template", "Титул", "B16"): ("________________", CALCULATED),
}


def cell_name(row, col):
    letters = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return f"{letters}{row + 1}"


def table(text):
    """The CSV as {cell name: text}, empty cells left out."""
    cells = {}
    for r, record in enumerate(csv.reader(io.StringIO(text, newline=""))):
        for c, field in enumerate(record):
            if field:
                cells[cell_name(r, c)] = field
    return cells


def ensure_locale():
    """LibreOffice takes its locale from LANG, and the locale has to exist for that."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "ru_ru.utf8" not in listed:
        raise unittest.SkipTest("the ru_RU.UTF-8 locale is not generated")


class CsvAgainstLibreOffice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("soffice") is None:
            raise unittest.SkipTest("LibreOffice is not installed")
        ensure_locale()
        cls.tmp = tempfile.TemporaryDirectory()
        folder = cls.tmp.name
        paths = []
        for name, source in FIXTURES.items():
            paths.append(os.path.join(folder, name + ".xls"))
            shutil.copyfile(source, paths[-1])
        env = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
                        "--convert-to", CSV_FILTER, "--outdir", os.path.join(folder, "lo"), *paths],
                       capture_output=True, timeout=600, check=True, env=env)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_sheet_cell_by_cell(self):
        seen = set()
        for name in FIXTURES:
            path = os.path.join(self.tmp.name, name + ".xls")
            listing = subprocess.run([TOOL, "sheets", path], capture_output=True, text=True, check=True).stdout
            for line in listing.splitlines():
                number, sheet = line.split("\t")[:2]
                with self.subTest(fixture=name, sheet=sheet):
                    with open(os.path.join(self.tmp.name, "lo", f"{name}-{sheet}.csv"), encoding="utf-8",
                              newline="") as f:
                        theirs = table(f.read())
                    result = subprocess.run([TOOL, "csv", path, "--sheet", number], capture_output=True,
                                            check=True)
                    ours = table(result.stdout.decode("utf-8"))
                    for cell in sorted(set(theirs) | set(ours)):
                        key = (name, sheet, cell)
                        if key in DELIBERATE:
                            seen.add(key)
                            self.assertEqual(ours.get(cell, ""), DELIBERATE[key][0], f"{cell} ({DELIBERATE[key][1]})")
                            self.assertNotEqual(ours.get(cell, ""), theirs.get(cell, ""), f"{cell} agrees now")
                            continue
                        self.assertEqual(ours.get(cell, ""), theirs.get(cell, ""), cell)
        self.assertEqual(set(DELIBERATE) - seen, set(), "deliberate differences at cells that neither writes")


if __name__ == "__main__":
    unittest.main()
