#!/usr/bin/python3
"""Makes the .xls fixtures of the xlstool tests with an independent writer (python3-xlwt).

Run from anywhere: /usr/bin/python3 tests/data/tools/make_fixtures.py
"""
import os
import struct

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def xlwt_small():
    # Two sheets, shared strings with Cyrillic text, a number, a date, a formula and a merged area:
    # enough records (SST, LABELSST, NUMBER, FORMULA, MERGEDCELLS, ...) for the record listing.
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Данные")
    sheet.write(0, 0, "Наименование")
    sheet.write(0, 1, 12.5)
    sheet.write(1, 0, "Кладка")
    sheet.write(1, 1, xlwt.Formula("B1*2"))
    sheet.write_merge(2, 2, 0, 1, "Итого")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    sheet.write(3, 0, 45322, date)
    book.add_sheet("Second")
    book.save(os.path.join(HERE, "xlwt_small.xls"))


def excel5_stream_name():
    # The same container with its stream renamed "Book", the name an Excel 5.0/95 workbook stream has
    # ([MS-CFB] 2.6.1: the directory entry's UTF-16 name and its byte length, terminator included).
    with open(os.path.join(HERE, "xlwt_small.xls"), "rb") as f:
        data = bytearray(f.read())
    entry = data.find("Workbook".encode("utf-16-le"))
    assert entry > 0 and entry % 128 == 0
    data[entry:entry + 64] = "Book".encode("utf-16-le").ljust(64, b"\0")
    data[entry + 64:entry + 66] = (2 * len("Book") + 2).to_bytes(2, "little")
    with open(os.path.join(HERE, "stream_named_book.xls"), "wb") as f:
        f.write(data)


def compound_document(stream):
    """A version 3 compound document ([MS-CFB]) holding one stream "Workbook" of at least 4096 bytes, so
    that it lives in regular sectors: sector 0 the FAT, sector 1 the directory, then the stream."""
    assert len(stream) >= 4096 and len(stream) % 512 == 0
    free, end, fat_sector, no_stream = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    count = len(stream) // 512
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16)
    header += struct.pack("<HHHHH6sIIIIIIIIII", 0x3E, 3, 0xFFFE, 9, 6, bytes(6), 0, 1, 1, 0, 4096, end, 0, end, 0, 0)
    header += struct.pack("<108I", *([free] * 108))
    fat = [fat_sector, end] + [2 + i + 1 for i in range(count - 1)] + [end]
    fat_bytes = struct.pack("<128I", *(fat + [free] * (128 - len(fat))))

    def entry(name, kind, child, start, size):
        encoded = name.encode("utf-16-le") + b"\0\0"
        return (encoded.ljust(64, b"\0") + struct.pack("<HBBIII", len(encoded), kind, 1, no_stream, no_stream, child)
                + bytes(16 + 4 + 16) + struct.pack("<III", start, size, 0))

    directory = entry("Root Entry", 5, 1, end, 0) + entry("Workbook", 2, no_stream, 2, len(stream))
    directory += bytes(128) * 2
    return header + fat_bytes + directory + stream


def truncated_record():
    # BOF, then an SST whose header announces 8000 bytes in a stream that ends after 4072 of them.
    bof = struct.pack("<HHHHHHII", 0x0809, 16, 0x0600, 0x0005, 0x1846, 0x07CD, 0x40C1, 0x0106)
    stream = bof + struct.pack("<HH", 0x00FC, 8000)
    stream += bytes(range(256)) * ((4096 - len(stream)) // 256) + bytes((4096 - len(stream)) % 256)
    with open(os.path.join(HERE, "truncated_record.xls"), "wb") as f:
        f.write(compound_document(stream[:4096]))


if __name__ == "__main__":
    xlwt_small()
    excel5_stream_name()
    truncated_record()
