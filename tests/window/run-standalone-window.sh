#!/usr/bin/env bash
# Opens the Standalone's real window on a virtual X display with a window manager, takes a screenshot of
# the screen and checks what it shows.
# Usage: run-standalone-window.sh STANDALONE_BINARY CHECKER OUTPUT_DIR
set -euo pipefail
standalone="$1"
checker="$2"
out="$3"
mkdir -p "$out"
shot="$out/standalone-window.png"
rm -f "$shot"

# A private home: the Standalone keeps its settings and the instance bus its folder there.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" sh -c '
    matchbox-window-manager -use_titlebar no &
    sleep 1
    "$1" &
    app=$!
    # Wait for the window, then for the editor to paint and its first timer tick to settle its size.
    for i in $(seq 1 60); do
        wmctrl -l 2>/dev/null | grep -q "KELVO EQ" && break
        sleep 0.5
    done
    sleep 3
    xwd -root -silent | /usr/bin/convert xwd:- "$2"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
' sh "$standalone" "$shot"

test -s "$shot" || { echo "no screenshot was taken"; exit 1; }
"$checker" "$shot"
