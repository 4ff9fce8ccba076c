#!/usr/bin/env bash
# The mastering limiter against x42's Digital Peak Limiter (LV2, true-peak mode) and ffmpeg's loudnorm in
# its dynamic mode, on the same material brought to the same loudness: overshoot of the ceiling (by the
# project's true-peak meter) and how much each changes the signal (null residual). Installs x42-plugins
# and ffmpeg if they are missing, builds kelvo-limiter-anchors, generates the material once.
# Usage: benchmarks/mastering/run-anchors.sh [build-dir] [target-LUFS] [ceiling-dBTP]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
TARGET="${2:--10}"
CEILING="${3:--1}"
WORK=/tmp/kelvo-limiter-anchors

missing=()
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
dpkg-query -W -f='${Status}' x42-plugins 2>/dev/null | grep -q "install ok installed" || missing+=(x42-plugins)
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$PWD"
[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --parallel 2 --target kelvo-limiter-anchors >/dev/null

# 30 s of material a limiter has to work on: a decaying 55 Hz kick on every beat at 120 BPM, a snare-like
# noise burst on the off-beats, and pink noise under them, different on each side.
mkdir -p "$WORK"
IN="$WORK/drums.wav"
ffmpeg -v error -y -filter_complex \
    "aevalsrc='0.6*sin(2*PI*55*t)*exp(-12*mod(t,0.5))|0.6*sin(2*PI*55*t)*exp(-12*mod(t,0.5))':s=48000:d=30[k];\
anoisesrc=c=white:r=48000:a=0.3:d=30:s=3,volume='exp(-30*mod(t+0.25,0.5))':eval=frame,pan=stereo|c0=c0|c1=0.8*c0[s];\
anoisesrc=c=pink:r=48000:a=0.25:d=30:s=4[pl];anoisesrc=c=pink:r=48000:a=0.25:d=30:s=5[pr];[pl][pr]amerge=inputs=2[p];\
[k][s][p]amix=inputs=3:normalize=0" -c:a pcm_f32le "$IN"

# loudnorm runs at 192 kHz inside; its output is brought back to the input's rate.
ffmpeg -v error -y -i "$IN" -af "loudnorm=I=$TARGET:TP=$CEILING:LRA=11" -ar 48000 -c:a pcm_f32le "$WORK/loudnorm.wav"

# JUCE's LV2 hosting searches ~/.lv2 and the system folders; x42-plugins installs to /usr/lib/lv2.
exec "$BUILD_DIR/benchmarks/mastering/kelvo-limiter-anchors" "$IN" "$TARGET" "$CEILING" "$WORK/loudnorm.wav"
