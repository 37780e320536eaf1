#!/usr/bin/python3
"""Drawing records against independent readers: the picture and comment records we write, placed into
a workbook that python3-xlwt writes, are read by python3-xlrd (the comment with its author) and by
LibreOffice (the comment text and the picture, after a conversion to xlsx). Then the shapes of other
writers (LibreOffice, Gnumeric, xlwt, Apache POI) through a read and a save of ours, with and without
deleted rows and columns, judged by a record walk, by LibreOffice and by POI.

Needs KS6_BIN (the folder with drawing_records) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import olefile
import xlrd
import xlwt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xls_rules  # noqa: E402

BIN = os.environ.get("KS6_BIN", "")
DATA = os.path.join(os.environ.get("KS6_TEST_DATA", ""), "drawing")
DRIVER = os.path.join(BIN, "drawing_records")
PICTURE = os.path.join(DATA, "picture_7x5.png")
MSODRAWINGGROUP, CONTINUE = 0x00EB, 0x003C


def records(data, record_type, piece=8224):
    """The drawing group data cut into MSODRAWINGGROUP and CONTINUE records."""
    out = b""
    for at in range(0, len(data), piece):
        out += struct.pack("<HH", record_type if at == 0 else CONTINUE, len(data[at:at + piece]))
        out += data[at:at + piece]
    return out


def workbook_with_drawing(path, group, sheet):
    """An xlwt workbook whose globals carry our drawing group and whose sheet carries our records
    before its WINDOW2 record, where [MS-XLS] places the drawing."""
    country = xlwt.Workbook._Workbook__country_rec
    bitmaps = xlwt.Worksheet._Worksheet__bitmaps_rec
    xlwt.Workbook._Workbook__country_rec = lambda self: country(self) + records(group, MSODRAWINGGROUP)
    xlwt.Worksheet._Worksheet__bitmaps_rec = lambda self: bitmaps(self) + sheet
    try:
        book = xlwt.Workbook(encoding="utf-8")
        ws = book.add_sheet("Лист1")
        ws.write(0, 0, "КС-6")
        ws.write(1, 1, 42)
        book.save(path)
    finally:
        xlwt.Workbook._Workbook__country_rec = country
        xlwt.Worksheet._Worksheet__bitmaps_rec = bitmaps


# Every picture type, as make_pictures.py made them.
PICTURES = ["picture_7x5.png", "picture_9x4.jpg", "picture_6x3.bmp", "picture_96x48.emf", "picture_96x48.wmf"]


class DrawingRecords(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ks6-drawing-")
        cls.books = {}
        for picture in PICTURES:
            prefix = os.path.join(cls.tmp, picture.replace(".", "_"))
            result = subprocess.run([DRIVER, os.path.join(DATA, picture), prefix], capture_output=True, timeout=60)
            if result.returncode != 0:
                raise AssertionError("drawing_records failed: " + result.stderr.decode())
            with open(prefix + ".group", "rb") as f:
                group = f.read()
            with open(prefix + ".sheet0", "rb") as f:
                sheet = f.read()
            cls.books[picture] = prefix + ".xls"
            workbook_with_drawing(cls.books[picture], group, sheet)
        cls.xls = cls.books["picture_7x5.png"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_xlrd_reads_the_comment(self):
        book = xlrd.open_workbook(self.xls, formatting_info=True)
        notes = book.sheet_by_index(0).cell_note_map
        self.assertEqual(list(notes), [(1, 1)])
        note = notes[1, 1]
        self.assertEqual(note.text, "Привет, мир")
        self.assertEqual(note.author, "Иванов")
        self.assertEqual(note.rich_text_runlist, [(0, 0)])
        self.assertEqual(note.show, 0)

    @unittest.skipUnless(shutil.which("soffice"), "LibreOffice is not installed")
    def test_libreoffice_reads_the_comment_and_the_picture(self):
        profile = "file://" + os.path.join(self.tmp, "profile")
        out = os.path.join(self.tmp, "xlsx")
        result = subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                 "xlsx", "--outdir", out, *self.books.values()], capture_output=True, timeout=600)
        for picture, book in self.books.items():
            with self.subTest(picture=picture):
                xlsx = os.path.join(out, os.path.basename(book)[:-4] + ".xlsx")
                self.assertTrue(os.path.exists(xlsx), result.stderr.decode(errors="replace"))
                self.check_xlsx(xlsx, picture)

    def check_xlsx(self, xlsx, picture):
        with zipfile.ZipFile(xlsx) as z:
            names = z.namelist()
            comments = [n for n in names if re.match(r"xl/comments\d*\.xml$", n)]
            self.assertEqual(len(comments), 1, names)
            xml = z.read(comments[0]).decode("utf-8")
            self.assertIn('ref="B2"', xml)
            self.assertIn("Привет, мир", xml)
            # LibreOffice does not take a comment's author from .xls files (its own show " "); xlrd checks it.
            media = [n for n in names if n.startswith("xl/media/")]
            self.assertEqual(len(media), 1, names)
            with open(os.path.join(DATA, picture), "rb") as f:
                original = f.read()
            if picture.endswith(".png"):
                self.assertEqual(z.read(media[0]), original)
            elif picture.endswith(".jpg"):
                # LibreOffice takes the BLIP record's length from after its identifier and tag, so the
                # 17 bytes after the picture come along; the picture itself is whole.
                self.assertEqual(z.read(media[0])[:len(original)], original)
            elif picture.endswith(".emf"):
                self.assertEqual(z.read(media[0]), original)
            drawing = [n for n in names if re.match(r"xl/drawings/drawing\d+\.xml$", n)]
            self.assertEqual(len(drawing), 1, names)
            anchor = z.read(drawing[0]).decode("utf-8")
            # The picture's top-left corner: column B, row 3.
            self.assertRegex(anchor, r"<xdr:from><xdr:col>1</xdr:col><xdr:colOff>\d+</xdr:colOff>"
                                     r"<xdr:row>2</xdr:row>")


# A sheet with data, a bar chart over it, a text box and an ellipse, as LibreOffice's own documents hold
# them; converted to .xls by LibreOffice.
SHAPES_FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Data">
<table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>c</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="2"/></table:table-row>
<table:table-row><table:table-cell>
 <draw:frame draw:name="Chart1" svg:width="8cm" svg:height="5cm" svg:x="0.2cm" svg:y="0.1cm" table:end-cell-address="Data.F20" table:end-x="0.5cm" table:end-y="0.2cm">
  <draw:object draw:notify-on-update-of-ranges="Data.A1:Data.B3">
   <office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2"><office:body><office:chart>
    <chart:chart svg:width="8cm" svg:height="5cm" chart:class="chart:bar">
     <chart:plot-area table:cell-range-address="Data.A1:Data.B3">
      <chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories table:cell-range-address="Data.A1:Data.A3"/></chart:axis>
      <chart:axis chart:dimension="y" chart:name="primary-y"/>
      <chart:series chart:values-cell-range-address="Data.B1:Data.B3" chart:class="chart:bar"><chart:data-point chart:repeated="3"/></chart:series>
     </chart:plot-area></chart:chart>
   </office:chart></office:body></office:document>
  </draw:object></draw:frame></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="2"/></table:table-row>
<table:table-row><table:table-cell>
 <draw:frame draw:name="Box1" svg:width="4cm" svg:height="1.5cm" svg:x="0.1cm" svg:y="0.1cm" table:end-cell-address="Data.H12" table:end-x="0cm" table:end-y="0cm">
  <draw:text-box><text:p>Hello box</text:p></draw:text-box></draw:frame></table:table-cell>
 <table:table-cell>
 <draw:custom-shape draw:name="Shape1" svg:width="3cm" svg:height="2cm" svg:x="0.1cm" svg:y="0.1cm" table:end-cell-address="Data.J15" table:end-x="0cm" table:end-y="0cm">
  <draw:enhanced-geometry draw:type="ellipse" svg:viewBox="0 0 21600 21600"/></draw:custom-shape></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
"""

