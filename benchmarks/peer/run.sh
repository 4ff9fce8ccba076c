#!/usr/bin/env bash
# Throughput of the built plug-in against LSP Parametric Equalizer x32 (LV2), both hosted in one process.
# Installs the peer (Debian's lsp-plugins-lv2) if it is missing, builds the VST3 and the benchmark, runs it.
# Usage: benchmarks/peer/run.sh [build-dir] [kelvo-peer-bench options, e.g. --seconds 60 --blocks 1024,64]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    BUILD_DIR="$1"
    shift
fi

if ! dpkg-query -W -f='${Status}' lsp-plugins-lv2 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends lsp-plugins-lv2
fi

export CCACHE_BASEDIR="$PWD"
[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --parallel 2 --target kelvo-peer-bench
# One core, so the two plug-ins and the runs compete for the same cache and clock.
exec taskset -c 1 "$BUILD_DIR/benchmarks/peer/kelvo-peer-bench" "$@"
