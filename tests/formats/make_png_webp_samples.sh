#!/bin/sh
# Makes the PNG and WebP samples of tests/data/formats again, with the tools their
# tests check them by. Run from the top of the source tree; the files it makes are
# committed, so a run is only needed to change them.
set -eu
out=tests/data/formats
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dates='-DateTimeOriginal=2004:01:02 03:04:05'
created='-ExifIFD:CreateDate=2003:01:02 03:04:05'
modified='-IFD0:ModifyDate=2006:01:02 03:04:05'

# The pictures: a gradient, and one with a transparent half.
convert -size 24x16 gradient:red-blue -depth 8 -define png:exclude-chunks=date,time \
    +set date:create +set date:modify "$work/plain.png"
convert -size 24x16 gradient:green-yellow \( -size 12x16 xc:none -size 12x16 xc:white +append \) \
    -compose CopyOpacity -composite -depth 8 -define png:exclude-chunks=date,time \
    +set date:create +set date:modify "$work/alpha.png"

# PNG: nothing; XMP alone; eXIf (big-endian) with XMP and Creation Time.
cp "$work/plain.png" "$out/png-plain.png"
exiftool -q "-XMP-exif:DateTimeOriginal=2004:01:02 03:04:05+02:00" "-XMP-xmp:ModifyDate=2006:01:02 03:04:05+02:00" \
    -o "$out/png-xmp.png" "$work/plain.png"
exiftool -q "$dates" "$created" "$modified" "-XMP-xmp:CreateDate=2003:01:02 03:04:05+02:00" \
    "-XMP-exif:DateTimeOriginal=2004:01:02 03:04:05+02:00" "-XMP-xmp:ModifyDate=2006:01:02 03:04:05+02:00" \
    "-PNG:CreationTime=2004:01:02 03:04:05" -o "$out/png-exif-xmp.png" "$work/plain.png"

# The Exif block as other programs carry it: a zTXt "Raw profile type exif" (little-
# endian TIFF behind "Exif" 00 00) beside a raw IPTC profile; and both eXIf and the raw
# profile, holding the same block.
exiftool -q -ExifByteOrder=II "$dates" "$created" "$modified" -o "$work/le.png" "$work/plain.png"
exiftool -q -IPTC:DateCreated=2004:01:02 -IPTC:TimeCreated=03:04:05+02:00 -o "$work/iptc.png" "$work/plain.png"
exiftool -b -exif "$work/le.png" > "$work/le.exif"
python3 - "$work" "$out" <<'PY'
import struct, sys, zlib
work, out = sys.argv[1:3]
def chunks(data):
    at, found = 8, []
    while at < len(data):
        length, = struct.unpack('>I', data[at:at + 4])
        found.append((data[at + 4:at + 8], data[at + 8:at + 8 + length]))
        at += 12 + length
    return found
def png(found):
    data = b'\x89PNG\r\n\x1a\n'
    for kind, body in found:
        data += struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    return data
def raw(name, block):
    digits = block.hex()
    lines = ''.join(digits[i:i + 72] + '\n' for i in range(0, len(digits), 72))
    return ('\n%s\n%8d\n' % (name, len(block)) + lines).encode()
def ztxt(keyword, text):
    return (b'zTXt', keyword + b'\0\0' + zlib.compress(text))
tiff = open(work + '/le.exif', 'rb').read()
plain = chunks(open(work + '/plain.png', 'rb').read())
iptc = [c for c in chunks(open(work + '/iptc.png', 'rb').read()) if c[1].startswith(b'Raw profile type iptc\0')]
profile = ztxt(b'Raw profile type exif', raw('exif', b'Exif\0\0' + tiff))
open(out + '/png-raw-profiles.png', 'wb').write(png(plain[:-2] + [profile] + iptc + plain[-2:]))
open(out + '/png-exif-and-raw.png', 'wb').write(png(plain[:-2] + [(b'eXIf', tiff), profile] + plain[-2:]))
PY

# WebP: lossy, lossless, lossless with alpha (simple files); lossy with alpha (VP8X,
# ALPH); lossy with EXIF and XMP chunks.
cwebp -quiet -q 60 "$work/plain.png" -o "$out/webp-lossy.webp"
cwebp -quiet -lossless "$work/plain.png" -o "$out/webp-lossless.webp"
cwebp -quiet -lossless "$work/alpha.png" -o "$out/webp-lossless-alpha.webp"
cwebp -quiet -q 60 "$work/alpha.png" -o "$out/webp-alpha.webp"
exiftool -q "$dates" "$created" "$modified" -o "$work/be.png" "$work/plain.png"
exiftool -b -exif "$work/be.png" > "$work/be.exif"
exiftool -b -xmp "$out/png-exif-xmp.png" > "$work/dates.xmp"
webpmux -set exif "$work/be.exif" "$out/webp-lossy.webp" -o "$work/exif.webp"
webpmux -set xmp "$work/dates.xmp" "$work/exif.webp" -o "$out/webp-exif-xmp.webp"
