#!/usr/bin/env bash
# The installed package as a user meets it, after `apt-get install ./veltrin_*.deb`:
#   tests/package/check_installed.sh
# Runs the installed programs on a copy of a camera file, validates the installed
# desktop entry and metainfo, renders the manual page and completes with the installed
# completion. Needs exiftool, desktop-file-utils, appstream, man-db and bash-completion.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix=/usr
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for file in bin/veltrin libexec/veltrin/veltrin-window share/applications/io.github.veltrin.Veltrin.desktop \
            share/metainfo/io.github.veltrin.Veltrin.metainfo.xml share/man/man1/veltrin.1.gz \
            share/veltrin/veltrin.html share/veltrin/veltrin.de.html share/icons/hicolor/scalable/apps/veltrin.svg \
            share/icons/hicolor/48x48/apps/veltrin.png share/icons/hicolor/128x128/apps/veltrin.png; do
    [ -f "$prefix/$file" ] || fail "$prefix/$file is not installed"
done
command -v veltrin >/dev/null || fail "veltrin is not on PATH"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

# The command line, at once and without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY veltrin --version) || fail "veltrin --version failed"
[[ $version =~ ^veltrin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "veltrin --version said: $version"

# A camera file dated, as exiftool reads it back.
photo=$work/photo.jpg
cp "$repo/tests/data/camera/canon-ixus.jpg" "$photo"
chmod u+w "$photo"
before=$(exiftool -s3 -DateTimeOriginal "$photo")
if out=$(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 veltrin stamp --date 2007-03-15 --time 10:11:12 "$photo"); then
    [ "$out" = "$photo: updated
1 file updated." ] || fail "veltrin stamp said: $out"
else
    fail "veltrin stamp exited with $?"
fi
after=$(exiftool -s3 -DateTimeOriginal "$photo")
[ "$after" = "2007:03:15 10:11:12" ] && [ "$after" != "$before" ] ||
    fail "DateTimeOriginal went from '$before' to '$after'"
[ -f "$photo.1" ] || fail "no backup $photo.1"

# In German under a German locale.
usage=$(LC_ALL=de_DE.UTF-8 veltrin stamp --help | head -n 1)
[[ $usage == Aufruf:* ]] || fail "veltrin stamp --help under de_DE.UTF-8 began: $usage"

# The window program is installed beside it: without a display it says so; on the
# offscreen platform it opens and keeps running until stopped.
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM veltrin 2>"$work/err"; then
    fail "veltrin without a display exited with 0"
fi
grep -q "no display" "$work/err" || fail "veltrin without a display said: $(cat "$work/err")"
status=0
LC_ALL=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen timeout 3 veltrin "$work" >/dev/null 2>&1 || status=$?
[ $status -eq 124 ] || fail "the window ended by itself with status $status"

# Qt's own German (OK, Cancel, Close, key names) came with the package, so that the
# German window speaks one language.
dpkg-query -W -f='${Depends}' veltrin 2>/dev/null | grep -q 'qt6-translations-l10n' ||
    fail "the package does not depend on qt6-translations-l10n"
[ -f /usr/share/qt6/translations/qtbase_de.qm ] || fail "Qt's German (qtbase_de.qm) is not installed"

# Qt reads WebP and TIFF photos for their thumbnails through plugins no library link names.
dpkg-query -W -f='${Depends}' veltrin 2>/dev/null | grep -q 'qt6-image-formats-plugins' ||
    fail "the package does not depend on qt6-image-formats-plugins"
ls /usr/lib/*/qt6/plugins/imageformats/libqwebp.so /usr/lib/*/qt6/plugins/imageformats/libqtiff.so >/dev/null 2>&1 ||
    fail "Qt's WebP and TIFF readers are not installed"

# The desktop entry and the software centres' description.
out=$(desktop-file-validate "$prefix/share/applications/io.github.veltrin.Veltrin.desktop" 2>&1) && [ -z "$out" ] ||
    fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.veltrin.Veltrin.metainfo.xml" ||
    fail "appstreamcli validate failed"

# The manual page renders.
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/veltrin.1.gz" 2>"$work/man-err") || fail "man -l failed"
[ -n "$page" ] && grep -q "veltrin stamp" <<<"$page" || fail "man -l rendered: $(cat "$work/man-err")"

# The completion, where bash-completion loads it from.
completions=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null || echo "$prefix/share/bash-completion/completions")
[ -f "$completions/veltrin" ] || fail "no completion in $completions"
bash "$repo/tests/package/completion_test.sh" "$completions/veltrin" || fail "the installed completion"

if [ $failures -gt 0 ]; then
    echo "check_installed: $failures failure(s)" >&2
    exit 1
fi
echo "check_installed: the installed package works"
