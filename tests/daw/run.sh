#!/bin/bash
# Does KELVO EQ (VST3 and LV2) process audio inside Ardour 7 (a host not built on JUCE) exactly like
# kelvo-render, and does Ardour save and restore its settings?
#
# Headless: Ardour's Lua session tool (ardour7-lua) with the "None (Dummy)" backend, ardour7-export,
# sox, python3 with numpy and scipy. Needs (Debian): ardour sox python3-numpy python3-scipy.
#
# usage, from the project root after scripts/run.sh installed the bundles (tests/daw/check.sh runs it
# for every mode, under load, and is what ctest calls):
#   tests/daw/run.sh                 Zero Latency, about 1-2 minutes
#   PROC_MODE=2 tests/daw/run.sh     Linear Phase (1 = Natural Phase)
# exit status: 0 when every step ran and every output passed compare.py --check, 1 otherwise
# environment: KELVO_RENDER (default build/tools/kelvo-render), VST3_BUNDLE (default ~/.vst3/KELVO EQ.vst3),
#   LV2_URI, DAW_CHECK_WORK (work folder; default a new temporary folder, printed at the start)
# output: <work>/results[-modeN]/*.wav and compare.txt, logs in <work>/logs[-modeN]/
set -u -o pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
RENDER=$(realpath "${KELVO_RENDER:-build/tools/kelvo-render}")
VST3_BUNDLE=${VST3_BUNDLE:-$HOME/.vst3/KELVO EQ.vst3}
LV2_URI=${LV2_URI:-https://kelvo.audio/plugins/kelvo-eq}
PY=${PY:-/usr/bin/python3}   # Debian's python3 (python3-numpy, python3-scipy)
BAND=5 FREQ=1000 GAIN=6 Q=1     # band index 5 ("Band 6"): On, Bell, 1 kHz, +6 dB, Q 1
LEN=480000                      # 10 s at 48 kHz
# Per-step timeouts in seconds: a hung host is killed and reported (or, for the export, tried again).
# Each step takes well under half a minute on a loaded 2-core machine; a hang used to cost the whole
# 900 s this once was.
T=${DAW_CHECK_TIMEOUT:-240}
TE=${DAW_EXPORT_TIMEOUT:-120}   # one ardour7-export attempt (it can hang in its own heap corruption)
PROC_MODE=${PROC_MODE:-0}       # 0 Zero Latency (plug-in default), 1 Natural Phase, 2 Linear Phase
SFX=""; [ "$PROC_MODE" != 0 ] && SFX="-mode$PROC_MODE"
RES=results$SFX LOGS=logs$SFX
WORK=${DAW_CHECK_WORK:-$(mktemp -d -t kelvo-daw-XXXXXX)}
echo "work folder: $WORK"
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

mkdir -p "$WORK" && cd "$WORK" || exit 1
mkdir -p $LOGS $RES sessions
FAILED=()
STEP_START=$SECONDS
# Each step says how long the one before it took, so a slow run shows where its time went.
step() {
  echo "    (${STEP_NAME:-start}: $((SECONDS - STEP_START)) s)"
  STEP_START=$SECONDS
  STEP_NAME=${1%%)*}; [ "$STEP_NAME" = "$1" ] && STEP_NAME=${1%% *}   # "4.VST3 a", "5."
  echo; echo "=== $*"
}
fail() { echo "!!! FAILED: $*"; FAILED+=("$*"); }

# Ardour keeps its configuration and plug-in cache under XDG dirs; use private ones so nothing
# in ~/.config or ~/.cache is touched.  Ardour hides the Dummy backend by default
# (rc option hide-dummy-backend), so un-hide it here.
export XDG_CONFIG_HOME=$WORK/xdg XDG_CACHE_HOME=$WORK/xdg-cache
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME"
cat > "$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF

