# Driving Corvanite from outside through the X server with xdotool; sourced by
# the acceptance test and the benchmark. The caller defines fail().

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
