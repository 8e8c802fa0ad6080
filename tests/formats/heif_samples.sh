#!/usr/bin/env bash
# Makes the HEIF and AVIF samples of tests/data/formats (heic-*.heic, avif-*.avif) as
# they were made: pictures encoded by heif-enc, dates added by exiftool or carried over
# from a JPEG by heif-enc, and two layouts other writers use made by moving an Exif
# item's bytes (into the meta box's idat; into two extents in reverse order).
#   tests/formats/heif_samples.sh OUTPUT-FOLDER
set -euo pipefail
out=${1:?output folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
dates=('-DateTimeOriginal=2001:06:09 15:17:32' '-CreateDate=2001:06:09 15:17:32' '-ModifyDate=2001:06:09 15:17:32')

# 64x48 becomes a grid of tiles (described in the idat box); 96x64 one picture.
convert -size 64x48 xc: -seed 11 +noise Random -depth 8 "$work/grid.png"
convert -size 96x64 xc: -seed 7 +noise Random -blur 0x2 -depth 8 "$work/one.png"
convert "$work/grid.png" -quality 92 "$work/grid.jpg"
exiftool -q -overwrite_original "${dates[@]}" "$work/grid.jpg"

heif-enc -q 40 -o "$out/heic-none.heic" "$work/grid.png"
heif-enc -q 40 -o "$work/grid-exif.heic" "$work/grid.jpg"   # Exif at the end of mdat, offset 0
cp "$work/grid-exif.heic" "$out/heic-exif.heic"
heif-enc -q 40 -o "$out/heic-exif-xmp.heic" "$work/one.png"
exiftool -q -overwrite_original "${dates[@]}" '-XMP-xmp:CreateDate=2001:06:09 15:17:32' \
    '-XMP-exif:DateTimeOriginal=2001:06:09 15:17:32' "$out/heic-exif-xmp.heic"
heif-enc -A -q 40 -o "$out/avif-none.avif" "$work/one.png"
heif-enc -A -q 40 -o "$out/avif-exif-xmp.avif" "$work/one.png"
exiftool -q -overwrite_original "${dates[@]}" '-XMP-xmp:CreateDate=2001:06:09 15:17:32' "$out/avif-exif-xmp.avif"

python3 - "$work/grid-exif.heic" "$out/heic-exif-idat.heic" "$out/heic-exif-extents.heic" <<'PY'
import struct, sys

def boxes(d, b, e):
    out = []
    while b < e:
        size, kind = struct.unpack('>I4s', d[b:b + 8])
        out.append((kind.decode(), b, size))
        b += size
    return out

def box(kind, content):
    return struct.pack('>I4s', len(content) + 8, kind.encode()) + content

def read_iloc(c):
    version = c[0]
    assert version == 1 and c[4] == 0x44 and c[5] == 0x40, 'made for iloc 1, sizes 4 4 4 0'
    count, = struct.unpack('>H', c[6:8])
    at, items = 8, []
    for _ in range(count):
        iid, method, dref, base, n = struct.unpack('>HHHIH', c[at:at + 12])
        at += 12
        extents = [struct.unpack('>II', c[at + 8 * k:at + 8 * k + 8]) for k in range(n)]
        at += 8 * n
        items.append([iid, method, dref, base, extents])
    return items

def write_iloc(items):
    c = bytes([1, 0, 0, 0, 0x44, 0x40]) + struct.pack('>H', len(items))
    for iid, method, dref, base, extents in items:
        c += struct.pack('>HHHIH', iid, method, dref, base, len(extents))
        for offset, length in extents:
            c += struct.pack('>II', offset, length)
    return box('iloc', c)

src = open(sys.argv[1], 'rb').read()
top = boxes(src, 0, len(src))
_, meta_at, meta_size = next(b for b in top if b[0] == 'meta')
children = boxes(src, meta_at + 12, meta_at + meta_size)
iloc = next(b for b in children if b[0] == 'iloc')
items = read_iloc(src[iloc[1] + 8:iloc[1] + iloc[2]])
exif = next(i for i in items if i[0] == 3)
exif_at, exif_len = exif[3] + exif[4][0][0], exif[4][0][1]
exif_bytes = src[exif_at:exif_at + exif_len]
assert exif_at + exif_len == len(src), 'the Exif item ends the file'
mdat = next(b for b in top if b[0] == 'mdat')

def rebuild(items, idat_extra, tail):
    # The meta box with the new iloc (and idat grown), then the pictures' mdat
    # without the Exif bytes at its end, then `tail` appended to that mdat.
    meta = src[meta_at + 8:meta_at + 12]
    for kind, at, size in children:
        if kind == 'iloc':
            meta += write_iloc(items)
        elif kind == 'idat':
            meta += box('idat', src[at + 8:at + size] + idat_extra)
        else:
            meta += src[at:at + size]
    meta = box('meta', meta)
    growth = len(meta) - meta_size
    body = src[mdat[1] + 8:exif_at] + tail
    return growth, src[:meta_at] + meta + box('mdat', body)

def shifted(items, growth):
    for item in items:
        if item[1] == 0 and item[0] != 3:
            item[3] += growth
    return items

# Exif in idat: construction method 1, behind the grid's description.
idat = next(b for b in children if b[0] == 'idat')
for layout in ('idat', 'extents'):
    moved = [list(i) for i in items]
    target = next(i for i in moved if i[0] == 3)
    if layout == 'idat':
        target[1], target[3], target[4] = 1, 0, [(idat[2] - 8, exif_len)]
        growth, _ = rebuild(moved, exif_bytes, b'')
        growth, data = rebuild(shifted(moved, growth), exif_bytes, b'')
        open(sys.argv[2], 'wb').write(data)
    else:
        # The second half stored first: two extents, read in their order.
        half = exif_len // 2
        target[4] = [(0, half), (0, exif_len - half)]
        growth, _ = rebuild(moved, b'', exif_bytes[half:] + exif_bytes[:half])
        shifted(moved, growth)
        tail_at = mdat[1] + growth + 8 + (exif_at - mdat[1] - 8)
        target[3] = 0
        target[4] = [(tail_at + exif_len - half, half), (tail_at, exif_len - half)]
        _, data = rebuild(moved, b'', exif_bytes[half:] + exif_bytes[:half])
        open(sys.argv[3], 'wb').write(data)
PY
for f in "$out"/heic-*.heic "$out"/avif-*.avif; do heif-info "$f" >/dev/null; done
