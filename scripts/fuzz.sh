#!/bin/sh
# Fuzzes the logic's parsers with libFuzzer for the seconds given (each
# target gets an equal share), with AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs clang. The corpus in tests/fuzz/corpus
# seeds each run; what the run finds new stays in the work folder it names,
# to be looked at and added by hand. A failing input is kept there too, and
# the script exits 1.
#   sh scripts/fuzz.sh 600
set -eu
seconds=${1:?usage: fuzz.sh SECONDS [TARGET...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX_FUZZ:-clang++}
command -v "$cxx" > /dev/null || { echo "fuzz.sh: no $cxx (apt-get install clang)"; exit 1; }
targets=${*:-"player_protocol page_protocol line_framing media_names snapshot_checks sound_ring picture_share"}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanite-fuzz.XXXXXX")
count=$(echo $targets | wc -w)
each=$((seconds / count))
[ "$each" -gt 0 ] || each=1
logic=$(ls "$root"/src/logic/*.cpp)
failed=0
for target in $targets; do
    mkdir -p "$work/$target/corpus" "$work/$target/crashes"
    cp "$root/tests/fuzz/corpus/$target/"* "$work/$target/corpus/"
    "$cxx" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I"$root/src/logic" "$root/tests/fuzz/fuzz_$target.cpp" $logic -o "$work/$target/fuzz"
    echo "== $target: $each s"
    if ! "$work/$target/fuzz" -max_total_time="$each" -artifact_prefix="$work/$target/crashes/" \
        -print_final_stats=1 "$work/$target/corpus" > "$work/$target/log" 2>&1; then
        failed=1
        echo "fuzz.sh: $target failed; see $work/$target/log and $work/$target/crashes"
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target/log" || true
done
echo "fuzz.sh: the corpora and logs are in $work"
exit $failed
