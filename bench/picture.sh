#!/bin/sh
# The picture's cost: where a 10 s clip's pictures are decoded and shown,
# the processor time of the player and its playback process, and of the X
# server, against libvlc alone with its default output (OpenGL) and with
# its X11 output, and mpv (its default output and --vo=x11), in the same
# run. Medians over RUNS runs (default 3); a run that played nothing (no time
# event, no picture) is told as missed and never counted.
#   sh bench/picture.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-3}
sh scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANITE_TESTS=OFF \
      -DCORVANITE_BENCH=ON > /dev/null
cmake --build build-bench > /dev/null
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
bin=$PWD/build-bench
app=$bin/src/corvanite
work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/home" && chmod 777 "$work/home"
xvfb_pid="" wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for n in 81 82 83 84 85 86 87 88 89; do [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -ac -screen 0 1920x1080x24 > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
sleep 1
# A window manager, which full screen needs: the window takes the screen.
HOME=$work openbox > /dev/null 2>&1 &
wm_pid=$!
sleep 1
. tests/acceptance/xdo.sh
fail() { echo "bench: $*" >&2; exit 1; }

clip() { # NAME WxH
    ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=$2:r=25:d=10" \
        -c:v libx264 -preset fast -pix_fmt yuv420p -movflags +faststart "$work/$1.mp4"
}
echo "making 10 s H.264 clips: 1080p, 720p, 2160p..."
clip c1080 1920x1080; clip c720 1280x720; clip c2160 3840x2160

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null || echo 0; }
peak_kib() { awk '/VmHWM/ { print $2 }' "/proc/$1/status" 2> /dev/null || echo 0; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
secs() { awk -v t="$1" 'BEGIN { printf "%.2f", t / 100 }'; }

# Corvanite plays CLIP to its end in the video area or full screen (a
# double-click on the video as soon as it plays). Prints "player play x
# playpeak", CPU in s, peak RSS of the playback process in KiB; nothing when
# it played nothing.
corvanite() { # CLIP area|full
    log=$work/play.log
    QT_LOGGING_RULES="corvanite.engine.trace.debug=true" CORVANITE_AD_HOST=127.0.0.1:1 \
        "$app" > "$log" 2>&1 &
    pid=$!
    main=$(find_window '^Corvanite$') || { kill "$pid"; wait "$pid" 2> /dev/null; return 0; }
    sleep 0.5
    open_file_dialog "$main"
    dialog=$(find_window '^Open$') || { kill "$pid"; wait "$pid" 2> /dev/null; return 0; }
    xdotool windowfocus --sync "$dialog" 2> /dev/null || true
    sleep 0.5; xdotool type --delay 5 "$1"; sleep 0.3
    play=$(pgrep -P "$pid" -x corvanite-play | head -n 1)
    p0=$(ticks "$pid") q0=$(ticks "$play") x0=$(ticks "$xvfb_pid")
    xdotool key Return
    for _ in $(seq 200); do grep -q VLC_EVT_TIME_CHANGED "$log" && break; sleep 0.05; done
    if ! grep -q VLC_EVT_TIME_CHANGED "$log"; then
        kill "$pid"; wait "$pid" 2> /dev/null || true; return 0
    fi
    if [ "$2" = full ]; then
        eval "$(xdotool getwindowgeometry --shell "$main")"
        xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT / 3)) click --repeat 2 --delay 80 1
        # Not full screen: the run is not the row's.
        sleep 1
        eval "$(xdotool getwindowgeometry --shell "$main")"
        if [ "$WIDTH" != 1920 ]; then
            echo "bench: full screen did not take the screen (${WIDTH}x${HEIGHT})" >&2
            kill "$pid"; wait "$pid" 2> /dev/null || true; return 0
        fi
    fi
    last=0 still=0
    while [ "$still" -lt 10 ]; do
        now=$(grep -c VLC_EVT_TIME_CHANGED "$log" || true)
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
        sleep 0.1
    done
    p1=$(ticks "$pid") q1=$(ticks "$play") x1=$(ticks "$xvfb_pid") peak=$(peak_kib "$play")
    kill "$pid"; wait "$pid" 2> /dev/null || true
    echo "$(secs $((p1 - p0))) $(secs $((q1 - q0))) $(secs $((x1 - x0))) $peak"
}
# libvlc alone into a window of W x H, with its default or X11 output:
# "process x lost shown peak"; nothing when it showed no picture.
floor() { # CLIP W H [x11]
    x0=$(ticks "$xvfb_pid")
    set -- $("$bin/bench/vlc_floor" "$@" 2> /dev/null || true)
    x1=$(ticks "$xvfb_pid")
    [ $# -ge 4 ] && [ "$4" -gt 0 ] && echo "$1 $(secs $((x1 - x0))) $3 $4 $2"
}
# mpv with its default output or x11, the window W x H: "process x".
mpv_row() { # CLIP W H [vo]
    command -v mpv > /dev/null || return 0
    vo=""; [ $# -ge 4 ] && vo="--vo=$4"
    x0=$(ticks "$xvfb_pid")
    /usr/bin/time -f "%U %S" -o "$work/t" mpv --no-config --really-quiet --no-audio \
        --geometry="$2x$3+0+0" $vo "$1" > /dev/null 2>&1 || return 0
    x1=$(ticks "$xvfb_pid")
    echo "$(awk '{ printf "%.2f", $1 + $2 }' "$work/t") $(secs $((x1 - x0)))"
}
# VLC (as nobody when root: it refuses root), its video window W x H:
# "process x".
vlc_row() { # CLIP W H
    command -v cvlc > /dev/null || return 0
    runner=""
    [ "$(id -u)" -eq 0 ] && runner="runuser -u nobody -- env HOME=$work/home DISPLAY=$DISPLAY"
    x0=$(ticks "$xvfb_pid")
    $runner /usr/bin/time -f "%U %S" -o "$work/home/t" cvlc --play-and-exit --no-audio \
        --no-video-title-show --width "$2" --height "$3" "$1" > /dev/null 2>&1 || return 0
    x1=$(ticks "$xvfb_pid")
    echo "$(awk '{ printf "%.2f", $1 + $2 }' "$work/home/t") $(secs $((x1 - x0)))"
}
# Runs a row RUNS times: the medians of each column, and the runs missed.
collect() {
    : > "$work/r"
    i=0; while [ $i -lt "$runs" ]; do "$@" >> "$work/r" || true; i=$((i + 1)); done
    got=$(grep -c . "$work/r" || true)
    cols=$(head -n 1 "$work/r" | wc -w)
    out=""
    c=1; while [ "$c" -le "$cols" ]; do out="$out $(cut -d' ' -f$c "$work/r" | median)"; c=$((c + 1)); done
    echo "$((runs - got))$out"
}

# The video area's size, as the window has it.
"$app" > /dev/null 2>&1 &
probe=$!
main=$(find_window '^Corvanite$') || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$main")"
video=$(xwininfo -tree -id "$main" | awk -v w=$((WIDTH - 14)) '{ for (i = 1; i <= NF; i++) if ($i ~ "^" w "x[0-9]+\\+") { split($i, g, /[x+]/); print g[1], g[2]; exit } }')
kill "$probe"; wait "$probe" 2> /dev/null || true
vw=${video% *} vh=${video#* }
echo "video area ${vw}x${vh}, screen 1920x1080, medians of $runs runs"
echo
sum() { awk -v a="$1" -v b="$2" -v c="${3:-0}" 'BEGIN { if (a == "-" || b == "-") print "-"; else printf "%.2f", a + b + c }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }'; }
printf '%-30s %8s %8s %8s %8s %9s %9s %7s %7s %6s\n' "row" "Corv." "libvlc" "vlc X11" "mpv" "mpv x11" "/libvlc" "/X11" "/mpv" "missed"
row() { # NAME CLIP MODE W H
    set -- "$1" "$work/$2.mp4" "$3" "$4" "$5"
    set -- "$@" $(collect corvanite "$2" "$3")
    name=$1 clipf=$2 w=$4 h=$5 missed=$6 c_player=$7 c_play=$8 c_x=$9 c_peak=${10}
    set -- $(collect floor "$clipf" "$w" "$h"); f_missed=$1 f_cpu=$2 f_x=$3 f_lost=$4 f_shown=$5
    set -- $(collect floor "$clipf" "$w" "$h" x11); x_missed=$1 x_cpu=$2 x_x=$3 x_lost=$4 x_shown=$5
    set -- $(collect mpv_row "$clipf" "$w" "$h"); m_cpu=${2:--} m_x=${3:--}
    set -- $(collect mpv_row "$clipf" "$w" "$h" x11); n_cpu=${2:--} n_x=${3:--}
    set -- $(collect vlc_row "$clipf" "$w" "$h"); v_cpu=${2:--} v_x=${3:--}
    ours=$(sum "$c_player" "$c_play" "$c_x") floor=$(sum "$f_cpu" "$f_x") x11=$(sum "$x_cpu" "$x_x")
    mpv=$(sum "$m_cpu" "$m_x") mpvx=$(sum "$n_cpu" "$n_x")
    best=$(awk -v a="$mpv" -v b="$mpvx" 'BEGIN { if (a == "-") print b; else if (b == "-" || a < b) print a; else print b }')
    printf '%-30s %8s %8s %8s %8s %9s %9s %7s %7s %6s\n' "$name" "$ours" "$floor" "$x11" "$mpv" "$mpvx" \
        "$(ratio "$ours" "$floor")" "$(ratio "$ours" "$x11")" "$(ratio "$ours" "$best")" "$missed"
    printf '%-30s %s\n' "" "Corvanite: player $c_player, playback $c_play, X $c_x s; playback peak RSS $(awk -v k="$c_peak" 'BEGIN { printf "%.0f", k / 1024 }') MiB"
    printf '%-30s %s\n' "" "VLC: $(sum "$v_cpu" "$v_x") s (process $v_cpu + X $v_x)"
    printf '%-30s %s\n' "" "libvlc: process $f_cpu + X $f_x s, lost/shown $f_lost/$f_shown; X11 output: $x_cpu + X $x_x s, $x_lost/$x_shown"
}
row "1080p in the video area" c1080 area "$vw" "$vh"
row "1080p full screen" c1080 full 1920 1080
row "720p full screen" c720 full 1920 1080
row "2160p in the video area" c2160 area "$vw" "$vh"
