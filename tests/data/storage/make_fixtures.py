#!/usr/bin/python3
"""Makes the compound-document fixtures of this folder.

A small writer of its own ([MS-CFB]), independent of the C++ one, lays out valid documents (version 3
and 4, nested storages, mini stream); the damaged ones are valid documents with one field broken.
The .xls fixtures come from xlwt and, when LibreOffice is installed, from a headless conversion.
Run it with /usr/bin/python3 from any folder; it rewrites the fixtures beside itself.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

FREE, END, FATSECT, DIFSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF
SIGNATURE = bytes.fromhex("D0CF11E0A1B11AE1")


def pattern(size, seed):
    """Bytes that show where they came from when a reader mixes them up."""
    return bytes((i * 7 + seed * 31 + (i >> 8)) & 0xFF for i in range(size))


def name_key(name):
    return (len(name), name.upper())


class Doc:
    """A document laid out sector by sector; fields stay editable until bytes() joins them."""

    def __init__(self, tree, version=3):
        self.version = version
        self.ss = 512 if version == 3 else 4096
        self.sectors = []  # bytes of each sector
        self.fat = []
        self.entries = []  # dicts, entry 0 the root
        self.header = {}
        self._layout(tree)

    # -- layout
    def _alloc(self, data, marker=None):
        count = max(1, -(-len(data) // self.ss)) if data else 0
        first = len(self.sectors) if count else END
        for i in range(count):
            chunk = data[i * self.ss:(i + 1) * self.ss]
            self.sectors.append(chunk + bytes(self.ss - len(chunk)))
            self.fat.append(marker if marker is not None else (END if i == count - 1 else len(self.sectors)))
        return first

    def _flatten(self, tree, parent):
        ids = []
        for name, value in tree:
            entry = {"name": name, "left": NOSTREAM, "right": NOSTREAM, "child": NOSTREAM, "color": 1,
                     "start": 0, "size": 0}
            if isinstance(value, list):
                entry["type"] = 1
                entry["tree"] = value
            else:
                entry["type"] = 2
                entry["data"] = value
            ids.append(len(self.entries))
            self.entries.append(entry)
        ids.sort(key=lambda i: name_key(self.entries[i]["name"]))
        parent["child"] = self._link(ids)
        for i in ids:
            if self.entries[i]["type"] == 1:
                self._flatten(self.entries[i].pop("tree"), self.entries[i])

    def _link(self, ids):
        # A right-leaning chain of black nodes would break the red-black rules; use a balanced tree
        # where every node is black when the tree is full, red on an incomplete last level.
        height = 0
        while (1 << height) - 1 < len(ids):
            height += 1
        full = len(ids) == (1 << height) - 1

        def build(lo, hi, depth):
            if lo >= hi:
                return NOSTREAM
            mid = (lo + hi) // 2
            e = self.entries[ids[mid]]
            e["left"] = build(lo, mid, depth + 1)
            e["right"] = build(mid + 1, hi, depth + 1)
            e["color"] = 0 if (not full and height > 1 and depth == height - 1) else 1
            return ids[mid]

        return build(0, len(ids), 0)

    def _layout(self, tree):
        root = {"name": "Root Entry", "type": 5, "left": NOSTREAM, "right": NOSTREAM, "child": NOSTREAM,
                "color": 1, "start": END, "size": 0}
        self.entries.append(root)
        self._flatten(tree, root)
        # Large streams first, then the mini stream, mini FAT and directory; the FAT goes last.
        mini = bytearray()
        minifat = []
        for e in self.entries[1:]:
            if e["type"] != 2:
                continue
            data = e.pop("data")
            e["size"] = len(data)
            if len(data) == 0:
                e["start"] = END
            elif len(data) < 4096:
                count = -(-len(data) // 64)
                e["start"] = len(mini) // 64
                for i in range(count):
                    minifat.append(END if i == count - 1 else e["start"] + i + 1)
                mini += data + bytes(count * 64 - len(data))
            else:
                e["start"] = self._alloc(data)
        root["start"] = self._alloc(bytes(mini)) if mini else END
        root["size"] = len(mini)
        mini_fat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
        if minifat:
            mini_fat_bytes += b"\xff" * ((-len(mini_fat_bytes)) % self.ss)
        first_minifat = self._alloc(mini_fat_bytes)
        dir_first = self._alloc(b"\0" * (128 * len(self.entries)))  # filled in bytes()
        self.dir_sectors = -(-128 * len(self.entries) // self.ss)
        per = self.ss // 4
        fat_count = 1
        while fat_count * per < len(self.sectors) + fat_count:
            fat_count += 1
        assert fat_count <= 109, "the fixtures need no DIFAT sectors"
        self.fat_sectors = list(range(len(self.sectors), len(self.sectors) + fat_count))
        for _ in range(fat_count):
            self.sectors.append(b"")
            self.fat.append(FATSECT)
        self.header = {
            "minor": 0x3E, "major": self.version, "byte_order": 0xFFFE, "shift": 9 if self.version == 3 else 12,
            "mini_shift": 6, "dir_sectors": 0 if self.version == 3 else self.dir_sectors,
            "fat_sectors": fat_count, "first_dir": dir_first, "cutoff": 4096, "first_minifat": first_minifat,
            "minifat_sectors": -(-len(mini_fat_bytes) // self.ss), "first_difat": END, "difat_sectors": 0,
            "difat": self.fat_sectors + [FREE] * (109 - fat_count),
        }
        self.dir_first = dir_first

    # -- output
    def entry_bytes(self, e):
        name = e["name"].encode("utf-16-le")
        raw = name + b"\0\0"
        out = bytearray(128)
        out[:len(raw)] = raw
        struct.pack_into("<HBBIII", out, 0x40, e.get("name_len", len(raw)), e["type"], e["color"],
                         e["left"], e["right"], e["child"])
        struct.pack_into("<IQ", out, 0x74, e["start"], e["size"])
        return bytes(out)

    def bytes(self):
        per = self.ss // 4
        fat = self.fat + [FREE] * (len(self.fat_sectors) * per - len(self.fat))
        sectors = list(self.sectors)
        for k, s in enumerate(self.fat_sectors):
            sectors[s] = b"".join(struct.pack("<I", v) for v in fat[k * per:(k + 1) * per])
        directory = b"".join(self.entry_bytes(e) for e in self.entries)
        directory += b"".join(self.entry_bytes({"name": "", "type": 0, "color": 0, "left": NOSTREAM,
                                                "right": NOSTREAM, "child": NOSTREAM, "start": 0, "size": 0,
                                                "name_len": 0})
                              for _ in range((-len(directory) // 128) % (self.ss // 128)))
        chain = self._chain(self.dir_first)
        for i, s in enumerate(chain[:self.dir_sectors]):
            sectors[s] = directory[i * self.ss:(i + 1) * self.ss]
        h = self.header
        head = bytearray(512)
        head[0:8] = SIGNATURE
        struct.pack_into("<HHHHH", head, 0x18, h["minor"], h["major"], h["byte_order"], h["shift"], h["mini_shift"])
        struct.pack_into("<IIIIIIIII", head, 0x28, h["dir_sectors"], h["fat_sectors"], h["first_dir"], 0,
                         h["cutoff"], h["first_minifat"], h["minifat_sectors"], h["first_difat"], h["difat_sectors"])
        struct.pack_into("<109I", head, 0x4C, *h["difat"])
        head = bytes(head) + bytes(self.ss - 512)
        return head + b"".join(sectors)

    def _chain(self, start):
        out = []
        while start < len(self.fat) and start not in out and len(out) < len(self.fat):
            out.append(start)
            start = self.fat[start]
        return out

    def find(self, name):
        return next(e for e in self.entries if e["name"] == name)

    def first_sector_of(self, name):
        return self.find(name)["start"]


def base():
    return Doc([("Workbook", pattern(5000, 1)), ("Small", pattern(100, 2))])


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def valid_fixtures():
    write("nested_storages.cfb", Doc([
        ("Workbook", pattern(300, 3)),
        ("Storage A", [("Inner", pattern(5000, 4)),
                       ("Deeper", [("Leaf", pattern(10, 5))]),
                       ("Empty storage", [])]),
        ("\x05SummaryInformation", pattern(200, 6)),
    ]).bytes())
    write("version4.cfb", Doc([("Workbook", pattern(10000, 7)), ("Small", pattern(100, 8)),
                               ("Dir", [("Item", pattern(4096, 9))])], version=4).bytes())
    write("duplicate_stream_names.cfb", Doc([("Data", pattern(10, 10)), ("DATA", pattern(20, 11))]).bytes())


def damaged_fixtures():
    data = base().bytes()
    write("short_file.cfb", data[:100])
    write("bad_signature.cfb", b"PK\x03\x04" + data[4:])
    write("truncated.cfb", data[:512 * 6])

    d = base()
    d.header["major"] = 5
    write("unknown_version.cfb", d.bytes())

    d = base()
    d.header["difat"][0] = 4000
    write("fat_sector_past_end.cfb", d.bytes())

    d = base()
    s = d.first_sector_of("Workbook")
    d.fat[s + 2] = 9999
    write("chain_past_end.cfb", d.bytes())

    d = base()
    s = d.first_sector_of("Workbook")
    d.fat[s + 3] = s + 1
    write("chain_loops.cfb", d.bytes())

    d = base()
    s = d.first_sector_of("Workbook")
    d.fat[s + 1] = FREE
    write("chain_into_free_sector.cfb", d.bytes())

    d = base()
    d.fat[d.dir_first] = d.dir_first
    write("directory_chain_loops.cfb", d.bytes())

    d = base()
    d.entries[0]["child"] = 500
    write("child_past_directory.cfb", d.bytes())

    d = base()
    e = d.find("Workbook")
    e["left"] = d.entries.index(e)
    write("sibling_loop.cfb", d.bytes())

    d = base()
    d.find("Workbook")["size"] = 0x7FFFFFFF
    write("size_larger_than_file.cfb", d.bytes())

    d = base()
    d.find("Small")["start"] = 99
    write("mini_chain_past_end.cfb", d.bytes())

    d = base()
    d.find("Small")["name_len"] = 70
    write("bad_name_length.cfb", d.bytes())

    d = base()
    d.entries[0]["type"] = 1
    write("root_not_first.cfb", d.bytes())

    # Storages nested one level deeper than readers accept.
    tree = [("Leaf", b"x")]
    for level in range(257, 0, -1):
        tree = [(f"S{level}", tree)]
    write("storages_nested_too_deep.cfb", Doc(tree).bytes())

    # The DIFAT is needed only with more than 109 FAT sectors: these documents claim more FAT sectors
    # than the header lists and break the DIFAT chain that should list the rest.
    d = Doc([("Workbook", bytes(60000))])
    d.header["fat_sectors"] = 110
    d.header["difat"] = [d.fat_sectors[0]] * 109
    d.header["first_difat"] = END
    write("difat_missing.cfb", d.bytes())

    d = Doc([("Workbook", bytes(60000))])
    d.header["fat_sectors"] = 110
    d.header["difat"] = [d.fat_sectors[0]] * 109
    d.header["first_difat"] = 5000
    write("difat_past_end.cfb", d.bytes())

    d = Doc([("Workbook", bytes(130000))])
    d.header["fat_sectors"] = 109 + 127 + 1
    d.header["difat"] = [d.fat_sectors[0]] * 109
    # The sector after the FAT becomes a DIFAT sector that lists the FAT sector 127 times and names itself next.
    difat_sector = len(d.sectors)
    d.sectors.append(struct.pack("<127I", *([d.fat_sectors[0]] * 127)) + struct.pack("<I", difat_sector))
    d.fat.append(DIFSECT)
    d.header["first_difat"] = difat_sector
    d.header["difat_sectors"] = 2
    write("difat_loops.cfb", d.bytes())


def xls_fixtures():
    import xlwt
    book = xlwt.Workbook(encoding="cp1251")
    sheet = book.add_sheet("Лист1")
    sheet.write(0, 0, "Акт КС-6")
    sheet.write(1, 0, 12.5)
    for r in range(2, 400):  # enough rows for a Workbook stream beyond the mini stream cutoff
        sheet.write(r, 1, r * 3)
    book.save(os.path.join(HERE, "xlwt_workbook.xls"))

    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("LibreOffice is not installed: libreoffice_workbook.xls left as it is", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "libreoffice_workbook.csv")
        with open(csv, "w") as f:
            for r in range(300):
                f.write(f"{r},{r * 1.5},row {r}\n")
        subprocess.run([soffice, f"-env:UserInstallation=file://{tmp}/profile", "--headless", "--convert-to",
                        "xls:MS Excel 97", "--outdir", tmp, csv], check=True, capture_output=True, timeout=300)
        shutil.copy(os.path.join(tmp, "libreoffice_workbook.xls"), os.path.join(HERE, "libreoffice_workbook.xls"))


if __name__ == "__main__":
    valid_fixtures()
    damaged_fixtures()
    xls_fixtures()
