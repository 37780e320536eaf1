#!/usr/bin/python3
"""The workbook of writer_bench written by python3-xlwt, for comparing time and peak memory.
Usage: writer_bench_xlwt.py OUT.xls [rows]"""
import datetime
import sys

import xlwt

MATERIALS = ["Кирпич керамический", "Цемент М500", "Песок речной", "Щебень гранитный", "Арматура А500С",
             "Бетон B25", "Доска обрезная", "Гвоздь строительный"]
UNITS = ["m3", "t", "kg", "pcs", "m2"]


def main():
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="mm/dd/yy")
    money_style = xlwt.easyxf(num_format_str="#,##0.00")
    base = datetime.date(1899, 12, 30)
    for s in range(4):
        sheet = book.add_sheet("Sheet%d" % (s + 1))
        for r in range(rows):
            row = sheet.row(r)
            row.write(0, r)
            row.write(1, r * 1.5)
            row.write(2, r / 7.0)
            row.write(3, 1e6 - r * 0.25)
            row.write(4, MATERIALS[r % 8])
            row.write(5, UNITS[r % 5])
            row.write(6, "Раздел %d" % (r % 50))
            row.write(7, "Code-%d" % (r % 1000))
            row.write(8, base + datetime.timedelta(days=45000 + r % 365), date_style)
            row.write(9, r * 10.01, money_style)
    book.save(sys.argv[1])


if __name__ == "__main__":
    main()
