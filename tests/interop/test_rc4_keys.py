#!/usr/bin/python3
"""RC4 workbook encryption checked against msoffcrypto-tool, an independent implementation of
[MS-OFFCRYPTO] 2.3.6: its password verification accepts our FILEPASS headers, its key derivation gives our
block keys, it decrypts a record stream we encrypted, and we decrypt one encrypted with its keys."""
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import olefile
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
from msoffcrypto import OfficeFile
from msoffcrypto.method.rc4 import DocumentRC4, _makekey

TOOL = Path(os.environ.get("KS6_BIN", ".")) / "rc4_tool"
PASSWORDS = ["", "a", "password1", "Пароль-1251", "VelvetSweatshop", "123456789012345", "日本語パスワード"]
BOF, FILEPASS, INTERFACEHDR, BOUNDSHEET, CONTINUE, EOF = 0x0809, 0x002F, 0x00E1, 0x0085, 0x003C, 0x000A
CLEAR_TYPES = {BOF, FILEPASS, 0x0194, 0x0195, INTERFACEHDR, 0x0196, 0x0138}


def tool(*args, check=True):
    result = subprocess.run([str(TOOL), *args], capture_output=True, text=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError(f"rc4_tool {args} failed: {result.stderr}")
    return result


def header(password, salt=None, blocks=()):
    args = ["header", password] + ([salt.hex()] if salt else []) + [str(b) for b in blocks]
    values = {}
    for line in tool(*args).stdout.splitlines():
        name, *rest = line.split()
        values[name if name != "block" else int(rest[0])] = bytes.fromhex(rest[-1])
    return values


def rc4(key, data):
    return Cipher(algorithms.ARC4(key), mode=None).encryptor().update(data)


def record(rtype, data):
    return struct.pack("<HH", rtype, len(data)) + data


def parse(stream):
    """(type, data) pairs, zero records of the padding left out."""
    out, at = [], 0
    while at + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, at)
        if rtype == 0 and size == 0:
            at += 4
            continue
        out.append((rtype, stream[at + 4: at + 4 + size]))
        at += 4 + size
    return out


def sample_records():
    bof = struct.pack("<HHHHII", 0x0600, 0x0005, 0x1846, 0x07CD, 0x40C1, 0x0106)
    sheet_bof = struct.pack("<HHHHII", 0x0600, 0x0010, 0x1846, 0x07CD, 0x40C1, 0x0106)
    return [(BOF, bof), (INTERFACEHDR, b"\xb0\x04"), (0x00C1, b""),
            (BOUNDSHEET, struct.pack("<IBBBB", 0x0BAD, 0, 0, 2, 0) + b"S1"),
            (0x00FC, bytes(range(256)) * 30),  # 7680 bytes: crosses several blocks
            (CONTINUE, bytes((i * 13) & 0xFF for i in range(1022))),
            (0x0203, struct.pack("<HHHd", 1, 2, 15, 3.25)),
            (EOF, b""), (BOF, sheet_bof), (0x0203, struct.pack("<HHHd", 0, 0, 15, -1.5)), (EOF, b"")]


class Rc4Keys(unittest.TestCase):
    def test_headers_verify_and_block_keys_match(self):
        salt = bytes.fromhex("00112233445566778899aabbccddeeff")
        blocks = [0, 1, 2, 7, 1000, 0x12345678]
        for password in PASSWORDS:
            with self.subTest(password=password):
                values = header(password, salt, blocks)
                self.assertEqual(values["salt"], salt)
                self.assertTrue(DocumentRC4.verifypw(password, salt, values["encrypted_verifier"],
                                                     values["encrypted_verifier_hash"]))
                self.assertFalse(DocumentRC4.verifypw(password + "x", salt, values["encrypted_verifier"],
                                                      values["encrypted_verifier_hash"]))
                for b in blocks:
                    self.assertEqual(values[b], _makekey(password, salt, b), f"block {b}")

    def test_random_salt_verifies(self):
        first, second = header("secret"), header("secret")
        self.assertNotEqual(first["salt"], second["salt"])
        for values in (first, second):
            self.assertTrue(DocumentRC4.verifypw("secret", values["salt"], values["encrypted_verifier"],
                                                 values["encrypted_verifier_hash"]))
            self.assertEqual(values[0], _makekey("secret", values["salt"], 0))

    def test_check_accepts_standard_header_with_own_verifier(self):
        # A header made the standard way with a random verifier, not the salt.
        for password in PASSWORDS:
            with self.subTest(password=password):
                salt, verifier = os.urandom(16), os.urandom(16)
                encrypted = rc4(_makekey(password, salt, 0), verifier + hashlib.md5(verifier).digest())
                fields = [salt.hex(), encrypted[:16].hex(), encrypted[16:].hex()]
                self.assertEqual(tool("check", password, *fields).stdout.strip(), "fits")
                self.assertEqual(tool("check", password + "!" if len(password) < 15 else "x", *fields)
                                 .stdout.strip(), "does not fit")

    def test_long_password_refused(self):
        result = tool("header", "x" * 16, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.strip(), "File protection password must have 0-15 characters.")
        self.assertEqual(tool("header", "x" * 15).returncode, 0)


