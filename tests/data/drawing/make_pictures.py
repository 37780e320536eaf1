#!/usr/bin/python3
"""Makes the small picture files of the drawing tests.

PNG, JPEG and BMP come from ImageMagick; the EMF and WMF files are written here field by field after
[MS-EMF] 2.3.4.2 (EMR_HEADER, EMR_EOF) and [MS-WMF] 2.3.2.3 (META_PLACEABLE), 2.3.2.2 (META_HEADER),
2.3.2.1 (META_EOF). Run it in this folder: /usr/bin/python3 make_pictures.py
"""
import struct
import subprocess


def imagemagick(size, colour, target):
    subprocess.run(["/usr/bin/convert", "-size", size, "xc:" + colour, "-strip", target], check=True)


def emf(path):
    # 96 x 48 pixels at 96 dots per inch: a frame of 25.40 mm x 12.70 mm.
    eof = struct.pack("<5I", 14, 20, 0, 16, 20)
    total = 88 + len(eof)
    header = struct.pack(
        "<II4i4iIIIIHHIIIii ii".replace(" ", ""),
        1, 88,               # iType EMR_HEADER, nSize
        0, 0, 95, 47,        # rclBounds, device units, inclusive
        0, 0, 2540, 1270,    # rclFrame, 0.01 mm
        0x464D4520,          # " EMF"
        0x10000, total, 2,   # nVersion, nBytes, nRecords
        1, 0,                # nHandles, sReserved
        0, 0, 0,             # nDescription, offDescription, nPalEntries
        1920, 1080,          # szlDevice, pixels
        508, 286)            # szlMillimeters
    assert len(header) == 88
    with open(path, "wb") as f:
        f.write(header + eof)


def wmf(path):
    # 96 x 48 pixels at 96 dots per inch: 1440 x 720 logical units at 1440 units per inch.
    words = [0xCDD7, 0x9AC6, 0, 0, 0, 1440, 720, 1440, 0, 0]
    checksum = 0
    for w in words:
        checksum ^= w
    placeable = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0, checksum)
    eof = struct.pack("<IH", 3, 0x0000)
    size_words = (18 + len(eof)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, 0, 3, 0)
    with open(path, "wb") as f:
        f.write(placeable + header + eof)


imagemagick("7x5", "red", "png:picture_7x5.png")
imagemagick("9x4", "blue", "jpeg:picture_9x4.jpg")
imagemagick("6x3", "green", "bmp3:picture_6x3.bmp")
emf("picture_96x48.emf")
wmf("picture_96x48.wmf")
