#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target kovrida
exec build/release/kovrida "$@"
