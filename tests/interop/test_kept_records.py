#!/usr/bin/python3
"""Records the model does not hold survive a read and a save (`xlstool copy`): fixtures written by Apache
POI and LibreOffice (tests/data/kept) are rewritten and judged before and after by a record walk of our
own (record types and counts per substream, less those the writer makes again on purpose), by Apache POI
(conditional formats, shapes, array formulas, names, document properties), by LibreOffice (the chart,
the conditional format, the tab colour and the autofilter in its own document) and by xlrd (every
value). What cannot be kept is named on standard error, one line per kind.

Needs KS6_BIN (the folder with xlstool) and KS6_TEST_DATA; java with Debian's libapache-poi-java;
soffice; run with /usr/bin/python3.
"""
import collections
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import xlrd

import xls_rules

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
DATA = os.path.join(os.environ.get("KS6_TEST_DATA", ""), "kept")
HERE = os.path.dirname(os.path.abspath(__file__))
POI_JARS = ["poi", "commons-collections4", "commons-math3", "commons-codec", "commons-compress",
            "commons-logging"]

BOF, EOF, CONTINUE = 0x0809, 0x000A, 0x003C
# Records the writer makes itself from the model (or leaves out as structure it rebuilds: INDEX, DBCELL,
# the row-block offsets), so their counts may differ.
REGENERATED = {
    # globals
    0x00E1, 0x00C1, 0x00E2, 0x01C0, 0x0161, 0x013D, 0x0019, 0x0012, 0x0013, 0x003D, 0x008D, 0x0022,
    0x0031, 0x041E, 0x00E0, 0x0293, 0x0092, 0x0085, 0x008C, 0x01AE, 0x0023, 0x0017, 0x0018, 0x00EB,
    0x01C1, 0x00FC, 0x00FF, 0x002F,
    # worksheets
    0x020B, 0x00D7, 0x001B, 0x001A, 0x00A1, 0x0081, 0x002A, 0x002B, 0x0080, 0x0028, 0x0029, 0x0026,
    0x0027, 0x0083, 0x0084, 0x0014, 0x0015, 0x00DD, 0x0063, 0x0867, 0x007D, 0x0200, 0x0225, 0x0208,
    0x0203, 0x027E, 0x00BD, 0x00FD, 0x0204, 0x00D6, 0x0201, 0x00BE, 0x0205, 0x0006, 0x0207, 0x04BC,
    0x023E, 0x00A0, 0x0041, 0x00E5, 0x01B8, 0x01B2, 0x01BE,
    # drawings: the writer makes one drawing per sheet
    0x00EC, 0x005D, 0x01B6, 0x001C, CONTINUE,
}


def run(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=300)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def substreams(path):
    """Per substream in stream order, the multiset of its record types; a substream inside another (an
    embedded chart) is counted under the one that holds it, as "chart:" types."""
    result = []
    depth = 0
    for _, rtype, _ in xls_rules.records(xls_rules.workbook_stream(path)):
        if rtype == BOF:
            depth += 1
            if depth == 1:
                result.append(collections.Counter())
                continue
        if depth == 0:
            continue
        result[-1][("chart:%04X" % rtype) if depth > 1 else "%04X" % rtype] += 1
        if rtype == EOF:
            depth -= 1
    return result


def kept_types(counter):
    return collections.Counter({t: n for t, n in counter.items()
                                if t.startswith("chart:") or int(t, 16) not in REGENERATED})


