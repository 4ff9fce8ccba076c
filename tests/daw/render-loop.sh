#!/bin/bash
# Renders the same file through the linked processor, the VST3 and the LV2 many times in each
# processing mode, cycling the oversampling factor, with both cores kept busy, and checks that every
# render equals the linked one from the first sample (the plug-in's latency compensated every time).
#
# usage: tests/daw/render-loop.sh [BUILD_DIR] [ROUNDS]   (default: build, 50 rounds per format and mode)
# environment: LOOP_LOAD=0 runs without stress-ng.  Exit status 0 when every render matched.
set -u -o pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
ROUNDS=${2:-50}
ART="$BUILD/KelvoEQ_artefacts/Release"
RENDER="$BUILD/tools/kelvo-render"
PY=${PY:-/usr/bin/python3}
WORK=$(mktemp -d -t kelvo-render-loop-XXXXXX)
mkdir -p "$WORK/home/.lv2" "$WORK/home/.vst3"
ln -s "$ART/LV2/KELVO EQ.lv2" "$WORK/home/.lv2/KELVO EQ.lv2"
ln -s "$ART/VST3/KELVO EQ.vst3" "$WORK/home/.vst3/KELVO EQ.vst3"
export HOME="$WORK/home" LV2_PATH="$WORK/home/.lv2"
LOAD_PID=""
cleanup() { [ -n "$LOAD_PID" ] && kill "$LOAD_PID" 2> /dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
[ "${LOOP_LOAD:-1}" = 1 ] && { stress-ng --cpu 2 --cpu-load 100 --quiet > /dev/null 2>&1 & LOAD_PID=$!; }

cd "$WORK"
sox -R -n -r 48000 -c 2 -b 32 -e floating-point pink.wav synth 2 pinknoise gain -12
declare -A SPEC=([builtin]="" [vst3]="$HOME/.vst3/KELVO EQ.vst3" [lv2]="https://kelvo.audio/plugins/kelvo-eq")
failed=0 total=0
for mode in 0 1 2; do
  for os in 0 1 2 3; do
    cat > state$mode$os.xml <<XML
<KELVO_EQ><PARAM id="b5_on" value="1"/><PARAM id="b5_freq" value="1000"/><PARAM id="b5_gain" value="6"/>
<PARAM id="b5_q" value="1"/><PARAM id="osMode" value="$os"/><PARAM id="procMode" value="$mode"/></KELVO_EQ>
XML
    "$RENDER" --state state$mode$os.xml --bit-depth 32 --quiet pink.wav ref$mode$os.wav > /dev/null || exit 2
  done
  for fmt in builtin vst3 lv2; do
    bad=0
    for round in $(seq 1 "$ROUNDS"); do
      os=$(( (round - 1) % 4 ))
      args=(--state state$mode$os.xml --bit-depth 32 --quiet pink.wav out.wav)
      [ -n "${SPEC[$fmt]}" ] && args=(--plugin "${SPEC[$fmt]}" "${args[@]}")
      total=$((total + 1))
      if ! "$RENDER" "${args[@]}" > /dev/null 2> err.txt; then
        echo "mode $mode, ${fmt}, osMode $os, round $round: render failed: $(cat err.txt)"; bad=$((bad + 1)); continue
      fi
      if ! verdict=$("$PY" - ref$mode$os.wav out.wav <<'PYEOF'
import sys, numpy as np, scipy.io.wavfile as w
a = w.read(sys.argv[1])[1].astype(np.float64); b = w.read(sys.argv[2])[1].astype(np.float64)
if a.shape != b.shape: print("length", b.shape, "expected", a.shape); sys.exit(1)
d = float(np.max(np.abs(a - b)))
if d < 1e-5: sys.exit(0)
lag = next((l for l in range(1, 8192) if np.max(np.abs(a[:-l][:20000] - b[l:][:20000])) < 1e-5), None)
print("differs by %.3g%s" % (d, "" if lag is None else ", late by %d samples" % lag)); sys.exit(1)
PYEOF
      ); then
        echo "mode $mode, ${fmt}, osMode $os, round $round: $verdict"; bad=$((bad + 1))
      fi
    done
    echo "mode $mode, $fmt: $((ROUNDS - bad)) of $ROUNDS renders matched"
    failed=$((failed + bad))
  done
done
echo "$((total - failed)) of $total renders matched the linked processor from the first sample"
[ $failed -eq 0 ]