step "1. test signal: 10 s stereo 48 kHz float, pink noise (L) and the same noise reversed (R), peak -12 dBFS"
sox -R -n -r 48000 -c 1 -b 32 -e floating-point $LOGS/l.wav synth 10 pinknoise &&
sox $LOGS/l.wav $LOGS/r.wav reverse &&
sox -M $LOGS/l.wav $LOGS/r.wav -b 32 -e floating-point pink.wav gain -n -12 &&
rm -f $LOGS/l.wav $LOGS/r.wav && sox pink.wav -n stats 2>&1 | grep -E "Pk lev|RMS lev" || fail "test signal"

step "2. kelvo-render references (state XML with the same five settings)"
cat > kelvo-state$SFX.xml <<EOF
<KELVO_EQ>
  <PARAM id="b${BAND}_on" value="1"/>
  <PARAM id="b${BAND}_type" value="0"/>
  <PARAM id="b${BAND}_freq" value="${FREQ}"/>
  <PARAM id="b${BAND}_gain" value="${GAIN}"/>
  <PARAM id="b${BAND}_q" value="${Q}"/>
  <PARAM id="procMode" value="${PROC_MODE}"/>
</KELVO_EQ>
EOF
timeout $T "$RENDER" --state kelvo-state$SFX.xml --bit-depth 32 --quiet pink.wav $RES/render-builtin.wav || fail "kelvo-render (built-in)"
timeout $T "$RENDER" --plugin "$VST3_BUNDLE" --state kelvo-state$SFX.xml --bit-depth 32 --quiet pink.wav $RES/render-vst3.wav || fail "kelvo-render --plugin VST3"
timeout $T "$RENDER" --plugin "$LV2_URI" --state kelvo-state$SFX.xml --bit-depth 32 --quiet pink.wav $RES/render-lv2.wav || fail "kelvo-render --plugin LV2"

step "3. Ardour VST3 scan (writes the cache that luasession reads)"
timeout $T /usr/lib/ardour7/ardour-vst3-scanner -f "$VST3_BUNDLE" > $LOGS/vst3-scan.log 2>&1 || fail "VST3 scan"
cat $LOGS/vst3-scan.log

step "3b. the plug-ins' parameters as Ardour sees them (scratch session)"
rm -rf "$WORK/sessions/scratch"
timeout $T ardour7-lua "$HERE/list_params.lua" "$WORK/sessions/scratch" 6 > $LOGS/list-params.log 2>&1 || fail "list_params (exit $?)"
cat $LOGS/list-params.log