def poi_features(path):
    jars = ":".join(os.path.join("/usr/share/java", j + ".jar") for j in POI_JARS)
    result = subprocess.run(["java", "-cp", jars, os.path.join(HERE, "poi", "ReadFeatures.java"), path],
                            capture_output=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError("POI refused %s: %s" % (path, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8").splitlines()


def libreoffice_documents(paths, folder):
    """The content.xml of each file as LibreOffice reads it (converted to .ods in one run)."""
    subprocess.run(["soffice", "--headless", "--convert-to", "ods", "--outdir", folder, *paths],
                   capture_output=True, timeout=300, check=True)
    documents = []
    for path in paths:
        ods = os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".ods")
        with zipfile.ZipFile(ods) as archive:
            documents.append(archive.read("content.xml").decode("utf-8"))
    return documents


def xlrd_values(path):
    book = xlrd.open_workbook(path)
    return {sheet.name: [sheet.row_values(r) for r in range(sheet.nrows)] for sheet in book.sheets()}


@unittest.skipUnless(shutil.which("java") and os.path.exists("/usr/share/java/poi.jar"), "needs POI")
class KeptRecords(unittest.TestCase):
    # fixture -> (what POI may see otherwise after the copy, warnings expected on stderr)
    CASES = {
        "poi_features.xls": set(),
        "lo_features.xls": set(),
        "lo_references.xls": set(),
        "lo_rich_text.xls": set(),
    }

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.copies = {}
        cls.warnings = {}
        for name in cls.CASES:
            out = os.path.join(cls.folder, "copy_" + name)
            code, _, err = run("copy", os.path.join(DATA, name), out)
            assert code == 0, err
            cls.copies[name] = out
            cls.warnings[name] = err
        deleted = os.path.join(cls.folder, "deleted_poi_features.xls")
        code, _, err = run("copy", os.path.join(DATA, "poi_features.xls"), deleted, "--delete-rows", "Data,2,2")
        assert code == 0, err
        cls.deleted, cls.deleted_warnings = deleted, err

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_record_walk_keeps_every_record_it_does_not_regenerate(self):
        for name, out in self.copies.items():
            with self.subTest(name):
                before = substreams(os.path.join(DATA, name))
                after = substreams(out)
                self.assertEqual(len(before), len(after))
                for index, (b, a) in enumerate(zip(before, after)):
                    missing = kept_types(b) - kept_types(a)
                    self.assertEqual(missing, collections.Counter(), "substream %d" % index)

    def test_written_files_keep_the_record_rules(self):
        for out in [*self.copies.values(), self.deleted]:
            with self.subTest(out):
                self.assertEqual(xls_rules.violations(out), [])

    def test_poi_finds_the_same_features(self):
        for name, out in self.copies.items():
            if name in ("lo_references.xls", "lo_rich_text.xls"):
                continue  # POI cannot render a reference to a book whose sheets the file does not list
            with self.subTest(name):
                # The shapes the model holds (pictures, comments) are drawn first and the kept ones after
                # them, so the order of the list may change; the writer places a comment's box by its own
                # rule (next to its cell), not where the file had it.
                def seen(path):
                    return sorted(re.sub(r"(HSSFComment) at .*", r"\1", line) for line in poi_features(path))
                self.assertEqual(seen(out), seen(os.path.join(DATA, name)))

    def test_xlrd_reads_the_same_values(self):
        for name, out in self.copies.items():
            with self.subTest(name):
                self.assertEqual(xlrd_values(out), xlrd_values(os.path.join(DATA, name)))

    def test_libreoffice_keeps_chart_conditional_format_tab_colour_and_filter(self):
        before, after = libreoffice_documents(
            [os.path.join(DATA, "lo_features.xls"), self.copies["lo_features.xls"]], self.folder)
        for needle in ["<draw:object", "calcext:conditional-format ", "tab-color=\"#ff0000\"",
                       "table:display-filter-buttons=\"true\"", "table:named-range table:name=\"loc\""]:
            with self.subTest(needle):
                self.assertEqual(after.count(needle), before.count(needle))
                self.assertGreater(before.count(needle), 0)

    def test_formulas_the_model_cannot_hold_keep_their_meaning(self):
        """A reference to a sheet whose name the code page cannot hold, and one to another book whose
        sheets the file does not list (its cached result an error): LibreOffice reads the same formulas
        and xlrd the same cached values after the copy."""
        original = os.path.join(DATA, "lo_references.xls")
        before, after = libreoffice_documents([original, self.copies["lo_references.xls"]], self.folder)
        formulas = re.compile(r'table:formula="([^"]*)"')
        self.assertEqual(formulas.findall(after), formulas.findall(before))
        self.assertIn("of:=[$Σύνολο.A1]+1", formulas.findall(before))
        self.assertEqual(xlrd_values(self.copies["lo_references.xls"])["Main"], [[42, 8.0]])

    def test_rich_text_of_shared_strings(self):
        """The formatting runs of a shared string (LibreOffice writes rich text so) come back on the cell:
        LibreOffice shows the same spans of text after the copy."""
        before, after = libreoffice_documents(
            [os.path.join(DATA, "lo_rich_text.xls"), self.copies["lo_rich_text.xls"]], self.folder)

        def bold_spans(document):
            bold = set(re.findall(r'<style:style style:name="([^"]+)" style:family="text">'
                                  r'<style:text-properties[^>]*fo:font-weight="bold"', document))
            return [text for style, text in re.findall(r'<text:span text:style-name="([^"]+)">([^<]*)</text:span>',
                                                       document) if style in bold]

        self.assertEqual(bold_spans(after), bold_spans(before))
        self.assertEqual(bold_spans(before), ["жирный"])

    def test_deleted_rows_move_conditional_formats_and_array_formulas(self):
        features = poi_features(self.deleted)
        self.assertIn("sheet Data conditional format: A1:A7 | 4", features)
        self.assertIn("sheet Data conditional format: B4:B7 | $A4>6", features)
        self.assertIn("sheet Data formula D1: A1:A2*2 (array D1:D2)", features)


if __name__ == "__main__":
    unittest.main()
