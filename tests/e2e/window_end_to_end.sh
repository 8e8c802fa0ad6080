#!/usr/bin/env bash
# The Veltrin window as a user meets it: on its own X server (Xvfb) with a window
# manager (openbox), a file manager (pcmanfm) on the other side of every drag, the
# mouse and keyboard driven by xdotool, and exiftool reading back what was written.
#
#   window_end_to_end.sh VELTRIN CAMERA_FOLDER OUT_FOLDER [EXPOSE_PROBE]
#
# A new user starts Veltrin: the window opens at the top-left corner, 468 x 472 with
# its frame, on the current month, and shows the first hint. A photo dragged from the
# file manager onto a day of that month gets the day. Wheel and keys scroll the
# calendar; two more drags from the file manager land on days at the new position, and
# one photo is dragged from its day to another inside the window. Closing the window
# as a user would writes the settings file with the new position. Started again with
# a folder named on its command line, as a file manager's "Open With" starts it, the
# window opens on the month of the folder's earliest photo and shows each photo's
# thumbnail on the day the photo carries, the file untouched. Then a drop from the file
# manager that runs long (another program holds most of its photos): the file manager
# is free at once, a part of the window that another window uncovers is painted again
# within 50 ms (timed by EXPOSE_PROBE, built with the tests), and the window closed in
# the middle of it asks whether to stop the drop, and once told to, ends the program
# within 3 seconds, every photo old or new and the drop left for the next start.
#
# OUT_FOLDER receives screen.png (the whole screen at the end of the drops),
# window.png (the window with the photos on their days) and opened.png (the window
# started with a folder). With VELTRIN_UPDATE_SCREENSHOT=FILE the
# window picture is also copied to FILE; the README's picture is made so:
#   VELTRIN_UPDATE_SCREENSHOT=$PWD/docs/screenshot.png ctest --test-dir build -R window_end_to_end
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing; with
# VELTRIN_E2E_REQUIRED=1 that fails instead).
set -uo pipefail

veltrin=${1:?usage: window_end_to_end.sh VELTRIN CAMERA_FOLDER OUT_FOLDER}
camera=${2:?camera folder missing}
out=${3:?output folder missing}
probe=${4:-}

# --- What the test needs, and skipping without it ---------------------------------

