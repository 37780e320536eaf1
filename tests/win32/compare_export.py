#!/usr/bin/python3
"""Compares two KS-6 workbooks cell by cell with xlrd: the export made on Windows and the one made on
Linux from the same estimate and template. Every sheet's name, size, cell types and values, and every
defined name (scope and formula bytes) must agree. Prints each difference; exit status 1 on any, 2 when a
file cannot be read.

    /usr/bin/python3 tests/win32/compare_export.py WIN.xls POSIX.xls
"""
import math
import sys

import xlrd

MAX_SHOWN = 60
CELL_TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "boolean",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def same_value(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    return a == b


def cell_text(cell):
    return "%s %r" % (CELL_TYPES.get(cell.ctype, cell.ctype), cell.value)


def cell_at(sheet, row, column):
    """The cell, or an empty one outside the sheet's used area."""
    if row < sheet.nrows and column < sheet.ncols:
        return sheet.cell(row, column)
    return xlrd.sheet.Cell(xlrd.XL_CELL_EMPTY, "")


def compare_sheets(left, right, differences):
    left_names = left.sheet_names()
    right_names = right.sheet_names()
    if left_names != right_names:
        differences.append("sheets: %r against %r" % (left_names, right_names))
    for name in left_names:
        if name not in right_names:
            continue
        a = left.sheet_by_name(name)
        b = right.sheet_by_name(name)
        if (a.nrows, a.ncols) != (b.nrows, b.ncols):
            differences.append("%s: %d rows x %d columns against %d x %d" %
                               (name, a.nrows, a.ncols, b.nrows, b.ncols))
        for row in range(max(a.nrows, b.nrows)):
            for column in range(max(a.ncols, b.ncols)):
                ca = cell_at(a, row, column)
                cb = cell_at(b, row, column)
                if ca.ctype != cb.ctype or not same_value(ca.value, cb.value):
                    differences.append("%s!%s: %s against %s" %
                                       (name, xlrd.formula.cellname(row, column), cell_text(ca), cell_text(cb)))


def defined_names(book):
    names = {}
    for name in book.name_obj_list:
        if name.scope < 0:
            scope = "workbook"
        elif name.scope < book.nsheets:
            scope = book.sheet_names()[name.scope]
        else:
            scope = "sheet %d" % name.scope
        names[(name.name, scope)] = name.raw_formula
    return names


def compare_names(left, right, differences):
    a = defined_names(left)
    b = defined_names(right)
    for key in sorted(set(a) | set(b), key=str):
        if key not in b:
            differences.append("name %s (%s) only in the first workbook" % key)
        elif key not in a:
            differences.append("name %s (%s) only in the second workbook" % key)
        elif a[key] != b[key]:
            differences.append("name %s (%s): formula %s against %s" %
                               (key[0], key[1], a[key].hex(), b[key].hex()))


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        left = xlrd.open_workbook(argv[1])
        right = xlrd.open_workbook(argv[2])
    except (OSError, xlrd.XLRDError) as error:
        print("cannot read: %s" % error, file=sys.stderr)
        return 2
    differences = []
    compare_sheets(left, right, differences)
    compare_names(left, right, differences)
    for line in differences[:MAX_SHOWN]:
        print(line)
    if len(differences) > MAX_SHOWN:
        print("... and %d more differences" % (len(differences) - MAX_SHOWN))
    cells = sum(left.sheet_by_index(i).nrows * left.sheet_by_index(i).ncols for i in range(left.nsheets))
    verdict = "%d differences" % len(differences) if differences else "identical"
    print("%d sheets, %d cells, %d names compared: %s" % (left.nsheets, cells, len(left.name_obj_list), verdict))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
