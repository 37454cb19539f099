#!/usr/bin/env bash
# Builds every benchmark (Release, build/bench) and runs them:
#  - the rates archive against SQLite at 100,000, 1,000,000 and 5,000,000 records (or only the
#    counts given in KOVRIDA_BENCH_SIZES, for instance "1000000");
#  - the program itself, `kovrida /h`, on each of those archives and on an empty one: its peak
#    memory and its start-and-exit time;
#  - the start beside a minimal Qt Widgets program that makes one window: `/h` beside the same
#    window made off screen and destroyed, and the first paint of both on a private Xvfb;
#  - `kovrida --history` over 31 days beside the same over 126 years, from the archive, and the
#    filling of an empty archive from the local rates service over 9 years beside 34 years;
#  - `kovrida --rate USD --offline` on each archive beside the same on an empty one;
#  - `kovrida --import` of 1,000,000 date;rate lines (the first count given when 1000000 is not
#    among them) into an empty archive beside `/h`, then the same lines again and, with
#    `--replace`, the lines with every fifth rate another, into the archive it left;
#  - the archive page on 1,000,000 records (on the first count given when 1000000 is not among
#    them), one paint of the ticker line, the reading of a settings file against its size.
# Arguments go to Google Benchmark, for instance --benchmark_filter=LocateCurs. The generated
# data stays in build/bench/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES libbenchmark-dev libsqlite3-dev time xvfb
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRIDA_BENCH=ON >/dev/null
cmake --build build/bench --target kovrida bench_archive bench_archivepage bench_runner bench_registry bench_history \
    minimal_window first_paint_probe -j2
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

# One run of the program in a folder as medianRun runs it: its wall time in ms and its peak memory
# in MB.
oneRun() {
    local folder=$1 home start end
    shift
    home=$(mktemp -d)
    mkdir -m 700 "$home/run"
    cp -f kovrida "$folder/kovrida"
    start=$(date +%s%N)
    (cd "$folder" && env HOME="$home" XDG_RUNTIME_DIR="$home/run" http_proxy= /usr/bin/time -f %M -o "$home/peak" \
        ./kovrida "$@" >/dev/null 2>&1) || true
    end=$(date +%s%N)
    printf '%d %.1f\n' $(((end - start) / 1000000)) "$(awk -v kb="$(tail -n1 "$home/peak")" 'BEGIN { print kb / 1024 }')"
    rm -f "$folder/kovrida"
    rm -rf "$home"
}

# The median wall time in ms of seven runs of a program of this folder (kovrida unless given
# with -p) with its arguments, run from a copy in another folder, with a private home and
# runtime folder; `fresh` empties that folder's archive before each run.
medianRun() {
    local program=kovrida
    if [ "$1" = -p ]; then
        program=$2
        shift 2
    fi
    local folder=$1 fresh=$2 home times=() start end
    shift 2
    home=$(mktemp -d)
    mkdir -m 700 "$home/run"
    cp -f "$program" "$folder/$program"
    for _ in 1 2 3 4 5 6 7; do
        [ "$fresh" = fresh ] && rm -f "$folder/Valuta.DBF" "$folder/VALUTA.CDX"
        start=$(date +%s%N)
        (cd "$folder" && env HOME="$home" XDG_RUNTIME_DIR="$home/run" http_proxy= "./$program" "$@" >/dev/null 2>&1)
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    rm -f "$folder/$program"
    rm -rf "$home"
    printf '%s\n' "${times[@]}" | sort -n | sed -n 4p
}

# The median of seven first paints, in ms, of a program started in a folder on the X server
# $display: the probe ends it at its first picture. Each run starts from an empty archive: the
# probe's abrupt end leaves the archive as a crash would, and the next start would measure its
# recovery instead of a start.
medianFirstPaint() {
    local folder=$1 home times=() start
    shift
    home=$(mktemp -d)
    mkdir -m 700 "$home/run"
    for _ in 0 1 2 3 4 5 6 7; do
        rm -f "$folder/Valuta.DBF" "$folder/VALUTA.CDX"
        start=$(date +%s%N)
        times+=($(cd "$folder" && env HOME="$home" XDG_RUNTIME_DIR="$home/run" DISPLAY="$display" \
            QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent KOVRIDA_BENCH_START="$start" \
            LD_PRELOAD="$OLDPWD/first_paint_probe.so" "$@" 2>&1 >/dev/null | sed -n 's/^first paint //p'))
    done
    rm -rf "$home"
    # The first run (caches, a missing index) is left out.
    printf '%s\n' "${times[@]:1}" | sort -n | sed -n 4p
}

