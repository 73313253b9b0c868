#!/usr/bin/env bash
# The desktop smoke test: runs the program on a private Xvfb server with an
# empty home and waits for the main window. Then it looks at it as a user
# would: the three notebook pages each show their own controls when their tab
# is clicked and the Search page comes back unchanged; the Name check box
# changes and changes back; a check box on the Preferences page is ticked.
# It types and clicks, saves pictures of the pages and of the screen, asks
# the window to close as a window manager would, checks that the program ends
# by itself with exit code 0 and that the settings file holds the program's
# settings with the ticked preference; started again, the program puts its
# window where it was moved to and sizes it as it was.
#   desktop-smoke.sh TANDREL XHELPER PICTURE.png
# The pages' pictures are PICTURE-search.png, -results.png, -preferences.png.
# The rectangles below are four words each, split where they are used.
# shellcheck disable=SC2086
set -u
test_name="desktop smoke test"
tandrel=$1
xhelper=$2
picture=$3
source "$(dirname "$0")/xvfb-session.sh"

# Rectangles of the main window (X Y WIDTH HEIGHT from its top left corner at
# display scale 1, the window filled by the notebook): the area of the pages;
# on the Search page the start-path list, the column of buttons at its right
# (neither shows the time, which may change while the test runs), the Name
# check box and its pattern field (without the label, which takes the focus
# frame) and the start-path entry field; on the Preferences page the box of
# "Skip CD-ROM Drives".
page_area="4 20 442 272"
start_paths="10 150 360 92"
button_column="380 132 64 160"
name_box="10 35 16 17"
name_field="64 33 146 22"
path_field="10 245 356 16"
skip_cd_box="208 58 20 20"
# A page with its controls has many colours (text, frames, shades); an empty
# one a handful.
fewest_page_colours=100

# Saves a picture of the window in $1 once it has stopped changing: two
# pictures taken a tenth of a second apart are alike.
settled_shot() {
    local file=$1 previous=$work/settling.png i
    "$xhelper" shot-window "$window" "$previous" || return 1
    for ((i = 0; i < 30; ++i)); do
        sleep 0.1
        "$xhelper" shot-window "$window" "$file" || return 1
        "$xhelper" same "$previous" "$file" 0 0 "$width" "$height" >/dev/null && return 0
        cp "$file" "$previous"
    done
    return 1
}

# Conditions on a new picture $1 against an older one $2 in the rectangle $3;
# the helper's count of differing pixels is left in comparison.
differs() {
    comparison=$("$xhelper" differ "$2" "$1" $3)
}
alike() {
    comparison=$("$xhelper" same "$2" "$1" $3)
}
# Another page: a tenth of the rectangle or more has changed.
differs_much() {
    local w h
    read -r _ _ w h <<<"$3"
    differs "$@" && ((${comparison%% *} * 10 >= w * h))
}

# Waits a few seconds for a settled picture $1 of the window that meets the
# condition $2 with the arguments after it.
shot_when() {
    local file=$1 condition=$2 n
    shift 2
    comparison="no picture"
    for ((n = 0; n < 10; ++n)); do
        settled_shot "$file" || fail "no settled picture of the window"
        "$condition" "$file" "$@" && return 0
        sleep 0.3
    done
    return 1
}

click_at() {
    timeout 10 xdotool mousemove --window "$window" "$1" "$2" click 1 ||
        fail "clicking at $1,$2 failed"
}

# The tabs lie along the bottom, 120 by 32, left to right from 8 pixels in
# from the edge of the book, which stands 2 pixels in from the window's.
tab_area() {
    echo "$((2 + 8 + 120 * $1)) $((height - 2 - 32)) 120 32"
}
click_tab() {
    click_at $((2 + 8 + 120 * $1 + 60)) $((height - 2 - 16))
}

# Clicks tab $1 and waits for picture $2, whose page area must be another
# than the one in picture $3 and whose tab $1 must look otherwise (chosen).
turn_to() {
    local tab=$1 file=$2 before=$3 name=$4
    click_tab "$tab"
    shot_when "$file" differs_much "$before" "$page_area" ||
        fail "the $name tab did not change the page ($comparison)"
    differs "$file" "$before" "$(tab_area "$tab")" ||
        fail "the $name tab does not look chosen"
    enough_colours "$file"
}

enough_colours() {
    local file=$1 colours
    colours=$("$xhelper" colours "$file" $page_area) || fail "cannot count the colours of $file"
    ((colours >= fewest_page_colours)) ||
        fail "the page in $file shows only $colours colours: no controls"
}

# Starts the program and waits for its main window.
start_program() {
    HOME=$work/home XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1 GTK_IM_MODULE='' \
        TANDREL_DRIVER='' "$tandrel" >"$work/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tandrel' 2>/dev/null |
        head -n 1)
    [[ -n $window ]] || fail "no window of the program appeared"
}

where_placed() {
    xdotool getwindowgeometry "$window" | tail -n +2
}

