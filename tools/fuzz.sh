#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one: tools/fuzz.sh <target> [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES clang
target=${1:?usage: tools/fuzz.sh <target> [seconds]}
seconds=${2:-60}
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRIDA_FUZZ=ON >/dev/null
cmake --build build/fuzz --target "$target"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "fuzz/corpus/$target/." "$work/" 2>/dev/null || true
QT_QPA_PLATFORM=offscreen "build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 "$work"
