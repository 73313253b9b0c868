#!/usr/bin/env bash
# The desktop smoke test: runs the program on a private Xvfb server with an
# empty home, waits for the main window, types into it and clicks it, saves a
# picture of the screen, asks the window to close as a window manager would
# and checks that the program ends by itself with exit code 0 (and, with
# require-settings, that it wrote its settings file).
#   desktop-smoke.sh TANDREL XHELPER PICTURE.png [require-settings]
set -u
test_name="desktop smoke test"
tandrel=$1
xhelper=$2
picture=$3
require_settings=no
[[ ${4:-} == require-settings ]] && require_settings=yes
source "$(dirname "$0")/xvfb-session.sh"

start_xvfb
mkdir -p "$work/home" "$work/config"
HOME=$work/home XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1 GTK_IM_MODULE= TANDREL_DRIVER= \
    "$tandrel" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tandrel' 2>/dev/null | head -n 1)
[[ -n $window ]] || fail "no window of the program appeared"
title=$(xdotool getwindowname "$window")
[[ $title == "Tandrel 1.3" ]] || fail "the main window's title is \"$title\""

# Typing and clicking: the program takes them without ending or failing.
timeout 10 xdotool windowfocus --sync "$window" || fail "the main window took no focus"
timeout 10 xdotool type --delay 20 "tandrel" || fail "typing failed"
timeout 10 xdotool key BackSpace Tab || fail "keys failed"
timeout 10 xdotool mousemove --window "$window" 40 40 click 1 || fail "clicking failed"
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the program ended while it was used"

"$xhelper" shot "$picture" || fail "no picture of the screen"
echo "$test_name: the screen is in $picture"

"$xhelper" close "$window" || fail "the close request was not sent"
wait_for_end
[[ $program_status -eq 0 ]] || fail "the program ended with exit code $program_status"

settings=$(find "$work/config" -name '*.ini' -type f | head -n 1)
if [[ -n $settings ]]; then
    echo "$test_name: passed (settings in ${settings#"$work"/})"
elif [[ $require_settings == yes ]]; then
    fail "the program wrote no settings file under XDG_CONFIG_HOME"
else
    echo "$test_name: passed (the program wrote no settings this time)"
fi