tools=(Xvfb openbox pcmanfm xdotool wmctrl xwininfo xprop import convert compare exiftool dbus-daemon locale flock)
missing=()
for tool in "${tools[@]}"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
# Skips, or fails where the test must run (VELTRIN_E2E_REQUIRED=1, as in CI).
skip() {
    if [ -n "${VELTRIN_E2E_REQUIRED:-}" ]; then
        echo "FAILED: $*" >&2
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}
if [ ${#missing[@]} -gt 0 ]; then
    skip "not installed: ${missing[*]}" \
        "(apt-get install xvfb openbox pcmanfm xdotool wmctrl x11-utils imagemagick libimage-exiftool-perl dbus-daemon)"
fi
LC_ALL=C.UTF-8 locale -k first_weekday >/dev/null 2>&1 || skip "the C.UTF-8 locale is not available"
[ -x "$veltrin" ] || { echo "FAILED: no program at $veltrin" >&2; exit 1; }

started=$(date +%s%N)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrin-e2e.XXXXXX")
mkdir -p "$out"
rm -f "$out/failure.png"
pids=()

# --- Every exit path ends every process this test started -------------------------

stop_all() {
    local pid i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -0 "$pid" 2>/dev/null && kill -TERM "$pid" 2>/dev/null
    done
    for _ in $(seq 30); do
        local alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ $alive -eq 0 ] && break
        sleep 0.1
    done
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
}

on_exit() {
    local status=$?
    trap - EXIT INT TERM HUP
    if [ $status -ne 0 ] && [ $status -ne 77 ]; then
        [ -n "${DISPLAY:-}" ] && timeout 10 import -window root "$out/failure.png" 2>/dev/null &&
            echo "  the screen at the failure: $out/failure.png" >&2
        for log in "$tmp"/*.log; do
            [ -s "$log" ] || continue
            echo "--- last lines of $(basename "$log")" >&2
            tail -n 15 "$log" >&2
        done
    fi
    stop_all
    rm -rf "$tmp"
    exit $status
}
trap on_exit EXIT
trap 'exit 1' INT TERM HUP

# A watchdog ends the test before CTest's own time limit would kill it outright, so
# that the X server and the programs on it are always ended here.
(
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep 240 &
    nap=$!
    wait "$nap" && echo "FAILED: the test took longer than 240 seconds" >&2 && kill -TERM $$
) &
pids+=($!)

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Seconds since the start, to a tenth.
elapsed() {
    local ds=$((($(date +%s%N) - started) / 100000000))
    echo "$((ds / 10)).$((ds % 10))"
}

step() { printf '%6ss  %s\n' "$(elapsed)" "$*"; }

# Runs a command in the background as part of the test; its pid is kept for the end.
spawn() {
    local log=$1
    shift
    "$@" >"$tmp/$log.log" 2>&1 &
    pids+=($!)
}

# wait_until SECONDS WHAT COMMAND...: polls the command until it succeeds.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(($(date +%s%N) + seconds * 1000000000))
    until "$@"; do
        [ "$(date +%s%N)" -lt $deadline ] || fail "$what (waited ${seconds}s)"
        sleep 0.1
    done
}

# --- A desktop of its own ---------------------------------------------------------

home="$tmp/home"
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime"
# Sunday is the first weekday in C.UTF-8, and the month names are English.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export QT_QPA_PLATFORM=xcb
# No accessibility bus, no desktop portals and no virtual file systems: nothing that
# would start a helper outliving the test.
export NO_AT_BRIDGE=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 GTK_USE_PORTAL=0 GIO_USE_VFS=local

# Xvfb writes the display number it found free to the descriptor of -displayfd. It
# must not reset when its last client leaves: the probe below is such a client, and a
# client that connects during the reset is refused.
spawn xvfb Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$tmp/display"
# The number and its newline come in two writes: the line is whole with the newline.
display_told() { grep -q '^[0-9][0-9]*$' "$tmp/display" && [ -z "$(tail -c 1 "$tmp/display")" ]; }
wait_until 20 "Xvfb did not start" display_told
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
display_answers() { xwininfo -root >/dev/null 2>&1; }
wait_until 20 "Xvfb does not answer on $DISPLAY" display_answers
step "Xvfb on $DISPLAY"

# A session bus of the test's own, with no services to start.
cat >"$tmp/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
spawn dbus dbus-daemon --config-file="$tmp/bus.conf" --nofork --nopidfile --print-address=3 3>"$tmp/bus-address"
wait_until 10 "the session bus did not start" grep -q '^unix:' "$tmp/bus-address"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/bus-address")
export DBUS_SESSION_BUS_ADDRESS

spawn openbox openbox --sm-disable
openbox_pid=${pids[-1]}
window_manager_runs() {
    kill -0 "$openbox_pid" 2>/dev/null || fail "openbox ended at its start"
    wmctrl -m >/dev/null 2>&1
}
wait_until 20 "openbox did not take over the screen" window_manager_runs

# pcmanfm: icons with thumbnails, no status bar (its text would change with the selection).
mkdir -p "$XDG_CONFIG_HOME/pcmanfm/default"
cat >"$XDG_CONFIG_HOME/pcmanfm/default/pcmanfm.conf" <<EOF
[ui]
always_show_tabs=0
view_mode=icon
show_statusbar=0
side_pane_mode=places
EOF

# --- Screen helpers ---------------------------------------------------------------

# Sets X Y W H to a window's inside (absolute) and FL FR FT FB to its frame.
read_geometry() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    W=$(sed -n 's/^ *Width: *//p' <<<"$info")
    H=$(sed -n 's/^ *Height: *//p' <<<"$info")
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] || return 1
    IFS=, read -r FL FR FT FB <<<"$extents"
}

# The outer rectangle, frame included, as "x,y WxH".
outer_of() {
    local X Y W H FL FR FT FB
    read_geometry "$1" || return 1
    echo "$((X - FL)),$((Y - FT)) $((W + FL + FR))x$((H + FT + FB))"
}

# Whether a window's outer rectangle starts at (or is) the one given.
placed_at() { [[ "$(outer_of "$1")" == "$2"* ]]; }
window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# close_as_a_user WHAT: closes the window through the window manager, as its close
# button does, and waits for a clean end of the program.
close_as_a_user() {
    wmctrl -c Veltrin || fail "wmctrl could not ask the window to close"
    wait_until 15 "Veltrin did not end after its window was closed" process_ended "$veltrin_pid"
    local status=0
    wait "$veltrin_pid" || status=$?
    [ $status -eq 0 ] || fail "$1 ended with status $status"
}

