#!/usr/bin/env bash
# Builds and runs the benchmarks. For the engine and the whole processor it ends
# with one table: thread CPU time (the fastest of fifteen runs) and instructions
# (callgrind, stable on a noisy machine) per stereo frame, each beside the figure
# recorded in bench/baseline.txt and the ratio now / then, and beside release
# 0.9.1's figure (bench/figures-0.9.1.txt) and the ratio now / 0.9.1. The figures
# of this run are left in BUILD/bench/figures.txt (the baseline's format). The
# panel's figures (painting, opening the editor, memory held) get a table of their
# own beside release 0.9.1's (bench/panel-figures-0.9.1.txt).
#
# Usage: scripts/bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${1:-build}"

cmake --build "$build" --target engine_bench processor_bench panel_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repeat=(--benchmark_repetitions=15 --benchmark_report_aggregates_only=true --benchmark_min_time=0.1)

echo "== Engine (stereo, 48 kHz, 32-sample calls, about 10 dB of gain reduction)"
"$build/bench/engine_bench" "${repeat[@]}" --benchmark_out="$work/engine.json" --benchmark_out_format=json
echo
echo "== Whole processor (48 kHz stereo, host blocks of 1 to 1024 frames; silence after the state has settled)"
"$build/bench/processor_bench" "${repeat[@]}" --benchmark_out="$work/processor.json" --benchmark_out_format=json
echo
echo "== Panel painting: static layer, meter repaint, editor opening (median_ms per paint or opening; MB held)"
"$build/bench/panel_bench" --benchmark_out="$work/panel.json" --benchmark_out_format=json
echo
echo "== Panel: now, release 0.9.1 (bench/panel-figures-0.9.1.txt), and now / 0.9.1"
/usr/bin/python3 "$root/scripts/panel_table.py" "$work/panel.json" "$root/bench/panel-figures-0.9.1.txt"

# Instructions in the fixed-work function only (callgrind's --toggle-collect),
# divided by the number of frames it processes.
instructions_per_frame() {
    local frames=$1; shift
    local out="$work/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*runFixed*' "$@" >/dev/null 2>&1
    local total
    total=$(grep -E '^(summary|totals):' "$out" | head -n 1 | awk '{print $2}')
    echo "$total / $frames" | bc -l
}

{
    for mode in colour clean ALL; do
        arg=$(echo "$mode" | tr '[:upper:]' '[:lower:]')
        echo "engine/$mode $(instructions_per_frame 48000 "$build/bench/engine_bench" --callgrind "$arg")"
    done
    echo "engine/colour/call1 $(instructions_per_frame 48000 "$build/bench/engine_bench" --callgrind colour 1)"
    for block in 1 32 256 1024; do
        echo "processor/block/$block $(instructions_per_frame 98304 "$build/bench/processor_bench" --callgrind "$block")"
    done
    echo "processor/silence/256 $(instructions_per_frame 98304 "$build/bench/processor_bench" --callgrind 256 silence)"
} > "$work/instructions.txt"

echo
echo "== Per stereo frame: now, the recorded baseline (bench/baseline.txt), release 0.9.1 (bench/figures-0.9.1.txt), and now / each"
/usr/bin/python3 "$root/scripts/bench_table.py" "$root/bench/baseline.txt" "$build/bench/figures.txt" \
    "$work/engine.json" "$work/processor.json" "$work/instructions.txt" "$root/bench/figures-0.9.1.txt"
