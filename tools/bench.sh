#!/usr/bin/env bash
# Builds every benchmark (Release, build/bench) and runs them:
#  - the rates archive against SQLite at 100,000, 1,000,000 and 5,000,000 records (or only the
#    counts given in KOVRIDA_BENCH_SIZES, for instance "1000000");
#  - the program itself, `kovrida /h`, on each of those archives and on an empty one: its peak
#    memory and its start-and-exit time;
#  - the archive page on 1,000,000 records (on the first count given when 1000000 is not among
#    them), one paint of the ticker line, the reading of a settings file against its size.
# Arguments go to Google Benchmark, for instance --benchmark_filter=LocateCurs. The generated
# data stays in build/bench/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES libbenchmark-dev libsqlite3-dev time
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRIDA_BENCH=ON >/dev/null
cmake --build build/bench --target kovrida bench_archive bench_archivepage bench_runner bench_registry -j2
cd build/bench
export KOVRIDA_BENCH_DATA="$PWD/bench-data"
sizes=${KOVRIDA_BENCH_SIZES:-"100000 1000000 5000000"}

for records in $sizes; do
    echo "== the archive against SQLite, $records records"
    ./bench_archive --records="$records" "$@"
done

# `kovrida /h` makes its main window off screen, opening the archive beside the program file,
# and exits. A copy of the program is put beside each archive; its settings go to a private home
# and its single-copy lock to a private runtime folder, so that a copy running elsewhere does not
# stop it.
# One run first (it builds a missing index), then seven: the median wall time and the highest peak.
measureProgram() {
    local folder=$1 label=$2 home times=() peak=0 start end kb
    home=$(mktemp -d)
    mkdir -m 700 "$home/run"
    local private=(env HOME="$home" XDG_RUNTIME_DIR="$home/run")
    cp -f kovrida "$folder/kovrida"
    (cd "$folder" && "${private[@]}" ./kovrida /h 2>/dev/null)
    for _ in 1 2 3 4 5 6 7; do
        start=$(date +%s%N)
        (cd "$folder" && "${private[@]}" /usr/bin/time -f %M -o "$home/peak" ./kovrida /h 2>/dev/null)
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
        kb=$(tail -n1 "$home/peak")
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    rm -f "$folder/kovrida"
    rm -rf "$home"
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)
    printf 'kovrida /h, %-22s peak %6.1f MB, start and exit %5d ms (median of 7)\n' \
        "$label:" "$(awk -v kb="$peak" 'BEGIN { print kb / 1024 }')" "$median"
}

echo "== the program, kovrida /h"
empty="$KOVRIDA_BENCH_DATA/empty"
rm -rf "$empty"
mkdir -p "$empty"
measureProgram "$empty" "empty archive"
for records in $sizes; do
    folder=$(./bench_archive --records="$records" --make-data | tail -n1)
    measureProgram "$folder" "$records records"
done

page=1000000
case " $sizes " in *" $page "*) ;; *) page=${sizes%% *} ;; esac
echo "== the archive page, $page records"
./bench_archivepage --records="$page" "$@"
echo "== the ticker line"
./bench_runner "$@"
echo "== the settings file"
./bench_registry "$@"
