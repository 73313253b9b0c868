# What the desktop tests share (sourced): a private Xvfb server on a free
# display, a scratch folder, waits with limits, a drag with the mouse, the
# plain GTK peer program of the drag tests (the test sets peer), and the end
# of the server, the peer and the program under test whatever happens. The
# test sets program_pid.
work=$(mktemp -d)
xvfb_pid=
# A desktop of the test's own: settings kept in memory, local files only, no
# accessibility bus, so nothing reaches for a session bus that is not there.
export GSETTINGS_BACKEND=memory GIO_USE_VFS=local NO_AT_BRIDGE=1
program_pid=
peer_pid=

cleanup() {
    [[ -n $program_pid ]] && kill -KILL "$program_pid" 2>/dev/null
    [[ -n $peer_pid ]] && kill -KILL "$peer_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill -TERM "$xvfb_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "${test_name:-desktop test}: $*" >&2
    if [[ -s $work/program.log ]]; then
        echo "--- the program's output:" >&2
        cat "$work/program.log" >&2
    fi
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; ++i)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Starts Xvfb on a display number nobody uses (the server picks it, so tests
# running at the same time never meet) and points DISPLAY at it.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    local display=:$(tr -d '[:space:]' <"$work/display")
    wait_for 100 xdpyinfo -display "$display" || fail "Xvfb does not answer on $display"
    export DISPLAY=$display
}

# Starts the program $1 of a first run, its settings and drive file in
# $work/config and its home in $work/home, and waits for its main window,
# which it puts at the screen's top left corner (window).
launch_tandrel() {
    mkdir -p "$work/home" "$work/config/tandrel"
    HOME=$work/home XDG_CONFIG_HOME=$work/config GTK_IM_MODULE='' GTK_USE_PORTAL=0 \
        TANDREL_DRIVER='' "$1" >"$work/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tandrel' 2>/dev/null |
        head -n 1)
    [[ -n $window ]] || fail "no window of the program appeared"
    timeout 10 xdotool windowmove --sync "$window" 0 0 >/dev/null 2>&1
    sleep 0.5
}

# Waits up to 10 seconds for the program to end by itself; its exit code is
# left in program_status.
wait_for_end() {
    local ended=
    for ((i = 0; i < 100; ++i)); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            ended=yes
            break
        fi
        sleep 0.1
    done
    [[ -n $ended ]] || fail "the program did not end within 10 seconds of the close request"
    wait "$program_pid"
    program_status=$?
    program_pid=
}

# Starts the peer program ($peer) with the arguments after $1,$2 and puts its
# window there.
start_peer() {
    local x=$1 y=$2
    shift 2
    PEER_X=$x PEER_Y=$y "$peer" "$@" >"$work/peer.log" 2>&1 &
    peer_pid=$!
    peer_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Drag peer$' \
        2>/dev/null | head -n 1)
    [[ -n $peer_window ]] || fail "the peer's window did not appear: $(cat "$work/peer.log")"
    timeout 10 xdotool windowmove --sync "$peer_window" "$x" "$y" >/dev/null 2>&1
}

# Presses button 1 at $1,$2 of the screen, moves in steps to $3,$4 and lets go.
drag() {
    local x=$1 y=$2 to_x=$3 to_y=$4
    timeout 10 xdotool mousemove --sync "$x" "$y" || fail "moving the pointer failed"
    sleep 0.3
    timeout 10 xdotool mousedown 1 || fail "pressing failed"
    local steps=20
    for ((s = 1; s <= steps; ++s)); do
        timeout 10 xdotool mousemove "$((x + (to_x - x) * s / steps))" "$((y + (to_y - y) * s / steps))" ||
            fail "moving the pointer failed"
        sleep 0.05
    done
    sleep 0.5
    timeout 10 xdotool mouseup 1 || fail "letting go failed"
}
