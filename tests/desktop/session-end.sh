#!/usr/bin/env bash
# The end of the desktop session: the program runs on a private Xvfb server,
# the server goes away under it (as at logout), and the program must end by
# itself with exit code 0 and its settings saved. With "searching", the
# server goes while a search of a large folder is filling the results.
#   session-end.sh TANDREL [searching XHELPER]
# shellcheck disable=SC2086
set -u
tandrel=$1
mode=${2:-idle}
xhelper=${3:-}
test_name="session end test${2:+ ($mode)}"
source "$(dirname "$0")/xvfb-session.sh"

# Window-relative places at display scale 1 in the main window of a first
# run: the Go! button and the Stop button, which is enabled while a search
# runs.
go_button="411 149"
stop_button="382 167 60 26"
files=60000

start_xvfb
mkdir -p "$work/home" "$work/config/tandrel" "$work/tree/many"
if [[ $mode == searching ]]; then
    (cd "$work/tree" && seq -f 'many/%g.txt' 1 "$files" | xargs touch) ||
        fail "cannot make the folder of $files files"
fi
echo "C: $work/tree" >"$work/config/tandrel/drives"
launch_tandrel "$tandrel"

if [[ $mode == searching ]]; then
    "$xhelper" shot-window "$window" "$work/idle.png" || fail "no picture of the window"
    read -r x y <<<"$go_button"
    timeout 10 xdotool mousemove --window "$window" "$x" "$y" click 1 || fail "clicking Go! failed"
    searching=no
    for ((i = 0; i < 50; ++i)); do
        "$xhelper" shot-window "$window" "$work/searching.png" || continue
        if "$xhelper" differ "$work/idle.png" "$work/searching.png" $stop_button >/dev/null; then
            searching=yes
            break
        fi
        sleep 0.1
    done
    [[ $searching == yes ]] || fail "the search did not start"
fi

kill -TERM "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
wait_for_end
[[ $program_status -eq 0 ]] || fail "the program ended with exit code $program_status"

settings=$(find "$work/config" -name 'user.ini' -type f | head -n 1)
[[ -n $settings ]] || fail "the program saved no settings"
grep -q 'DLGMain' "$settings" || fail "the settings lack the main window's position"
leftovers=$(find "$work/config" -name 'user.ini.*' ! -name 'user.ini.lock')
[[ -z $leftovers ]] || fail "the settings folder holds $leftovers"
echo "$test_name: passed"
