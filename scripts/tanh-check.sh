#!/usr/bin/env bash
# Proves the engine's vector tanh equal to the C library's tanhf for all 2^32
# float inputs, in both floating-point modes, as 16 pieces (separate
# processes), JOBS of them at a time. About 3.5 minutes of CPU in all
# (under 2 minutes on two cores). Run it again whenever the C library changes.
#
# Usage: scripts/tanh-check.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
pieces=16
jobs="${JOBS:-$(nproc)}"

cmake --build "$build" --target vantrel-tanh-check

start=$(date +%s)
status=0
seq 0 $((pieces - 1)) | xargs -P "$jobs" -I{} "$build/tools/vantrel-tanh-check" --piece {} --of "$pieces" || status=1
echo "all 2^32 inputs checked in $(( $(date +%s) - start )) s: $([[ $status == 0 ]] && echo "every value equal" || echo "MISMATCHES")"
exit $status
