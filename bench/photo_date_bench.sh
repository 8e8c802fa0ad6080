#!/usr/bin/env bash
# The day of N camera-size photos in the page cache, against reading them whole and
# against exiftool -fast2:
#   bench/photo_date_bench.sh [N=1000] [ROUNDS=7]
set -euo pipefail

n=${1:-1000}
rounds=${2:-7}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VELTRIN_BUILD_DIR:-$root/build}"
corpus="${VELTRIN_CORPUS:-$root/tests/data/camera}"

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
need=()
for p in imagemagick python3 libimage-exiftool-perl; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target photo_date_bench -j2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/var/tmp}/veltrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Camera-size photos as the window's benchmarks make them: 4000 x 3000 pixels of noise
# at quality 90 behind the Exif block (with its embedded thumbnail) of a corpus file.
seed=7
for camera in canon-ixus nikon-e950 fujifilm-dx10; do
    convert -size 4000x3000 xc:gray -seed "$seed" -attenuate 0.5 +noise Gaussian -quality 90 "$work/pixels.jpg"
    python3 "$root/bench/make_camera_jpeg.py" "$corpus/$camera.jpg" "$work/pixels.jpg" "$work/$camera.jpg"
    seed=$((seed + 1))
done
rm "$work/pixels.jpg"
export TMPDIR="$work"

"$build/bench/photo_date_bench" --photos "$n" --rounds "$rounds" "$work"/canon-ixus.jpg "$work"/nikon-e950.jpg \
    "$work"/fujifilm-dx10.jpg
