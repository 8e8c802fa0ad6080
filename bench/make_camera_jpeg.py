#!/usr/bin/env python3
"""Writes a camera-size JPEG: the pixels of a large picture with the Exif APP1
segment of a real camera file in front of them.

usage: make_camera_jpeg.py EXIF_SOURCE.jpg PIXELS.jpg OUT.jpg
"""
import struct
import sys


def segments(data):
    """Yields (marker, start, end) of the segments before the scan."""
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        marker = data[pos + 1]
        if marker == 0xDA:
            return
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        yield marker, pos, pos + 2 + length
        pos += 2 + length


def main():
    exif_source, pixels, out = sys.argv[1:4]
    src = open(exif_source, "rb").read()
    app1 = next(src[s:e] for m, s, e in segments(src) if m == 0xE1 and src[s + 4:s + 10] == b"Exif\0\0")
    big = open(pixels, "rb").read()
    # Keep everything of the picture but its own APPn segments.
    body = bytearray()
    pos = 2
    for marker, start, end in segments(big):
        if not 0xE0 <= marker <= 0xEF:
            body += big[start:end]
        pos = end
    body += big[pos:]
    open(out, "wb").write(b"\xff\xd8" + app1 + bytes(body))


main()
