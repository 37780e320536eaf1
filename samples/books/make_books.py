#!/usr/bin/env python3
# Writes the sample price books of samples/books: "*.bkw" files whose first 1024 bytes are the book
# header of docs/estimate-json.md ("Price-book files"), followed by a little body the catalogue never reads.
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = b"QBOOK\x1a\x01\x00"


def text(value, size):
    raw = value.encode("cp1251")
    assert len(raw) < size
    return raw + b"\0" * (size - len(raw))


def scramble(body, key):
    out = bytearray(body)
    state = key
    for i in range(len(out)):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] ^= (state >> 16) & 0xFF
    return bytes(out)


def header(kind, code, flags, classification, book_code, title, year, month, day, number, key):
    body = bytearray(1012)
    body[0:32] = text(kind, 32)
    body[32] = code
    body[33] = flags
    body[34:66] = text(classification, 32)
    body[66:82] = text(book_code, 16)
    body[82:86] = struct.pack("<HBB", year, month, day)
    body[86:90] = struct.pack("<i", number)
    body[90:122] = bytes(range(32))
    body[122:138] = struct.pack("<4i", 1, 2, 3, 4)
    body[138:144] = struct.pack("<3H", 7, 8, 9)
    body[144:400] = text(title, 256)
    body[1008:1012] = struct.pack("<I", zlib.adler32(bytes(body[:1008])))
    return SIGNATURE + struct.pack("<I", key) + scramble(bytes(body), key)


BOOKS = [
    ("FER2020.bkw", ("ФЕР", 1, 0, "Сметные нормы", "ФЕР-2020", "Федеральные единичные расценки", 2020, 12, 26, 876, 0x5EED0001)),
    ("FERm2020.bkw", ("ФЕРм", 2, 0, "Монтаж оборудования", "ФЕРм-2020", "ФЕР на монтаж оборудования", 2020, 12, 26, 876, 0x5EED0002)),
    ("FSSC2022.bkw", ("ФССЦ", 5, 1, "Сметные цены", "ФССЦ-2022", "Федеральный сборник сметных цен", 2022, 3, 1, 112, 0x5EED0003)),
    ("ARCHIVE2001.bkw", ("ТЕР", 1, 0, "Архив", "ТЕР-2001", "Территориальные расценки 2001 года", 2001, 5, 20, 1, 0x5EED0004)),
]

if __name__ == "__main__":
    for name, fields in BOOKS:
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(header(*fields) + b"\0" * 512)
