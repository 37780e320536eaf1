#!/usr/bin/python3
"""Writes rc4_stream_password1.bin: a short BIFF8 record stream encrypted with the password "password1"
as [MS-XLS] 2.2.10 and [MS-OFFCRYPTO] 2.3.6 describe it, built with msoffcrypto-tool's key derivation and
the ARC4 of python3-cryptography, independently of the library's code.

Records: BOF, FILEPASS, INTERFACEHDR (all three in clear), BOUNDSHEET (its 4-byte position in clear),
a 1500-byte CONTINUE that crosses the first block boundary, EOF. The stream is written in whole 1024-byte
blocks: the tail after EOF holds zeros in clear, so that reading stops there as at the zero padding.
"""
import struct
import sys
from pathlib import Path

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
from msoffcrypto.method.rc4 import _makekey

PASSWORD = "password1"
SALT = bytes.fromhex("e8772c1d91c56a37964761b280183217")
VERIFIER = bytes.fromhex("c9e997d454973d310bb1ba701426837e")
VERIFIER_HASH = bytes.fromhex("b1de178f07e989c44dae5e4cf96ac407")
CLEAR_TYPES = {0x0809, 0x002F, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138}


def records():
    bof = struct.pack("<HHHHII", 0x0600, 0x0005, 0x1846, 0x07CD, 0x000040C1, 0x00000106)
    filepass = struct.pack("<HHH", 1, 1, 1) + SALT + VERIFIER + VERIFIER_HASH
    boundsheet = struct.pack("<IBBBB", 0x00001234, 0, 0, 6, 0) + b"Sheet1"
    long_data = bytes((i * 7 + 3) & 0xFF for i in range(1500))
    return [(0x0809, bof), (0x002F, filepass), (0x00E1, b"\xb0\x04"), (0x0085, boundsheet),
            (0x003C, long_data), (0x000A, b"")]


def main(out_dir):
    plain = bytearray()
    clear = []
    for rtype, data in records():
        plain += struct.pack("<HH", rtype, len(data)) + data
        clear += [True] * 4
        keep = len(data) if rtype in CLEAR_TYPES else (4 if rtype == 0x0085 else 0)
        clear += [i < keep for i in range(len(data))]
    size = (len(plain) + 1023) // 1024 * 1024
    plain += bytes(size - len(plain))
    clear += [True] * (size - len(clear))
    out = bytearray()
    for block in range(size // 1024):
        stream = Cipher(algorithms.ARC4(_makekey(PASSWORD, SALT, block)), mode=None).encryptor().update(bytes(1024))
        for i in range(1024):
            at = block * 1024 + i
            out.append(plain[at] if clear[at] else plain[at] ^ stream[i])
    Path(out_dir, "rc4_stream_password1.bin").write_bytes(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
