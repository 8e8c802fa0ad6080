#!/usr/bin/env bash
# Re-dating one large movie: a second of real video whose picture data is padded to
# about 2 GB, its index (moov) at the end behind it, as cameras write them. `veltrin stamp` reads the index through a window and saves the new index with
# the rest of the file copied file to file (shared blocks where the file system can);
# its time and peak memory against `cp` of the same file in the same run, and whether
# the file system here shares blocks at all (`cp --reflink=always`).
#   bench/video_bench.sh [GIB=2] [ROUNDS=3]
set -euo pipefail

gib=${1:-2}
rounds=${2:-3}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages ffmpeg time python3
build_targets veltrin
veltrin="$build/app/veltrin"
[ -x "$veltrin" ] || veltrin="$build/cli/veltrin"

make_work_folder
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One second of 64 x 48 video with sound, its index at the end; behind its picture data
# a second mdat box of GIB GiB of zeros written out (no holes, a 64-bit size), so that
# the chunk offsets, which point in front of it, stay right.
ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=5 -f lavfi -i sine -t 1 -c:v libx264 -c:a aac \
    -metadata creation_time=2019-04-12T13:30:12Z "$work/short.mp4"
python3 - "$work/short.mp4" "$work/big.mp4" "$gib" <<'PY'
import struct, sys
src, dst, gib = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read()
pad = gib << 30
out = open(dst, 'wb')
at = 0
while at < len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    out.write(data[at:at + size])
    if kind == b'mdat':
        out.write(struct.pack('>I4sQ', 1, b'mdat', 16 + pad))
        chunk = bytes(1 << 24)
        for _ in range(pad >> 24):
            out.write(chunk)
    at += size
PY
rm "$work/short.mp4"
size=$(stat -c %s "$work/big.mp4")
echo "movie: $((size / 1024 / 1024)) MiB on $(stat -f -c %T "$work"), index at the end"
if cp --reflink=always "$work/big.mp4" "$work/reflink.mp4" 2>/dev/null; then
    echo "this file system shares blocks (cp --reflink=always works): a re-dated movie costs no copy"
else
    echo "this file system does not share blocks (cp --reflink=always fails): the save copies the file"
fi
rm -f "$work/reflink.mp4"

stamp_times=""
peaks=""
cp_times=""
stamp() {
    sync
    start=$(now_ms)
    peak_kb=$(/usr/bin/time -f '%M' "$veltrin" stamp --date 2021-07-14 --time 09:30:05 --no-backup "$work/big.mp4" \
        2>&1 >/dev/null | tail -n 1)
    sync
    end=$(now_ms)
    stamp_times+="$((end - start)) "
    peaks+="$peak_kb "
}
copy() {
    sync
    start=$(now_ms)
    cp "$work/big.mp4" "$work/copy.mp4"
    sync
    end=$(now_ms)
    cp_times+="$((end - start)) "
    rm "$work/copy.mp4"
}
# Each timed up to the end of a sync, so that both have written everything; the order
# changes from round to round, so that neither always meets the other's write-back.
for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then stamp; copy; else copy; stamp; fi
done
ffprobe -v error -show_entries format_tags=creation_time -of default=nw=1:nk=1 "$work/big.mp4" |
    sed 's/^/creation time now: /'
echo "veltrin stamp: median $(echo "$stamp_times" | median) ms, peak $(($(echo "$peaks" | median) / 1024)) MiB;" \
    "cp of the same file: median $(echo "$cp_times" | median) ms ($rounds rounds)"
