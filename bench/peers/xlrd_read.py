#!/usr/bin/python3
"""python3-xlrd as a peer of our reader: opens a workbook and touches every cell's value once.
Usage: xlrd_read.py FILE"""
import sys
import time

import xlrd


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: xlrd_read.py FILE")
    cpu_start = time.process_time()
    start = time.perf_counter()
    book = xlrd.open_workbook(sys.argv[1])
    opened = time.perf_counter() - start
    walk_start = time.perf_counter()
    cells = 0
    numbers = 0.0
    text_length = 0
    for sheet in book.sheets():
        for row in range(sheet.nrows):
            for value in sheet.row_values(row):
                cells += 1
                if isinstance(value, str):
                    text_length += len(value)
                else:
                    numbers += value
    print("read %d cells in %.3f s, values walked in %.3f s (sum %.6g, text %d), work cpu %.3f s"
          % (cells, opened, time.perf_counter() - walk_start, numbers, text_length,
             time.process_time() - cpu_start))


if __name__ == "__main__":
    main()
