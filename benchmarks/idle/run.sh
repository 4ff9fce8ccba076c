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

root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/tests/window/with-standalone-window.sh" "$standalone" sh -c '
    sleep 5 # painted and settled
    cpu() { awk "{ print \$14 + \$15 }" "$1"; }
    thread0=$(cpu /proc/$KELVO_APP_PID/task/$KELVO_APP_PID/stat); process0=$(cpu /proc/$KELVO_APP_PID/stat)
    sleep "$1"
    thread1=$(cpu /proc/$KELVO_APP_PID/task/$KELVO_APP_PID/stat); process1=$(cpu /proc/$KELVO_APP_PID/stat)
    awk -v t="$((thread1 - thread0))" -v p="$((process1 - process0))" -v s="$1" -v hz="$(getconf CLK_TCK)" "BEGIN {
        printf \"editor open and idle for %d s: message thread %.1f %% of one core, whole process %.1f %%\\n\",
               s, 100 * t / hz / s, 100 * p / hz / s }"
' sh "$seconds"