# A picture in a cell, for LibreOffice to write and Gnumeric to rewrite.
PICTURE_FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Pic">
<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><draw:frame draw:name="Img" svg:width="2cm" svg:height="1cm" svg:x="0.1cm" svg:y="0.1cm"
 table:end-cell-address="Pic.C4" table:end-x="0cm" table:end-y="0cm"><draw:image><office:binary-data>{png}</office:binary-data></draw:image></draw:frame></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
"""

# An oval, a text box, a picture and a group of a line and a rectangle, drawn by Apache POI.
POI_SHAPES = """
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;
HSSFWorkbook wb = new HSSFWorkbook();
HSSFSheet sh = wb.createSheet("Shapes");
sh.createRow(0).createCell(0).setCellValue("top");
HSSFPatriarch p = sh.createDrawingPatriarch();
HSSFSimpleShape oval = p.createSimpleShape(new HSSFClientAnchor(0, 0, 0, 0, (short) 1, 2, (short) 3, 5));
oval.setShapeType(HSSFSimpleShape.OBJECT_TYPE_OVAL);
HSSFTextbox box = p.createTextbox(new HSSFClientAnchor(0, 0, 0, 0, (short) 4, 2, (short) 6, 4));
box.setString(new HSSFRichTextString("POI box"));
int pic = wb.addPicture(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get("{png}")), Workbook.PICTURE_TYPE_PNG);
p.createPicture(new HSSFClientAnchor(0, 0, 0, 0, (short) 1, 8, (short) 2, 10), pic);
HSSFShapeGroup g = p.createGroup(new HSSFClientAnchor(0, 0, 0, 0, (short) 5, 8, (short) 7, 12));
g.createShape(new HSSFChildAnchor(0, 0, 100, 100)).setShapeType(HSSFSimpleShape.OBJECT_TYPE_LINE);
g.createShape(new HSSFChildAnchor(0, 100, 200, 300)).setShapeType(HSSFSimpleShape.OBJECT_TYPE_RECTANGLE);
try (var out = new java.io.FileOutputStream("{out}")) { wb.write(out); }
/exit
"""

# Every shape POI finds, with its cell anchor and the shapes of groups indented.
POI_READ = """
import org.apache.poi.hssf.usermodel.*;
void walk(String indent, java.util.List<HSSFShape> shapes) {
  for (HSSFShape s : shapes) {
    String extra = "";
    if (s instanceof HSSFTextbox) extra = " " + ((HSSFTextbox) s).getString();
    if (s.getAnchor() instanceof HSSFClientAnchor) { HSSFClientAnchor a = (HSSFClientAnchor) s.getAnchor();
      extra += " " + a.getCol1() + "," + a.getRow1() + ":" + a.getCol2() + "," + a.getRow2(); }
    System.out.println("@" + indent + s.getClass().getSimpleName() + extra);
    if (s instanceof HSSFShapeGroup) walk(indent + " ", ((HSSFShapeGroup) s).getChildren());
  }
}
for (String f : System.getProperty("files").split(",")) {
  try (HSSFWorkbook wb = new HSSFWorkbook(new java.io.FileInputStream(f))) {
    System.out.println("@== " + f + " pictures " + wb.getAllPictures().size());
    for (int i = 0; i < wb.getNumberOfSheets(); i++) {
      HSSFPatriarch p = wb.getSheetAt(i).getDrawingPatriarch();
      if (p != null) walk("", p.getChildren());
    }
  } catch (Exception e) { System.out.println("@== " + f + " FAILED " + e); }
}
/exit
"""

POI_JARS = ["/usr/share/java/poi.jar", "/usr/share/java/commons-collections4.jar", "/usr/share/java/commons-math3.jar",
            "/usr/share/java/commons-codec.jar"]
MSODRAWING, OBJ, TXO, BOF, EOF, IMDATA = 0x00EC, 0x005D, 0x01B6, 0x0809, 0x000A, 0x007F


def png_bytes(width, height):
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes([255, 0, 0] * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp_bytes(width, height):
    row = bytes([255, 0, 0] * width)
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)


def walk_records(path):
    """Per sheet substream: its shapes as (FSP shape type, anchor or None) in the order of the drawing,
    the object types of its OBJ records, the record types of the substreams nested in it, and the counts
    of TXO and IMDATA records."""
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream("Workbook").read()
    sheets, depth, at = [], 0, 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + length]
        at += 4 + length
        if kind == BOF:
            depth += 1
            if depth == 1:
                sheets.append({"shapes": [], "objects": [], "nested": [], "txo": 0, "imdata": 0, "art": b""})
            continue
        if kind == EOF:
            depth -= 1
            continue
        if depth > 1:
            sheets[-1]["nested"].append(kind)
        elif kind == MSODRAWING:
            sheets[-1]["art"] += body
        elif kind == OBJ and len(body) >= 8 and struct.unpack_from("<H", body)[0] == 0x15:
            sheets[-1]["objects"].append(struct.unpack_from("<H", body, 4)[0])
        elif kind == TXO:
            sheets[-1]["txo"] += 1
        elif kind == IMDATA:
            sheets[-1]["imdata"] += 1
    for sheet in sheets:
        art, i, last = sheet.pop("art"), 0, None
        while i + 8 <= len(art):
            word, kind, length = struct.unpack_from("<HHI", art, i)
            if kind == 0xF00A and not struct.unpack_from("<I", art, i + 12)[0] & 0x4:  # not the patriarch
                last = [word >> 4, None]
                sheet["shapes"].append(last)
            elif kind == 0xF010 and last is not None:
                last[1] = struct.unpack_from("<8H", art, i + 10)
            i += 8 if word & 0xF == 0xF else 8 + length
        sheet["shapes"] = [tuple(s) for s in sheet["shapes"]]
    return sheets[1:]


def shape_cells(fods):
    """The drawing objects of a LibreOffice document: name -> the cell they are anchored in ("page" for
    an object on the page), and the number of chart series."""
    import xml.etree.ElementTree as ET
    t = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
    d = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
    root, found = ET.parse(fods).getroot(), {}
    for table in root.iter("{%s}table" % t):
        if table.get("{%s}name" % t) == "local-table":
            continue
        for element in table.findall("{%s}shapes/*" % t):
            found[element.get("{%s}name" % d)] = "page"
        row = 0
        for table_row in table.iter("{%s}table-row" % t):
            column = 0
            for cell in table_row:
                for element in cell:
                    if element.tag.startswith("{%s}" % d) and element.get("{%s}name" % d):
                        found[element.get("{%s}name" % d)] = (column, row)
                column += int(cell.get("{%s}number-columns-repeated" % t, "1"))
            row += int(table_row.get("{%s}number-rows-repeated" % t, "1"))
    with open(fods, encoding="utf-8") as f:
        series = f.read().count("<chart:series")
    return found, series


@unittest.skipUnless(shutil.which("soffice"), "LibreOffice is not installed")
class KeptShapes(unittest.TestCase):
    """Shapes of other writers through a read and a save of ours ("copy"), and through one that deletes
    rows or columns ("edit")."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="ks6-kept-shapes-")
        cls.profile = "-env:UserInstallation=file://" + os.path.join(cls.tmp, "profile")
        png = os.path.join(cls.tmp, "red.png")
        with open(png, "wb") as f:
            f.write(png_bytes(20, 10))
        with open(os.path.join(cls.tmp, "shapes.fods"), "w", encoding="utf-8") as f:
            f.write(SHAPES_FODS)
        with open(os.path.join(cls.tmp, "picture.fods"), "w", encoding="utf-8") as f:
            import base64
            f.write(PICTURE_FODS.replace("{png}", base64.b64encode(png_bytes(20, 10)).decode()))
        cls.soffice("xls", ["shapes.fods", "picture.fods"])
        cls.sources = {"libreoffice": os.path.join(cls.tmp, "shapes.xls")}
        if shutil.which("ssconvert"):
            gnumeric = os.path.join(cls.tmp, "gnumeric.xls")
            subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", os.path.join(cls.tmp, "picture.xls"),
                            gnumeric], capture_output=True, timeout=120)
            cls.sources["gnumeric"] = gnumeric
        bmp = os.path.join(cls.tmp, "blue.bmp")
        with open(bmp, "wb") as f:
            f.write(bmp_bytes(16, 8))
        book = xlwt.Workbook()
        sheet = book.add_sheet("Pic")
        sheet.write(0, 0, "x")
        sheet.insert_bitmap(bmp, 2, 1)
        cls.sources["xlwt"] = os.path.join(cls.tmp, "xlwt.xls")
        book.save(cls.sources["xlwt"])
        cls.poi = shutil.which("jshell") and all(os.path.exists(j) for j in POI_JARS)
        if cls.poi:
            script = os.path.join(cls.tmp, "poi.jsh")
            with open(script, "w") as f:
                f.write(POI_SHAPES.replace("{png}", png).replace("{out}", os.path.join(cls.tmp, "poi.xls")))
            subprocess.run(["jshell", "--class-path", ":".join(POI_JARS), script], capture_output=True, timeout=300)
            cls.sources["poi"] = os.path.join(cls.tmp, "poi.xls")
        cls.copies, cls.losses = {}, {}
        for name, source in cls.sources.items():
            cls.copy(name, source)
        # The text box of LibreOffice's sheet lies in rows 10 and 11 (0-based 9 and 10); POI's oval and
        # text box in rows 3 to 5 after column A goes.
        cls.copy("libreoffice edit", cls.sources["libreoffice"], "rows", "0", "9", "10")
        if cls.poi:
            cls.copy("poi edit", cls.sources["poi"], "columns", "0", "0", "0", "rows", "0", "2", "4")
        cls.soffice("fods", [*cls.sources.values(), *cls.copies.values()], outdir="fods")

    @classmethod
    def soffice(cls, kind, files, outdir=""):
        subprocess.run(["soffice", cls.profile, "--headless", "--convert-to", kind, "--outdir",
                        os.path.join(cls.tmp, outdir), *[os.path.join(cls.tmp, f) for f in files]],
                       capture_output=True, timeout=600)

    @classmethod
    def copy(cls, name, source, *edits):
        out = os.path.join(cls.tmp, "copy-" + name.replace(" ", "-") + ".xls")
        result = subprocess.run([DRIVER, "copy", source, out, *edits], capture_output=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError(name + ": " + result.stderr.decode(errors="replace"))
        cls.copies[name] = out
        cls.losses[name] = result.stdout.decode().splitlines()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def fods_of(self, path):
        return shape_cells(os.path.join(self.tmp, "fods", os.path.basename(path)[:-4] + ".fods"))

    def test_record_walk_keeps_every_shape_and_its_records(self):
        for name in ["libreoffice", "poi"]:
            if name not in self.sources:
                continue
            with self.subTest(writer=name):
                before, after = walk_records(self.sources[name]), walk_records(self.copies[name])
                self.assertEqual(self.losses[name], [])
                # Our writer puts the model's pictures first, their anchors' far corner made again from
                # their size in pixels; the kept shapes follow in their order, as they were.
                def places(shapes):
                    return sorted((kind, anchor[:4] if kind == 75 else anchor) for kind, anchor in shapes)
                self.assertEqual(places(after[0]["shapes"]), places(before[0]["shapes"]))
                kept = [shape for shape in before[0]["shapes"] if shape[0] != 75]
                self.assertEqual([shape for shape in after[0]["shapes"] if shape[0] != 75], kept)
                self.assertEqual(sorted(after[0]["objects"]), sorted(before[0]["objects"]))
                self.assertEqual(after[0]["txo"], before[0]["txo"])
        # LibreOffice's chart: its substream (BOF ... EOF after the chart's OBJ) is written back whole.
        lo_before, lo_after = walk_records(self.sources["libreoffice"]), walk_records(self.copies["libreoffice"])
        self.assertIn(5, lo_after[0]["objects"])
        self.assertEqual(lo_after[0]["nested"], lo_before[0]["nested"])

    def test_record_rules_hold_in_every_copy(self):
        for name, path in self.copies.items():
            with self.subTest(copy=name):
                self.assertEqual(xls_rules.violations(path), [])

    def test_record_walk_moves_anchors_with_deleted_rows_and_drops_what_was_deleted(self):
        shapes = dict(walk_records(self.copies["libreoffice edit"])[0]["shapes"])
        self.assertEqual(sorted(shapes), [3, 201])  # the text box (202) lay in the deleted rows
        self.assertEqual(shapes[201], (0, 90, 6, 56, 5, 227, 17, 114))  # the chart: rows 7..20 become 7..18
        self.assertEqual(shapes[3][2:4], (9, 0))  # the ellipse now starts where row 12 was
        self.assertEqual(self.losses["libreoffice edit"], ["drawing object: 1 (sheet Data)"])

    def test_libreoffice_finds_the_shapes_where_they_were(self):
        # Gnumeric's and xlwt's pictures lie on the page for LibreOffice; ours are in their cells.
        for name, cell in [("gnumeric", (0, 1)), ("xlwt", (1, 2))]:
            if name in self.sources:
                with self.subTest(writer=name):
                    self.assertEqual(self.fods_of(self.copies[name])[0], {"Picture 1": cell})
        for name in ["libreoffice", "poi"]:
            if name not in self.sources:
                continue
            with self.subTest(writer=name):
                before, before_series = self.fods_of(self.sources[name])
                after, after_series = self.fods_of(self.copies[name])
                self.assertEqual(after_series, before_series)
                # LibreOffice names shapes that have no name by their position in the drawing, and our
                # writer puts the model's pictures first: those are compared by place only.
                self.assertEqual(sorted(after.values(), key=str), sorted(before.values(), key=str))
                if name == "libreoffice":
                    self.assertEqual(after, before)
                    self.assertGreater(after_series, 0)
        edited, series = self.fods_of(self.copies["libreoffice edit"])
        self.assertEqual(sorted(edited), ["Chart 1", "Shape1"])
        self.assertGreater(series, 0)

    def test_gnumeric_and_xlwt_pictures_become_pictures_of_the_model(self):
        for name in ["gnumeric", "xlwt"]:
            if name not in self.sources:
                continue
            with self.subTest(writer=name):
                sheets = walk_records(self.copies[name])
                self.assertEqual([s[0] for s in sheets[0]["shapes"]], [75])  # a picture frame
                self.assertEqual(sheets[0]["objects"], [8])
                self.assertEqual(sheets[0]["imdata"], 0)
                self.assertEqual(self.losses[name], [])

    def test_poi_reads_every_shape(self):
        if not self.poi:
            self.skipTest("Apache POI or jshell is not installed")
        script = os.path.join(self.tmp, "read.jsh")
        with open(script, "w") as f:
            f.write(POI_READ)
        names = [self.sources["poi"], self.copies["poi"], self.copies["poi edit"], self.sources["libreoffice"],
                 self.copies["libreoffice"]]
        result = subprocess.run(["jshell", "-R-Dfiles=" + ",".join(names), "--class-path", ":".join(POI_JARS),
                                 script], capture_output=True, timeout=300)
        lines = [line[1:] for line in result.stdout.decode().splitlines() if line.startswith("@")]
        books, current = {}, None
        for line in lines:
            if line.startswith("== "):
                self.assertNotIn("FAILED", line)
                current = line.split()[1]
                books[current] = []
            else:
                books[current].append(line)
        self.assertEqual(len(books), len(names), result.stderr.decode(errors="replace"))
        source, copy, edit = (books[n] for n in names[:3])
        without_pictures = [line for line in source if "HSSFPicture" not in line]
        self.assertEqual([line for line in copy if "HSSFPicture" not in line], without_pictures)
        self.assertEqual(sum("HSSFPicture" in line for line in copy), 1)
        # Column A and rows 3 to 5 deleted: the oval and the text box went with them, the group moved.
        self.assertEqual([line for line in edit if "HSSFPicture" not in line],
                         ["HSSFShapeGroup 4,5:6,9", " HSSFSimpleShape", " HSSFSimpleShape"])
        self.assertEqual(self.losses["poi edit"], ["drawing object: 2 (sheet Shapes)"])
        self.assertEqual(books[names[4]], books[names[3]])


if __name__ == "__main__":
    unittest.main()
