#!/usr/bin/env bash
# The day of N camera-size photos in the page cache, against reading them whole and
# against exiftool -fast2:
#   bench/photo_date_bench.sh [N=1000] [ROUNDS=7]
set -euo pipefail

n=${1:-1000}
rounds=${2:-7}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages imagemagick python3 libimage-exiftool-perl
build_targets photo_date_bench
make_work_folder
# The camera-size photos of the window's benchmarks.
make_camera_photos
export TMPDIR="$work"

"$build/bench/photo_date_bench" --photos "$n" --rounds "$rounds" "${cameras[@]}"
