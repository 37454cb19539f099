#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them: the rates archive against SQLite
# on 1,000,000 records, then the memory of the open archive, then one paint of the ticker line,
# then the reading of a settings file against its size. Arguments go to Google Benchmark,
# for instance --benchmark_filter=LocateCurs. The generated data stays in build/bench/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES libbenchmark-dev libsqlite3-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRIDA_BENCH=ON >/dev/null
cmake --build build/bench --target bench_archive bench_runner bench_registry -j2
cd build/bench
export KOVRIDA_BENCH_DATA="$PWD/bench-data"
./bench_archive "$@"
./bench_archive --memory
./bench_archive --memory-rebuild
./bench_archive --memory
./bench_runner "$@"
./bench_registry "$@"
