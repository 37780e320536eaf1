#!/usr/bin/python3
"""Settings of one flag or number survive a read and a save: tab colours, the default row height and
column width, collapsed outline rows and columns, the hide-formula flag of cell formats, precision as
displayed and the calculation settings (mode, iteration, count, delta, reference style, recalculation
before save). Fixtures are written by independent writers (LibreOffice from small .fods documents,
python3-xlwt, Apache POI), read and saved again by the library (xlstool xls2json, then json2xls);
python3-xlrd, Apache POI and a record walk must see the same settings before and after, and LibreOffice
must read them back the same (a .fods conversion of each file, compared setting by setting).

LibreOffice reads the calculation records of the last worksheet and writes no CALCMODE, does not read
CALCMODE, DELTA or the collapsed flags: those are judged by xlrd and the record walk.

Needs KS6_BIN (the folder with xlstool); run with /usr/bin/python3.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import olefile
import xlrd
import xlwt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xls_rules  # noqa: E402

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")

BOF, EOF = 0x0809, 0x000A
CALC_RECORDS = {0x000D: "CALCMODE", 0x000C: "CALCCOUNT", 0x000F: "REFMODE", 0x0011: "ITERATION",
                0x0010: "DELTA", 0x005F: "SAVERECALC"}
PRECISION, SHEETEXT = 0x000E, 0x0862

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "tableooo": "http://openoffice.org/2009/table",
    "config": "urn:oasis:names:tc:opendocument:xmlns:config:1.0",
}


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def run_tool(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError("xlstool %s: %s" % (args[0], result.stderr.decode("utf-8")))
    return result.stdout.decode("utf-8")


def rewrite(source, target):
    """The library reads the file and saves what it read."""
    document = run_tool("xls2json", source)
    json_path = target + ".json"
    with open(json_path, "w", encoding="utf-8") as f:
        f.write(document)
    run_tool("json2xls", json_path, target)
    return json.loads(document)


def substreams(path):
    with olefile.OleFileIO(path) as ole:
        stream = ole.openstream("Workbook").read()
    at, out, current = 0, [], None
    while at + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, at)
        if rtype == 0 and current is None:
            break
        data = stream[at + 4:at + 4 + length]
        at += 4 + length
        if rtype == BOF:
            current = []
        if current is not None:
            current.append((rtype, data))
        if rtype == EOF and current is not None:
            out.append(current)
            current = None
    return out


def tab_colour(records):
    """The SHEETEXT colour: icvPlain and the RGB of an extended colour of type 2, or None."""
    for rtype, data in records:
        if rtype == SHEETEXT:
            size, plain = struct.unpack_from("<II", data, 12)
            rgb = None
            if size > 0x14 and len(data) >= 32 and struct.unpack_from("<I", data, 24)[0] == 2:
                rgb = struct.unpack_from("<I", data, 28)[0] & 0xFFFFFF
            return plain & 0x7F, rgb
    return None


def record_facts(path):
    """What xlrd and the record walk see of the settings."""
    book = xlrd.open_workbook(path, formatting_info=True)
    streams = substreams(path)
    precision = [struct.unpack_from("<H", d)[0] for t, d in streams[0] if t == PRECISION]
    facts = {"precision": precision[0] if precision else 1, "sheets": []}
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        records = streams[index + 1]
        calc = {}
        for rtype, data in records:
            if rtype in CALC_RECORDS:
                calc[CALC_RECORDS[rtype]] = struct.unpack_from("<d" if rtype == 0x0010 else "<H", data)[0]
        hidden_formulas = sorted((r, c) for r in range(sheet.nrows) for c in range(sheet.ncols)
                                 if book.xf_list[sheet.cell_xf_index(r, c)].protection.formula_hidden)
        facts["sheets"].append({
            "calc": calc,
            "default_row": (sheet.default_row_height, sheet.default_row_hidden,
                            sheet.default_row_height_mismatch),
            "default_column_width": sheet.defcolwidth,
            "collapsed_rows": sorted(r for r, info in sheet.rowinfo_map.items() if info.outline_group_starts_ends),
            "collapsed_columns": sorted(c for c, info in sheet.colinfo_map.items() if info.collapsed),
            "hidden_formulas": hidden_formulas,
            "tab_colour": tab_colour(records),
        })
    # A CALCMODE-less writer (LibreOffice) means automatic; the library writes the record always.
    # Without DEFCOLWIDTH (xlwt writes none) a column is 8 characters wide.
    for sheet in facts["sheets"]:
        sheet["calc"].setdefault("CALCMODE", 1)
        if sheet["default_column_width"] is None:
            sheet["default_column_width"] = 8
    return facts


POI_PROGRAM = """
import java.io.*;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;

