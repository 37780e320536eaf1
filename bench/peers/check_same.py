#!/usr/bin/python3
"""Checks that the peers wrote the same workbook as writer_bench before their times are compared: the
same sheets and sizes, the same value in every cell of a sample of rows, and the date and money columns
formatted as a date and as a number with two decimals.
Usage: check_same.py OURS.xls PEER.xls [PEER.xls ...]"""
import sys

import xlrd

SAMPLE_STEP = 97


def outline(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        rows = list(range(0, sheet.nrows, SAMPLE_STEP)) + [sheet.nrows - 1]
        values = [sheet.row_values(r) for r in rows]
        kinds = []
        for column in (8, 9):
            xf = book.xf_list[sheet.cell_xf_index(0, column)]
            form = book.format_map[xf.format_key]
            kinds.append(("date" if form.type == xlrd.formatting.FDT else "number", "0.00" in form.format_str))
        sheets.append((sheet.name, sheet.nrows, sheet.ncols, values, kinds))
    return sheets


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.splitlines()[-1])
    ours = outline(sys.argv[1])
    failed = False
    for path in sys.argv[2:]:
        theirs = outline(path)
        problems = []
        if [s[:3] for s in ours] != [s[:3] for s in theirs]:
            problems.append("sheets differ: %s against %s" % ([s[:3] for s in ours], [s[:3] for s in theirs]))
        else:
            for mine, peer in zip(ours, theirs):
                if mine[3] != peer[3]:
                    problems.append("values differ in %s" % mine[0])
                if mine[4] != peer[4]:
                    problems.append("formats differ in %s: %s against %s" % (mine[0], mine[4], peer[4]))
        print("%s: %s" % (path, "; ".join(problems) if problems else "same workbook as ours"))
        failed = failed or bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
