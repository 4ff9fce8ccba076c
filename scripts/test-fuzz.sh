#!/usr/bin/env bash
# Builds the libFuzzer targets (clang; ASan + UBSan + coverage) in their own folder and runs each for a
# bounded time over its committed seed corpus (tests/fuzz/corpus/<target>). New inputs go to a scratch
# corpus in the build folder, never into the committed one; a crash leaves its input in
# <build-dir>/fuzz-artifacts/ and fails the run.
# Usage: scripts/test-fuzz.sh [--seconds N | --runs N] [build-dir] [target...]
#   --seconds N  explore for N seconds per target from a random seed, keeping new inputs in a scratch
#                corpus in the build folder (default: 25 s)
#   --runs N     replay the seed corpus, then try exactly N mutations from a fixed seed, with nothing
#                kept: the same inputs on every machine, which is what the test suite runs
#   (default folder build-sanitize, every target: state_blob preset_document render_options
#    state_file audio_file)
# Reproduce a crash: <build-dir>/tests/fuzz/fuzz_<target> <artefact file>
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=25
RUNS=""
if [ "${1:-}" = "--seconds" ]; then SECONDS_PER_TARGET="$2"; shift 2; fi
if [ "${1:-}" = "--runs" ]; then RUNS="$2"; shift 2; fi
BUILD_DIR="${1:-build-sanitize}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(state_blob preset_document render_options state_file audio_file)

source scripts/sanitizer-env.sh
configure_sanitizer_build "$BUILD_DIR"
BUILD_TARGETS=()
for t in "${TARGETS[@]}"; do BUILD_TARGETS+=("fuzz_$t"); done
cmake --build "$BUILD_DIR" --parallel 2 --target "${BUILD_TARGETS[@]}"

BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
ARTIFACTS="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$ARTIFACTS"
for t in "${TARGETS[@]}"; do
    seeds="$PWD/tests/fuzz/corpus/$t"
    scratch="$BUILD_DIR/fuzz-corpus/$t"
    log="$BUILD_DIR/fuzz-$t.log"
    if [ -n "$RUNS" ]; then
        scratch="$(mktemp -d)"
        budget=(-runs="$RUNS" -seed=1)
        echo "== fuzz_$t: $RUNS runs from seed 1"
    else
        mkdir -p "$scratch"
        budget=(-max_total_time="$SECONDS_PER_TARGET")
        echo "== fuzz_$t: ${SECONDS_PER_TARGET} s"
    fi
    # One process, so the shared processor is built once; a 10 s limit per input catches hangs, and
    # 2 GB of memory catches headers that make a reader allocate whatever they claim.
    status=0
    "$BUILD_DIR/tests/fuzz/fuzz_$t" "${budget[@]}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$t-" "$scratch" "$seeds" >"$log" 2>&1 || status=$?
    [ -z "$RUNS" ] || rm -rf "$scratch"
    if [ "$status" -ne 0 ]; then
        tail -n 80 "$log"
        echo "fuzz_$t failed (exit $status); the input is in $ARTIFACTS, the log in $log" >&2
        exit 1
    fi
    grep -E "^(INFO: seed corpus|Done|stat::number_of_executed_units|stat::peak_rss_mb|stat::new_units_added)" "$log"
done