class Rc4Stream(unittest.TestCase):
    def test_msoffcrypto_decrypts_our_stream(self):
        records = sample_records()
        with tempfile.TemporaryDirectory() as tmp:
            plain = Path(tmp, "plain.bin")
            plain.write_bytes(b"".join(record(t, d) for t, d in records))
            # msoffcrypto reads the zero tail after the last EOF as 4-byte record headers and fails on a
            # shorter rest: the records, with the 58 bytes of FILEPASS, end on a multiple of 4.
            self.assertEqual((plain.stat().st_size + 58) % 4, 0)
            encrypted = Path(tmp, "encrypted.xls")
            tool("encrypt", "Пароль", str(plain), str(encrypted))
            with olefile.OleFileIO(str(encrypted)) as ole:
                raw = ole.openstream("Workbook").read()
            self.assertEqual(len(raw) % 1024, 0)
            # In the stored stream: FILEPASS after BOF, every header and the sheet position in clear.
            stored = parse(raw)
            self.assertEqual([t for t, _ in stored], [BOF, FILEPASS] + [t for t, _ in records[1:]])
            self.assertEqual(stored[4][1][:4], struct.pack("<I", 0x0BAD))
            self.assertEqual(stored[9], records[8])  # the sheet's BOF
            self.assertNotEqual(stored[5], records[4])

            with open(encrypted, "rb") as f:
                office = OfficeFile(f)
                office.load_key(password="Пароль")
                out = io.BytesIO()
                office.decrypt(out)
            with olefile.OleFileIO(io.BytesIO(out.getvalue())) as ole:
                decrypted = ole.openstream("Workbook").read()
            # msoffcrypto blanks FILEPASS into a record of type 0 with zero data.
            got = [(t, d) for t, d in parse(decrypted) if t != 0]
            self.assertEqual(got, records)

    def test_we_decrypt_independently_encrypted_stream(self):
        password = "пароль"
        salt, verifier = os.urandom(16), os.urandom(16)
        encrypted_verifier = rc4(_makekey(password, salt, 0), verifier + hashlib.md5(verifier).digest())
        filepass = struct.pack("<HHH", 1, 1, 1) + salt + encrypted_verifier
        records = sample_records()
        plain, clear = bytearray(), []
        for i, (rtype, data) in enumerate([records[0], (FILEPASS, filepass)] + records[1:]):
            plain += record(rtype, data)
            keep = len(data) if i < 3 or rtype in CLEAR_TYPES else (4 if rtype == BOUNDSHEET else 0)
            clear += [True] * 4 + [k < keep for k in range(len(data))]
        stream = bytearray()
        for block in range((len(plain) + 1023) // 1024):
            keys = rc4(_makekey(password, salt, block), bytes(1024))
            for i, byte in enumerate(plain[block * 1024: block * 1024 + 1024]):
                stream.append(byte if clear[block * 1024 + i] else byte ^ keys[i])
        with tempfile.TemporaryDirectory() as tmp:
            source, target = Path(tmp, "in.bin"), Path(tmp, "out.bin")
            source.write_bytes(bytes(stream))
            tool("decrypt", password, str(source), str(target))
            self.assertEqual(parse(target.read_bytes()), records)
            result = tool("decrypt", "wrong", str(source), str(target), check=False)
            self.assertEqual((result.returncode, result.stderr.strip()), (1, "password does not fit"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
