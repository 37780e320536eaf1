#!/usr/bin/python3
"""Formulas and defined names written by other programs keep their meaning through our reader and writer.

Each case is a workbook made by an independent writer: xlwt (its own formula compiler, which writes
parenthesis tokens, tInt constants and SUMX2MY2 as a fixed-argument tFunc) and LibreOffice (from a small
.fods with named expressions: "Rate" = 0.2 and a name computed from a cell and "Rate"). xls_rewrite reads it
with our library and saves it again; LibreOffice computes both files, and the values it shows must be the
same. The rewritten formula texts are checked where the grouping is the point.

Needs KS6_BIN (the folder with xls_rewrite); run with /usr/bin/python3.
"""
import csv
import os
import shutil
import subprocess
import tempfile
import unittest

import xlwt

BIN = os.environ.get("KS6_BIN", "")
REWRITE = os.path.join(BIN, "xls_rewrite")
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76"  # the first sheet, UTF-8

# (formula in xlwt's syntax, the text our decoder must give) on row 2 over A1=10, B1=2, C1=3.
XLWT_FORMULAS = [
    ("A1&(B1+C1)", "A1&(B1+C1)"),
    ("(A1&B1)+C1", "(A1&B1)+C1"),
    ("A1*B1/C1", None),
    ("A1/(B1*C1)", "A1/(B1*C1)"),
    ("A1-(B1-C1)", "A1-(B1-C1)"),
    ("-B1^2", None),
    ("2^3^2", "2^3^2"),
    ("50%*A1", None),
    ("(A1>5)+(B1=2)", "(A1>5)+(B1=2)"),
    ("SUMX2MY2(A1:C1,B1:D1)", "SUMX2MY2(A1:C1;B1:D1)"),
    ("SUMXMY2(A1:C1,B1:D1)", "SUMXMY2(A1:C1;B1:D1)"),
    ("SUMX2PY2(A1:C1,B1:D1)", "SUMX2PY2(A1:C1;B1:D1)"),
    ('"x"&A1*2', None),
    ("IF(A1>B1,-(A1-B1),A1%)", None),
]

# LibreOffice: formulas over A1=10, B1=2, C1=3, with the named expressions below.
FODS_FORMULAS = [
    ("[.A1]*Rate", "A1*Rate"),
    ("Net+1", "Net+1"),
    ("[.A1]&amp;([.B1]+[.C1])", "A1&(B1+C1)"),
    ("-[.B1]^2", "(-B1)^2"),
    ("[.A1]*[.B1]/[.C1]", "(A1*B1)/C1"),
    ("[.A1]/([.B1]*[.C1])", "A1/(B1*C1)"),
    ("50%*[.A1]", "50%*A1"),
    ("SUMX2MY2([.A1:.C1];[.B1:.D1])", "SUMX2MY2(A1:C1;B1:D1)"),
    ("([.A1]&gt;5)+([.B1]=2)", "(A1>5)+(B1=2)"),
    ("2^3^2", "2^3^2"),
    ("Half*Rate", "Half*Rate"),
]
FODS_NAMES = [
    ("Rate", "0.2", "Rate [-1]: =0,2"),
    ("Net", "[$Data.$A$1]*(1-Rate)", "Net [-1]: ='Data'!$A$1*(1-Rate)"),
    ("Half", "SUM([$Data.$A$1:.$C$1])/2", "Half [-1]: =SUM('Data'!$A$1:$C$1)/2"),
]


def fods():
    cells = "".join(f'<table:table-cell table:formula="of:={f}"/>' for f, _ in FODS_FORMULAS)
    names = "".join(f'<table:named-expression table:name="{n}" table:expression="of:={e}" '
                    'table:base-cell-address="$Data.$A$1"/>' for n, e, _ in FODS_NAMES)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Data"><table:table-row>
<table:table-cell office:value-type="float" office:value="10"/>
<table:table-cell office:value-type="float" office:value="2"/>
<table:table-cell office:value-type="float" office:value="3"/>
<table:table-cell office:value-type="float" office:value="4"/></table:table-row>
<table:table-row>{cells}</table:table-row></table:table>
<table:named-expressions>{names}</table:named-expressions>
</office:spreadsheet></office:body></office:document>
"""


class FormulaMeaningThroughARewrite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.profile = os.path.join(cls.dir, "profile")
        book = xlwt.Workbook()
        sheet = book.add_sheet("Data")
        for col, value in enumerate([10, 2, 3, 4]):
            sheet.write(0, col, value)
        for col, (text, _) in enumerate(XLWT_FORMULAS):
            sheet.write(1, col, xlwt.Formula(text))
        book.save(os.path.join(cls.dir, "xlwt.xls"))
        with open(os.path.join(cls.dir, "lo.fods"), "w", encoding="utf-8") as f:
            f.write(fods())
        cls.soffice("xls", cls.dir, [os.path.join(cls.dir, "lo.fods")])
        cls.listing = {}
        for stem in ("xlwt", "lo"):
            done = subprocess.run([REWRITE, os.path.join(cls.dir, stem + ".xls"),
                                   os.path.join(cls.dir, stem + "-rewritten.xls")],
                                  capture_output=True, text=True, timeout=120)
            assert done.returncode == 0, done.stderr
            cls.listing[stem] = done.stdout.splitlines()
        cls.csv_dir = os.path.join(cls.dir, "csv")
        cls.soffice(CSV_FILTER, cls.csv_dir,
                    [os.path.join(cls.dir, name) for name in
                     ("xlwt.xls", "xlwt-rewritten.xls", "lo.xls", "lo-rewritten.xls")])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def soffice(cls, target, outdir, files):
        subprocess.run(["soffice", "-env:UserInstallation=file://" + cls.profile, "--headless",
                        "--convert-to", target, "--outdir", outdir, *files],
                       capture_output=True, timeout=300, check=True)

    def values(self, stem):
        with open(os.path.join(self.csv_dir, stem + ".csv"), encoding="utf-8") as f:
            return list(csv.reader(f))

    def check(self, stem, formulas):
        before, after = self.values(stem), self.values(stem + "-rewritten")
        self.assertEqual(len(before[1]), len(formulas))
        for col, (text, decoded) in enumerate(formulas):
            with self.subTest(formula=text):
                self.assertNotIn("Err", before[1][col])
                self.assertEqual(after[1][col], before[1][col])
                if decoded is not None:
                    self.assertIn(f"Data!R1C{col}: ={decoded}", self.listing[stem])

    def test_xlwt_formulas_compute_the_same(self):
        self.check("xlwt", XLWT_FORMULAS)

    def test_libreoffice_formulas_and_names_compute_the_same(self):
        self.check("lo", FODS_FORMULAS)

    def test_names_of_constants_and_formulas_are_kept(self):
        for _, _, line in FODS_NAMES:
            self.assertIn(line, self.listing["lo"])


if __name__ == "__main__":
    unittest.main()
