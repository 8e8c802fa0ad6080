#!/usr/bin/env bash
# Two ends of re-dating single files, side by side in one run:
#  (a) one photo of about 100 MB: the peak memory of `veltrin stamp` (its picture data
#      is copied file to file and never held), and its time against the floor;
#  (b) one small photo on tmpfs, as scripts that call Veltrin once per photo do:
#      `veltrin stamp` against bench/small_floor.cpp, a C program that reads, writes,
#      flushes and renames the file; also `veltrin --version` against /bin/true; each
#      pair timed in turn by bench/time_pair.cpp, process start to end.
#   bench/one_file_bench.sh [ROUNDS=21]
set -euo pipefail

rounds=${1:-21}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages imagemagick time python3 g++
build_targets veltrin
veltrin="$build/app/veltrin"
[ -x "$veltrin" ] || veltrin="$build/cli/veltrin"

make_work_folder
g++ -O2 -std=c++17 -o "$work/small_floor" "$root/bench/small_floor.cpp"
g++ -O2 -std=c++17 -o "$work/time_pair" "$root/bench/time_pair.cpp"
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now_us() { echo $(($(date +%s%N) / 1000)); }

# (a) 6800 x 5100 pixels of colour noise at quality 100 without chroma subsampling,
# about 100 MB, with a camera's Exif.
convert -size 6800x5100 xc:'rgb(120,130,140)' -seed 3 +noise Random -sampling-factor 1x1 -quality 100 \
    "$work/pixels.jpg"
python3 "$root/bench/make_camera_jpeg.py" "$corpus/canon-ixus.jpg" "$work/pixels.jpg" "$work/big.jpg"
rm "$work/pixels.jpg"
size=$(stat -c %s "$work/big.jpg")
echo "large photo: $((size / 1024 / 1024)) MiB"
peaks=""
big_times=""
floor_times=""
for r in $(seq 1 3); do
    cp "$work/big.jpg" "$work/run.jpg"
    sync
    start=$(now_us)
    peak_kb=$(/usr/bin/time -f '%M' "$veltrin" stamp --date 2007-03-15 --no-backup "$work/run.jpg" 2>&1 >/dev/null | tail -n 1)
    end=$(now_us)
    peaks+="$peak_kb "
    big_times+="$(((end - start) / 1000)) "
    cp "$work/big.jpg" "$work/run.jpg"
    sync
    start=$(now_us)
    "$work/small_floor" "$work/run.jpg"
    end=$(now_us)
    floor_times+="$(((end - start) / 1000)) "
done
echo "veltrin stamp of the large photo: peak $(($(echo "$peaks" | median) / 1024)) MiB (goal at most 32 MiB)," \
    "median $(echo "$big_times" | median) ms; read-write-rename floor $(echo "$floor_times" | median) ms"

# (b) A small photo on tmpfs: the start, the work and the end of a whole process.
small=$(mktemp -d /dev/shm/veltrin-bench-XXXXXX)
trap 'rm -rf "$work" "$small"' EXIT
cp "$corpus/canon-ixus.jpg" "$small/photo.jpg"
echo "small photo: $(stat -c %s "$small/photo.jpg") bytes on $(stat -f -c %T "$small")"
echo "veltrin stamp of one small photo (A) against the C floor (B), goal at most 3:"
"$work/time_pair" "$rounds" "$veltrin stamp --date 2007-03-15 --no-backup $small/photo.jpg" \
    "$work/small_floor $small/photo.jpg"
echo "veltrin --version (A) against /bin/true (B):"
"$work/time_pair" "$rounds" "$veltrin --version" "/bin/true"
