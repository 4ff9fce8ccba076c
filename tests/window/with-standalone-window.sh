#!/usr/bin/env bash
# Opens the Standalone's real window on a virtual X display with a window manager, waits for it to map,
# runs a command while it is open (the window's process id in KELVO_APP_PID) and closes it again. The
# Standalone keeps its settings, and the instance bus its folder, in a private home that is removed after.
# Usage: with-standalone-window.sh STANDALONE_BINARY COMMAND [ARGS...]; exits with the command's status.
set -euo pipefail
standalone="$1"
shift

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" sh -c '
    matchbox-window-manager -use_titlebar no &
    sleep 1
    "$1" &
    app=$!
    shift
    for i in $(seq 1 120); do
        xdotool search --name "KELVO EQ" >/dev/null 2>&1 && break
        sleep 0.5
    done
    status=0
    KELVO_APP_PID=$app "$@" || status=$?
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    exit $status
' sh "$standalone" "$@"
