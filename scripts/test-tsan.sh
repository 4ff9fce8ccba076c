#!/usr/bin/env bash
# Builds the engine's concurrency tests with ThreadSanitizer in their own folder and runs them.
# Usage: scripts/test-tsan.sh [build-dir]   (default: build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build-tsan}"
export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_TSAN=ON
cmake --build "$BUILD_DIR" --parallel 2
cd "$BUILD_DIR"
ctest --output-on-failure -L tsan
