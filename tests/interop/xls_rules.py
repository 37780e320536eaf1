#!/usr/bin/python3
"""Rules of [MS-XLS] that every workbook we write must keep, checked on the file's bytes:

- no record holds more than 8224 bytes of data (2.1.4; longer data goes on in CONTINUE records);
- every STYLE record names a style XF (2.4.269: ixfe is an XF whose fStyle is set);
- the formatting runs of a rich string (SST strings, RSTRING cells) start at strictly increasing
  characters (2.5.129 FormatRun, 2.5.293 XLUnicodeRichExtendedString).

An encrypted workbook is decrypted with msoffcrypto-tool first (the given password, else the default
password of [MS-XLS]); msoffcrypto-tool leaves FILEPASS as a record of type 0, which is skipped inside a
substream. Used by the interoperability tests as a module (violations(path)), or from the command line:

    xls_rules.py [--password P] FILE...      prints each violation, exits with 1 when there is one
"""
import argparse
import io
import struct
import sys

import msoffcrypto
import olefile

MAX_DATA = 8224
BOF, EOF, CONTINUE, FILEPASS = 0x0809, 0x000A, 0x003C, 0x002F
XF, STYLE, SST, RSTRING = 0x00E0, 0x0293, 0x00FC, 0x00D6
DEFAULT_PASSWORD = "VelvetSweatshop"


def workbook_stream(path, password=None):
    with olefile.OleFileIO(path) as ole:
        stream = ole.openstream("Workbook").read()
    if not any(rtype == FILEPASS for _, rtype, _ in records(stream)):
        return stream
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password or DEFAULT_PASSWORD)
        out = io.BytesIO()
        office.decrypt(out)
    with olefile.OleFileIO(io.BytesIO(out.getvalue())) as ole:
        return ole.openstream("Workbook").read()


def records(stream):
    """(offset, type, data) of every record; a record of type 0 ends the walk only between substreams,
    where it is the zero padding."""
    at, depth, out = 0, 0, []
    while at + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, at)
        if rtype == 0 and depth == 0:
            break
        out.append((at, rtype, stream[at + 4:at + 4 + length]))
        if rtype == BOF:
            depth += 1
        elif rtype == EOF and depth > 0:
            depth -= 1
        at += 4 + length
    return out


class Pieces:
    """The data of a record and its CONTINUE records, read across the record boundaries."""

    def __init__(self, parts):
        self.parts, self.part, self.at = parts, 0, 0

    def left_in_part(self):
        return len(self.parts[self.part]) - self.at

    def next_part(self):
        if self.part + 1 >= len(self.parts):
            raise ValueError("the data ends early")
        self.part, self.at = self.part + 1, 0

    def take(self, n):
        out = b""
        while len(out) < n:
            if self.left_in_part() == 0:
                self.next_part()
            k = min(n - len(out), self.left_in_part())
            out += self.parts[self.part][self.at:self.at + k]
            self.at += k
        return out

    def skip_characters(self, count, wide):
        """Characters continue after an option byte at the start of each CONTINUE."""
        while count > 0:
            if self.left_in_part() == 0:
                self.next_part()
                wide = self.take(1)[0] & 1
            k = min(count, self.left_in_part() // (2 if wide else 1))
            if k == 0:
                raise ValueError("a character split between records")
            self.at += k * (2 if wide else 1)
            count -= k

    def at_end(self):
        return self.part == len(self.parts) - 1 and self.left_in_part() == 0


def run_positions_increase(positions):
    return all(b > a for a, b in zip(positions, positions[1:]))


def sst_violations(parts):
    found = []
    data = Pieces(parts)
    data.take(8)
    index = 0
    while not data.at_end():
        if data.left_in_part() == 0:
            data.next_part()
            continue
        count = struct.unpack("<H", data.take(2))[0]
        options = data.take(1)[0]
        runs = struct.unpack("<H", data.take(2))[0] if options & 0x08 else 0
        extended = struct.unpack("<I", data.take(4))[0] if options & 0x04 else 0
        data.skip_characters(count, options & 1)
        positions = [struct.unpack_from("<H", data.take(4))[0] for _ in range(runs)]
        if not run_positions_increase(positions):
            found.append("shared string %d: run positions %s do not strictly increase" % (index, positions))
        data.take(extended)
        index += 1
    return found


def violations(path, password=None):
    """The rules the workbook at path breaks, as texts; empty when it keeps them all."""
    return violations_of_stream(workbook_stream(path, password))


def violations_of_stream(stream):
    """The rules a workbook stream (decrypted) breaks."""
    found = []
    walk = records(stream)
    xf_is_style = []
    styles = []
    depth = 0
    for i, (offset, rtype, data) in enumerate(walk):
        if len(data) > MAX_DATA:
            found.append("record 0x%04X at %d has %d bytes of data" % (rtype, offset, len(data)))
        if rtype == BOF:
            depth += 1
        elif rtype == EOF:
            depth -= 1
        elif rtype == XF and depth == 1 and not styles:
            xf_is_style.append(bool(struct.unpack_from("<H", data, 4)[0] & 0x0004))
        elif rtype == STYLE:
            styles.append((offset, struct.unpack_from("<H", data, 0)[0] & 0x0FFF))
        elif rtype == SST:
            parts = [data]
            for _, next_type, next_data in walk[i + 1:]:
                if next_type != CONTINUE:
                    break
                parts.append(next_data)
            found += sst_violations(parts)
        elif rtype == RSTRING:
            row, col, _, count, options = struct.unpack_from("<HHHHB", data, 0)
            at = 9 + count * (2 if options & 1 else 1)
            runs = struct.unpack_from("<H", data, at)[0]
            positions = [struct.unpack_from("<H", data, at + 2 + 4 * k)[0] for k in range(runs)]
            if not run_positions_increase(positions):
                found.append("RSTRING at row %d, column %d: run positions %s do not strictly increase"
                             % (row, col, positions))
    for offset, xf in styles:
        if xf >= len(xf_is_style):
            found.append("STYLE at %d names XF %d of %d" % (offset, xf, len(xf_is_style)))
        elif not xf_is_style[xf]:
            found.append("STYLE at %d names cell XF %d" % (offset, xf))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--password")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    failed = False
    for path in args.files:
        for text in violations(path, args.password):
            failed = True
            print("%s: %s" % (path, text))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
