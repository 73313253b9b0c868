#!/usr/bin/env bash
# The desktop driver under a private Xvfb server: a window with an entry field
# is clicked (the field takes the focus), typed into, pictured and asked to
# close; what it saw must be what was typed and clicked.
#   driver-probe.sh PROBE XHELPER PICTURE.png
set -u
test_name="desktop driver test"
probe=$1
xhelper=$2
picture=$3
source "$(dirname "$0")/xvfb-session.sh"

start_xvfb
mkdir -p "$work/files"
touch "$work/files/pick.txt" "$work/files/other.txt"
HOME=$work XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1 GTK_IM_MODULE= GTK_USE_PORTAL=0 \
    PROBE_FILE=$work/files/pick.txt "$probe" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tandrel driver probe$' \
    2>/dev/null | head -n 1)
[[ -n $window ]] || fail "the probe's window did not appear"
timeout 10 xdotool windowfocus --sync "$window" || fail "the window took no focus"
# A click on the window itself, then one into the field (20..300, 60..80 from
# the bottom of a window 120 high).
timeout 10 xdotool mousemove --sync --window "$window" 10 10 click 1 || fail "clicking failed"
timeout 10 xdotool mousemove --sync --window "$window" 60 50 click 1 || fail "clicking failed"
sleep 0.3
timeout 10 xdotool type --delay 30 "Hello drivrX" || fail "typing failed"
timeout 10 xdotool key BackSpace Left || fail "keys failed"
timeout 10 xdotool type --delay 30 "e" || fail "typing failed"
# Through the desktop's clipboard: the whole text copied and pasted at its end.
timeout 10 xdotool key End shift+Home ctrl+c End ctrl+v || fail "keys failed"
sleep 0.5
"$xhelper" shot "$picture" || fail "no picture of the screen"
echo "$test_name: the screen is in $picture"

# The desktop's file chooser, opened on the probe's file, answers with it.
timeout 10 xdotool key ctrl+o || fail "keys failed"
chooser=$(timeout 20 xdotool search --sync --onlyvisible --name '^Probe chooser$' 2>/dev/null |
    head -n 1)
[[ -n $chooser ]] || fail "the file chooser did not appear"
sleep 1
"$xhelper" shot "${picture%.png}-chooser.png" || fail "no picture of the chooser"
timeout 10 xdotool windowfocus --sync "$chooser" || fail "the chooser took no focus"
timeout 10 xdotool key Return || fail "keys failed"
wait_for 100 grep -q '^chosen: ' "$work/program.log" || fail "the file chooser gave no answer"
grep -qx "chosen: $work/files/pick.txt" "$work/program.log" || fail "the chooser chose wrongly"

# Moved and sized by the desktop (as a window manager would): the window
# system hears of it. The screen is 800 high; its y goes up from the bottom.
timeout 10 xdotool windowmove --sync "$window" 200 100 || fail "moving failed"
timeout 10 xdotool windowsize --sync "$window" 400 150 || fail "sizing failed"
sleep 1

"$xhelper" close "$window" || fail "the close request was not sent"
wait_for_end
[[ $program_status -eq 0 ]] || fail "the probe ended with exit code $program_status"
grep -qx 'typed: Hello driverHello driver' "$work/program.log" || fail "the field did not get the keys"
grep -qx 'clicks: 1' "$work/program.log" || fail "the window did not get its click"
grep -qx 'place: 200 550 400 150' "$work/program.log" || fail "the move and size did not arrive"
echo "$test_name: passed"
