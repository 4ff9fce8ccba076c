#!/usr/bin/env bash
# Measures how much of one core the Standalone's message thread (the editor's thread) uses while its
# window is open and nothing happens: no audio device, the default settings, no pointer over it.
# Usage: benchmarks/idle/run.sh [build-dir] [--seconds N]
set -euo pipefail
build="build"
seconds=10
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        *) build="$1"; shift ;;
    esac
done
standalone="$build/KelvoEQ_artefacts/Release/Standalone/KELVO EQ"
if [ ! -x "$standalone" ]; then
    echo "error: no Standalone at '$standalone'; build the project first (scripts/run.sh)" >&2
    exit 2
fi
for tool in xvfb-run matchbox-window-manager xdotool; do
    command -v "$tool" >/dev/null || { echo "error: $tool is missing; run scripts/setup.sh" >&2; exit 2; }
done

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
    sleep 5 # opened, painted, settled
    ticks=$(getconf CLK_TCK)
    cpu() { awk "{ print \$14 + \$15 }" "$2"; }
    thread0=$(cpu x /proc/$app/task/$app/stat); process0=$(cpu x /proc/$app/stat)
    sleep "$3"
    thread1=$(cpu x /proc/$app/task/$app/stat); process1=$(cpu x /proc/$app/stat)
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    awk -v t="$((thread1 - thread0))" -v p="$((process1 - process0))" -v s="$3" -v hz="$ticks" "BEGIN {
        printf \"editor open and idle for %d s: message thread %.1f %% of one core, whole process %.1f %%\\n\",
               s, 100 * t / hz / s, 100 * p / hz / s }"
' sh "$standalone" unused "$seconds"
