#!/usr/bin/env python3
"""Writes dng-subifd.dng: a tiny DNG as cameras lay them out, with the standard library
alone. IFD0 holds an 8x8 RGB preview (NewSubfileType 1), the DNG tags, DateTime and
a pointer to an Exif IFD; its SubIFDs entry leads to a 16x16 Bayer raw image, so
that a stamp must keep an offset it does not itself read.

    python3 make_dng.py [output]
"""
import struct
import sys

ASCII, SHORT, LONG, RATIONAL, SRATIONAL, BYTE, UNDEFINED = 2, 3, 4, 5, 10, 1, 7
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, SRATIONAL: 8}


class Writer:
    """Lays out directories and their values little-endian, values on word boundaries."""

    def __init__(self):
        self.out = bytearray(b"II*\x00\x00\x00\x00\x00")

    def blob(self, data):
        if len(self.out) % 2:
            self.out += b"\x00"
        at = len(self.out)
        self.out += data
        return at

    def directory(self, entries, link_at_end=False):
        """entries: (tag, type, values); returns the directory's offset."""
        packed = []
        for tag, kind, values in sorted(entries):
            if kind in (ASCII, UNDEFINED, BYTE):
                data = values if isinstance(values, bytes) else values.encode() + b"\x00"
                count = len(data)
            elif kind in (RATIONAL, SRATIONAL):
                fmt = "<" + ("ii" if kind == SRATIONAL else "II") * len(values)
                data = struct.pack(fmt, *[n for pair in values for n in pair])
                count = len(values)
            else:
                fmt = "<" + ("H" if kind == SHORT else "I") * len(values)
                data = struct.pack(fmt, *values)
                count = len(values)
            packed.append((tag, kind, count, data))
        # Values that do not fit an entry go in front of the directory.
        placed = []
        for tag, kind, count, data in packed:
            if len(data) > 4:
                placed.append((tag, kind, count, struct.pack("<I", self.blob(data))))
            else:
                placed.append((tag, kind, count, data.ljust(4, b"\x00")))
        body = struct.pack("<H", len(placed))
        for tag, kind, count, value in placed:
            body += struct.pack("<HHI", tag, kind, count) + value
        body += struct.pack("<I", 0)
        return self.blob(body)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "dng-subifd.dng"
    w = Writer()
    # The raw image: 16x16 samples of 16 bits, an RGGB pattern of ramps.
    raw = b"".join(struct.pack("<H", (x * 4000 + y * 900 + (x % 2) * 7000) % 65536) for y in range(16) for x in range(16))
    raw_at = w.blob(raw)
    raw_ifd = w.directory([
        (254, LONG, [0]), (256, LONG, [16]), (257, LONG, [16]), (258, SHORT, [16]), (259, SHORT, [1]),
        (262, SHORT, [32803]), (273, LONG, [raw_at]), (277, SHORT, [1]), (278, LONG, [16]),
        (279, LONG, [len(raw)]), (284, SHORT, [1]), (33421, SHORT, [2, 2]), (33422, BYTE, bytes([0, 1, 1, 2])),
        (50717, LONG, [65535]),
    ])
    exif_ifd = w.directory([
        (0x9000, UNDEFINED, b"0232"), (0x9003, ASCII, "2016:10:11 12:13:14"), (0x9004, ASCII, "2016:10:11 12:13:14"),
    ])
    preview = bytes(v for y in range(8) for x in range(8) for v in (30 * x, 30 * y, 120))
    preview_at = w.blob(preview)
    ifd0 = w.directory([
        (254, LONG, [1]), (256, LONG, [8]), (257, LONG, [8]), (258, SHORT, [8, 8, 8]), (259, SHORT, [1]),
        (262, SHORT, [2]), (271, ASCII, "Veltrin"), (272, ASCII, "Sample"), (273, LONG, [preview_at]),
        (274, SHORT, [1]), (277, SHORT, [3]), (278, LONG, [8]), (279, LONG, [len(preview)]),
        (282, RATIONAL, [(72, 1)]), (283, RATIONAL, [(72, 1)]), (284, SHORT, [1]), (296, SHORT, [2]),
        (306, ASCII, "2016:10:11 12:13:14"), (330, LONG, [raw_ifd]), (0x8769, LONG, [exif_ifd]),
        (50706, BYTE, bytes([1, 4, 0, 0])), (50707, BYTE, bytes([1, 1, 0, 0])), (50708, ASCII, "Veltrin Sample"),
        (50721, SRATIONAL, [(10000, 10000), (0, 10000), (0, 10000), (0, 10000), (10000, 10000), (0, 10000),
                            (0, 10000), (0, 10000), (10000, 10000)]),
        (50728, RATIONAL, [(1, 1), (1, 1), (1, 1)]), (50778, SHORT, [21]),
    ])
    w.out[4:8] = struct.pack("<I", ifd0)
    with open(path, "wb") as f:
        f.write(w.out)


if __name__ == "__main__":
    main()
