#!/usr/bin/env bash
# Opens the Standalone's real window on a virtual X display with a window manager, takes a screenshot of
# the screen and checks what it shows. A loaded machine may take a while to map and paint the window,
# so the screenshot is retaken a few times before the check counts as failed.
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
    for i in $(seq 1 120); do
        xdotool search --name "KELVO EQ" >/dev/null 2>&1 && break
        sleep 0.5
    done
    # Let the editor paint and its first timer tick settle its size, then look; retry while it is not
    # all there yet.
    status=1
    for attempt in 1 2 3 4 5 6; do
        sleep 3
        xwd -root -silent | /usr/bin/convert xwd:- "$2" && "$3" "$2" && { status=0; break; }
    done
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    exit $status
' sh "$standalone" "$shot" "$checker"
