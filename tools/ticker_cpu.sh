#!/usr/bin/env bash
# Measures the ticker window's CPU use at the fast speed on a private Xvfb display for 20 s (or
# the number of seconds given) beside its repaint floor, a window of its size that only repaints
# its background at the same step, measured first in the same run: the program's own and the X
# server's, which draws what the program sends it, over the same time, and the ratio of both
# together.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES xvfb
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRIDA_BENCH=ON >/dev/null
cmake --build build/bench --target runner_cpu -j2
displayFile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$displayFile" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$displayFile"' EXIT
for _ in $(seq 50); do [ -s "$displayFile" ] && break; sleep 0.1; done
DISPLAY=":$(head -n1 "$displayFile")" QT_QPA_PLATFORM=xcb build/bench/runner_cpu "${1:-20}" "$xvfb"
