#!/usr/bin/env bash
# The end of the desktop session: the program runs on a private Xvfb server,
# the server goes away under it (as at logout), and the program must end by
# itself with exit code 0 and its settings saved.
#   session-end.sh TANDREL
set -u
test_name="session end test"
tandrel=$1
source "$(dirname "$0")/xvfb-session.sh"

start_xvfb
mkdir -p "$work/home" "$work/config"
HOME=$work/home XDG_CONFIG_HOME=$work/config GTK_IM_MODULE= TANDREL_DRIVER= \
    "$tandrel" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tandrel' 2>/dev/null | head -n 1)
[[ -n $window ]] || fail "no window of the program appeared"

kill -TERM "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
wait_for_end
[[ $program_status -eq 0 ]] || fail "the program ended with exit code $program_status"

settings=$(find "$work/config" -name 'user.ini' -type f | head -n 1)
[[ -n $settings ]] || fail "the program saved no settings"
grep -q 'DLGMain' "$settings" || fail "the settings lack the main window's position"
echo "$test_name: passed"
