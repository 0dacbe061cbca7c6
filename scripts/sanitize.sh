#!/usr/bin/env bash
# Sanitizer and fuzzing runs, each in a build directory of its own (clang).
#
#   sanitize.sh address        the test suite under AddressSanitizer + UndefinedBehaviorSanitizer,
#                              then every fuzz target for FUZZ_SMOKE_SECONDS (default 20) from
#                              its committed seed corpus (tests/fuzz/corpus/<target>/)
#   sanitize.sh thread         the concurrency test under ThreadSanitizer
#   sanitize.sh fuzz [TARGET...]  every fuzz target (or the ones named) for FUZZ_SECONDS
#                              (default 300) each, keeping what it finds in $ASAN_DIR/fuzz-corpus/<target>/
#
# Environment: ASAN_DIR (build-asan), TSAN_DIR (build-tsan), JOBS (nproc), FUZZ_SECONDS,
# FUZZ_SMOKE_SECONDS, WERROR (1: warnings in the project's code are errors, as in CI).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:?usage: sanitize.sh address|thread|fuzz}
ASAN_DIR=${ASAN_DIR:-build-asan}
TSAN_DIR=${TSAN_DIR:-build-tsan}
JOBS=${JOBS:-$(nproc)}
FUZZ_TARGETS=(fuzz_state_blob fuzz_state_document fuzz_audio_file)
# The test executables of the sanitizer build: the code's own tests, and the manual's
# table check (it builds the real editor). The tests in real hosts and of the release
# packages, and the one that counts allocations by replacing malloc itself, are left out
# of it (tests/CMakeLists.txt); a test executable missing here shows up in its ctest run
# as <name>_NOT_BUILT or Not Run.
SAN_TESTS=(engine_tests shell_tests editor_tests compressor_editor_tests editor_window_tests product_tests
           plugin_tests tools_tests concurrency_tests vantrel-manual-tables)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Configures once, and again when WERROR asks for other warning handling than the
# directory was configured with (WERROR=1: warnings in the project's code are errors).
configure() { # directory, cmake options...
    local dir=$1
    shift
    local werror=OFF
    [[ ${WERROR:-0} =~ ^(1|ON|on|yes)$ ]] && werror=ON
    if [[ ! -f $dir/build.ninja ]] || ! grep -q "^VANTREL_WERROR:BOOL=$werror$" "$dir/CMakeCache.txt"; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_BENCH=OFF -DVANTREL_WERROR=$werror "$@" >/dev/null
    fi
}

build_address() {
    configure "$ASAN_DIR" -DVANTREL_SANITIZE=address,undefined -DVANTREL_FUZZ=ON
    cmake --build "$ASAN_DIR" -j "$JOBS" --target "${SAN_TESTS[@]}" "${FUZZ_TARGETS[@]}"
}

run_fuzzer() { # target, seconds, corpus directory to grow
    local target=$1 seconds=$2 corpus=$3
    local seeds="tests/fuzz/corpus/${target#fuzz_}"
    mkdir -p "$corpus" "$ASAN_DIR/fuzz-artifacts"
    local log="$ASAN_DIR/fuzz-artifacts/$target.log" status=0
    echo "fuzz: $target for ${seconds}s"
    "$ASAN_DIR/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$ASAN_DIR/fuzz-artifacts/$target-" \
        -dict=tests/fuzz/fuzz.dict "$corpus" "$seeds" >"$log" 2>&1 || status=$?
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr '\n' ' ' || true
    echo
    if [[ $status -ne 0 ]]; then
        tail -n 80 "$log"
        echo "fuzz: $target failed (exit $status); the input is in $ASAN_DIR/fuzz-artifacts/" >&2
    fi
    return "$status"
}

case $mode in
    address)
        build_address
        ctest --test-dir "$ASAN_DIR" -E '^Artwork\.' --output-on-failure -j "$JOBS"
        smoke=$(mktemp -d)
        trap 'rm -rf "$smoke"' EXIT
        for target in "${FUZZ_TARGETS[@]}"; do
            run_fuzzer "$target" "${FUZZ_SMOKE_SECONDS:-20}" "$smoke/$target"
        done
        ;;
    thread)
        configure "$TSAN_DIR" -DVANTREL_SANITIZE=thread
        cmake --build "$TSAN_DIR" -j "$JOBS" --target concurrency_tests
        "$TSAN_DIR/tests/concurrency/concurrency_tests"
        ;;
    fuzz)
        build_address
        shift
        [[ $# -eq 0 ]] || FUZZ_TARGETS=("$@")
        for target in "${FUZZ_TARGETS[@]}"; do
            run_fuzzer "$target" "${FUZZ_SECONDS:-300}" "$ASAN_DIR/fuzz-corpus/$target"
        done
        ;;
    *)
        echo "usage: sanitize.sh address|thread|fuzz [TARGET...]" >&2
        exit 2
        ;;
esac
