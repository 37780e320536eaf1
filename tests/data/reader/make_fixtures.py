#!/usr/bin/python3
"""Makes the workbooks that the reader's interoperability tests read, with independent writers:
python3-xlwt, and LibreOffice (a flat ODS converted to .xls headless). Run it from anywhere with
/usr/bin/python3; it writes next to itself. The .xls files are committed, so the tests need neither
xlwt nor LibreOffice to run."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def make_xlwt():
    book = xlwt.Workbook(encoding="utf-8")
    data = book.add_sheet("Данные")
    bold = xlwt.easyxf("font: bold on, name Times New Roman, height 240; align: horiz center, wrap on")
    money = xlwt.easyxf(num_format_str="#,##0.00 \"р.\"")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    bordered = xlwt.easyxf("borders: left thin, right thin, top thin, bottom thin")
    italic = xlwt.easyxf("font: italic on, colour red")
    data.write(0, 0, "Наименование", bold)
    data.write(0, 1, "Сумма", bold)
    data.write(0, 2, "Дата", bold)
    rows = [("Кирпич", 1234.5, datetime.date(2023, 3, 1)),
            ("café au lait", -0.25, datetime.date(1900, 2, 28)),
            ("ASCII only", 1e15, datetime.date(1900, 3, 1)),
            ("«кавычки» €", 42, datetime.datetime(2024, 2, 29, 13, 30))]
    for r, (name, amount, when) in enumerate(rows, start=1):
        data.write(r, 0, name)
        data.write(r, 1, amount, money)
        data.write(r, 2, when, date)
    data.write(5, 0, True)
    data.write(5, 1, False)
    data.write(6, 0, 7)  # an integer: xlwt writes it as RK
    data.write(6, 1, 3.14159)
    data.write(7, 1, xlwt.Formula("SUM(B2:B5)"), money)
    data.write(7, 2, xlwt.Formula('"Итого: "&A2'))
    data.write(8, 0, "", bordered)  # a blank cell with a format of its own
    data.write(9, 0, "наклонный", italic)
    data.write_merge(10, 11, 0, 2, "Объединённые ячейки", bold)
    data.write(12, 0, "x" * 300)  # a long shared string
    data.row(0).height_mismatch = True
    data.row(0).height = 600
    data.col(0).width = 256 * 30
    data.header_str = b"&LLeft&CCentre&RPage &P"  # xlwt takes only ASCII here
    data.footer_str = b"&CFooter"
    hidden = book.add_sheet("Hidden")
    hidden.write(0, 0, "not shown")
    hidden.visibility = 1
    numbers = book.add_sheet("Numbers")
    for r in range(300):  # enough strings for SST CONTINUE records
        numbers.write(r, 0, r * 1.5)
        numbers.write(r, 1, "строка номер %d с текстом" % r)
    book.save(os.path.join(HERE, "xlwt_mixed.xls"))


FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="D1">
   <number:year number:style="long"/><number:text>-</number:text>
   <number:month number:style="long"/><number:text>-</number:text>
   <number:day number:style="long"/>
  </number:date-style>
  <style:style style:name="cdate" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="cbold" style:family="table-cell">
   <style:text-properties fo:font-weight="bold"/>
  </style:style>
 </office:automatic-styles>
 <office:body>
  <office:spreadsheet>
   <table:table table:name="Лист1">
    <table:table-row>
     <table:table-cell office:value-type="string" table:style-name="cbold"><text:p>Café crème</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>Привет, мир</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="12.5"><text:p>12.5</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="date" office:date-value="2021-12-31" table:style-name="cdate"><text:p>2021-12-31</text:p></table:table-cell>
     <table:table-cell table:formula="of:=[.C1]*2" office:value-type="float" office:value="25"><text:p>25</text:p></table:table-cell>
     <table:table-cell table:formula="of:=[.A1]&amp;&quot;!&quot;" office:value-type="string" office:string-value="Café crème!"><text:p>Café crème!</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
     <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>Merged</text:p></table:table-cell>
     <table:covered-table-cell/>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p><text:a xlink:href="https://example.org/путь" xlink:type="simple">link</text:a></text:p></table:table-cell>
     <table:covered-table-cell/><table:covered-table-cell/>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="float" office:value="-7"><text:p>-7</text:p>
      <office:annotation><dc:creator>Tester</dc:creator><text:p>A note</text:p></office:annotation>
     </table:table-cell>
     <table:table-cell office:value-type="float" office:value="0.001"><text:p>0.001</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <table:table table:name="Second">
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>ÀÉÎÕÜ ß ñ</text:p></table:table-cell>
    </table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document>
"""


def make_libreoffice():
    soffice = shutil.which("soffice")
    if soffice is None:
        sys.exit("LibreOffice (soffice) is needed for libreoffice_mixed.xls")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "libreoffice_mixed.fods")
        with open(source, "w", encoding="utf-8") as out:
            out.write(FODS)
        subprocess.run([soffice, "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--convert-to", "xls:MS Excel 97", "--outdir", work, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        shutil.copy(os.path.join(work, "libreoffice_mixed.xls"), os.path.join(HERE, "libreoffice_mixed.xls"))


if __name__ == "__main__":
    make_xlwt()
    make_libreoffice()
