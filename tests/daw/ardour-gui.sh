#!/bin/bash
# KELVO EQ's editor inside Ardour 7's own graphical interface (VST3 and LV2), driven with real X input on
# a virtual display: open the editor from the mixer, add a band with a double click, drag its node, type
# a frequency, close the editor as the window manager's close button does and open it again. A screenshot
# is taken at each step and checked: the editor on top, whole, at its default size or the size it had,
# the edit visible; the verdict is printed at the end. On demand, not part of ctest.
#
# usage: tests/daw/ardour-gui.sh [BUILD_DIR] [--wm matchbox|openbox] [--format VST3|LV2] [--rounds N]
#   BUILD_DIR  default build (the bundles in BUILD_DIR/KelvoEQ_artefacts/Release, the probe in BUILD_DIR/tests)
#   --wm       the window manager: matchbox (sizes windows itself) or openbox (an ordinary stacking one,
#              installed with apt-get when missing); default matchbox
#   --format   only this format (default both)
#   --rounds   how many times the editor is closed and opened again (default 2)
# exit status 0 when every check passed. Pictures and logs: BUILD_DIR/tests/ardour-gui/<wm>/
# Needs Debian's ardour, xvfb, xdotool, wmctrl, x11-apps and imagemagick.
set -u -o pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=build WM=matchbox FORMATS="VST3 LV2" ROUNDS=2
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) WM=$2; shift 2 ;;
    --format) FORMATS=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) BUILD=$1; shift ;;
  esac
done
BUILD=$(realpath "$BUILD")
ART=$BUILD/KelvoEQ_artefacts/Release
PROBE=$BUILD/tests/kelvo-editor-probe
OUT=$BUILD/tests/ardour-gui/$WM
case "$WM" in
  matchbox) command -v matchbox-window-manager >/dev/null || { echo "matchbox-window-manager is missing" >&2; exit 2; } ;;
  openbox) command -v openbox >/dev/null || apt-get install -y -qq --no-install-recommends openbox >/dev/null ||
             { echo "cannot install openbox" >&2; exit 2; } ;;
  *) echo "--wm matchbox or openbox" >&2; exit 2 ;;
esac
for f in "$ART/VST3/KELVO EQ.vst3" "$ART/LV2/KELVO EQ.lv2" "$PROBE"; do
  [ -e "$f" ] || { echo "missing $f (build KelvoEQ_VST3, KelvoEQ_LV2 and kelvo-editor-probe)" >&2; exit 2; }
done
mkdir -p "$OUT"

# A private home that opens Ardour's interface on a session without any dialog, with the bundles
# installed where Ardour looks, dated a minute back (Ardour trusts its plug-in cache by whole seconds).
H=$(mktemp -d -t kelvo-ardour-gui-XXXXXX)
trap 'rm -rf "$H"' EXIT
mkdir -p "$H/.config/ardour7" "$H/.local/share" "$H/.vst3" "$H/.lv2"
# ardour-gui-config selects the "None (Dummy)" backend (48 kHz, 1024 samples) and starts the engine.
cp "$HERE/ardour-gui-config" "$H/.config/ardour7/config"
touch "$H/.config/ardour7/.a7"
cp -r "$ART/VST3/KELVO EQ.vst3" "$H/.vst3/" && cp -r "$ART/LV2/KELVO EQ.lv2" "$H/.lv2/"
find "$H/.vst3" "$H/.lv2" -exec touch -d "1 minute ago" {} +
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
HOME=$H timeout 240 /usr/lib/ardour7/ardour-vst3-scanner -f "$H/.vst3/KELVO EQ.vst3" > "$OUT/vst3-scan.log" 2>&1 ||
  { echo "VST3 scan failed, see $OUT/vst3-scan.log" >&2; exit 1; }

status=0
for FMT in $FORMATS; do
  fmt=$(echo "$FMT" | tr 'A-Z' 'a-z')
  rm -f "$OUT/$fmt-"*
  S=gui-$fmt SD=$H/sessions/gui-$fmt
  # A session with a stereo track and KELVO EQ on it (band 6 a Bell at 1 kHz, +6 dB, as the DAW check sets it).
  if ! HOME=$H timeout 240 ardour7-lua "$HERE/make_session.lua" "$SD" "$S" 48000 > "$OUT/$fmt-session.log" 2>&1 ||
     ! HOME=$H timeout 240 ardour7-lua "$HERE/insert_plugin.lua" "$SD" "$S" "$FMT" 5 1000 6 1 >> "$OUT/$fmt-session.log" 2>&1; then
    echo "$FMT: the session was not made, see $OUT/$fmt-session.log"; status=1; continue
  fi
  HOME=$H xvfb-run -a -s "-screen 0 1920x1200x24" \
    python3 "$HERE/ardour_gui.py" --wm "$WM" --format "$FMT" --rounds "$ROUNDS" --probe "$PROBE" --out "$OUT" \
      -- /usr/bin/ardour --no-announcements --no-splash "$SD" || status=1
done
echo
[ $status -eq 0 ] && echo "VERDICT ($WM): PASS, pictures in $OUT" || echo "VERDICT ($WM): FAIL, pictures in $OUT"
exit $status
