#!/usr/bin/env bash
# Sets up a Debian 12 machine for Veltrin, builds it, then starts it or runs its tests.
#   ./build.sh run [ARGS...]   install what is missing, build, start Veltrin
#   ./build.sh test            install what is missing, build, run every test
#   ./build.sh build           install what is missing and build
#   ./build.sh package         install what is missing, build, make the Debian package
#                              (build/veltrin_<version>_<arch>.deb)
# Extra CMake arguments can be given in VELTRIN_CMAKE_ARGS.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${VELTRIN_BUILD_DIR:-$here/build}"
what="${1:-run}"
[ $# -gt 0 ] && shift

# Installing needs root: as root directly, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "build.sh: '$*' needs root; run build.sh as root or install sudo" >&2
        exit 1
    fi
}

# What building and running needs (Qt's translation tools among it, Qt's own
# German for its buttons and key names, Qt's TIFF and WebP readers, libheif for HEIC
# and AVIF pictures and FFmpeg's libraries for a video's first frame); the tests add
# exiftool, GNOME's indexer and KDE's metadata reader with what builds it, and Python
# for the script that asks them (their oracles), the tools that make and check
# pictures and videos of every format (heif-enc and heif-info, ffmpeg and ffprobe,
# cwebp, exiv2, tiffinfo), the fonts the calendar is drawn with,
# two locales to check first-weekday handling and the German translation, the
# validators of the desktop entry and the metainfo, man and bash-completion for the
# manual page and the completion, and for the end-to-end test of the window an X
# server, a window manager, a file manager, the tools that drive and photograph them,
# and a bus. The package needs dpkg-shlibdeps and file, which CPack runs, and
# bash-completion, which says where the completion goes.
packages=(cmake g++ make pkg-config qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
          fonts-dejavu-core qt6-translations-l10n
          qt6-image-formats-plugins libheif-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev)
test_packages=(googletest libgtest-dev libimage-exiftool-perl tracker tracker-extract locales desktop-file-utils libx11-dev
               appstream man-db bash-completion
               xvfb openbox pcmanfm xdotool wmctrl x11-utils imagemagick dbus-daemon
               libkf5filemetadata-dev qtbase5-dev libkf5filemetadata-bin python3
               libheif-examples ffmpeg webp exiv2 libtiff-tools)
package_packages=(dpkg-dev file bash-completion)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        # Through env, so that sudo does not drop the variable.
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

ensure_locales() {
    local need=()
    for l in en_US de_DE; do
        locale -a 2>/dev/null | grep -qi "^$l.utf-\?8$" || need+=("$l")
    done
    [ ${#need[@]} -eq 0 ] && return 0
    for l in "${need[@]}"; do
        as_root sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    done
    as_root locale-gen >/dev/null
}

configure_and_build() {
    # shellcheck disable=SC2086
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VELTRIN_CMAKE_ARGS:-} "$@"
    cmake --build "$build" -j"$(nproc)"
}

case "$what" in
    run)
        install_missing "${packages[@]}"
        configure_and_build -DVELTRIN_TESTS=OFF
        exec "$build/app/veltrin" "$@"
        ;;
    build)
        install_missing "${packages[@]}" "${test_packages[@]}"
        configure_and_build
        ;;
    test)
        install_missing "${packages[@]}" "${test_packages[@]}"
        ensure_locales
        configure_and_build -DVELTRIN_TESTS=ON
        ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
        ;;
    package)
        install_missing "${packages[@]}" "${package_packages[@]}"
        configure_and_build -DVELTRIN_TESTS=OFF
        rm -f "$build"/veltrin_*.deb
        (cd "$build" && cpack -G DEB)
        ls "$build"/veltrin_*.deb
        ;;
    *)
        echo "usage: $0 run|test|build|package" >&2
        exit 2
        ;;
esac
