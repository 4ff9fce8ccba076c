#!/usr/bin/env bash
# Builds the window test host, the VST3 and the LV2 as Debug builds and runs the real-window tests with
# them, so the framework's leak detector and its assertions (compiled out of Release builds) watch a
# whole session: the editor opened with audio playing, its meters running and a problem-bar click made,
# then closed; and the linked editor, the VST3 and the LV2 loaded, shown and unloaded by a host. Fails on
# "Leaked objects detected" or any "JUCE Assertion failure" in the output.
# Usage: scripts/check-debug-windows.sh [debug-build-dir]   (default build-debug; about 20 minutes cold)
set -euo pipefail
cd "$(dirname "$0")/.."
DEBUG_DIR="${1:-build-debug}"
scripts/setup.sh build >/dev/null
cmake -S . -B "$DEBUG_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$DEBUG_DIR" --parallel "$(nproc)" --target kelvo-editor-window KelvoEQ_VST3 KelvoEQ_LV2

host="$DEBUG_DIR/tests/kelvo-editor-window"
art="$DEBUG_DIR/KelvoEQ_artefacts/Debug"
out="$DEBUG_DIR/window-checks"
rm -rf "$out"
mkdir -p "$out"
screen=(-a -s "-screen 0 1600x1000x24")
# The editing test is left out: its input is timed for Release builds (wheel steps closer than 300 ms
# make one undo step), and a Debug build handles input several times slower.
xvfb-run "${screen[@]}" python3 tests/window/editor_audio_window_test.py "$host" "$out"
xvfb-run "${screen[@]}" python3 tests/window/editor_hosted_window_test.py "$host" "$out" \
    "$art/VST3/KELVO EQ.vst3" "$art/LV2/KELVO EQ.lv2" "$(grep -o 'https://kelvo[^>]*' "$art/LV2/KELVO EQ.lv2/manifest.ttl" | head -1)"

if grep -h -e "Leaked objects detected" -e "JUCE Assertion failure" "$out"/*.log; then
    echo "FAIL: the Debug builds reported leaks or assertions (logs in $out)"
    exit 1
fi
echo "PASS: no leaks or assertions in the Debug builds' window sessions (logs in $out)"
