#!/usr/bin/env bash
# The window's benchmarks in one run, on the offscreen platform:
#   a drop of N camera-size photos through the window's batch against veltrin stamp,
#   the wheel and scroll-drag steps of a 1920 x 1080 view,
#   the resident memory with 1000 photos on 1000 days after a scroll through them,
#   a folder of 1000 photos shown on the calendar against their thumbnails alone.
#   bench/window_bench.sh [N=200] [ROUNDS=5]
set -euo pipefail

n=${1:-200}
rounds=${2:-5}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VELTRIN_BUILD_DIR:-$root/build}"
corpus="${VELTRIN_CORPUS:-$root/tests/data/camera}"

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
need=()
for p in imagemagick python3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target veltrin drop_bench view_bench memory_bench open_bench -j2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/var/tmp}/veltrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Camera-size photos: 4000 x 3000 pixels of noise at quality 90 behind the Exif block
# (with its embedded thumbnail) of a corpus camera file; three pictures, three cameras.
seed=7
for camera in canon-ixus nikon-e950 fujifilm-dx10; do
    convert -size 4000x3000 xc:gray -seed "$seed" -attenuate 0.5 +noise Gaussian -quality 90 "$work/pixels.jpg"
    python3 "$root/bench/make_camera_jpeg.py" "$corpus/$camera.jpg" "$work/pixels.jpg" "$work/$camera.jpg"
    seed=$((seed + 1))
done
rm "$work/pixels.jpg"
export TMPDIR="$work"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

echo "== drop: window batch against veltrin stamp"
"$build/bench/drop_bench" "$work/canon-ixus.jpg" "$n" "$rounds" "$build/app/veltrin"
echo
echo "== scroll steps of a 1920 x 1080 view"
VELTRIN_CORPUS="$corpus" "$build/bench/view_bench" 400
echo
echo "== memory with 1000 photos on 1000 days"
for size in 468x472 1920x1080; do
    "$build/bench/memory_bench" --photos 1000 --size "$size" "$work"/canon-ixus.jpg "$work"/nikon-e950.jpg \
        "$work"/fujifilm-dx10.jpg
    echo
done
echo
echo "== a folder of 1000 photos shown on the calendar"
"$build/bench/open_bench" --photos 1000 --rounds "$rounds" "$work"/canon-ixus.jpg "$work"/nikon-e950.jpg \
    "$work"/fujifilm-dx10.jpg