public class PoiSettings {
    public static void main(String[] args) throws Exception {
        if (args[0].equals("write")) {
            HSSFWorkbook wb = new HSSFWorkbook();
            HSSFSheet s = wb.createSheet("Poi");
            s.setDefaultColumnWidth(12);
            s.setDefaultRowHeight((short) 400);
            HSSFCellStyle hidden = wb.createCellStyle();
            hidden.setHidden(true);
            s.createRow(0).createCell(0).setCellValue(2);
            HSSFCell formula = s.getRow(0).createCell(1);
            formula.setCellFormula("A1*3");
            formula.setCellStyle(hidden);
            s.protectSheet("");
            wb.createSheet("Second").createRow(0).createCell(0).setCellValue(1);
            try (OutputStream out = new FileOutputStream(args[1])) { wb.write(out); }
            return;
        }
        try (HSSFWorkbook wb = new HSSFWorkbook(new FileInputStream(args[1]))) {
            for (int i = 0; i < wb.getNumberOfSheets(); i++) {
                HSSFSheet s = wb.getSheetAt(i);
                StringBuilder b = new StringBuilder(s.getSheetName());
                b.append(" width=").append(s.getDefaultColumnWidth()).append(" height=").append(s.getDefaultRowHeight());
                for (int r = 0; r <= s.getLastRowNum(); r++) {
                    HSSFRow row = s.getRow(r);
                    if (row == null) continue;
                    for (Cell c : row)
                        if (c.getCellStyle().getHidden()) b.append(" hidden=").append(r).append(",").append(c.getColumnIndex());
                }
                System.out.println(b);
            }
        }
    }
}
"""
POI_CLASSPATH = ":".join("/usr/share/java/%s.jar" % jar
                         for jar in ("poi", "commons-collections4", "commons-math3", "commons-codec"))


def poi(folder, *args):
    """Runs the POI program: "write PATH" makes the fixture, "read PATH" prints what POI reads."""
    source = os.path.join(folder, "PoiSettings.java")
    if not os.path.exists(source):
        with open(source, "w", encoding="utf-8") as f:
            f.write(POI_PROGRAM)
    result = subprocess.run(["java", "-cp", POI_CLASSPATH, source, *args], capture_output=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError("POI %s: %s" % (args[0], result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8").splitlines()


def libreoffice_facts(fods_path):
    """What LibreOffice read: per table its tab colour, the height of the rows down to the end of the
    sheet (the default row height) and the cells whose style hides the formula; precision as shown and
    the iteration settings."""
    root = ET.parse(fods_path).getroot()
    styles = {}
    for style in root.iter(q("style:style")):
        props = {}
        for child in style:
            props.update({k.split("}")[1]: v for k, v in child.attrib.items()})
        styles[style.get(q("style:name"))] = props
    facts = {"tables": []}
    settings = root.find(q("office:body") + "/" + q("office:spreadsheet") + "/" + q("table:calculation-settings"))
    facts["precision_as_shown"] = settings is not None and settings.get(q("table:precision-as-shown")) == "true"
    iteration = settings.find(q("table:iteration")) if settings is not None else None
    facts["iteration"] = None if iteration is None else (
        iteration.get(q("table:status")), iteration.get(q("table:steps")),
        iteration.get(q("table:minimum-difference")))
    for table in root.iter(q("table:table")):
        last_height, hidden_formulas, row_at = None, [], 0
        for row in table.iter(q("table:table-row")):
            last_height = styles.get(row.get(q("table:style-name")), {}).get("row-height")
            col_at = 0
            for cell in row:
                protect = styles.get(cell.get(q("table:style-name")), {}).get("cell-protect", "")
                if "formula-hidden" in protect or "hidden-and-protected" in protect:
                    hidden_formulas.append((row_at, col_at))
                col_at += int(cell.get(q("table:number-columns-repeated"), "1"))
            row_at += int(row.get(q("table:number-rows-repeated"), "1"))
        facts["tables"].append({
            "name": table.get(q("table:name")),
            "tab_color": styles.get(table.get(q("table:style-name")), {}).get("tab-color"),
            "default_row_height": last_height,
            "hidden_formulas": hidden_formulas,
        })
    return facts


FODS_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:tableooo="http://openoffice.org/2009/table"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
"""

