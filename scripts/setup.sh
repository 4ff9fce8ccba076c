#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds in Release.
# Usage: scripts/setup.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"

PACKAGES=(
    g++ cmake ninja-build pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libxrender-dev libpng-dev libjpeg-dev
    libflac-dev libvorbis-dev libogg-dev libfftw3-dev libhwy-dev
    libgtest-dev libbenchmark-dev
    liblilv-dev libebur128-dev
    # The editor embeds DejaVu Sans Condensed from here.
    fonts-dejavu-extra
    # The Standalone window test: a virtual X display, a window manager, screenshots and window control.
    xvfb xauth matchbox-window-manager xdotool x11-apps imagemagick wmctrl
    # The sanitizer and fuzz tests build with clang and link with lld; libFuzzer and the sanitizer
    # runtimes are only a recommendation of clang's, and llvm-symbolizer turns reports into file and line.
    clang lld libclang-rt-14-dev llvm
    # The real-DAW check (tests/daw): Ardour 7 run headless, sox for the audio files, Debian's python3
    # with numpy and scipy for the comparison, stress-ng to keep both cores busy while it runs.
    ardour sox python3-numpy python3-scipy stress-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
