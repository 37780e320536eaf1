#!/usr/bin/python3
"""Makes libreoffice_comment_picture_rectangle_textbox.biff: the Workbook stream of an .xls file that
LibreOffice writes for a sheet with a comment on B1 (author "Petrov"), a picture (picture_7x5.png), a
rectangle and a text box. Run it in this folder: /usr/bin/python3 make_libreoffice_fixture.py
"""
import base64
import os
import subprocess
import tempfile

import olefile

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Sheet1">
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><office:annotation><dc:creator>Petrov</dc:creator>
  <text:p>Note text</text:p></office:annotation><text:p>b</text:p></table:table-cell>
</table:table-row>
<table:table-row><table:table-cell>
 <draw:frame draw:name="Pic" svg:width="2cm" svg:height="1cm" svg:x="1cm" svg:y="1cm"><draw:image>
  <office:binary-data>%s</office:binary-data></draw:image></draw:frame>
 <draw:rect draw:name="Box" svg:width="2cm" svg:height="1cm" svg:x="4cm" svg:y="1cm"/>
 <draw:frame draw:name="TextBox" svg:width="3cm" svg:height="1cm" svg:x="7cm" svg:y="1cm">
  <draw:text-box><text:p>Text box</text:p></draw:text-box></draw:frame>
</table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
"""

with open("picture_7x5.png", "rb") as f:
    png = base64.b64encode(f.read()).decode("ascii")
with tempfile.TemporaryDirectory() as tmp:
    source = os.path.join(tmp, "shapes.fods")
    with open(source, "w", encoding="utf-8") as f:
        f.write(FODS % png)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"), "--headless",
                    "--convert-to", "xls:MS Excel 97", "--outdir", tmp, source], check=True, timeout=300)
    with olefile.OleFileIO(os.path.join(tmp, "shapes.xls")) as ole:
        stream = ole.openstream("Workbook").read()
with open("libreoffice_comment_picture_rectangle_textbox.biff", "wb") as f:
    f.write(stream)
