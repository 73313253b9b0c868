#!/usr/bin/env bash
# Drag and drop on the desktop driver under a private Xvfb server, with a
# plain GTK program as the other side: files dragged from it onto a window of
# the window system arrive there by their DOS names, and files dragged from
# that window onto it arrive as a copy and as a move, and the window hears
# how each went.
#   drag-drop.sh PROBE PEER
set -u
test_name="desktop drag test"
probe=$1
peer=$2
source "$(dirname "$0")/xvfb-session.sh"

start_xvfb
files=$work/files
mkdir -p "$files" "$work/config/tandrel-drag-probe"
echo "T: $files" >"$work/config/tandrel-drag-probe/drives"
for name in a.txt b.txt copied.txt moved.txt; do
    echo "$name" >"$files/$name"
done
export HOME=$work XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1 GTK_IM_MODULE='' GTK_USE_PORTAL=0

# Without a window manager the windows stay where they are put: the probe at
# 100,100 and the peer at 500,100, both 300 by 200.
start_probe() {
    "$probe" "$@" >"$work/program.log" 2>&1 &
    program_pid=$!
    probe_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tandrel drag probe$' \
        2>/dev/null | head -n 1)
    [[ -n $probe_window ]] || fail "the probe's window did not appear"
    timeout 10 xdotool windowmove --sync "$probe_window" 100 100 >/dev/null 2>&1
}

stop_both() {
    kill -KILL "$program_pid" "$peer_pid" 2>/dev/null
    wait "$program_pid" "$peer_pid" 2>/dev/null
    program_pid=
    peer_pid=
}

# ---- into the program: the peer drags two files onto the probe.
start_probe target "$work/in.txt"
start_peer 500 100 source "$files/a.txt" "$files/b.txt"
drag 650 200 250 200
wait_for 100 grep -q '^operation: ' "$work/in.txt" || fail "nothing was dropped on the probe"
[[ $(grep '^dropped: ' "$work/in.txt") == $'dropped: T:\\|a.txt\ndropped: T:\\|b.txt' ]] ||
    fail "the probe got other files: $(cat "$work/in.txt")"
# The peer asks for nothing in particular: the desktop's default is a copy (DO_COPY).
grep -qx 'operation: 16' "$work/in.txt" || fail "the drop was no copy: $(cat "$work/in.txt")"
stop_both

# ---- out of the program: the probe drags a file onto the peer, which takes it
# as told; the file stays where it is (the peer moves nothing).
drag_out() {
    local action=$1 file=$2
    start_peer 500 100 target "$action" "$work/peer-$action.txt"
    start_probe source "$work/out-$action.txt" "$files/$file"
    drag 250 200 650 200
    wait_for 100 test -s "$work/peer-$action.txt" || fail "the peer got no $action drop"
    wait_for 100 grep -q '^dragged: ' "$work/out-$action.txt" ||
        fail "the $action drag did not end in the probe"
    [[ $(cat "$work/peer-$action.txt") == "uri: file://$files/$file"$'\n'"action: $action" ]] ||
        fail "the peer got: $(cat "$work/peer-$action.txt")"
    local flags="move=0 successful=1"
    [[ $action == move ]] && flags="move=1 successful=1"
    [[ $(grep -v '^file: ' "$work/out-$action.txt") == "complete: T:\\$file $flags"$'\n'"dragged: TRUE" ]] ||
        fail "the probe heard: $(cat "$work/out-$action.txt")"
    [[ -f $files/$file ]] || fail "the $action drag deleted $file (the target moves, not the source)"
    stop_both
}
drag_out copy copied.txt
drag_out move moved.txt

echo "$test_name: passed"