# A script's rate read from each archive without the writers' lock (--offline), beside the same
# on an empty archive: the reader uses the index file as the writer left it.
echo "== a script's rate from the archive, kovrida --rate USD --offline"
rateArguments=(--rate USD --date 01.03.2001 --offline)
rateEmpty=$(medianRun "$empty" keep "${rateArguments[@]}")
rateEmptyPeak=$(oneRun "$empty" "${rateArguments[@]}" | cut -d' ' -f2)
for records in $sizes; do
    folder=$(./bench_archive --records="$records" --make-data | tail -n1)
    rate=$(medianRun "$folder" keep "${rateArguments[@]}")
    ratePeak=$(oneRun "$folder" "${rateArguments[@]}" | cut -d' ' -f2)
    printf '%d records: %d ms, peak %.1f MB; empty archive %d ms, peak %.1f MB (median of 7): %.2fx (goal 1.5x), %+.1f MB (goal 60 MB)\n' \
        "$records" "$rate" "$ratePeak" "$rateEmpty" "$rateEmptyPeak" \
        "$(awk -v a="$rate" -v b="$rateEmpty" 'BEGIN { print a / b }')" \
        "$(awk -v a="$ratePeak" -v b="$rateEmptyPeak" 'BEGIN { print a - b }')"
done

echo "== the start, beside a minimal Qt Widgets program that makes one window"
ours=$(medianRun "$empty" keep /h)
peer=$(medianRun -p minimal_window "$empty" keep /h)
printf 'kovrida /h %d ms, the minimal program /h %d ms (median of 7): %.2fx (goal 1.5x)\n' \
    "$ours" "$peer" "$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')"
displayFile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$displayFile" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$displayFile" ] && break; sleep 0.1; done
display=":$(head -n1 "$displayFile")"
cp -f kovrida minimal_window "$empty/"
ours=$(medianFirstPaint "$empty" ./kovrida)
peer=$(medianFirstPaint "$empty" ./minimal_window)
kill $xvfb
rm -f "$displayFile" "$empty/kovrida" "$empty/minimal_window"
printf 'first paint: kovrida %.1f ms, the minimal program %.1f ms (median of 7): %.2fx (goal 2x)\n' \
    "$ours" "$peer" "$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')"

echo "== the history, kovrida --history"
./bench_history "$@"
history=$(./bench_history --make-data | tail -n1)
short=$(medianRun "$history" keep --history USD --from 01.12.2026 --to 31.12.2026 --offline)
long=$(medianRun "$history" keep --history USD --from 01.01.1901 --to 31.12.2026 --offline)
printf 'from the archive: 31 days %d ms, 126 years %d ms (median of 7): %.2fx (goal 3x)\n' \
    "$short" "$long" "$(awk -v a="$long" -v b="$short" 'BEGIN { print a / b }')"
# Filling an empty archive: one dynamic request and every rate stored. 2,348 and 9,002 days with
# a rate (the local service quotes Tuesday to Saturday); the start's own time is taken off both.
servicePort=$(mktemp)
/usr/bin/python3 ../../tools/rates_service.py >"$servicePort" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$servicePort" ] && break; sleep 0.1; done
export KOVRIDA_RATES_URL="http://127.0.0.1:$(cut -d' ' -f2 "$servicePort" | head -n1)"
fill="$KOVRIDA_BENCH_DATA/fill"
mkdir -p "$fill"
nine=$(medianRun "$fill" fresh --history USD --from 01.01.2018 --to 31.12.2026)
long=$(medianRun "$fill" fresh --history USD --from 01.07.1992 --to 31.12.2026)
kill $service
rm -f "$servicePort"
unset KOVRIDA_RATES_URL
awk -v nine="$nine" -v long="$long" -v start="$short" 'BEGIN {
    a = (nine - start) / 2348 * 1000; b = (long - start) / 9002 * 1000
    printf "filling an empty archive online: 9 years %d ms (%.1f us a day), 34 years %d ms (%.1f us a day): %.2fx a day (goal 1x, linear)\n", nine, a, long, b, b / a }'