# shot FILE [WxH+X+Y]: the screen, or a part of it.
shot() {
    local crop=()
    [ $# -gt 1 ] && crop=(-crop "$2" +repage)
    rm -f "$1"
    timeout 20 import -window root "${crop[@]}" "$1" 2>"$tmp/import.err" ||
        fail "no screenshot: $(cat "$tmp/import.err")"
}

# Whether two pictures of the same part of the screen are alike in every pixel.
same_pictures() {
    local n
    n=$(compare -metric AE "$1" "$2" null: 2>&1)
    n=${n%% *}
    [[ "$n" =~ ^[0-9]+$ ]] || fail "cannot compare $1 with $2: $n"
    [ "$n" -eq 0 ]
}

# Waits until a part of the screen differs from a picture taken before.
wait_for_change() {
    local before=$1 area=$2 seconds=$3 what=$4
    local deadline=$(($(date +%s%N) + seconds * 1000000000))
    while :; do
        shot "$tmp/now.png" "$area"
        same_pictures "$before" "$tmp/now.png" || return 0
        [ "$(date +%s%N)" -lt $deadline ] || fail "$what"
        sleep 0.1
    done
}

# Waits until a part of the screen looks as a picture taken before.
wait_for_picture() {
    local expected=$1 area=$2 seconds=$3 what=$4
    local deadline=$(($(date +%s%N) + seconds * 1000000000))
    while :; do
        shot "$tmp/now.png" "$area"
        same_pictures "$expected" "$tmp/now.png" && return 0
        [ "$(date +%s%N)" -lt $deadline ] || fail "$what"
        sleep 0.1
    done
}

# Waits until a part of the screen stays the same for half a second.
wait_for_stillness() {
    local area=$1 seconds=$2 what=$3
    local deadline=$(($(date +%s%N) + seconds * 1000000000))
    shot "$tmp/still-a.png" "$area"
    while :; do
        sleep 0.5
        shot "$tmp/still-b.png" "$area"
        same_pictures "$tmp/still-a.png" "$tmp/still-b.png" && return 0
        [ "$(date +%s%N)" -lt $deadline ] || fail "$what"
        mv "$tmp/still-b.png" "$tmp/still-a.png"
    done
}

# Moves the pointer in steps, as a hand does; drag sources and targets follow them.
glide() {
    local x0=$1 y0=$2 x1=$3 y1=$4 steps=${5:-16} i
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))
        sleep 0.04
    done
}

# Presses at one point, moves to another and releases there.
drag() {
    local x0=$1 y0=$2 x1=$3 y1=$4
    xdotool mousemove "$x0" "$y0"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    glide "$x0" "$y0" "$x1" "$y1"
    # A few moves over the target, so that it has answered before the release.
    for dx in 2 0 -2 0; do
        xdotool mousemove $((x1 + dx)) "$y1"
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
}

# --- The calendar's layout: where a day's cell lies in the monthly view -------------

# The weekday that begins a week in this locale (0 = Sunday), as glibc keeps it: the
# index first_weekday counts from the weekday of the reference date week-1stday.
week_first=$(locale first_weekday)
week_reference=$(locale week-1stday)
first_weekday=$(( ($(date -d "$week_reference" +%w) + week_first - 1) % 7 ))

days_in_month() { date -d "$1-$2-01 +1 month -1 day" +%-d; }
# The column of a month's first day.
first_column() { echo $(( ($(date -d "$1-$2-01" +%w) - first_weekday + 7) % 7 )); }
week_rows() { echo $(( ($(first_column "$1" "$2") + $(days_in_month "$1" "$2") + 6) / 7 )); }
# A month block's height: its 21-pixel title band, its week rows and the closing line.
month_height() { echo $((22 + 64 * $(week_rows "$1" "$2"))); }
next_month() { date -d "$1-$2-01 +1 month" '+%Y %-m'; }
# The day in a week row and column of a month.
day_at() { echo $(( $3 * 7 + $4 - $(first_column "$1" "$2") + 1 )); }

# Calendar position shown by the monthly view: year, month and scroll offset.
pos_year=0 pos_month=0 pos_offset=0

