#!/bin/sh
# Runs a test program under xcb on a virtual display of its own, on a display
# number Xvfb picks as free: tests/ui/on_xvfb.sh <program> [arguments]
set -eu
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$number"' EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.05; done
[ -s "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -1 "$number")" QT_QPA_PLATFORM=xcb "$@"
