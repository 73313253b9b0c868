#!/usr/bin/env bash
# The program installed without its message file and its help library: it
# starts, a question it asks still shows as a box with its buttons (its text
# comes from the missing file, so it is empty), the answer is taken, Help does
# nothing, and the program ends normally with its settings saved.
#   missing-files.sh TANDREL XHELPER PICTURE.png
# shellcheck disable=SC2086
set -u
test_name="missing files test"
tandrel=$1
xhelper=$2
picture=$3
source "$(dirname "$0")/xvfb-session.sh"

# Window-relative places at display scale 1 in the main window of a first
# run: the start-path field, Add..., the start-path list, Help; and in the
# question box, its Yes and Help buttons.
path_field="200 253"
add_button="42 277"
path_list="12 155 340 68"
help_button="411 245"
box_yes="37 86"
box_help="222 86"

start_xvfb
mkdir -p "$work/bin" "$work/tree/Docs" "$work/config/tandrel"
cp "$tandrel" "$work/bin/tandrel"
echo "C: $work/tree" >"$work/config/tandrel/drives"
launch_tandrel "$work/bin/tandrel"

visible_windows() {
    xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l
}
windows_are() {
    [[ $(visible_windows) -eq $1 ]]
}
click_in() {
    local target=$1 x y
    read -r x y <<<"$2"
    timeout 10 xdotool mousemove --window "$target" "$x" "$y" click 1 || fail "clicking at $2 failed"
}
alive() {
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended $1"
}

"$xhelper" shot-window "$window" "$work/before.png" || fail "no picture of the window"

# A new start path is added with the question whether its subdirectories
# are searched too.
click_in "$window" "$path_field"
timeout 10 xdotool key End BackSpace BackSpace BackSpace || fail "keys failed"
timeout 10 xdotool type --delay 20 'C:\Docs' || fail "typing failed"
click_in "$window" "$add_button"
wait_for 100 windows_are 2 || fail "no question box appeared ($(visible_windows) windows)"
box=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx "$window" | head -n 1)
"$xhelper" shot "$picture" || fail "no picture of the screen"
echo "$test_name: the question box is in $picture"

# Help in the box finds no library: the box stays and nothing else opens.
click_in "$box" "$box_help"
sleep 0.5
alive "after Help in the question box"
windows_are 2 || fail "Help in the box left $(visible_windows) windows"

click_in "$box" "$box_yes"
wait_for 100 windows_are 1 || fail "the question box did not close"
added=no
for ((i = 0; i < 20; ++i)); do
    sleep 0.1
    "$xhelper" shot-window "$window" "$work/after.png" || continue
    if "$xhelper" differ "$work/before.png" "$work/after.png" $path_list >/dev/null; then
        added=yes
        break
    fi
done
[[ $added == yes ]] || fail "the answered path was not listed"

# Help on the page and F1 find no library either.
click_in "$window" "$help_button"
timeout 10 xdotool key F1 || fail "keys failed"
sleep 0.5
alive "after Help"
windows_are 1 || fail "Help left $(visible_windows) windows"

"$xhelper" close "$window" || fail "the close request was not sent"
wait_for_end
[[ $program_status -eq 0 ]] || fail "the program ended with exit code $program_status"
settings=$(find "$work/config" -name 'user.ini' -type f | head -n 1)
[[ -n $settings ]] || fail "the program saved no settings"
grep -q 'DLGMain' "$settings" || fail "the settings lack the main window's position"
echo "$test_name: passed"
