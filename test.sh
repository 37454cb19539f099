#!/usr/bin/env bash
# Installs what is missing, builds the program with its tests and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES $KOVRIDA_TEST_PACKAGES
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVRIDA_TESTS=ON -DKOVRIDA_WERROR=ON >/dev/null
cmake --build build/test
export QT_QPA_PLATFORM=offscreen
cd build/test
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
