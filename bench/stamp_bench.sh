#!/usr/bin/env bash
# Date-stamping N camera-size JPEGs (about 4 MB, 12 megapixels, with real Exif and
# the XMP and IPTC copies of its dates a photo library leaves), side by side in one
# run: veltrin stamp, veltrin stamp --no-xmp-iptc (the Exif fields alone), exiftool,
# exiv2, jhead, the floor (read, write a new file, flush it, rename it over the old
# one; flush the folder) and the pipelined floor (the same with the new files written
# ahead of the disk, a window of 16 in flight; pipelined-N: N in flight).
#   bench/stamp_bench.sh [N=100] [ROUNDS=5]
# Prints each tool's median time per run over the N files, its ratio to the floor and
# to veltrin, and the median of the ratios within each round (the tools of one round
# run within seconds of each other, so this ratio suffers least from a machine whose
# load changes during the run), then the peak memory of veltrin stamp.
# VELTRIN_BENCH_TOOLS="floor veltrin veltrin-exif" runs a subset (floor and veltrin always run).
set -euo pipefail

n=${1:-100}
rounds=${2:-5}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages libimage-exiftool-perl exiv2 jhead imagemagick time python3 g++
build_targets veltrin
veltrin="$build/app/veltrin"
[ -x "$veltrin" ] || veltrin="$build/cli/veltrin"

make_work_folder
g++ -O2 -std=c++17 -o "$work/copy_floor" "$root/bench/copy_floor.cpp"
g++ -O2 -std=c++17 -o "$work/pipelined_floor" "$root/bench/pipelined_floor.cpp"

make_camera_photo 7 canon-ixus "$work/master.jpg"
# The copies a photo library adds: an XMP packet repeating the dates, an IPTC record.
exiftool -q -overwrite_original '-XMP-exif:DateTimeOriginal=2001:06:09 15:17:32' \
    '-XMP-xmp:CreateDate=2001:06:09 15:17:32' '-XMP-xmp:ModifyDate=2001:06:09 15:17:32' \
    '-XMP-photoshop:DateCreated=2001:06:09' '-IPTC:DateCreated=2001:06:09' '-IPTC:TimeCreated=15:17:32+00:00' \
    '-XMP-dc:Subject=holiday' '-IPTC:Keywords=holiday' "$work/master.jpg"
mkdir "$work/src"
for i in $(seq 1 "$n"); do cp "$work/master.jpg" "$work/src/photo$i.jpg"; done
size=$(stat -c %s "$work/master.jpg")
echo "files: $n x $size bytes, rounds: $rounds"

