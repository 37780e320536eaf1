#!/usr/bin/python3
"""xlstool records against docs/xls-json.md: the listing of a file made by python3-xlwt compared with the
records an independent walk of the stream (olefile) finds, and the decryption of RC4 files compared with
what msoffcrypto-tool decrypts.

Needs KS6_BIN (the folder with xlstool) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import io
import os
import struct
import subprocess
import tempfile
import unittest

import msoffcrypto
import olefile

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
DATA = os.path.join(os.environ.get("KS6_TEST_DATA", ""), "tools")
XLWT_SMALL = os.path.join(DATA, "xlwt_small.xls")
RICH = os.path.join(DATA, "rich_workbook.json")


def run(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=120)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def stream_records(workbook_stream):
    """(offset, type, data) of every record up to the EOF of the last sheet; msoffcrypto-tool leaves
    FILEPASS in place as a record of type 0 with zero data, which is kept, and also "decrypts" the zero
    padding after the last record, which is not."""
    records, offset, depth, closed, sheets = [], 0, 0, 0, 0
    while offset + 4 <= len(workbook_stream) and closed < 1 + sheets:
        kind, length = struct.unpack_from("<HH", workbook_stream, offset)
        if kind == 0 and length == 0:
            break
        records.append((offset, kind, workbook_stream[offset + 4:offset + 4 + length]))
        offset += 4 + length
        sheets += kind == 0x0085
        depth += {0x0809: 1, 0x000A: -1}.get(kind, 0)
        closed += kind == 0x000A and depth == 0
    return records


def read_stream(path_or_bytes):
    with olefile.OleFileIO(path_or_bytes) as ole:
        return ole.openstream("Workbook").read()


def listing(*args):
    """The parsed lines of xlstool records: (offset, type, name, length, data)."""
    code, out, err = run("records", *args)
    lines = []
    for line in out.splitlines():
        fields = line.split(" ")
        lines.append((int(fields[0], 16), int(fields[1], 16), fields[2], int(fields[3]),
                      bytes(int(b, 16) for b in fields[4:])))
    return code, lines, err


class RecordListing(unittest.TestCase):
    def test_lists_every_record_of_an_xlwt_file(self):
        code, lines, err = listing(XLWT_SMALL, "--data")
        self.assertEqual((code, err), (0, ""))
        expected = stream_records(read_stream(XLWT_SMALL))
        self.assertEqual([(o, t, len(d), d) for o, t, _, _, d in lines],
                         [(o, t, len(d), d) for o, t, d in expected])
        self.assertEqual([length for _, _, _, length, _ in lines], [len(d) for _, _, d in expected])
        names = {t: n for _, t, n, _, _ in lines}
        self.assertEqual({t: names.get(t) for t in (0x0809, 0x000A, 0x0085, 0x00FC, 0x00FD, 0x0006, 0x00E5, 0x00E0)},
                         {0x0809: "BOF", 0x000A: "EOF", 0x0085: "BOUNDSHEET", 0x00FC: "SST", 0x00FD: "LABELSST",
                          0x0006: "FORMULA", 0x00E5: "MERGEDCELLS", 0x00E0: "XF"})

    def test_line_format(self):
        code, out, _ = run("records", XLWT_SMALL)
        self.assertEqual(code, 0)
        self.assertEqual(out.splitlines()[0], "00000000 0809 BOF 16")
        self.assertEqual(out.splitlines()[-1].split(" ")[1:], ["000A", "EOF", "0"])

    def test_failures(self):
        with tempfile.TemporaryDirectory() as folder:
            # Bytes of no kind xlstool knows: the fixed text, then the cause the compound-document reader found.
            not_ole = os.path.join(folder, "binary.xls")
            with open(not_ole, "wb") as f:
                f.write(b"\x01\x02not a compound document")
            self.assertEqual(run("records", not_ole),
                             (1, "", "Can not open a file (probably it is already opened or does not exist)\n"
                              "  caused by: \"%s\" is not a compound document that can be read: expected a "
                              "compound document of at least 512 bytes (its header), found 25 bytes\n" % not_ole))
            # A kind it knows is named (tests/interop/test_xlstool_cli.py has every kind).
            text = os.path.join(folder, "text.xls")
            with open(text, "w") as f:
                f.write("not a compound document")
            self.assertEqual(run("records", text),
                             (1, "", f"{text} is a text file; xlstool reads Excel 97–2003 workbooks (.xls)\n"))
        book = os.path.join(DATA, "stream_named_book.xls")
        self.assertEqual(run("records", book),
                         (1, "", f"{book} is an Excel 5.0/95 workbook (BIFF5); xlstool reads Excel 97–2003 "
                          "workbooks (.xls)\n"))
        self.assertEqual(run("records")[0], 2)

    def test_stream_ending_inside_a_record(self):
        # The records before the damage are listed; the SST announces 8000 bytes, the stream ends first.
        self.assertEqual(run("records", os.path.join(DATA, "truncated_record.xls")),
                         (1, "00000000 0809 BOF 16\n",
                          "the workbook stream ends inside the record at offset 00000014\n"))


class EncryptedListing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.encrypted = os.path.join(cls.folder.name, "encrypted.xls")
        code, _, err = run("json2xls", RICH, cls.encrypted, "--password", "Пароль")
        assert code == 0, err

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @staticmethod
    def decrypted_records(path, password):
        with open(path, "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password=password)
            plain = io.BytesIO()
            office.decrypt(plain)
        return stream_records(read_stream(plain.getvalue()))

    def assert_decrypted(self, lines, expected):
        self.assertEqual(len(lines), len(expected))
        for (offset, kind, name, length, data), (e_offset, e_kind, e_data) in zip(lines, expected):
            self.assertEqual((offset, length), (e_offset, len(e_data)))
            if name == "FILEPASS":
                continue  # msoffcrypto-tool blanks it
            self.assertEqual((kind, data), (e_kind, e_data), name)

    def test_password_decrypts_the_data(self):
        code, lines, err = listing(self.encrypted, "--password", "Пароль", "--data")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([n for _, _, n, _, _ in lines[:3]], ["BOF", "FILEPASS", "INTERFACEHDR"])
        self.assert_decrypted(lines, self.decrypted_records(self.encrypted, "Пароль"))

    def test_without_the_password_headers_still_list(self):
        code, lines, err = listing(self.encrypted, "--data")
        self.assertEqual((code, err), (0, ""))
        expected = self.decrypted_records(self.encrypted, "Пароль")
        self.assertEqual([(o, t, len(d)) for o, t, _, _, d in lines if t != 0x002F],
                         [(o, t, len(d)) for o, t, d in expected if t != 0])
        # BOF and INTERFACEHDR are in clear; a later record's data is not.
        self.assertEqual(lines[2][4], expected[2][2])
        self.assertNotEqual([d for *_, d in lines[3:]], [d for *_, d in expected[3:]])

    def test_default_password_decrypts_without_being_given(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "protected.json")
            with open(source, "w") as f:
                f.write('{"protection_hash": 1234, "sheets": [{"name": "S", "cells": [{"ref": "A1", "value": 2}]}]}')
            target = os.path.join(folder, "protected.xls")
            self.assertEqual(run("json2xls", source, target)[0], 0)
            code, lines, err = listing(target, "--data")
            self.assertEqual((code, err), (0, ""))
            self.assert_decrypted(lines, self.decrypted_records(target, "VelvetSweatshop"))

    def test_wrong_password(self):
        code, out, err = run("records", self.encrypted, "--password", "пароль")
        self.assertEqual((code, err), (1, "Error: file is protected, and password is invalid!\n"))
        self.assertEqual([line.split(" ")[2] for line in out.splitlines()], ["BOF", "FILEPASS"])


if __name__ == "__main__":
    unittest.main()
