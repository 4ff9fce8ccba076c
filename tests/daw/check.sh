#!/bin/bash
# KELVO EQ in a real DAW: runs run.sh (Ardour 7, headless: insert, bounce, export, save, reopen, bounce,
# all compared with kelvo-render) for the VST3 and the LV2 in every processing mode, with both cores
# busy, so that a host processing faster than real time on a loaded machine is part of the check.
#
# usage: tests/daw/check.sh [BUILD_DIR]        (default: build; the bundles and kelvo-render built there)
# environment: DAW_MODES (default "0 1 2"), DAW_REPEAT (rounds, default 1), DAW_LOAD (1: load both cores
#   with stress-ng while it runs, the default; 0: idle), DAW_CHECK_KEEP=1 keeps the work folders.
# Needs Debian's ardour, sox, python3-numpy, python3-scipy and stress-ng (scripts/setup.sh installs them).
# Exit status: 0 when every round of every mode passed.
set -u -o pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
ART="$BUILD/KelvoEQ_artefacts/Release"
VST3="$ART/VST3/KELVO EQ.vst3"
LV2="$ART/LV2/KELVO EQ.lv2"
RENDER="$BUILD/tools/kelvo-render"
for f in "$VST3" "$LV2" "$RENDER"; do
  [ -e "$f" ] || { echo "check.sh: $f is missing: build first (scripts/setup.sh)"; exit 2; }
done
for tool in ardour7-lua ardour7-export sox stress-ng; do
  command -v $tool > /dev/null || { echo "check.sh: $tool is missing (scripts/setup.sh installs it)"; exit 2; }
done

# A home of its own: JUCE's LV2 hosting (kelvo-render) and Ardour's LV2 discovery look in ~/.lv2, and
# nothing the user installed there may take part.
FAKE_HOME=$(mktemp -d -t kelvo-daw-home-XXXXXX)
mkdir -p "$FAKE_HOME/.lv2" "$FAKE_HOME/.vst3"
ln -s "$LV2" "$FAKE_HOME/.lv2/KELVO EQ.lv2"
ln -s "$VST3" "$FAKE_HOME/.vst3/KELVO EQ.vst3"
export HOME=$FAKE_HOME LV2_PATH="$FAKE_HOME/.lv2"

LOAD_PID=""
cleanup() {
  [ -n "$LOAD_PID" ] && kill "$LOAD_PID" 2> /dev/null
  [ "${DAW_CHECK_KEEP:-0}" = 1 ] || rm -rf "$FAKE_HOME"
}
trap cleanup EXIT
if [ "${DAW_LOAD:-1}" = 1 ]; then
  stress-ng --cpu 2 --cpu-load 100 --quiet > /dev/null 2>&1 &
  LOAD_PID=$!
fi

failed=()
for round in $(seq 1 "${DAW_REPEAT:-1}"); do
  for mode in ${DAW_MODES:-0 1 2}; do
    work=$(mktemp -d -t kelvo-daw-XXXXXX)
    echo "=== round $round, processing mode $mode (work folder $work)"
    started=$SECONDS
    if PROC_MODE=$mode DAW_CHECK_WORK="$work" KELVO_RENDER="$RENDER" VST3_BUNDLE="$HOME/.vst3/KELVO EQ.vst3" \
        "$HERE/run.sh" > "$work.log" 2>&1; then
      grep -E "^(every candidate|FAIL|ALL STEPS)" "$work.log"
      # The steps' times, so a slow round in CI shows which step took it.
      grep -E "^    \(" "$work.log" | tr -d '\n' | sed 's/^ *//'; echo
      echo "round $round, mode $mode took $((SECONDS - started)) s"
    else
      failed+=("round $round, mode $mode")
      echo "--- failed; its log:"
      cat "$work.log"
    fi
    [ "${DAW_CHECK_KEEP:-0}" = 1 ] || rm -rf "$work" "$work.log"
  done
done

echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "DAW check passed"
else
  printf 'DAW check FAILED: %s\n' "${failed[@]}"
  exit 1
fi
