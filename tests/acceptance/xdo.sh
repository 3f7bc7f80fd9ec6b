# Driving Corvanite from outside through the X server with xdotool; sourced by
# the whole-program tests and the benchmark. The benchmark defines fail()
# itself; the tests call test_prologue.

# The start every test script shares: a work folder ($work), the processes
# to end at exit (whatever pids the variables below hold), fail() showing the
# end of LOG (a file name or pattern in $work), and step titles.
# usage: test_prologue LOG
test_prologue() {
    work=$(mktemp -d)
    fail_log=$1
    pid="" pid2="" server_pid="" source_pid="" wm_pid="" saver_pid="" bus_pid=""
    trap test_cleanup EXIT
    fail() {
        echo "FAIL: $*"
        echo "--- $fail_log:"
        (cd "$work" && tail -n 30 $fail_log) 2> /dev/null || true
        exit 1
    }
    step() { echo "== $*"; }
}
test_cleanup() {
    for p in $pid $pid2 $server_pid $source_pid $wm_pid $saver_pid $bus_pid; do
        kill "$p" 2> /dev/null || true
    done
    rm -rf "$work"
}

# Runs COMMAND... every 0.1 s until it succeeds, at most N times.
# usage: poll N COMMAND...
poll() {
    n=$1
    shift
    for _ in $(seq "$n"); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# The live processes below PID, at any depth.
descendants() {
    for c in $(pgrep -P "$1"); do echo "$c"; descendants "$c"; done
}
# Those of the PIDs given that still live (a zombie counts as gone).
alive() {
    for p in "$@"; do
        s=$(ps -o stat= -p "$p" 2> /dev/null) || continue
        case $s in Z*) ;; *) echo "$p" ;; esac
    done
}

# The first visible window whose name matches, waiting up to 30 s. (A search
# can die on a window destroyed while it walks the tree: it is simply retried.)
find_window() {
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits until no visible window has that name.
wait_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' did not go away"
}

# Starts a private session bus (dbus-daemon) for the test and exports its
# address; sets bus_pid, which test_cleanup ends. Needs $work.
start_session_bus() {
    dbus-daemon --session --nofork --print-address=1 > "$work/bus" 2> /dev/null &
    bus_pid=$!
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS
}

# Types a path into the file dialog that is up, and confirms it.
answer_file_dialog() {
    dialog=$(find_window '^Open$') || fail "file dialog did not appear"
    xdotool windowfocus --sync "$dialog" 2> /dev/null || true
    sleep 0.5
    xdotool type --delay 5 "$1"
    sleep 0.3
    xdotool key Return
    wait_gone '^Open$'
}

# Media > Open file (the menu's first entry) on the main window WINDOW.
open_file_dialog() {
    xdotool windowfocus --sync "$1" 2> /dev/null || true
    xdotool mousemove --window "$1" 20 10 click 1
    sleep 0.5
    xdotool key Down Return
}

# Starts a server program that prints its port and serves until its stdin
# closes; its stdin is a pipe held open on file descriptor FD (8 or 9) until
# the script ends. Sets started_pid and started_port. Needs $work.
# usage: start_server FD PROGRAM [ARGS...]
start_server() {
    fd=$1
    shift
    mkfifo "$work/keep$fd"
    "$@" < "$work/keep$fd" > "$work/port$fd" &
    started_pid=$!
    eval "exec $fd> \"\$work/keep$fd\""
    for _ in $(seq 50); do [ -s "$work/port$fd" ] && break; sleep 0.1; done
    started_port=$(cat "$work/port$fd")
    [ -n "$started_port" ] || fail "$1 gave no port"
}

# Esc to the player's main window WINDOW, then waits (up to 10 s) for the
# player, $pid, to end; sets exit_status and clears pid.
escape_and_wait() {
    xdotool windowfocus --sync "$1" 2> /dev/null || true
    xdotool key Escape
    for _ in $(seq 200); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2> /dev/null && fail "still running 10 s after Esc"
    exit_status=0
    wait "$pid" || exit_status=$?
    pid=""
}