# Tab colour, precision as displayed, iteration, a hidden formula on a protected sheet, and 20 pt rows
# down to the end of the sheet (LibreOffice then writes DEFAULTROWHEIGHT 400).
LO_SETTINGS = FODS_HEAD + """<office:automatic-styles>
<style:style style:name="ta1" style:family="table"><style:table-properties table:display="true" tableooo:tab-color="#ff8000"/></style:style>
<style:style style:name="ta2" style:family="table"><style:table-properties table:display="true"/></style:style>
<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="20pt" style:use-optimal-row-height="false"/></style:style>
<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties style:cell-protect="hidden-and-protected"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:calculation-settings table:precision-as-shown="true"><table:iteration table:status="enable" table:steps="50" table:minimum-difference="0.01"/></table:calculation-settings>
<table:table table:name="Tab" table:style-name="ta1" table:protected="true">
<table:table-row table:style-name="ro1"><table:table-cell office:value-type="float" office:value="1.234"><text:p>1.23</text:p></table:table-cell><table:table-cell table:style-name="ce1" table:formula="of:=[.A1]*2" office:value-type="float" office:value="2.468"><text:p>2.468</text:p></table:table-cell></table:table-row>
<table:table-row table:style-name="ro1" table:number-rows-repeated="65535"><table:table-cell/></table:table-row>
</table:table>
<table:table table:name="Plain" table:style-name="ta2"><table:table-row><table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
"""


def xlwt_outline_and_calculation(wb):
    """Collapsed groups of rows and columns, default row height and column width, and every
    calculation setting xlwt writes."""
    wb.set_use_cell_values(False)  # PRECISION 0: precision as displayed
    ws = wb.add_sheet("Outline")
    ws.row_default_height = 400
    ws.row_default_height_mismatch = 1
    ws.col_default_width = 12
    ws.calc_mode = 0  # manual
    ws.calc_count = 250
    ws.RC_ref_mode = 0
    ws.iterations_on = 1
    ws.delta = 0.0625
    ws.save_recalc = 0
    for r in range(6):
        ws.write(r, 0, r)
    for r in (1, 2, 3):
        ws.row(r).level = 1
        ws.row(r).hidden = True
    ws.row(4).collapse = 1
    for c in (1, 2):
        ws.col(c).level = 1
        ws.col(c).hidden = True
    ws.col(3).collapse = 1
    hidden = xlwt.easyxf("protection: formula_hidden true")
    ws.write(0, 4, xlwt.Formula("A1*2"), hidden)
    ws.protect = True
    other = wb.add_sheet("Other")
    other.write(0, 0, "x")


