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
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages imagemagick python3
build_targets veltrin drop_bench view_bench memory_bench open_bench
make_work_folder
make_camera_photos
export TMPDIR="$work"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

echo "== drop: window batch against veltrin stamp"
"$build/bench/drop_bench" "${cameras[0]}" "$n" "$rounds" "$build/app/veltrin"
echo
echo "== scroll steps of a 1920 x 1080 view"
VELTRIN_CORPUS="$corpus" "$build/bench/view_bench" 400
echo
echo "== memory with 1000 photos on 1000 days"
for size in 468x472 1920x1080; do
    "$build/bench/memory_bench" --photos 1000 --size "$size" "${cameras[@]}"
    echo
done
echo
echo "== a folder of 1000 photos shown on the calendar"
"$build/bench/open_bench" --photos 1000 --rounds "$rounds" "${cameras[@]}"
