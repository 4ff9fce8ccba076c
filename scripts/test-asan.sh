#!/usr/bin/env bash
# Builds the project with AddressSanitizer + UndefinedBehaviorSanitizer (clang) in its own folder and runs
# the test suite there.
# Usage: scripts/test-asan.sh [--quick] [build-dir] [ctest args...]   (default folder: build-sanitize)
#   full:    builds everything (plug-in bundles, tools, unit and host tests) and runs every test through ctest.
#   --quick: builds the unit tests only and runs them in one process, skipping the long loudness programmes.
# The folder is configured exactly as scripts/test-fuzz.sh configures it, so the two can share it.
set -euo pipefail
cd "$(dirname "$0")/.."
QUICK=0
if [ "${1:-}" = "--quick" ]; then QUICK=1; shift; fi
BUILD_DIR="${1:-build-sanitize}"
shift || true

source scripts/sanitizer-env.sh
configure_sanitizer_build "$BUILD_DIR"

if [ "$QUICK" = 1 ]; then
    cmake --build "$BUILD_DIR" --parallel 2 --target KelvoTests
    # Everything but the hour-long and many-burst loudness programmes, which add minutes under the
    # sanitizer without reaching code the shorter loudness tests miss.
    KELVO_SKIP_REFERENCE_PICTURES=1 "$BUILD_DIR/tests/KelvoTests" --gtest_brief=1 \
        --gtest_filter='-LoudnessMeterLongProgramme.*:SampleRates/LoudnessReportCompliance.MaximumShortTermOfBursts/*'
else
    cmake --build "$BUILD_DIR" --parallel 2
    cd "$BUILD_DIR"
    ctest --output-on-failure --timeout 1800 "$@"
fi