for FMT in VST3 LV2; do
  fmt=$(echo $FMT | tr 'A-Z' 'a-z')
  S=kelvo-$fmt$SFX
  SD=$WORK/sessions/$S
  AF=$SD/interchange/$S/audiofiles
  rm -rf "$SD"

  step "4.$FMT a) new session $SD with a stereo track and a 10 s region"
  timeout $T ardour7-lua "$HERE/make_session.lua" "$SD" "$S" $LEN > $LOGS/$fmt-1-make.log 2>&1 || fail "$FMT make_session"
  cat $LOGS/$fmt-1-make.log

  step "4.$FMT b) put the test WAV into the region's two sources (no Lua import in Ardour 7.3 headless)"
  L=$(sed -n 's/^SOURCE0[[:space:]]*//p' $LOGS/$fmt-1-make.log)
  R=$(sed -n 's/^SOURCE1[[:space:]]*//p' $LOGS/$fmt-1-make.log)
  if [ -n "$L" ] && [ -n "$R" ]; then
    sox pink.wav -e floating-point -b 32 "$L" remix 1 && sox pink.wav -e floating-point -b 32 "$R" remix 2 || fail "$FMT replace sources"
    rm -f "$SD"/peaks/*.peak
  else
    fail "$FMT no sources"
  fi

  step "4.$FMT c) insert KELVO EQ $FMT, set b${BAND} = On/Bell/${FREQ} Hz/${GAIN} dB/Q ${Q}, bounce, save"
  timeout $T ardour7-lua "$HERE/insert_plugin.lua" "$SD" "$S" $FMT $BAND $FREQ $GAIN $Q $PROC_MODE > $LOGS/$fmt-2-insert.log 2>&1 || fail "$FMT insert_plugin (exit $?)"
  cat $LOGS/$fmt-2-insert.log
  BL=$(sed -n 's/^BOUNCE0[[:space:]]*//p' $LOGS/$fmt-2-insert.log); BR=$(sed -n 's/^BOUNCE1[[:space:]]*//p' $LOGS/$fmt-2-insert.log)
  [ -n "$BL" ] && sox -M "$BL" "$BR" -e floating-point -b 32 $RES/ardour-$fmt-bounce.wav 2>/dev/null || fail "$FMT bounce files"

  # An export hears the master bus: a track left unconnected to it exports digital silence, which is
  # the session's fault, not the plug-in's, so it is reported as such before the export is judged.
  for c in 1 2; do
    grep -A1 "name=\"Pink/audio_out $c\"" "$SD/$S.ardour" | grep -q "other=\"Master/audio_in $c\"" ||
      fail "$FMT session: track output $c is not connected to the master bus"
  done

  step "4.$FMT d) export the session (master bus, 32-bit float, session rate) with ardour7-export"
  # ardour7-export 7.3 itself aborts now and then with heap corruption ("double free or corruption",
  # "free(): invalid next size") also on a session without any plug-in, so retry up to 3 times.
  for try in 1 2 3; do
    rm -f "$WORK/$RES/ardour-$fmt-export.wav"
    tried=$SECONDS
    timeout $TE ardour7-export -b float -o "$WORK/$RES/ardour-$fmt-export.wav" "$SD" "$S" > $LOGS/$fmt-3-export-try$try.log 2>&1
    rc=$?
    echo "  ardour7-export attempt $try: exit $rc after $((SECONDS - tried)) s"
    tr '\r' '\n' < $LOGS/$fmt-3-export-try$try.log | grep -v "^\* Exporting Audio" | grep -v '^$' | sed 's/^/    /'
    [ $rc -eq 0 ] && break
  done
  [ $rc -eq 0 ] || fail "$FMT ardour7-export (exit $rc after 3 attempts)"

  step "4.$FMT e) reopen the session, read the parameters back, bounce again"
  timeout $T ardour7-lua "$HERE/readback.lua" "$SD" "$S" $FMT $BAND > $LOGS/$fmt-4-readback.log 2>&1 || fail "$FMT readback (exit $?)"
  cat $LOGS/$fmt-4-readback.log
  BL=$(sed -n 's/^BOUNCE0[[:space:]]*//p' $LOGS/$fmt-4-readback.log); BR=$(sed -n 's/^BOUNCE1[[:space:]]*//p' $LOGS/$fmt-4-readback.log)
  [ -n "$BL" ] && sox -M "$BL" "$BR" -e floating-point -b 32 $RES/ardour-$fmt-reloaded.wav 2>/dev/null || fail "$FMT reloaded bounce files"

  step "4.$FMT f) what the session file stores for the plug-in"
  grep -o '<Processor id="[0-9]*" name="KELVO EQ"[^>]*>' "$SD/$S.ardour" | head -1
  grep -c 'name="KELVO EQ"' "$SD/$S.ardour" | sed 's/^/  KELVO EQ processor entries: /'
  ls -la "$SD/plugins" 2>/dev/null | sed 's/^/  /'
done

step "5. comparison (reference = kelvo-render, built-in processor)"
args=()
for f in render-vst3 render-lv2 ardour-vst3-bounce ardour-vst3-export ardour-vst3-reloaded \
         ardour-lv2-bounce ardour-lv2-export ardour-lv2-reloaded; do
  [ -f $RES/$f.wav ] && args+=("$f=$RES/$f.wav")
done
$PY "$HERE/compare.py" --check pink.wav $RES/render-builtin.wav "${args[@]}" > $RES/compare.txt || fail "comparison"; cat $RES/compare.txt

echo "    (${STEP_NAME}: $((SECONDS - STEP_START)) s; whole run ${SECONDS} s)"
echo
if [ ${#FAILED[@]} -eq 0 ]; then echo "ALL STEPS RAN AND PASSED"; else printf 'FAILED STEP: %s\n' "${FAILED[@]}"; exit 1; fi
