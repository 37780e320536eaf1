#!/usr/bin/python3
"""Formula token bytes against an independent compiler: python3-xlwt's ExcelFormula.

Both compilers turn the same texts into BIFF8 tokens. They differ by design where the comparison is
therefore normalised: token classes (reference, value) are ignored, xlwt's tInt and our tNum are both
numbers, xlwt's fixed-argument tFunc and our tFuncVar are both calls with a count, its tAttr tokens
(if, goto, space) are dropped and tAttrSum is SUM with one argument, parenthesis tokens are dropped,
and strings are compared as text (xlwt writes 8-bit strings, we write UTF-16). Only texts whose
meaning both priority tables agree on are compared: this library binds "/" tighter than "*" and "&" as
tightly as "+".

Needs KS6_BIN (the folder with xlstool); run with /usr/bin/python3.
"""
import os
import struct
import subprocess
import unittest

from xlwt import ExcelFormula

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")

# Argument counts of the fixed-argument functions the texts below use (BIFF function number: count).
FIXED_ARGUMENTS = {1: 3, 27: 2, 32: 1, 74: 0, 344: 2, 102: 4, 38: 1, 25: 1}

FORMULAS = [
    "SUM(A1:B2)+$A$1*2",
    '"abc"&B2',
    "IF(A1>1,TRUE,FALSE)",
    "MAX(A1,B2:C3,4.5)",
    "-A1",
    "(A1+B1)*C1",
    "A1<>B1",
    "A1<=B1",
    "A1>=$B$7",
    "ROUND(A1*1.5,2)",
    "NOW()",
    'LEN("xyz")',
    "A1-B1-C1",
    "SUBTOTAL(9,A1:A10)",
    'CONCATENATE(A1,"x",B$3)',
    "VLOOKUP(A1,$B$1:$C$9,2,FALSE)",
    "AND(A1,NOT(B1))",
    "INT(IV65536/2)",
    "COUNT(A1:A3,C1)+AVERAGE(B1:B3)",
]


def normalise(tokens):
    """The tokens as (kind, value...) tuples, class bits and layout differences removed."""
    out = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        base = (t & 0x1F) | 0x20 if t >= 0x20 else t
        if t in (0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x11, 0x12, 0x13):
            out.append(("op", t))
            i += 1
        elif t == 0x15:
            i += 1
        elif t == 0x16:
            out.append(("missing",))
            i += 1
        elif t == 0x17:
            count, flags = tokens[i + 1], tokens[i + 2]
            size = count * 2 if flags & 1 else count
            raw = tokens[i + 3:i + 3 + size]
            out.append(("str", raw.decode("utf-16-le") if flags & 1 else raw.decode("latin-1")))
            i += 3 + size
        elif t == 0x19:
            options = tokens[i + 1]
            if options & 0x10:
                out.append(("func", 4, 1))
            elif not options & 0x4B:
                raise AssertionError(f"tAttr {options:#x}")
            i += 4
        elif t == 0x1D:
            out.append(("bool", tokens[i + 1]))
            i += 2
        elif t == 0x1E:
            out.append(("num", float(struct.unpack_from("<H", tokens, i + 1)[0])))
            i += 3
        elif t == 0x1F:
            out.append(("num", struct.unpack_from("<d", tokens, i + 1)[0]))
            i += 9
        elif base == 0x21:
            number = struct.unpack_from("<H", tokens, i + 1)[0]
            out.append(("func", number, FIXED_ARGUMENTS[number]))
            i += 3
        elif base == 0x22:
            out.append(("func", struct.unpack_from("<H", tokens, i + 2)[0], tokens[i + 1]))
            i += 4
        elif base == 0x24:
            out.append(("ref",) + struct.unpack_from("<HH", tokens, i + 1))
            i += 5
        elif base == 0x25:
            out.append(("area",) + struct.unpack_from("<HHHH", tokens, i + 1))
            i += 9
        elif t == 0x29:
            i += 3
        else:
            raise AssertionError(f"token {t:#x} at {i} in {tokens.hex(' ')}")
    return out


def ours(text):
    result = subprocess.run([TOOL, "formula", "--list-sep", ",", "--decimal-sep", ".", "--", text],
                            capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"xlstool formula {text}: {result.stderr.decode()}")
    return bytes.fromhex(result.stdout.decode())


def theirs(text):
    rpn = ExcelFormula.Formula(text).rpn()
    return rpn[2:]  # xlwt puts the 2-byte token length in front


class FormulaTokensAgainstXlwt(unittest.TestCase):
    def test_same_tokens_after_normalising(self):
        for text in FORMULAS:
            with self.subTest(text=text):
                self.assertEqual(normalise(ours(text)), normalise(theirs(text)))

    def test_priorities_differ_by_design(self):
        # A1*B1/C1: Excel and xlwt compute (A1*B1)/C1; this library A1*(B1/C1), its stored form.
        self.assertNotEqual(normalise(ours("A1*B1/C1")), normalise(theirs("A1*B1/C1")))
        self.assertEqual(normalise(ours("A1*B1/C1")), normalise(theirs("A1*(B1/C1)")))


if __name__ == "__main__":
    unittest.main()