# Each tool sets the same date in DateTime and DateTimeOriginal, without keeping a backup.
run_tool() {
    local dir=$1
    case $2 in
        veltrin)  "$veltrin" stamp --date 2007-03-15 --no-backup "$dir"/*.jpg >/dev/null ;;
        veltrin-exif) "$veltrin" stamp --date 2007-03-15 --no-backup --no-xmp-iptc "$dir"/*.jpg >/dev/null ;;
        exiftool) exiftool -q -overwrite_original '-DateTime=2007:03:15 12:00:00' \
                      '-DateTimeOriginal=2007:03:15 12:00:00' "$dir"/*.jpg >/dev/null ;;
        exiv2)    exiv2 -M'set Exif.Image.DateTime 2007:03:15 12:00:00' \
                      -M'set Exif.Photo.DateTimeOriginal 2007:03:15 12:00:00' mo "$dir"/*.jpg >/dev/null ;;
        jhead)    jhead -q -ds2007:03:15 "$dir"/*.jpg >/dev/null ;;
        floor)    "$work/copy_floor" "$dir"/*.jpg ;;
        pipelined) "$work/pipelined_floor" "$dir"/*.jpg ;;
        pipelined-*) "$work/pipelined_floor" --window "${2#pipelined-}" "$dir"/*.jpg ;;
    esac
}

read -r -a tools <<<"${VELTRIN_BENCH_TOOLS:-floor pipelined veltrin veltrin-exif exiftool exiv2 jhead}"
for must in veltrin floor; do
    [[ " ${tools[*]} " == *" $must "* ]] || tools=("$must" "${tools[@]}")
done
declare -A times vs_floor vs_veltrin
for r in $(seq 1 "$rounds"); do
    declare -A this_round=()
    # Rotate the order so no tool always runs first after the copy.
    for k in $(seq 0 $((${#tools[@]} - 1))); do
        t=${tools[$(((k + r) % ${#tools[@]}))]}
        rm -rf "$work/run"
        cp -r "$work/src" "$work/run"
        cat "$work/run"/*.jpg >/dev/null
        # Nothing left unflushed by the copy or by the tool before (exiftool and
        # jhead flush nothing) may be paid for by this one.
        sync
        start=$(date +%s%N)
        run_tool "$work/run" "$t"
        end=$(date +%s%N)
        this_round[$t]=$(((end - start) / 1000000))
        times[$t]+="${this_round[$t]} "
    done
    for t in "${tools[@]}"; do
        vs_floor[$t]+="$(awk -v a="${this_round[$t]}" -v b="${this_round[floor]}" 'BEGIN{printf "%.4f", a/b}') "
        vs_veltrin[$t]+="$(awk -v a="${this_round[$t]}" -v b="${this_round[veltrin]}" 'BEGIN{printf "%.4f", a/b}') "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
floor_ms=$(echo "${times[floor]}" | median)
veltrin_ms=$(echo "${times[veltrin]}" | median)
printf '%-12s %10s %10s %11s %18s %20s\n' tool "median ms" "vs floor" "vs veltrin" "per round: floor" "per round: veltrin"
for t in "${tools[@]}"; do
    m=$(echo "${times[$t]}" | median)
    printf '%-12s %10s %10s %11s %18s %20s\n' "$t" "$m" \
        "$(awk -v a="$m" -v b="$floor_ms" 'BEGIN{printf "%.2fx", a/b}')" \
        "$(awk -v a="$m" -v b="$veltrin_ms" 'BEGIN{printf "%.2fx", a/b}')" \
        "$(echo "${vs_floor[$t]}" | median | awk '{printf "%.2fx", $1}')" \
        "$(echo "${vs_veltrin[$t]}" | median | awk '{printf "%.2fx", $1}')"
done

echo "each round, ms (the order of the tools rotates):"
for t in "${tools[@]}"; do printf '  %-12s %s\n' "$t" "${times[$t]}"; done
if [[ " ${tools[*]} " == *" pipelined "* ]]; then
    echo "veltrin stamp over the pipelined floor: $(echo "${vs_veltrin[pipelined]}" | median |
        awk '{printf "%.3f", 1 / $1}') (per round, median; goal at most 1.10)"
fi
if [[ " ${tools[*]} " == *" exiftool "* ]]; then
    echo "exiftool over veltrin stamp: $(echo "${vs_veltrin[exiftool]}" | median | awk '{printf "%.2f", $1}')" \
        "(per round, median)"
fi
if [[ " ${tools[*]} " == *" veltrin-exif "* ]]; then
    # What the XMP and IPTC copies cost: veltrin's time over its own with them switched off.
    echo "XMP and IPTC copies: $(echo "${vs_veltrin[veltrin-exif]}" | median |
        awk '{printf "%.1f%% of the stamp (per round, median; goal at most 2%%)", (1 / $1 - 1) * 100}')"
    # The same in CPU time alone, which the disk's noise does not reach.
    cpu() {
        rm -rf "$work/run"
        cp -r "$work/src" "$work/run"
        /usr/bin/time -f '%U %S' "$veltrin" stamp --date 2007-03-15 --no-backup "$@" "$work/run"/*.jpg 2>&1 >/dev/null |
            tail -n 1 | awk '{print $1 + $2}'
    }
    with_copies=""
    exif_alone=""
    for r in $(seq 1 "$rounds"); do
        with_copies+="$(cpu) "
        exif_alone+="$(cpu --no-xmp-iptc) "
    done
    echo "CPU seconds over the $n files, median: with the copies $(echo "$with_copies" | median)," \
        "the Exif fields alone $(echo "$exif_alone" | median)"
fi

rm -rf "$work/run"
cp -r "$work/src" "$work/run"
peak_kb=$(/usr/bin/time -v "$veltrin" stamp --date 2007-03-15 --no-backup "$work/run"/*.jpg 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
echo "veltrin stamp peak memory: $((peak_kb / 1024)) MiB over $n files (largest file $((size / 1024 / 1024)) MiB;" \
    "goal below $(((3 * size) / 1024 / 1024 + 20)) MiB)"
