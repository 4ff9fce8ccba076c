#!/usr/bin/env bash
# Batch loudness normalisation, wall time for the whole batch: kelvo-render --normalize spotify
# --output-dir (with the flat curve and with a 24-band curve) against ffmpeg's two-pass loudnorm in
# linear mode, over the same ten 3-minute stereo 24-bit files at 48 kHz. ffmpeg gets as many files at
# once as there are cores, as kelvo-render does by default. Installs ffmpeg if it is missing, builds
# kelvo-render, and generates the files once into the scratch folder (kept for reruns).
# Usage: benchmarks/mastering/run.sh [build-dir] [scratch-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-build}"
WORK="${2:-/tmp/kelvo-mastering-bench}"
FILES=10
SECONDS_EACH=180
JOBS="$(nproc)"

if ! command -v ffmpeg >/dev/null; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends ffmpeg
fi

export CCACHE_BASEDIR="$PWD"
[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --parallel 2 --target kelvo-render >/dev/null
RENDER="$PWD/$BUILD_DIR/tools/kelvo-render"

# Programme-like material: independent pink noise per channel under a slow swell, each file its own.
mkdir -p "$WORK/in"
for i in $(seq 1 $FILES); do
    f="$WORK/in/track$(printf %02d "$i").wav"
    [ -f "$f" ] && continue
    ffmpeg -v error -y -filter_complex \
        "anoisesrc=c=pink:r=48000:a=0.25:d=$SECONDS_EACH:s=$i[l];anoisesrc=c=pink:r=48000:a=0.25:d=$SECONDS_EACH:s=$((i + 100))[r];[l][r]amerge=inputs=2,volume='0.35+0.3*sin(2*PI*t/$((4 + i)))':eval=frame" \
        -c:a pcm_s24le "$f"
done

# Every band in use: Bells log-spaced from 30 Hz to 16 kHz, alternating +6 and -6 dB, Q 2.
python3 - "$WORK/24band.xml" <<'PY'
import sys
params = []
for b in range(24):
    f = 30.0 * (16000.0 / 30.0) ** (b / 23.0)
    for key, value in (("on", 1), ("type", 0), ("freq", f), ("gain", 6 if b % 2 == 0 else -6), ("q", 2)):
        params.append(f'<PARAM id="b{b}_{key}" value="{value}"/>')
open(sys.argv[1], "w").write("<KELVO_EQ>" + "".join(params) + "</KELVO_EQ>\n")
PY

now() { date +%s.%N; }

ffmpeg_two_pass() {
    local in="$1" out="$2" m
    m="$(ffmpeg -hide_banner -nostats -i "$in" -af loudnorm=I=-14:TP=-1:LRA=50:print_format=json -f null - 2>&1 |
        python3 -c 'import json,sys; t=sys.stdin.read(); j=json.loads(t[t.rindex("{"):]); print(":".join(["measured_I="+j["input_i"],"measured_TP="+j["input_tp"],"measured_LRA="+j["input_lra"],"measured_thresh="+j["input_thresh"],"offset="+j["target_offset"]]))')"
    ffmpeg -v error -y -i "$in" -af "loudnorm=I=-14:TP=-1:LRA=50:$m:linear=true" -ar 48000 -c:a pcm_s24le "$out"
}
export -f ffmpeg_two_pass

rm -rf "$WORK/ffmpeg" "$WORK/flat" "$WORK/bands24"
mkdir -p "$WORK/ffmpeg"

t0=$(now)
ls "$WORK"/in/*.wav | xargs -P "$JOBS" -I{} bash -c 'ffmpeg_two_pass "$1" "$2/ffmpeg/$(basename "$1")"' _ {} "$WORK"
t1=$(now)
"$RENDER" --quiet --normalize spotify --output-dir "$WORK/flat" "$WORK"/in/*.wav >"$WORK/flat.txt"
t2=$(now)
"$RENDER" --quiet --normalize spotify --state "$WORK/24band.xml" --output-dir "$WORK/bands24" "$WORK"/in/*.wav >"$WORK/bands24.txt"
t3=$(now)

cat "$WORK/flat.txt"
echo
python3 - "$t0" "$t1" "$t2" "$t3" "$RENDER" "$WORK" <<'PY'
import subprocess, sys, json
t0, t1, t2, t3 = map(float, sys.argv[1:5])
render, work = sys.argv[5], sys.argv[6]
ff, flat, bands = t1 - t0, t2 - t1, t3 - t2
def loudness(d):
    j = json.loads(subprocess.run([render, "--analyze", "--json", f"{work}/{d}/track01.wav"], capture_output=True, text=True).stdout)
    return j["integrated_lufs"], j["true_peak_dbtp"]
print(f"{'':34}{'wall s':>8}{'vs ffmpeg':>11}   track01 LUFS / dBTP (kelvo meter)")
print(f"{'ffmpeg loudnorm, two-pass linear':34}{ff:8.1f}{'1.00x':>11}   {loudness('ffmpeg')}")
print(f"{'kelvo-render, flat curve':34}{flat:8.1f}{ff / flat:10.2f}x   {loudness('flat')}")
print(f"{'kelvo-render, 24-band curve':34}{bands:8.1f}{ff / bands:10.2f}x   {loudness('bands24')}")
PY
