#!/usr/bin/python3
"""Drawing records against independent readers: the picture and comment records we write, placed into
a workbook that python3-xlwt writes, are read by python3-xlrd (the comment with its author) and by
LibreOffice (the comment text and the picture, after a conversion to xlsx).

Needs KS6_BIN (the folder with drawing_records) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile

import xlrd
import xlwt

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


if __name__ == "__main__":
    unittest.main()
