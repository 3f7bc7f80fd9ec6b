#!/bin/sh
# Corvanite's benchmark: builds in release mode and prints medians over RUNS
# runs (default 5) of start-up, playback and the event path, with the floors
# and, where installed, VLC and mpv measured in the same run.
#   sh bench/run.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
sh scripts/install-deps.sh
command -v /usr/bin/time > /dev/null || { [ "$(id -u)" -eq 0 ] && apt-get install -y -q time > /dev/null; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANITE_TESTS=OFF \
      -DCORVANITE_BENCH=ON > /dev/null
cmake --build build-bench > /dev/null
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
bin=$PWD/build-bench
app=$bin/src/corvanite
work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT

# A private X server that peers running as another user may use too.
for n in 71 72 73 74 75 76 77 78 79; do [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -ac -screen 0 1920x1080x24 > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
sleep 1

echo "making a 10 s 1920x1080 H.264 clip..."
clip=$work/clip1080.mp4
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=25:d=10" \
    -f lavfi -i "sine=f=440:d=10" -c:v libx264 -preset fast -pix_fmt yuv420p -c:a aac \
    -shortest -movflags +faststart "$clip"

fail() { echo "bench: $*" >&2; exit 1; }
. tests/acceptance/xdo.sh
no_window() { ! xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
# Waits up to 10 s for PID to end, then kills it: no row waits forever on a
# program that missed its cue. Prints what happened on stderr.
reap() { # PID WHAT
    for _ in $(seq 100); do kill -0 "$1" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2> /dev/null; then
        echo "bench: $2 was still running 10 s later: killed" >&2
        kill -9 "$1" 2> /dev/null || true
    fi
    wait "$1" 2> /dev/null || true
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
as_user() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- env HOME="$work/home" DISPLAY="$DISPLAY" "$@"; else "$@"; fi; }
mkdir -p "$work/home" && chmod 777 "$work/home"
# The program as_user started: runuser's child when root.
started() { if [ "$(id -u)" -eq 0 ]; then pgrep -P "$1" | head -n 1; else echo "$1"; fi; }

# Corvanite's window and video area sizes, read off the X server.
"$app" > /dev/null 2>&1 &
probe_pid=$!
main=$(find_window '^Corvanite$')
eval "$(xdotool getwindowgeometry --shell "$main")"
win_w=$WIDTH win_h=$HEIGHT
# The video area: 7 px margins beside it, so the native window WIDTH - 14 wide.
video=$(xwininfo -tree -id "$main" | awk -v w=$((win_w - 14)) '{ for (i = 1; i <= NF; i++) if ($i ~ "^" w "x[0-9]+\\+") { split($i, g, /[x+]/); print g[1], g[2]; exit } }')
kill "$probe_pid"; wait "$probe_pid" 2> /dev/null || true
vid_w=${video% *} vid_h=${video#* }
echo "window ${win_w}x${win_h}, video area ${vid_w}x${vid_h}"

startup() { # NAME COMMAND...
    i=0; while [ $i -lt "$runs" ]; do "$@" 2> /dev/null || true; i=$((i + 1)); done | median
}
s_app=$(startup "$bin/bench/startup_probe" Corvanite "$app")
s_floor=$(startup "$bin/bench/startup_probe" BareFloor "$bin/bench/bare_window" "$win_w" "$win_h")
s_vlc=- s_mpv=-
command -v vlc > /dev/null && s_vlc=$(startup as_user "$bin/bench/startup_probe" "VLC media player" vlc --no-qt-privacy-ask)
command -v mpv > /dev/null && s_mpv=$(startup "$bin/bench/startup_probe" mpv mpv --no-config --force-window=yes --idle=yes)

# How soon it answers: keys to the Open button sent as soon as the window maps,
# and the same keys 4 s later; the longest wait for an answer to a ping from
# the X server in the first 3 s. Prints "tti key_early key_late stall".
answer() {
    i=0; : > "$work/a0"; : > "$work/a4"
    while [ $i -lt "$runs" ]; do
        "$bin/bench/answer_probe" 0 "$app" >> "$work/a0" 2> /dev/null || true
        "$bin/bench/answer_probe" 4000 "$app" >> "$work/a4" 2> /dev/null || true
        i=$((i + 1))
    done
    echo "$(cut -d' ' -f3 "$work/a0" | median) $(cut -d' ' -f2 "$work/a0" | median)" \
         "$(cut -d' ' -f2 "$work/a4" | median) $(cut -d' ' -f4 "$work/a0" "$work/a4" | median)"
}
set -- $(answer); a_tti=$1 a_early=$2 a_late=$3 a_stall=$4

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kib() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }
# Proportional set size (KiB): each shared page counted once across the
# processes that map it, where RSS summed counts it once per process.
pss_kib() { awk '/^Pss:/ { print $2; f = 1 } END { if (!f) print 0 }' "/proc/$1/smaps_rollup" 2> /dev/null || echo 0; }
# PID and every process below it (descendants: tests/acceptance/xdo.sh).
tree_pss_kib() { t=0; for p in "$1" $(descendants "$1"); do t=$((t + $(pss_kib "$p"))); done; echo "$t"; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
# The player and its playback process (corvanite-play), which decodes and
# draws: their CPU ticks, and the sum of their peaks (KiB).
play_pid() { pgrep -P "$1" -x corvanite-play | head -n 1; }
player_ticks() { t=$(cpu_ticks "$1"); c=$(play_pid "$1"); [ -n "$c" ] && t=$((t + $(cpu_ticks "$c"))); echo "$t"; }
player_peak_kib() { k=$(peak_kib "$1"); c=$(play_pid "$1"); [ -n "$c" ] && k=$((k + $(peak_kib "$c"))); echo "$k"; }
# Peak RSS of the page helper and every Chromium process below it (KiB).
page_peak_kib() {
    helper=$(pgrep -P "$1" -x corvanite-page) || { echo 0; return; }
    total=$(peak_kib "$helper")
    for p in $(pgrep -f QtWebEngineProcess); do
        # only ours: below the helper
        q=$p; while [ "$q" -gt 1 ] && [ "$q" != "$helper" ]; do q=$(awk '{ print $4 }' "/proc/$q/stat" 2> /dev/null || echo 1); done
        [ "$q" = "$helper" ] && total=$((total + $(peak_kib "$p")))
    done
    echo "$total"
}

# Corvanite plays the clip to its end, driven through its own Open dialog;
# CPU counted from confirming the dialog to the end. Prints "cpu peak page",
# or nothing (and why, on stderr) when the player missed a cue.
play_corvanite() {
    log=$work/play.log
    QT_LOGGING_RULES="corvanite.engine.trace.debug=true" "$app" > "$log" 2>&1 &
    pid=$!
    if ! main=$(find_window '^Corvanite$'); then
        echo "bench: no Corvanite window" >&2
        # Gone already: how it ended, and the last it said.
        kill "$pid" 2> /dev/null ||
            { wait "$pid"; echo "bench: the player had ended, status $?:" >&2; tail -n 5 "$log" >&2; }
        reap "$pid" "the player"; return 0
    fi
    sleep 0.5
    open_file_dialog "$main"
    if ! dialog=$(find_window '^Open$'); then
        echo "bench: the Open dialog did not appear" >&2; kill "$pid"; reap "$pid" "the player"
        return 0
    fi
    # As the tests type a path: the dialog's completer follows each key.
    xdotool windowfocus --sync "$dialog" 2> /dev/null || true
    sleep 0.5; xdotool type --delay 5 "$clip"; sleep 0.3
    start=$(player_ticks "$pid")
    xdotool key Return
    if ! poll 100 no_window '^Open$'; then
        echo "bench: the Open dialog did not take the path" >&2; kill "$pid"
        reap "$pid" "the player"; return 0
    fi
    for _ in $(seq 200); do grep -q VLC_EVT_TIME_CHANGED "$log" && break; sleep 0.05; done
    last=0 still=0 tick=0 pss_app=0 pss_play=0
    while [ "$still" -lt 10 ]; do
        now=$(grep -c VLC_EVT_TIME_CHANGED "$log" || true)
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
        # The PSS of each, sampled every half second while it plays: the peak.
        if [ $((tick % 5)) = 0 ] && [ "$still" = 0 ]; then
            pss_app=$(max "$pss_app" "$(pss_kib "$pid")")
            c=$(play_pid "$pid"); [ -n "$c" ] && pss_play=$(max "$pss_play" "$(pss_kib "$c")")
        fi
        tick=$((tick + 1))
        sleep 0.1
    done
    # The last second was idle (the clip had ended); it is counted.
    end=$(player_ticks "$pid")
    peak=$(player_peak_kib "$pid")
    page=$(page_peak_kib "$pid")
    app_peak=$(peak_kib "$pid") c=$(play_pid "$pid"); play_peak=0
    [ -n "$c" ] && play_peak=$(peak_kib "$c")
    xdotool windowfocus --sync "$main" 2> /dev/null || true
    xdotool key Escape; reap "$pid" "the player after Esc"
    echo "$(echo "$start $end" | awk '{ printf "%.2f", ($2 - $1) / 100 }') $peak $page" \
         "$app_peak $pss_app $play_peak $pss_play"
}
play_floor() { "$bin/bench/vlc_floor" "$clip" "$vid_w" "$vid_h" 2> /dev/null; }
play_time() { # [as_user] COMMAND...: whole-process user+sys and peak RSS
    runner=""
    [ "$1" = as_user ] && { runner=as_user; shift; }
    $runner /usr/bin/time -f "%U %S %M" -o "$work/home/t" "$@" > /dev/null 2>&1 || true
    awk '{ printf "%.2f %s\n", $1 + $2, $3 }' "$work/home/t"
}
collect() { # FUNCTION...: runs it RUNS times; prints "median-cpu median-peak [median-page]"
    i=0; : > "$work/c"
    while [ $i -lt "$runs" ]; do "$@" >> "$work/c" || true; i=$((i + 1)); done
    echo "$(cut -d' ' -f1 "$work/c" | median) $(cut -d' ' -f2 "$work/c" | median)" \
         "$(cut -d' ' -f3 "$work/c" | grep . | median)"
}
set -- $(collect play_corvanite); p_app=$1 m_app=$2 m_page=${3:-0}
# The player and its playback process apart: peak RSS and peak PSS of each.
col() { cut -d' ' -f"$1" "$work/c" | grep . | median; }
r_player=$(col 4) q_player=$(col 5) r_play=$(col 6) q_play=$(col 7)

# The same build with a playback process that does not confine itself (a
# bench-only build of it, beside copies of the program and its page helper):
# what the confinement costs at start-up and while playing.
# The two alternate, run by run, so that the machine's drift falls on both.
confined_app=$app
mkdir -p "$work/unconfined"
cp "$bin/src/corvanite" "$bin/src/corvanite-page" "$work/unconfined/"
cp "$bin/bench/corvanite-play-unconfined" "$work/unconfined/corvanite-play"
: > "$work/k1"; : > "$work/k0"; : > "$work/ks1"; : > "$work/ks0"
i=0
while [ $i -lt "$runs" ]; do
    for side in 1 0; do
        if [ $side = 1 ]; then app=$confined_app; else app=$work/unconfined/corvanite; fi
        "$bin/bench/startup_probe" Corvanite "$app" >> "$work/ks$side" 2> /dev/null || true
        play_corvanite >> "$work/k$side" || true
    done
    i=$((i + 1))
done
app=$confined_app
s_confined=$(median < "$work/ks1") s_unconfined=$(median < "$work/ks0")
p_confined=$(cut -d' ' -f1 "$work/k1" | median) p_unconfined=$(cut -d' ' -f1 "$work/k0" | median)
# Sound to a PulseAudio null sink of the benchmark's own: the engine's own
# output (the playback process hands it over in memory) against libvlc's
# own output in the playback process, alternating run by run.
sound_own=- sound_libvlc=- server_own=- server_libvlc=- wakes_own=- wakes_libvlc=-
if command -v pulseaudio > /dev/null; then
    mkdir -m 700 "$work/pulse-runtime"
    XDG_RUNTIME_DIR=$work/pulse-runtime HOME=$work/home pulseaudio -n --daemonize=no \
        --exit-idle-time=-1 --use-pid-file=no --log-level=error \
        --load="module-null-sink sink_name=bench rate=48000" --load=module-native-protocol-unix &
    pulse_pid=$!
    sleep 1
    # The server's own cost of each run: its processor time (s) and its
    # threads' wake-ups (voluntary context switches).
    server() {
        t=$(awk '{print $14 + $15}' "/proc/$pulse_pid/stat")
        w=$(cat /proc/"$pulse_pid"/task/*/status | awk '/^voluntary_ctxt/ { s += $2 } END { print s }')
        echo "$t $w"
    }
    # usage: played OUT SERVER_OUT [--libvlc] FILE
    played() {
        out=$1 srv=$2; shift 2
        before=$(server)
        XDG_RUNTIME_DIR=$work/pulse-runtime HOME=$work/home "$bin/bench/sound_cost" "$@" >> "$out" || true
        echo "$before $(server)" | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f %d\n", ($3 - $1) / hz, $4 - $2 }' >> "$srv"
    }
    : > "$work/so1"; : > "$work/so0"; : > "$work/sv1"; : > "$work/sv0"; : > "$work/sa1"; : > "$work/sa0"
    tone=$work/tone-10s.wav
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc='0.5*sin(2*PI*440*t)':s=48000:d=10" \
        -ac 2 "$tone"
    i=0
    while [ $i -lt "$runs" ]; do
        played "$work/so1" "$work/sv1" "$clip"
        played "$work/so0" "$work/sv0" --libvlc "$clip"
        played /dev/null "$work/sa1" "$tone"
        played /dev/null "$work/sa0" --libvlc "$tone"
        i=$((i + 1))
    done
    kill "$pulse_pid" 2> /dev/null; wait "$pulse_pid" 2> /dev/null || true
    sound_own=$(median < "$work/so1") sound_libvlc=$(median < "$work/so0")
    server_own=$(cut -d' ' -f1 "$work/sa1" | median) server_libvlc=$(cut -d' ' -f1 "$work/sa0" | median)
    wakes_own=$(cut -d' ' -f2 "$work/sa1" | median) wakes_libvlc=$(cut -d' ' -f2 "$work/sa0" | median)
fi
set -- $(collect play_floor); p_floor=$1 m_floor=$2
p_cvlc=- m_cvlc=- p_mpv=- m_mpv=-
q_cvlc=-
if command -v cvlc > /dev/null; then
    set -- $(collect play_time as_user cvlc --play-and-exit "$clip"); p_cvlc=$1 m_cvlc=$2
    # Its PSS while it plays, sampled every half second: the peak.
    cvlc_pss() {
        as_user cvlc --play-and-exit "$clip" > /dev/null 2>&1 &
        v=$! q=0
        while kill -0 "$v" 2> /dev/null; do
            c=$(started "$v"); [ -n "$c" ] && q=$(max "$q" "$(tree_pss_kib "$c")")
            sleep 0.5
        done
        wait "$v" 2> /dev/null || true
        echo "$q"
    }
    i=0; : > "$work/v"
    while [ $i -lt "$runs" ]; do cvlc_pss >> "$work/v"; i=$((i + 1)); done
    q_cvlc=$(median < "$work/v")
fi
if command -v mpv > /dev/null; then
    set -- $(collect play_time mpv --no-config --really-quiet "$clip"); p_mpv=$1 m_mpv=$2
fi

# The page beside the film: libvlc plays the 1080p clip while the page helper
# shows no page, an ordinary animated ad, or a page that spins a core (which
# the guard lets run for 15 s, longer than the clip). Prints "cpu lost shown".
mkdir -p "$work/pages/sociality"
cat > "$work/pages/sociality/css.htm" << 'EOF'
<!doctype html><html><head><meta charset="utf-8"><title>ad</title><style>
body{margin:0;background:#fff;font:16px sans-serif;overflow:hidden}
.s{position:absolute;width:60px;height:60px;animation:m 3s ease-in-out infinite alternate}
.a{background:#e33;top:20px}.b{background:#3a3;top:120px;border-radius:50%;animation-delay:-1s}
.c{background:#33e;top:220px;animation-delay:-2s;transform:rotate(45deg)}
@keyframes m{from{left:10px}to{left:600px}}
h1{position:absolute;right:20px;top:60px;animation:p 1s ease-in-out infinite alternate}
@keyframes p{from{transform:scale(1);opacity:.6}to{transform:scale(1.2);opacity:1}}
</style></head><body><div class="s a"></div><div class="s b"></div><div class="s c"></div>
<h1>Big sale!</h1></body></html>
EOF
echo "<html><title>spin</title><script>onload=()=>setTimeout(()=>{for(;;){}},100)</script></html>" \
    > "$work/pages/sociality/spin.htm"
(cd "$work/pages" && exec python3 -m http.server 0 --bind 127.0.0.1 > "$work/http.log" 2>&1) &
http_pid=$!
for _ in $(seq 50); do grep -q "port" "$work/http.log" && break; sleep 0.1; done
http_port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/http.log" | head -n 1)
root_window=$(xwininfo -root | awk '/Window id/ { print $4 }')
beside_page() { # PAGE or "none"
    helper_pid=""
    if [ "$1" != none ]; then
        mkfifo "$work/helper_in"
        "$bin/src/corvanite-page" --parent-window "$((root_window))" --size 648x359 \
            < "$work/helper_in" > /dev/null 2>&1 &
        helper_pid=$!
        exec 7> "$work/helper_in"
        echo "navigate http://127.0.0.1:$http_port/sociality/$1" >&7
        sleep 3 # the page loads and runs
    fi
    "$bin/bench/vlc_floor" "$clip" "$vid_w" "$vid_h" 2> /dev/null | awk '{ print $1, $3, $4 }'
    if [ -n "$helper_pid" ]; then
        exec 7>&-
        reap "$helper_pid" "the page helper after its input closed"
        rm -f "$work/helper_in"
    fi
}
# The page's weight: the PSS of the helper and its Chromium processes 4 s
# after it was told to show the animated ad, against the floor, a bare Qt
# WebEngine view showing the ad at the same size with the helper's switches
# (bench/page_floor). Both run with Chromium's sandbox, as a user runs them
# (as nobody when root), and with the user's switches SWITCHES added.
# Prints "helper floor" (KiB).
as_page_user() { # SWITCHES COMMAND...
    switches=$1; shift
    as_user env -u QTWEBENGINE_DISABLE_SANDBOX QTWEBENGINE_CHROMIUM_FLAGS="$switches" "$@"
}
ad_url=http://127.0.0.1:$http_port/sociality/css.htm
# Once a window is named after the ad (the page has loaded), 2 s later: the
# largest of 4 samples of the PSS of what RUNNER started, half a second apart.
shown_pss() { # RUNNER
    poll 100 xdotool search --name '^ad$' > /dev/null || echo "bench: the ad did not show" >&2
    sleep 2
    q=0
    for _ in 1 2 3 4; do q=$(max "$q" "$(tree_pss_kib "$(started "$1")")"); sleep 0.5; done
    echo "$q"
}
page_weight() { # SWITCHES
    mkfifo "$work/helper_in"
    as_page_user "$1" "$bin/src/corvanite-page" --parent-window "$((root_window))" \
        --size 648x359 < "$work/helper_in" > /dev/null 2>&1 &
    runner=$!
    exec 7> "$work/helper_in"
    echo "navigate $ad_url" >&7
    helper=$(shown_pss "$runner")
    exec 7>&-
    reap "$runner" "the page helper after its input closed"
    rm -f "$work/helper_in"
    as_page_user "$1" "$bin/bench/page_floor" "$ad_url" 648 359 > /dev/null 2>&1 &
    runner=$!
    floor=$(shown_pss "$runner")
    kill "$(started "$runner")" 2> /dev/null; reap "$runner" "the page floor"
    echo "$helper $floor"
}
# Chromium's options for an embedder of one page, each added to the
# helper's own switches (and the floor's).
weight_rows=""
for switches in "" --renderer-process-limit=1 --disable-features=SpareRendererForSitePerProcess \
    --enable-low-end-device-mode --js-flags=--max-old-space-size=16 --single-process; do
    i=0; : > "$work/w"
    while [ $i -lt "$runs" ]; do page_weight "$switches" >> "$work/w"; i=$((i + 1)); done
    weight_rows="$weight_rows${switches:-none} $(cut -d' ' -f1 "$work/w" | median) $(cut -d' ' -f2 "$work/w" | median)
"
done
set -- $(echo "$weight_rows" | head -n 1); w_page=$2 w_floor=$3

page_rows=""
for page in none css.htm spin.htm; do
    i=0; : > "$work/p"
    while [ $i -lt "$runs" ]; do beside_page "$page" >> "$work/p"; i=$((i + 1)); done
    page_rows="$page_rows$page $(cut -d' ' -f1 "$work/p" | median) $(cut -d' ' -f2 "$work/p" | median) $(cut -d' ' -f3 "$work/p" | median)
"
done
kill "$http_pid" 2> /dev/null || true

# The event path: UI time per refresh, and the longest stall of the UI loop.
i=0; : > "$work/e"
while [ $i -lt "$runs" ]; do "$bin/bench/event_path" "$clip" 2> /dev/null >> "$work/e" || true; i=$((i + 1)); done
e_refresh=$(cut -d' ' -f1 "$work/e" | median)
e_gap=$(cut -d' ' -f2 "$work/e" | median)
e_count=$(cut -d' ' -f3 "$work/e" | median)

# A dead sftp server, then a clip opened without Stop: ms from that Open to
# the clip's first picture, and the playback processes left.
i=0; : > "$work/d"
while [ $i -lt "$runs" ]; do "$bin/bench/dead_server" "$clip" 2> /dev/null >> "$work/d" || true; i=$((i + 1)); done
d_picture=$(cut -d' ' -f1 "$work/d" | median)
d_players=$(cut -d' ' -f2 "$work/d" | median)

# Ten thousand opens from a client: the longest open on the UI thread, and
# the largest gap of a 1 ms UI timer through them (ms).
i=0; : > "$work/o"
while [ $i -lt "$runs" ]; do "$bin/bench/open_flood" "$clip" 2> /dev/null >> "$work/o" || true; i=$((i + 1)); done
o_call=$(cut -d' ' -f1 "$work/o" | median)
o_gap=$(cut -d' ' -f2 "$work/o" | median)

# Memory over 200 open/play/stop cycles of a small clip: ours, and libvlc alone
# doing the same (prints "after-first after-20 after-200" in KiB).
small=$work/small.mp4
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=320x240:r=25:d=4" -c:v libx264 \
    -pix_fmt yuv420p "$small"
set -- $("$bin/bench/open_cycles" "$small" 200 2> /dev/null); c_first=$1 c_20=$2 c_200=$3
set -- $("$bin/bench/open_cycles" --floor "$small" 200 2> /dev/null); f_first=$1 f_20=$2 f_200=$3

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "-") printf "%.2f", a / b; else print "-" }'; }
echo
echo "Corvanite benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m), medians of $runs runs"
printf '%-44s %12s %12s %8s\n' "measure" "Corvanite" "floor" "ratio"
printf '%-44s %12s %12s %8s\n' "start-up to main window mapped (ms)" "$s_app" "$s_floor" "$(ratio "$s_app" "$s_floor")"
printf '%-44s %12s %12s %8s\n' "play 10 s 1080p H.264: CPU user+sys (s)" "$p_app" "$p_floor" "$(ratio "$p_app" "$p_floor")"
printf '%-44s %12s %12s %8s\n' "play 10 s 1080p: RSS peaks, summed (MiB)" "$(ratio "$m_app" 1024)" "$(ratio "$m_floor" 1024)" "$(ratio "$m_app" "$m_floor")"
printf '%-44s %12s\n' "  page helper and its Chromium processes" "$(ratio "$m_page" 1024)"
printf '%-44s %12s\n' "  all our processes (sum of peaks)" "$(awk -v a="$m_app" -v b="$m_page" 'BEGIN { printf "%.2f", (a + b) / 1024 }')"
printf '%-44s %12s %12s\n' "  the player: peak RSS / peak PSS (MiB)" "$(ratio "$r_player" 1024)" "$(ratio "$q_player" 1024)"
printf '%-44s %12s %12s\n' "  its playback process: RSS / PSS (MiB)" "$(ratio "$r_play" 1024)" "$(ratio "$q_play" 1024)"
printf '%-44s %12s %12s %8s\n' "page shown (animated ad): PSS, all (MiB)" "$(ratio "$w_page" 1024)" "$(ratio "$w_floor" 1024)" "$(ratio "$w_page" "$w_floor")"
printf '%-44s %12s %12s %8s\n' "playback confined / not: start-up (ms)" "$s_confined" "$s_unconfined" "$(ratio "$s_confined" "$s_unconfined")"
printf '%-44s %12s %12s %8s\n' "  play 10 s 1080p: CPU user+sys (s)" "$p_confined" "$p_unconfined" "$(ratio "$p_confined" "$p_unconfined")"
printf '%-44s %12s %12s %8s\n' "play 10 s 1080p, sound ours / libvlc's (s)" "$sound_own" "$sound_libvlc" "$(ratio "$sound_own" "$sound_libvlc")"
printf '%-44s %12s %12s %8s\n' "10 s tone, sound server ours / libvlc's (s)" "$server_own" "$server_libvlc" "$(ratio "$server_own" "$server_libvlc")"
printf '%-44s %12s %12s %8s\n' "10 s tone, server wake-ups ours / libvlc's" "$wakes_own" "$wakes_libvlc" "$(ratio "$wakes_own" "$wakes_libvlc")"
printf '%-44s %12s\n' "time to interactive: exec to Open dialog (ms)" "$a_tti"
printf '%-44s %12s %12s %8s\n' "keys to Open dialog, at map / 4 s later (ms)" "$a_early" "$a_late" "$(ratio "$a_early" "$a_late")"
printf '%-44s %12s\n' "largest UI stall in the first 3 s (ms)" "$a_stall"
printf '%-44s %12s %12s\n' "RSS after 1 open/play/stop cycle (MiB)" "$(ratio "$c_first" 1024)" "$(ratio "$f_first" 1024)"
printf '%-44s %12s %12s\n' "  after 20 cycles (MiB)" "$(ratio "$c_20" 1024)" "$(ratio "$f_20" 1024)"
printf '%-44s %12s %12s\n' "  after 200 cycles (MiB)" "$(ratio "$c_200" 1024)" "$(ratio "$f_200" 1024)"
printf '%-44s %12s %12s\n' "  200 cycles / 1 cycle" "$(ratio "$c_200" "$c_first")" "$(ratio "$f_200" "$f_first")"
printf '%-44s %12s\n' "UI time per position refresh (us)" "$e_refresh"
printf '%-44s %12s\n' "position refreshes run in 8 s of play" "$e_count"
printf '%-44s %12s\n' "largest UI event-loop gap while playing (ms)" "$e_gap"
printf '%-44s %12s\n' "10,000 opens: longest open on the UI (ms)" "$o_call"
printf '%-44s %12s\n' "  largest UI timer gap through them (ms)" "$o_gap"
printf '%-44s %12s\n' "dead sftp server, then Open: first picture (ms)" "$d_picture"
printf '%-44s %12s\n' "  playback processes left after it" "$d_players"
echo
printf '%-44s %12s %12s %12s\n' "1080p clip (libvlc) beside the page" "CPU (s)" "lost pics" "shown pics"
echo "$page_rows" | while read -r page cpu lost shown; do
    [ -n "$page" ] || continue
    case $page in none) what="no page" ;; css.htm) what="an animated CSS ad" ;; *) what="a page spinning a core" ;; esac
    printf '%-44s %12s %12s %12s\n' "  $what" "$cpu" "$lost" "$shown"
done
echo
printf '%-44s %12s %12s %8s\n' "the page's PSS (MiB), Chromium's options" "helper" "floor" "ratio"
echo "$weight_rows" | while read -r switches helper floor; do
    [ -n "$switches" ] || continue
    case $switches in
        none) switches="as shipped" ;;
        --disable-features=*) switches="${switches#--disable-features=} off" ;;
    esac
    printf '%-44s %12s %12s %8s\n' "  $switches" "$(ratio "$helper" 1024)" "$(ratio "$floor" 1024)" "$(ratio "$helper" "$floor")"
done
echo
printf '%-44s %12s %12s\n' "peers (where installed)" "VLC" "mpv"
printf '%-44s %12s %12s\n' "start-up to window mapped (ms)" "$s_vlc" "$s_mpv"
printf '%-44s %12s %12s\n' "play, whole process CPU (s)" "$p_cvlc" "$p_mpv"
printf '%-44s %12s %12s\n' "play, peak RSS (MiB)" "$(ratio "$m_cvlc" 1024)" "$(ratio "$m_mpv" 1024)"
printf '%-44s %12s\n' "play, peak PSS (MiB)" "$(ratio "$q_cvlc" 1024)"
