#!/usr/bin/env bash
# Date-stamping N phone-size HEIC files (4032 x 3024 pixels, about 5 MB, with an Exif
# item and an XMP item as a photo library leaves them), side by side in one run:
# veltrin stamp and the pipelined floor (read each file, write it to a temporary file
# beside it with its write-back started at once, 16 files in flight; flush each, rename
# it over its original; flush the folder once), and exiftool where asked.
#   bench/heif_bench.sh [N=100] [ROUNDS=5]
# The floor is built from $VELTRIN_FLOOR (the machine's io-floor-batch.c, read its
# README), else from bench/pipelined_floor.cpp. Prints each tool's median time per run
# over the N files and the median of the per-round ratios to veltrin stamp.
# VELTRIN_BENCH_TOOLS="floor veltrin exiftool" adds exiftool (floor and veltrin always run).
set -euo pipefail

n=${1:-100}
rounds=${2:-5}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages libimage-exiftool-perl imagemagick libheif-examples gcc g++
build_targets veltrin
veltrin="$build/app/veltrin"
[ -x "$veltrin" ] || veltrin="$build/cli/veltrin"

make_work_folder
floor_source=${VELTRIN_FLOOR:-/work/shared/floors/io-floor-batch.c}
if [ -f "$floor_source" ]; then
    cc -O2 -o "$work/floor" "$floor_source"
    floor=("$work/floor" --chunk 16)
else
    g++ -O2 -std=c++17 -o "$work/floor" "$root/bench/pipelined_floor.cpp"
    floor=("$work/floor" --window 16)
fi

# Noise, so that the picture is as large as a phone's; encoded once.
convert -size 4032x3024 xc:gray -seed 7 -attenuate 0.5 +noise Gaussian "$work/pixels.png"
heif-enc -q 60 -o "$work/master.heic" "$work/pixels.png" >/dev/null
rm "$work/pixels.png"
exiftool -q -overwrite_original '-DateTimeOriginal=2001:06:09 15:17:32' '-CreateDate=2001:06:09 15:17:32' \
    '-ModifyDate=2001:06:09 15:17:32' '-Make=Veltrin' '-XMP-xmp:CreateDate=2001:06:09 15:17:32' \
    '-XMP-exif:DateTimeOriginal=2001:06:09 15:17:32' '-XMP-dc:Subject=holiday' "$work/master.heic"
mkdir "$work/src"
for i in $(seq 1 "$n"); do cp "$work/master.heic" "$work/src/photo$i.heic"; done
size=$(stat -c %s "$work/master.heic")
echo "files: $n x $size bytes, rounds: $rounds, floor: $floor_source"

# Each tool sets the same date in DateTime and DateTimeOriginal, without keeping a backup.
run_tool() {
    local dir=$1
    case $2 in
        veltrin)  "$veltrin" stamp --date 2007-03-15 --no-backup "$dir"/*.heic >/dev/null ;;
        floor)    "${floor[@]}" "$dir"/*.heic ;;
        exiftool) exiftool -q -overwrite_original '-DateTime=2007:03:15 12:00:00' \
                      '-DateTimeOriginal=2007:03:15 12:00:00' "$dir"/*.heic >/dev/null ;;
    esac
}

read -r -a tools <<<"${VELTRIN_BENCH_TOOLS:-floor veltrin}"
for must in veltrin floor; do
    [[ " ${tools[*]} " == *" $must "* ]] || tools=("$must" "${tools[@]}")
done
declare -A times vs_veltrin
for r in $(seq 1 "$rounds"); do
    declare -A this_round=()
    for k in $(seq 0 $((${#tools[@]} - 1))); do
        t=${tools[$(((k + r) % ${#tools[@]}))]}
        rm -rf "$work/run"
        cp -r "$work/src" "$work/run"
        cat "$work/run"/*.heic >/dev/null
        sync
        start=$(date +%s%N)
        run_tool "$work/run" "$t"
        end=$(date +%s%N)
        this_round[$t]=$(((end - start) / 1000000))
        times[$t]+="${this_round[$t]} "
    done
    for t in "${tools[@]}"; do
        vs_veltrin[$t]+="$(awk -v a="${this_round[$t]}" -v b="${this_round[veltrin]}" 'BEGIN{printf "%.4f", a/b}') "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
printf '%-10s %10s %20s\n' tool "median ms" "per round: veltrin"
for t in "${tools[@]}"; do
    printf '%-10s %10s %20s\n' "$t" "$(echo "${times[$t]}" | median)" \
        "$(echo "${vs_veltrin[$t]}" | median | awk '{printf "%.2fx", $1}')"
done
echo "each round, ms (the order of the tools rotates):"
for t in "${tools[@]}"; do printf '  %-10s %s\n' "$t" "${times[$t]}"; done
echo "veltrin stamp over the pipelined floor: $(echo "${vs_veltrin[floor]}" | median |
    awk '{printf "%.3f", 1 / $1}') (per round, median)"