close_and_wait() {
    "$xhelper" close "$window" || fail "the close request was not sent"
    wait_for_end
    [[ $program_status -eq 0 ]] || fail "the program ended with exit code $program_status"
    # In normal use the program writes nothing to the terminal.
    [[ ! -s $work/program.log ]] || fail "the program wrote to its terminal"
}

start_xvfb
mkdir -p "$work/home" "$work/config"
start_program
title=$(xdotool getwindowname "$window")
[[ $title == "Tandrel 1.3" ]] || fail "the main window's title is \"$title\""
geometry=$(xdotool getwindowgeometry --shell "$window")
width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
[[ $width =~ ^[0-9]+$ && $height =~ ^[0-9]+$ ]] || fail "the main window has no size: $geometry"
((width >= 450 && height >= 300)) || fail "the main window is only $width by $height"
timeout 10 xdotool windowfocus --sync "$window" || fail "the main window took no focus"

# ---- the pages, one after the other, each unlike the one before.
search=${picture%.png}-search.png
results=${picture%.png}-results.png
preferences=${picture%.png}-preferences.png
settled_shot "$search" || fail "the Search page did not settle"
enough_colours "$search"

turn_to 1 "$results" "$search" Results
turn_to 2 "$preferences" "$results" Preferences
echo "$test_name: the pages are in $search, $results and $preferences"

# Ticked here, "Skip CD-ROM Drives" must reach the settings file.
click_at 217 67
shot_when "$work/ticked.png" differs "$preferences" "$skip_cd_box" ||
    fail "the Skip CD-ROM Drives box did not change ($comparison)"

click_tab 0
shot_when "$work/search-again.png" alike "$search" "$start_paths" ||
    fail "the Search tab did not bring back the start paths ($comparison)"
alike "$work/search-again.png" "$search" "$button_column" ||
    fail "the Search tab did not bring back the column of buttons ($comparison)"

# ---- the Name check box: off (its field greyed), then on again as before.
click_at 18 43
shot_when "$work/name-off.png" differs "$work/search-again.png" "$name_box" ||
    fail "the Name check box did not change ($comparison)"
differs "$work/name-off.png" "$work/search-again.png" "$name_field" ||
    fail "the Name pattern field did not change with its check box"
click_at 18 43
shot_when "$work/name-on.png" alike "$work/search-again.png" "$name_box" ||
    fail "the Name check box did not change back ($comparison)"
alike "$work/name-on.png" "$work/search-again.png" "$name_field" ||
    fail "the Name pattern field did not change back with its check box ($comparison)"

# ---- typing into the start-path field shows the text there; the keys and
# a click after it are taken without the program ending or failing.
click_at 200 253
timeout 10 xdotool type --delay 20 "tandrel" || fail "typing failed"
timeout 10 xdotool key BackSpace || fail "keys failed"
shot_when "$work/typed.png" differs "$work/name-on.png" "$path_field" ||
    fail "what was typed did not show in the start-path field ($comparison)"
timeout 10 xdotool key Tab || fail "keys failed"
click_at 40 40
settled_shot "$work/used.png" || fail "the window did not settle after typing and clicking"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended while it was used"

"$xhelper" shot "$picture" || fail "no picture of the screen"
echo "$test_name: the screen is in $picture"

# Moved and sized as a window manager would, the window must come back there
# at the next start.
timeout 10 xdotool windowmove --sync "$window" 300 200 || fail "moving the window failed"
timeout 10 xdotool windowsize --sync "$window" 520 400 || fail "sizing the window failed"
placed=$(where_placed)
close_and_wait

# ---- the settings: the program's group, every preference and the positions
# of the main window and of the pages that keep one.
settings=$(find "$work/config" -name '*.ini' -type f | head -n 1)
[[ -n $settings ]] || fail "the program wrote no settings file under XDG_CONFIG_HOME"
tandrel_group=$(awk '/^\[/ { inside = ($0 == "[Tandrel]"); next } inside' "$settings")
[[ -n $tandrel_group ]] || fail "the settings file has no group Tandrel: $(cat "$settings")"
value_of() {
    sed -n "s/^$1=//p" <<<"$tandrel_group"
}
# The defaults of an empty profile, but for the box ticked above.
expected="AllDrvsOnInit hex:0100
SkipCDDrvs hex:0100
SkipNetDrvs hex:0100
Editor text:E.EXE\\0
EditorPrefix hex:00
EditorSuffix hex:00
EditorPrefixPerFile hex:0000
EditorSuffixPerFile hex:0000
EditorMultiFile hex:0000
DateStyle hex:0000
ThreadPriority hex:0100"
while read -r key value; do
    [[ $(value_of "$key") == "$value" ]] ||
        fail "the setting $key is \"$(value_of "$key")\", not \"$value\": $(cat "$settings")"
done <<<"$expected"
for key in DLGMain WNDSearch WNDSettings; do
    [[ $(value_of "$key") == hex:?* ]] || fail "the settings hold no position $key: $(cat "$settings")"
done

back_in_place() {
    [[ $(where_placed) == "$placed" ]]
}
start_program
wait_for 50 back_in_place || fail "the window came back at $(where_placed), not at $placed"
close_and_wait
echo "$test_name: passed (settings in ${settings#"$work"/})"
