#!/usr/bin/python3
"""Compound documents against olefile: olefile reads what we write, byte for byte, and we read what
olefile reads in documents of python3-xlwt, LibreOffice and version 4, and refuse damaged ones cleanly.

Needs KS6_BIN (the folder with cfb_tool) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import fcntl
import os
import random
import subprocess
import tempfile
import unittest

import olefile

BIN = os.environ.get("KS6_BIN", "")
DATA = os.path.join(os.environ.get("KS6_TEST_DATA", ""), "storage")
TOOL = os.path.join(BIN, "cfb_tool")


def tool(*args, check=True):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError(f"cfb_tool {' '.join(args)} failed: {result.stderr.decode()}")
    return result


def our_listing(path):
    """{path: size} for streams and {path: None} for storages, as cfb_tool lists them."""
    out = {}
    for line in tool("list", path).stdout.decode("utf-8").splitlines():
        kind, rest = line.split(" ", 1)
        if kind == "stream":
            name, size = rest.rsplit(" ", 1)
            out[name] = int(size)
        else:
            out[rest] = None
    return out


def olefile_listing(ole):
    out = {}
    for parts in ole.listdir(streams=True, storages=False):
        out["/".join(parts)] = ole.get_size("/".join(parts))
    for parts in ole.listdir(streams=False, storages=True):
        out["/".join(parts)] = None
    return out


def cfb_key(name):
    # [MS-CFB] 2.6.4: shorter names first, then by upper-cased characters.
    return (len(name), name.upper())


class OlefileReadsWhatWeWrite(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def write(self, streams, command="write"):
        """Writes {name: bytes} with cfb_tool and opens the result with olefile, which must find no defect."""
        args = []
        for i, (name, data) in enumerate(streams.items()):
            source = os.path.join(self.tmp.name, f"in{i}")
            with open(source, "wb") as f:
                f.write(data)
            args.append(f"{name}={source}")
        out = os.path.join(self.tmp.name, "out.cfb")
        tool(command, out, *args)
        ole = olefile.OleFileIO(out, raise_defects=olefile.DEFECT_INCORRECT)
        self.addCleanup(ole.close)
        return out, ole

    def test_streams_of_every_size_read_back_byte_equal(self):
        rng = random.Random(6)
        sizes = [0, 1, 63, 64, 100, 511, 512, 3000, 4095, 4096, 4097, 70000, 7_600_000]
        streams = {f"s{size}": rng.randbytes(size) for size in sizes}
        streams["Workbook"] = rng.randbytes(2000)
        streams["\u041b\u0438\u0441\u04421"] = rng.randbytes(10)
        path, ole = self.write(streams)
        self.assertEqual(olefile_listing(ole), {name: len(data) for name, data in streams.items()})
        for name, data in streams.items():
            with self.subTest(name=name):
                self.assertEqual(ole.openstream(name).read(), data)
        # 7.6 MB needs more than the 109 FAT sectors the header lists: the DIFAT is in use.
        self.assertGreater(ole.num_fat_sectors, 109)
        self.assertEqual(ole.num_difat_sectors, 1)
        self.assertEqual(os.path.getsize(path) % 512, 0)

    def test_interleaved_chains_and_writes_after_a_commit(self):
        rng = random.Random(8)
        streams = {"A": rng.randbytes(50000), "B": rng.randbytes(30000), "C": rng.randbytes(3500),
                   "D": rng.randbytes(800)}
        _, ole = self.write(streams, command="write-interleaved")
        self.assertEqual(olefile_listing(ole), {name: len(data) for name, data in streams.items()})
        for name, data in streams.items():
            with self.subTest(name=name):
                self.assertEqual(ole.openstream(name).read(), data)

    def test_directory_trees_are_valid_red_black_trees(self):
        rng = random.Random(7)
        for count in [1, 2, 3, 4, 7, 8, 15, 16, 40]:
            with self.subTest(count=count):
                names = set()
                while len(names) < count:
                    names.add("".join(rng.choice("abcXYZ\u0430\u0416") for _ in range(rng.randint(1, 6))))
                _, ole = self.write({name: b"x" for name in names})
                entries = ole.direntries
                root = entries[0]
                self.assertEqual(root.color, 1)
                order = []

                def walk(sid, low, high):
                    """Returns the black height; checks the order and the red rule."""
                    if sid == olefile.NOSTREAM:
                        return 1
                    e = entries[sid]
                    key = cfb_key(e.name)
                    self.assertTrue(low is None or low < key)
                    self.assertTrue(high is None or key < high)
                    for child in (e.sid_left, e.sid_right):
                        if e.color == 0 and child != olefile.NOSTREAM:
                            self.assertEqual(entries[child].color, 1, "a red node with a red child")
                    left = walk(e.sid_left, low, key)
                    order.append(e.name)
                    right = walk(e.sid_right, key, high)
                    self.assertEqual(left, right, "unequal black heights")
                    return left + (1 if e.color == 1 else 0)

                walk(root.sid_child, None, None)
                self.assertEqual(order, sorted(names, key=cfb_key))


class WeReadWhatOthersWrite(unittest.TestCase):
    def check_same_as_olefile(self, path):
        with olefile.OleFileIO(path) as ole:
            expected = olefile_listing(ole)
            self.assertEqual(our_listing(path), expected)
            for name, size in expected.items():
                if size is not None:
                    with self.subTest(stream=name):
                        self.assertEqual(tool("cat", path, name).stdout, ole.openstream(name).read())

    def test_xlwt_workbook_written_now(self):
        import xlwt
        with tempfile.TemporaryDirectory() as tmp:
            book = xlwt.Workbook(encoding="cp1251")
            sheet = book.add_sheet("\u041b\u0438\u0441\u04421")
            for r in range(2000):
                sheet.write(r, 0, r * 1.5)
                sheet.write(r, 1, f"\u0441\u0442\u0440\u043e\u043a\u0430 {r}")
            path = os.path.join(tmp, "book.xls")
            book.save(path)
            self.check_same_as_olefile(path)

    def test_committed_fixtures(self):
        for name in ["xlwt_workbook.xls", "libreoffice_workbook.xls", "version4.cfb", "nested_storages.cfb"]:
            with self.subTest(fixture=name):
                self.check_same_as_olefile(os.path.join(DATA, name))

    def test_version4_fixture_is_version4(self):
        with olefile.OleFileIO(os.path.join(DATA, "version4.cfb")) as ole:
            self.assertEqual(ole.dll_version, 4)
            self.assertEqual(ole.sector_size, 4096)


class DamagedDocuments(unittest.TestCase):
    def test_refused_with_a_message_never_a_crash(self):
        damaged = [n for n in os.listdir(DATA) if n.endswith(".cfb") and n not in
                   ("version4.cfb", "nested_storages.cfb", "duplicate_stream_names.cfb")]
        self.assertGreater(len(damaged), 10)
        for name in damaged:
            with self.subTest(fixture=name):
                result = tool("list", os.path.join(DATA, name), check=False)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"is not a compound document that can be read: ", result.stderr)


class Exclusivity(unittest.TestCase):
    def test_a_file_another_process_holds_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "held.xls")
            source = os.path.join(tmp, "data")
            with open(source, "wb") as f:
                f.write(b"abc")
            tool("write", path, f"Workbook={source}")
            with open(path, "rb") as held:
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                for args in (["list", path], ["write", path, f"Workbook={source}"]):
                    result = tool(*args, check=False)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"held open by another document", result.stderr)
                # The refused create left the document as it was.
                with olefile.OleFileIO(path) as ole:
                    self.assertEqual(ole.openstream("Workbook").read(), b"abc")
            self.assertEqual(tool("cat", path, "Workbook").stdout, b"abc")


if __name__ == "__main__":
    unittest.main()