# Sets CX CY to the screen point at the centre of a day's cell, from the view's place
# (the window's inside) and the position it shows: a 460-pixel column centred in the
# view, the grid 6 pixels inside it, the 21-pixel weekday header above the layout.
day_centre() {
    local year=$1 month=$2 day=$3
    local column_left=0
    [ "$VW" -gt 460 ] && column_left=$(((VW - 460) / 2))
    local top=0 y=$pos_year m=$pos_month
    while [ "$y$(printf %02d "$m")" -lt "$year$(printf %02d "$month")" ]; do
        top=$((top + $(month_height "$y" "$m")))
        read -r y m <<<"$(next_month "$y" "$m")"
    done
    local k=$(($(first_column "$year" "$month") + day - 1))
    local cell_left=$((column_left + 6 + k % 7 * 64))
    local cell_top=$((top + 21 + (k / 7) * 64))
    CX=$((VX + cell_left + 32))
    CY=$((VY + cell_top + 32 - pos_offset + 21))
    if [ $((CY - VY)) -lt 45 ] || [ $((CY - VY)) -gt $((VH - 60)) ]; then
        fail "the layout puts $year-$month-$day outside the view (window y $((CY - VY)))"
    fi
}

# The inside of a day's cell on the screen, away from its frame and the drop frame.
cell_area() { echo "52x52+$((CX - 26))+$((CY - 26))"; }

# --- Photos and what exiftool reads in them ---------------------------------------

photos="$tmp/photos"
put_photos() {
    local folder="$photos/$1"
    shift
    mkdir -p "$folder"
    for name in "$@"; do cp "$camera/$name" "$folder/" || fail "no camera file $camera/$name"; done
}
put_photos first-drop canon-ixus.jpg
put_photos second-drop nikon-e950.jpg sony-cybershot.jpg
put_photos third-drop sony-d700.jpg

