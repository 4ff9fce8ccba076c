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

# Let the editor paint and its first timer tick settle its size, then look; retry while it is not all
# there yet.
"$(dirname "$0")/with-standalone-window.sh" "$standalone" sh -c '
    for attempt in 1 2 3 4 5 6; do
        sleep 3
        xwd -root -silent | /usr/bin/convert xwd:- "$1" && "$2" "$1" && exit 0
    done
    exit 1
' sh "$shot" "$checker"