# An import of 1,000,000 date;rate lines of one currency into an empty archive, beside the silent
# start: the median of seven runs, each from an empty archive, and the highest peak of memory. A
# small run imports as many lines as its first archive size.
lines=1000000
case " $sizes " in *" $lines "*) ;; *) lines=${sizes%% *} ;; esac
echo "== the import, kovrida --import of $lines lines"
import="$KOVRIDA_BENCH_DATA/import"
mkdir -p "$import"
if [ "$(wc -l 2>/dev/null <"$import/rates.csv" || echo 0)" != "$lines" ]; then
    /usr/bin/python3 -c '
import datetime, sys
day = datetime.date(1000, 1, 1)
out = sys.stdout
for i in range(int(sys.argv[1])):
    out.write("%02d.%02d.%04d;%d,%04d\n" % (day.day, day.month, day.year, 30 + i % 50, i % 10000))
    day += datetime.timedelta(days=1)
' "$lines" >"$import/rates.csv.new"
    mv "$import/rates.csv.new" "$import/rates.csv"
fi
# The same lines with every fifth rate another, for an import that replaces them.
if [ "$(wc -l 2>/dev/null <"$import/differing.csv" || echo 0)" != "$lines" ]; then
    awk -F';' 'NR % 5 == 1 { split($2, r, ","); $2 = (r[1] + 60) "," r[2] } { print $1 ";" $2 }' \
        "$import/rates.csv" >"$import/differing.csv.new"
    mv "$import/differing.csv.new" "$import/differing.csv"
fi
silent=$(medianRun "$empty" keep /h)
imported=$(medianRun "$import" fresh --import rates.csv --currency USD)
home=$(mktemp -d)
mkdir -m 700 "$home/run"
cp -f kovrida "$import/kovrida"
rm -f "$import/Valuta.DBF" "$import/VALUTA.CDX"
(cd "$import" && env HOME="$home" XDG_RUNTIME_DIR="$home/run" /usr/bin/time -f %M -o "$home/peak" \
    ./kovrida --import rates.csv --currency USD >/dev/null 2>&1) || true
records=$(( ($(stat -c %s "$import/Valuta.DBF") - 32 - 3 * 32 - 2) / 45 ))
peak=$(tail -n1 "$home/peak")
rm -f "$import/kovrida"
rm -rf "$home"
printf 'import of %d lines: %d ms (%d records), /h %d ms (median of 7): %.1fx (goal 40x); peak %.1f MB (goal 100 MB)\n' \
    "$lines" "$imported" "$records" "$silent" "$(awk -v a="$imported" -v b="$silent" 'BEGIN { print a / b }')" \
    "$(awk -v kb="$peak" 'BEGIN { print kb / 1024 }')"
# Into the archive that import left: the same lines again (nothing to write), then the lines of
# which every fifth differs, replacing those rates; one run each from that archive.
cp -f "$import/Valuta.DBF" "$import/Valuta.DBF.imported"
cp -f "$import/VALUTA.CDX" "$import/VALUTA.CDX.imported"
read -r again againPeak < <(oneRun "$import" --import rates.csv --currency USD)
read -r replaced replacedPeak < <(oneRun "$import" --import differing.csv --currency USD --replace)
mv -f "$import/Valuta.DBF.imported" "$import/Valuta.DBF"
mv -f "$import/VALUTA.CDX.imported" "$import/VALUTA.CDX"
printf 'the same %d lines again: %d ms, peak %.1f MB (goal 100 MB); --replace of %d differing: %d ms, peak %.1f MB (goal 100 MB)\n' \
    "$lines" "$again" "$againPeak" "$((lines / 5))" "$replaced" "$replacedPeak"

page=1000000
case " $sizes " in *" $page "*) ;; *) page=${sizes%% *} ;; esac
echo "== the archive page, $page records"
./bench_archivepage --records="$page" "$@"
echo "== the ticker line"
./bench_runner "$@"
echo "== the settings file"
./bench_registry "$@"