# Both date fields of a photo hold the day (any time of day).
carries_day() {
    local file=$1 day=$2 dates
    dates=$(exiftool -s3 -IFD0:ModifyDate -ExifIFD:DateTimeOriginal "$file" 2>/dev/null) || return 1
    [ "$(grep -c "^${day//-/:} " <<<"$dates")" -eq 2 ]
}

expect_dated() {
    local file=$1 day=$2
    wait_until 15 "$(basename "$file") does not carry $day: $(exiftool -s -IFD0:ModifyDate -ExifIFD:DateTimeOriginal "$file" | tr '\n' ' ')" \
        carries_day "$file" "$day"
}

# The first save keeps the file as it came: FILE.1 is the camera's own file.
expect_backup() {
    local file=$1
    [ -f "$file.1" ] || fail "no backup $(basename "$file").1 beside the dated file"
    cmp -s "$file.1" "$camera/$(basename "$file")" || fail "$(basename "$file").1 is not the file as it was"
}

# --- A file manager on the other side of the drag ---------------------------------

# Opens a folder in pcmanfm beside the calendar, selects all it shows and drags the
# selection onto the screen point. The folder's window stays open, and active, until
# close_file_manager: what the drop shows must not wait for the calendar's window to
# be activated and repainted.
fm=""  # pcmanfm's window of the drag in progress
drag_from_file_manager() {
    local folder=$1 to_x=$2 to_y=$3 name
    name=$(basename "$folder")
    spawn "pcmanfm-$name" pcmanfm --new-win "$folder"
    fm=$(timeout 20 xdotool search --sync --onlyvisible --name "^$name\$" | head -n 1)
    [ -n "$fm" ] || fail "pcmanfm did not open a window for $folder"
    wmctrl -i -r "$fm" -e 0,520,0,640,480
    wait_until 10 "pcmanfm's window did not move beside the calendar" \
        placed_at "$fm" "520,0 "
    timeout 10 xdotool windowactivate --sync "$fm" >/dev/null 2>&1 || fail "pcmanfm's window cannot be activated"
    local X Y W H FL FR FT FB
    read_geometry "$fm"
    local area="${W}x${H}+${X}+${Y}" fx=$X fy=$Y
    # The folder is read and its thumbnails made in the background.
    wait_for_stillness "$area" 15 "pcmanfm's window kept changing"

    # Selecting the files highlights them: where the picture changes, the files are.
    shot "$tmp/fm-before.png" "$area"
    xdotool key ctrl+a
    wait_for_change "$tmp/fm-before.png" "$area" 5 "selecting all in pcmanfm changed nothing"
    wait_for_stillness "$area" 5 "pcmanfm's window kept changing after the selection"
    shot "$tmp/fm-after.png" "$area"
    local box
    box=$(convert "$tmp/fm-before.png" "$tmp/fm-after.png" -compose difference -composite \
        -threshold 0 -trim -format '%w %h %X %Y' info: 2>/dev/null)
    local bw bh bx by
    read -r bw bh bx by <<<"$box"
    if [ -z "$by" ] || [ "$bw" -le 8 ] || [ "$bh" -le 8 ]; then
        fail "the selected files are not to be found in pcmanfm ($box)"
    fi
    # Press on the first file's icon: the icons stand in a row, each some 90 pixels
    # wide, the name below the picture.
    local half=$((bw / 2))
    [ $half -gt 40 ] && half=40
    local from_x=$((fx + bx + half)) from_y=$((fy + by + bh / 3))

    drag "$from_x" "$from_y" "$to_x" "$to_y"
}

close_file_manager() {
    wmctrl -i -c "$fm"
    wait_until 10 "pcmanfm's window did not close" window_gone "$fm"
}

# --- Started as a new user would ---------------------------------------------------

ini="$XDG_CONFIG_HOME/veltrin/veltrin.ini"
[ -e "$ini" ] && fail "a settings file exists before the first start"
today_year=$(date +%Y) today_month=$(date +%-m) today_day=$(date +%-d)

spawn veltrin "$veltrin"
veltrin_pid=${pids[-1]}
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Veltrin$' | head -n 1)
[ -n "$win" ] || fail "no window titled Veltrin within 20 seconds"
[ "$(xprop -id "$win" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')" = Veltrin ] || fail "the window's title is not exactly Veltrin"
wait_until 10 "the window is not at the top-left corner with the outer size 468 x 472 (it is $(outer_of "$win"))" \
    placed_at "$win" "0,0 468x472"
step "window $win at $(outer_of "$win")"

read_geometry "$win"
# The window's inside, where the view lies: the calendar's layout is placed from it.
VX=$X VY=$Y VW=$W VH=$H
calendar_area="${VW}x$((VH - 60))+${VX}+$((VY + 21))"
wait_for_stillness "${VW}x${VH}+${VX}+${VY}" 10 "the window kept changing after it opened"
# At the first idle moment the hint bar shows the first hint: text in its line.
hint_line="200x14+$((VX + 4))+$((VY + VH - 18))"
shot "$tmp/hint.png" "$hint_line"
[ "$(convert "$tmp/hint.png" -colorspace gray -format '%[fx:minima < 0.5]' info:)" = 1 ] ||
    fail "the hint bar shows no hint after the window opened"

# A new user sees the current month at the top: a drop on a day of its second-to-last
# week row, found from that layout, must date the photo.
pos_year=$today_year pos_month=$today_month pos_offset=0
rows=$(week_rows "$pos_year" "$pos_month")
first_day=$(day_at "$pos_year" "$pos_month" $((rows - 2)) 2)
day_centre "$pos_year" "$pos_month" "$first_day"
first_day_date=$(printf '%04d-%02d-%02d' "$pos_year" "$pos_month" "$first_day")
shot "$tmp/cell-before.png" "$(cell_area)"
drag_from_file_manager "$photos/first-drop" "$CX" "$CY"
expect_dated "$photos/first-drop/canon-ixus.jpg" "$first_day_date"
expect_backup "$photos/first-drop/canon-ixus.jpg"
wait_for_change "$tmp/cell-before.png" "$(cell_area)" 5 "the photo's thumbnail does not show on $first_day_date"
close_file_manager
step "dropped from pcmanfm on $first_day_date: dated, backed up, thumbnail shown"

# --- Scrolling with the wheel and the keys ----------------------------------------

timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || fail "the Veltrin window cannot be activated"
xdotool mousemove $((VX + VW / 2)) $((VY + 200))
sleep 0.3

# scroll WHAT XDOTOOL-ARGS...: one step that must move the calendar.
scroll() {
    local what=$1
    shift
    shot "$tmp/scroll-before.png" "$calendar_area"
    xdotool "$@"
    wait_for_change "$tmp/scroll-before.png" "$calendar_area" 5 "$what did not scroll the calendar"
}
scroll "the wheel towards the user" click 5
scroll "the wheel towards the user" click 5
scroll "the Down key" key Down
scroll "Ctrl+Down" key ctrl+Down
scroll "the wheel away from the user" click 4
scroll "the wheel away from the user" click 4
scroll "the Up key" key Up
scroll "the Up key" key Up
scroll "the wheel away from the user" click 4
# Three week steps forward (195), a month forward, then five week steps back: 65
# pixels before the start of the next month, which the view turns into the month
# before at the offset of its height.
pos_offset=$(( $(month_height "$pos_year" "$pos_month") - 130 ))
wait_for_stillness "$calendar_area" 5 "the calendar kept moving after the scrolling"
step "scrolled by wheel and keys to $pos_year-$pos_month, offset $pos_offset"

# --- More photos, on days at the new position -------------------------------------

read -r next_year next_month <<<"$(next_month "$pos_year" "$pos_month")"
date_of() { printf '%04d-%02d-%02d' "$next_year" "$next_month" "$1"; }
second_day=$(day_at "$next_year" "$next_month" 1 3)
third_day=$(day_at "$next_year" "$next_month" 0 6)
moved_day=$(day_at "$next_year" "$next_month" 2 1)

day_centre "$next_year" "$next_month" "$second_day"
shot "$tmp/cell-before.png" "$(cell_area)"
drag_from_file_manager "$photos/second-drop" "$CX" "$CY"
for photo in nikon-e950.jpg sony-cybershot.jpg; do
    expect_dated "$photos/second-drop/$photo" "$(date_of "$second_day")"
    expect_backup "$photos/second-drop/$photo"
done
wait_for_change "$tmp/cell-before.png" "$(cell_area)" 5 "the photos' thumbnail does not show on $(date_of "$second_day")"
close_file_manager
step "dropped two photos from pcmanfm on $(date_of "$second_day")"

day_centre "$next_year" "$next_month" "$third_day"
third_x=$CX third_y=$CY
third_cell=$(cell_area)
shot "$tmp/third-empty.png" "$third_cell"
drag_from_file_manager "$photos/third-drop" "$CX" "$CY"
expect_dated "$photos/third-drop/sony-d700.jpg" "$(date_of "$third_day")"
expect_backup "$photos/third-drop/sony-d700.jpg"
wait_for_change "$tmp/third-empty.png" "$third_cell" 5 "the photo's thumbnail does not show on $(date_of "$third_day")"
close_file_manager
step "dropped a photo from pcmanfm on $(date_of "$third_day")"

# --- A photo dragged from its day to another inside the window --------------------

day_centre "$next_year" "$next_month" "$moved_day"
moved_cell=$(cell_area)
shot "$tmp/moved-empty.png" "$moved_cell"
timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1
drag "$third_x" "$third_y" "$CX" "$CY"
expect_dated "$photos/third-drop/sony-d700.jpg" "$(date_of "$moved_day")"
wait_for_change "$tmp/moved-empty.png" "$moved_cell" 5 "the moved photo's thumbnail does not show on $(date_of "$moved_day")"
xdotool mousemove $((VX + VW - 3)) $((VY + 10))
wait_for_picture "$tmp/third-empty.png" "$third_cell" 5 \
    "$(date_of "$third_day") still shows a photo after it was dragged to $(date_of "$moved_day")"
step "dragged the photo inside the window to $(date_of "$moved_day")"

# --- A photo dragged out of the window into a file manager's folder --------------

# The file manager gets a copy; the photo stays in its folder, and on its day.
out_folder="$photos/dragged-out"
mkdir -p "$out_folder"
moved_photo="$photos/third-drop/sony-d700.jpg"
cp "$moved_photo" "$tmp/moved-photo.jpg"
spawn pcmanfm-dragged-out pcmanfm --new-win "$out_folder"
fm=$(timeout 20 xdotool search --sync --onlyvisible --name '^dragged-out$' | head -n 1)
[ -n "$fm" ] || fail "pcmanfm did not open a window for $out_folder"
wmctrl -i -r "$fm" -e 0,520,0,640,480
wait_until 10 "pcmanfm's window did not move beside the calendar" placed_at "$fm" "520,0 "
timeout 10 xdotool windowactivate --sync "$win" >/dev/null 2>&1
drag "$CX" "$CY" 840 240
wait_until 15 "the photo dragged out did not arrive in pcmanfm's folder" test -f "$out_folder/sony-d700.jpg"
[ -f "$moved_photo" ] || fail "dragging the photo into the file manager moved it out of its folder"
cmp -s "$moved_photo" "$tmp/moved-photo.jpg" || fail "dragging the photo out changed it"
cmp -s "$out_folder/sony-d700.jpg" "$moved_photo" || fail "the file manager's copy is not the photo"
close_file_manager
xdotool mousemove $((VX + VW - 3)) $((VY + 10))
wait_for_change "$tmp/moved-empty.png" "$moved_cell" 5 "the photo dragged out left its day $(date_of "$moved_day")"
step "dragged the photo into pcmanfm: copied there, still in its folder and on its day"

# --- The picture of it ------------------------------------------------------------

wait_for_stillness "${VW}x${VH}+${VX}+${VY}" 5 "the window kept changing before the screenshot"
shot "$out/screen.png"
convert "$out/screen.png" -crop 468x472+0+0 +repage -strip "$out/window.png"
if [ -n "${VELTRIN_UPDATE_SCREENSHOT:-}" ]; then
    cp "$out/window.png" "$VELTRIN_UPDATE_SCREENSHOT" && step "window picture copied to $VELTRIN_UPDATE_SCREENSHOT"
fi
step "screenshots in $out"

# --- Closed as a user closes it ---------------------------------------------------

close_as_a_user Veltrin

[ -f "$ini" ] || fail "no settings file at $ini after closing"
ini_keys=$(awk '
    /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
    /=/        { print section "." $0 }' "$ini")
expected_keys="config.update_datetime=true
config.update_datetime_original=true
config.insert_datetime_original=true
config.update_datetime_digitized=true
config.update_file_timestamp=true
config.on_top=false
config.backup=true
config.retain_time=false
config.noon_for_unknown_time=true
config.update_xmp_iptc=true
config.settings_version=2
interface.year=$pos_year
interface.month=$pos_month
interface.day=$today_day
interface.width=468
interface.height=472
interface.offset=$pos_offset"
if [ "$ini_keys" != "$expected_keys" ]; then
    echo "expected:" >&2
    echo "$expected_keys" >&2
    echo "found in $ini:" >&2
    cat "$ini" >&2
    fail "the settings file does not hold the fourteen keys and the later switches, in order, with the new position"
fi
step "settings file written with the new position"

# --- Started again with a folder: its photos on the days they carry ---------------

# Two photos taken in April 2001, and one that carries no date: it lands on the day
# it was last changed.
put_photos opened nikon-e950.jpg fujifilm-dx10.jpg olympus-d320l.jpg
touch -d '2001-04-20 12:00' "$photos/opened/olympus-d320l.jpg"
mkdir -p "$tmp/opened-before"
cp -p "$photos/opened"/*.jpg "$tmp/opened-before/"

spawn veltrin-opened "$veltrin" "$photos/opened"
veltrin_pid=${pids[-1]}
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Veltrin$' | head -n 1)
[ -n "$win" ] || fail "no window titled Veltrin within 20 seconds of the start with a folder"
wait_until 10 "the window started with a folder is not at the top-left corner with its stored size" \
    placed_at "$win" "0,0 468x472"
read_geometry "$win"
VX=$X VY=$Y VW=$W VH=$H
wait_for_stillness "${VW}x${VH}+${VX}+${VY}" 10 "the window kept changing after it opened with a folder"

# The calendar shows April 2001 from its top. A cell with a thumbnail shows a picture's
# many colours, an empty one its background, its number and the month's name.
pos_year=2001 pos_month=4 pos_offset=0
# Sets colours to the number of colours in a day's cell.
cell_colours() {
    day_centre 2001 4 "$1"
    shot "$tmp/opened-cell.png" "$(cell_area)"
    colours=$(convert "$tmp/opened-cell.png" -format %k info:)
    [[ "$colours" =~ ^[0-9]+$ ]] || fail "cannot count the colours of 2001-04-$1: $colours"
}
for day in 6 12 20; do
    cell_colours "$day"
    [ "$colours" -gt 100 ] || fail "2001-04-$day shows no photo ($colours colours in its cell)"
done
cell_colours 2
[ "$colours" -lt 16 ] || fail "the empty day 2001-04-02 shows $colours colours: the cells cannot be told apart"
shot "$tmp/opened-screen.png"
convert "$tmp/opened-screen.png" -crop 468x472+0+0 +repage -strip "$out/opened.png"
for photo in "$tmp/opened-before"/*.jpg; do
    name=$(basename "$photo")
    cmp -s "$photo" "$photos/opened/$name" || fail "$name changed when it was shown"
    [ "$(stat -c %Y "$photo")" = "$(stat -c %Y "$photos/opened/$name")" ] || fail "$name got a new time when shown"
done
step "started with a folder: three photos on 2001-04-06, -12 and -20, files untouched ($out/opened.png)"

# --- A drop that runs long: the window stays alive, and closes at once -------------

[ -n "$probe" ] && [ -x "$probe" ] || skip "no expose probe (it is built with the tests where libx11-dev is installed)"
put_photos long-drop canon-ixus.jpg fujifilm-dx10.jpg kodak-dc240.jpg nikon-e950.jpg sony-cybershot.jpg sony-d700.jpg
mkdir -p "$tmp/long-before"
cp -p "$photos/long-drop"/*.jpg "$tmp/long-before/"
# Another program holds all but the first two photos, so the drop waits for each in turn.
mapfile -t long_photos < <(find "$photos/long-drop" -name '*.jpg' | sort)
for photo in "${long_photos[@]:2}"; do
    spawn "lock-$(basename "$photo")" flock "$photo" sleep 200
    locked() { ! flock -n "$1" true; }
    wait_until 10 "$(basename "$photo") did not get locked" locked "$photo"
done
day_centre 2001 4 25
drag_from_file_manager "$photos/long-drop" "$CX" "$CY"
for photo in "${long_photos[@]:0:2}"; do expect_dated "$photo" 2001-04-25; done
# The file manager waits for nothing: its window closes while the drop still runs.
close_file_manager
kill -0 "$veltrin_pid" || fail "Veltrin ended during the drop"

# The first week rows, away from the day the photos go to: another window covers them
# and goes; they must be painted again at once, the drop running all the while.
painted_ms=$("$probe" $((VX + 10)) $((VY + 25)) 300 100 3000) ||
    fail "a part of the window uncovered during the drop was not painted again within 3 s ($painted_ms ms)"
awk -v ms="$painted_ms" 'BEGIN { exit !(ms < 50) }' ||
    fail "a part of the window uncovered during the drop took $painted_ms ms to be painted again"
step "during the drop: the file manager free, an uncovered part painted again in $painted_ms ms"

# Closed as a user closes it, in the middle of the drop: the window asks whether to stop
# the drop; answered yes (Return, its default), the program ends at once.
wmctrl -c Veltrin || fail "wmctrl could not ask the window to close"
question_shown() {
    question=$(xdotool search --onlyvisible --name '^Veltrin$' 2>/dev/null | grep -vx "$win" | head -n 1)
    [ -n "$question" ]
}
wait_until 10 "no question when the window was closed during a drop" question_shown
kill -0 "$veltrin_pid" || fail "Veltrin ended before the question was answered"
timeout 10 xdotool windowactivate --sync "$question" >/dev/null 2>&1
closed_at=$(date +%s%N)
xdotool key Return
wait_until 3 "Veltrin did not end within 3 seconds of the question being answered during a drop" \
    process_ended "$veltrin_pid"
status=0
wait "$veltrin_pid" || status=$?
[ $status -eq 0 ] || fail "Veltrin closed during a drop ended with status $status"
closing_ms=$((($(date +%s%N) - closed_at) / 1000000))
for photo in "${long_photos[@]}"; do
    name=$(basename "$photo")
    cmp -s "$photo" "$tmp/long-before/$name" || carries_day "$photo" 2001-04-25 ||
        fail "$name is neither as it was nor dated after the close during the drop"
done
# Left for the next start to tell, as a kill leaves it.
compgen -G "$XDG_CACHE_HOME/veltrin/drop-*" >/dev/null || fail "the stopped drop left no record for the next start"
step "closed during the drop and told to stop: ended in $closing_ms ms, every photo old or new"

echo "PASSED in $(elapsed) seconds"
