# shellcheck shell=bash
# What the benchmark scripts share; sourced by them, never run:
#   root, build, corpus      the sources, the build folder ($VELTRIN_BUILD_DIR) and the
#                            camera files ($VELTRIN_CORPUS)
#   need_packages PKG...     installs the Debian packages that are missing
#   build_targets TARGET...  configures the build folder once, then builds the targets
#   make_work_folder         a fresh folder $work, removed when the script ends
#   make_camera_photo SEED CAMERA OUT, make_camera_photos   camera-size photos in $work

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VELTRIN_BUILD_DIR:-$root/build}"
corpus="${VELTRIN_CORPUS:-$root/tests/data/camera}"

need_packages() {
    local sudo_cmd=() need=() p
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        "${sudo_cmd[@]}" apt-get update
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
    fi
}

build_targets() {
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target "$@" -j2 >/dev/null
}

# Under $TMPDIR, else /var/tmp: a disk like the photos' own.
make_work_folder() {
    work=$(mktemp -d "${TMPDIR:-/var/tmp}/veltrin-bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# 4000 x 3000 pixels of noise at quality 90, the same for the same seed, behind the
# Exif block (with its embedded thumbnail) of the corpus file CAMERA.jpg.
make_camera_photo() {
    local seed=$1 camera=$2 out=$3
    convert -size 4000x3000 xc:gray -seed "$seed" -attenuate 0.5 +noise Gaussian -quality 90 "$work/pixels.jpg"
    python3 "$root/bench/make_camera_jpeg.py" "$corpus/$camera.jpg" "$work/pixels.jpg" "$out"
    rm "$work/pixels.jpg"
}

# The photos of the window's benchmarks: three pictures, three cameras, as
# $work/CAMERA.jpg; their paths in the array cameras.
make_camera_photos() {
    local seed=7 camera
    cameras=()
    for camera in canon-ixus nikon-e950 fujifilm-dx10; do
        make_camera_photo "$seed" "$camera" "$work/$camera.jpg"
        cameras+=("$work/$camera.jpg")
        seed=$((seed + 1))
    done
}