class SettingsInterop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.profile = os.path.join(cls.folder.name, "profile")
        fods = os.path.join(cls.folder.name, "lo_settings.fods")
        with open(fods, "w", encoding="utf-8") as f:
            f.write(LO_SETTINGS)
        cls.soffice("xls", cls.folder.name, [fods])
        wb = xlwt.Workbook(encoding="utf-8")
        xlwt_outline_and_calculation(wb)
        wb.save(os.path.join(cls.folder.name, "xlwt_outline.xls"))
        poi(cls.folder.name, "write", os.path.join(cls.folder.name, "poi_defaults.xls"))
        cls.sources = {name: os.path.join(cls.folder.name, name + ".xls")
                       for name in ("lo_settings", "xlwt_outline", "poi_defaults")}
        cls.rewritten, cls.documents = {}, {}
        for name, source in cls.sources.items():
            target = os.path.join(cls.folder.name, name + ".out.xls")
            cls.documents[name] = rewrite(source, target)
            cls.rewritten[name] = target
        # LibreOffice's view of every file, before and after.
        files = list(cls.sources.values()) + list(cls.rewritten.values())
        fods_dir = os.path.join(cls.folder.name, "fods")
        os.makedirs(fods_dir)
        for path in files:  # the names differ by ".out", so one folder holds them all
            cls.soffice("fods", fods_dir, [path])
        cls.lo = {path: libreoffice_facts(os.path.join(fods_dir, os.path.basename(path)[:-4] + ".fods"))
                  for path in files}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def soffice(cls, target, outdir, files):
        subprocess.run(["soffice", "-env:UserInstallation=file://" + cls.profile, "--headless", "--convert-to",
                        target, "--outdir", outdir, *files], capture_output=True, timeout=300, check=True)

    def test_the_fixtures_hold_the_settings(self):
        # Without this, a writer that silently dropped a setting would make the comparison trivial.
        lo = record_facts(self.sources["lo_settings"])
        self.assertEqual(lo["precision"], 0)
        self.assertEqual(lo["sheets"][0]["calc"]["ITERATION"], 1)
        self.assertEqual(lo["sheets"][0]["calc"]["CALCCOUNT"], 50)
        self.assertEqual(lo["sheets"][0]["default_row"][0], 400)
        self.assertEqual(lo["sheets"][0]["hidden_formulas"], [(0, 1)])
        self.assertIsNotNone(lo["sheets"][0]["tab_colour"])
        self.assertIsNone(lo["sheets"][1]["tab_colour"])
        xw = record_facts(self.sources["xlwt_outline"])
        self.assertEqual(xw["precision"], 0)
        self.assertEqual(xw["sheets"][0]["calc"], {"CALCMODE": 0, "CALCCOUNT": 250, "REFMODE": 0, "ITERATION": 1,
                                                   "DELTA": 0.0625, "SAVERECALC": 0})
        self.assertEqual(xw["sheets"][0]["default_row"], (400, 0, 1))
        self.assertEqual(xw["sheets"][0]["collapsed_rows"], [4])
        self.assertEqual(xw["sheets"][0]["collapsed_columns"], [3])
        self.assertEqual(xw["sheets"][0]["hidden_formulas"], [(0, 4)])
        po = record_facts(self.sources["poi_defaults"])
        self.assertEqual(po["sheets"][0]["default_column_width"], 12)
        self.assertEqual(po["sheets"][0]["default_row"][0], 400)
        self.assertEqual(po["sheets"][0]["hidden_formulas"], [(0, 1)])

    def test_xlrd_and_the_record_walk_see_the_same_settings_after_the_rewrite(self):
        for name in self.sources:
            with self.subTest(case=name):
                before = record_facts(self.sources[name])
                after = record_facts(self.rewritten[name])
                self.assertEqual(after["precision"], before["precision"])
                self.assertEqual(len(after["sheets"]), len(before["sheets"]))
                for index, (b, a) in enumerate(zip(before["sheets"], after["sheets"])):
                    for key in b:
                        if key != "calc":
                            self.assertEqual(a[key], b[key], "sheet %d: %s" % (index, key))
                    # Every worksheet repeats the workbook's settings: the first sheet's.
                    self.assertEqual(a["calc"], before["sheets"][0]["calc"], "sheet %d" % index)
                self.assertEqual(xls_rules.violations(self.rewritten[name]), [])

    def test_poi_reads_the_same_settings_after_the_rewrite(self):
        for name in self.sources:
            with self.subTest(case=name):
                before = poi(self.folder.name, "read", self.sources[name])
                self.assertEqual(poi(self.folder.name, "read", self.rewritten[name]), before)
        self.assertEqual(poi(self.folder.name, "read", self.rewritten["poi_defaults"]),
                         ["Poi width=12 height=400 hidden=0,1", "Second width=8 height=255"])

    def test_libreoffice_reads_the_same_settings_after_the_rewrite(self):
        for name in self.sources:
            with self.subTest(case=name):
                before = self.lo[self.sources[name]]
                after = self.lo[self.rewritten[name]]
                self.assertEqual(after["tables"], before["tables"])
                self.assertEqual(after["precision_as_shown"], before["precision_as_shown"])
        lo = self.lo[self.rewritten["lo_settings"]]
        self.assertTrue(lo["precision_as_shown"])
        self.assertEqual(lo["tables"][0]["tab_color"], "#ff8000")
        self.assertIsNone(lo["tables"][1]["tab_color"])
        self.assertEqual(lo["tables"][0]["default_row_height"], "0.278in")  # 20 pt
        self.assertEqual(lo["tables"][0]["hidden_formulas"], [(0, 1)])
        self.assertEqual(self.lo[self.rewritten["xlwt_outline"]]["tables"][0]["default_row_height"], "0.278in")

    def test_libreoffice_reads_the_iteration_settings_of_the_rewrite(self):
        # LibreOffice takes the last worksheet's calculation records, and xlwt gives its second sheet the
        # defaults: the rewrite, whose every sheet repeats the first sheet's settings, shows the intended
        # ones (LibreOffice reads neither the mode nor DELTA).
        self.assertEqual(self.lo[self.rewritten["lo_settings"]]["iteration"][:2], ("enable", "50"))
        self.assertEqual(self.lo[self.rewritten["xlwt_outline"]]["iteration"][:2], ("enable", "250"))
        self.assertIsNone(self.lo[self.sources["xlwt_outline"]]["iteration"])

    def test_the_library_reads_what_it_should(self):
        doc = self.documents["xlwt_outline"]
        self.assertEqual(doc["calculation"], {"mode": "manual", "iterate": True, "max_iterations": 250,
                                              "max_change": 0.0625, "r1c1": True, "recalc_before_save": False,
                                              "precision_as_displayed": True})
        sheet = doc["sheets"][0]
        self.assertEqual((sheet["default_row_height"], sheet["default_row_flags"]), (20.0, 1))
        self.assertNotIn("default_column_width", sheet)  # xlwt writes no DEFCOLWIDTH: 8
        self.assertEqual([r["index"] for r in sheet["rows"] if r.get("collapsed")], [4])
        self.assertEqual([c["index"] for c in sheet["columns"] if c.get("collapsed")], [3])
        cells = {(c["row"], c["col"]): c for c in sheet["cells"]}
        self.assertTrue(cells[(0, 4)]["format"]["formula_hidden"])
        self.assertNotIn("formula_hidden", cells[(0, 0)].get("format", {}))
        self.assertEqual(self.documents["poi_defaults"]["sheets"][0]["default_column_width"], 12)
        doc = self.documents["lo_settings"]
        self.assertEqual(doc["calculation"]["precision_as_displayed"], True)
        self.assertIn("tab_color", doc["sheets"][0])
        self.assertNotIn("tab_color", doc["sheets"][1])

    def test_settings_written_from_json_reach_libreoffice(self):
        # A tab colour with an RGB colour beside it and a default row height of 30 pt, from a document.
        # LibreOffice shows the palette colour (4, bright green); the RGB colour is in the record.
        document = {"calculation": {"mode": "manual"}, "sheets": [
            {"name": "S", "tab_color": 4, "tab_color_rgb": "#00FF80", "default_row_height": 30,
             "cells": [{"row": 0, "col": 0, "type": "double", "value": 1}]}]}
        source = os.path.join(self.folder.name, "manual.json")
        with open(source, "w", encoding="utf-8") as f:
            json.dump(document, f)
        target = os.path.join(self.folder.name, "manual.xls")
        run_tool("json2xls", source, target)
        self.assertEqual(json.loads(run_tool("xls2json", target))["calculation"], {"mode": "manual"})
        outdir = os.path.join(self.folder.name, "manual")
        os.makedirs(outdir, exist_ok=True)
        self.soffice("fods", outdir, [target])
        lo = libreoffice_facts(os.path.join(outdir, "manual.fods"))
        self.assertEqual(lo["tables"][0]["tab_color"].lower(), "#00ff00")
        self.assertEqual(record_facts(target)["sheets"][0]["tab_colour"], (8 + 3, 0x80FF00))
        self.assertEqual(lo["tables"][0]["default_row_height"], "0.4165in")
        self.assertEqual(xlrd.open_workbook(target, formatting_info=True).sheet_by_index(0).default_row_height, 600)


if __name__ == "__main__":
    unittest.main()
