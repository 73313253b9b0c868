#!/usr/bin/env bash
# No display to run on: DISPLAY unset, and set to a server that is not there.
# The program must say so plainly, end with a non-zero exit code at once, and
# leave the settings it finds as they were.
#   no-display.sh TANDREL
set -u
test_name="no display test"
tandrel=$1
source "$(dirname "$0")/xvfb-session.sh"

mkdir -p "$work/home" "$work/config/tandrel"
printf '[Tandrel]\nAllDrvsOnInit=hex:0000\n' >"$work/config/tandrel/user.ini"
cp "$work/config/tandrel/user.ini" "$work/settings.before"
# A display number no server holds.
absent=4000
while [[ -e /tmp/.X11-unix/X$absent || -e /tmp/.X$absent-lock ]]; do
    absent=$((absent + 1))
done
for display in unset ":$absent"; do
    if [[ $display == unset ]]; then
        environment=(env -u DISPLAY -u WAYLAND_DISPLAY)
    else
        environment=(env -u WAYLAND_DISPLAY DISPLAY="$display")
    fi
    HOME=$work/home XDG_CONFIG_HOME=$work/config TANDREL_DRIVER= \
        timeout 20 "${environment[@]}" "$tandrel" >"$work/program.log" 2>&1
    status=$?
    [[ $status -ne 124 ]] || fail "DISPLAY $display: the program did not end by itself"
    [[ $status -ne 0 ]] || fail "DISPLAY $display: the program ended with exit code 0"
    grep -q 'cannot open the display' "$work/program.log" ||
        fail "DISPLAY $display: no message about the display"
    cmp -s "$work/config/tandrel/user.ini" "$work/settings.before" ||
        fail "DISPLAY $display: the settings changed"
done
echo "$test_name: passed"
