#!/usr/bin/env bash
# GNOME's file indexer as a second reader of what Veltrin writes: `tracker3 extract`
# takes a photo's XMP date before its Exif one, and ignores an Exif date whose time
# is blank. After `veltrin stamp`, it must report the new day
#   - for a photo whose XMP repeats DateTimeOriginal, dated with the default switches;
#   - for every camera file of the repository, dated with --noon.
#
#   tracker_reads_the_day.sh VELTRIN CAMERA_FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (tracker3 or exiftool is missing; with
# VELTRIN_TRACKER_REQUIRED=1, as in CI, that fails instead).
set -uo pipefail

veltrin=${1:?usage: tracker_reads_the_day.sh VELTRIN CAMERA_FOLDER}
camera=${2:?camera folder missing}

missing=()
for tool in tracker3 dbus-run-session exiftool; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
    message="not installed: ${missing[*]} (apt-get install tracker tracker-extract dbus-daemon libimage-exiftool-perl)"
    if [ -n "${VELTRIN_TRACKER_REQUIRED:-}" ]; then
        echo "FAILED: $message" >&2
        exit 1
    fi
    echo "SKIPPED: $message"
    exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-tracker.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The day tracker reports for each file named: "name YYYY-MM-DD", or "name none".
# One session bus for all of them; tracker needs one and the test has none.
days_by_tracker() {
    dbus-run-session -- bash -c '
        for file in "$@"; do
            created=$(timeout 60 tracker3 extract "$file" 2>/dev/null |
                      sed -n "s/.*nie:contentCreated \"\([0-9-]*\)T.*/\1/p" | head -n 1)
            echo "$(basename "$file") ${created:-none}"
        done' days "$@" 2>/dev/null
}

# A photo whose XMP repeats DateTimeOriginal, as a photo library leaves it.
mkdir "$tmp/xmp"
cp "$camera/canon-ixus.jpg" "$tmp/xmp/repeated.jpg"
exiftool -q -overwrite_original '-XMP-exif:DateTimeOriginal=2004:01:02 03:04:05+02:00' "$tmp/xmp/repeated.jpg"
before=$(days_by_tracker "$tmp/xmp/repeated.jpg")
[ "$before" = "repeated.jpg 2004-01-02" ] || fail "tracker does not read the XMP date of the fixture: $before"
"$veltrin" stamp --date 2007-03-15 --no-backup "$tmp/xmp/repeated.jpg" >/dev/null || fail "veltrin stamp failed"
after=$(days_by_tracker "$tmp/xmp/repeated.jpg")
[ "$after" = "repeated.jpg 2007-03-15" ] || fail "after a default stamp tracker reads: $after"

# Every camera file, dated with noon.
mkdir "$tmp/noon"
cp "$camera"/*.jpg "$tmp/noon/"
"$veltrin" stamp --date 2007-03-15 --noon --no-backup "$tmp/noon"/*.jpg >/dev/null || fail "veltrin stamp --noon failed"
count=0
while read -r name day; do
    count=$((count + 1))
    [ "$day" = "2007-03-15" ] || fail "$name: tracker reads $day after --noon"
done < <(days_by_tracker "$tmp/noon"/*.jpg)
[ "$count" -ge 18 ] || fail "tracker answered for $count files only"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "tracker reads the new day: 1 photo with XMP after a default stamp, $count camera files after --noon"
