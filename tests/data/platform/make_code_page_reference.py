#!/usr/bin/python3
"""Writes code_page_1251_1252_reference.txt beside this script, straight from Python's codecs.

Each line: code page, byte, the UTF-16 code unit of the byte (or "----" where the published table
leaves the byte undefined), and the byte of the lower-case character (str.lower) when the code page
holds it, else the byte itself. All numbers are hexadecimal.
"""

import os

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "code_page_1251_1252_reference.txt"), "w", newline="\n") as out:
    for cp in (1251, 1252):
        codec = "cp%d" % cp
        for b in range(256):
            raw = bytes([b])
            try:
                ch = raw.decode(codec)
            except UnicodeDecodeError:
                out.write("%d %02X ---- %02X\n" % (cp, b, b))
                continue
            lower = raw
            low = ch.lower()
            if len(low) == 1:
                try:
                    lower = low.encode(codec)
                except UnicodeEncodeError:
                    pass
            out.write("%d %02X %04X %02X\n" % (cp, b, ord(ch), lower[0]))
