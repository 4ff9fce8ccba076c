#!/usr/bin/env bash
# Builds everything and runs the whole test suite through ctest.
# Extra arguments go to ctest, e.g. scripts/test.sh -L fast
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build
scripts/setup.sh "$BUILD_DIR"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 1200 "$@"
