#!/usr/bin/env bash
# Proves the Debian package on a throwaway Debian 12 system, as root: builds the package, removes
# everything the build installed, installs the package with apt-get (which must pull every
# runtime dependency by itself), then runs `kovrida /h /g` as an ordinary user against the local
# rates service and finds today's rates in that user's ~/.local/share/Kovrida/Valuta.DBF.
#
#   tools/package-test.sh --throwaway
#
# It installs and purges packages and adds a user: never run it on a machine you keep.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --throwaway ] || { echo "package-test: only for a throwaway system; pass --throwaway" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "package-test: needs root" >&2; exit 2; }
step() { echo "package-test: $*"; }

. tools/packages.sh
kovrida_ensure_packages $KOVRIDA_BUILD_PACKAGES $KOVRIDA_PACKAGE_PACKAGES
step "building the package"
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/package --target package
deb=$(ls build/package/kovrida_*_amd64.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
cp "$deb" /tmp/

step "removing what the build installed"
apt-mark auto $KOVRIDA_BUILD_PACKAGES $KOVRIDA_PACKAGE_PACKAGES >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q --autoremove $KOVRIDA_BUILD_PACKAGES $KOVRIDA_PACKAGE_PACKAGES >/dev/null
if dpkg-query -W -f='${Status}\n' libqt6widgets6 2>/dev/null | grep -q 'install ok installed'; then
    echo "package-test: Qt's runtime is still installed; the test would prove nothing" >&2
    exit 1
fi

step "installing $(basename "$deb") with apt-get"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
kovrida_ensure_packages python3 python3-dbfread >/dev/null
test -x /usr/bin/kovrida
test -s /usr/share/applications/kovrida.desktop
test -s /usr/share/metainfo/org.example.kovrida.metainfo.xml
test -s /usr/share/man/man1/kovrida.1.gz
test -s /usr/share/icons/hicolor/48x48/apps/kovrida.png

step "running 'kovrida /h /g' as an ordinary user"
# A system unpacked into a private temporary folder (a chroot) has a root folder that only root
# may enter; a real system's is open to every user.
chmod 755 /
id rates >/dev/null 2>&1 || useradd --create-home --shell /bin/bash rates
work=$(mktemp -d)
chmod 755 "$work"
today=$(date +%d.%m.%Y)
cat >"$work/rates.json" <<JSON
{"$today": {"R01235": ["1", "91,3457"], "R01239": ["1", "99,0511"], "R01035": ["1", "116,4512"]}}
JSON
python3 tools/rates_service.py --port 0 --rates "$work/rates.json" >"$work/service.out" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$work/service.out" && break; sleep 0.2; done
port=$(sed -n 's/^PORT //p' "$work/service.out")
[ -n "$port" ] || { echo "package-test: the rates service did not start" >&2; exit 1; }

# As cron runs it: no display, no session variables, the user's home.
status=0
runuser -u rates -- env -i HOME=/home/rates PATH=/usr/bin:/bin LANG=C.UTF-8 \
    KOVRIDA_RATES_URL="http://127.0.0.1:$port" kovrida /h /g 2>"$work/stderr" || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/stderr" ]; then
    echo "package-test: kovrida /h /g ended with status $status, standard error:" >&2
    cat "$work/stderr" >&2
    exit 1
fi
archive=/home/rates/.local/share/Kovrida/Valuta.DBF
[ -f "$archive" ] || { echo "package-test: no archive at $archive" >&2; exit 1; }
found=$(python3 - "$archive" <<'PY'
import sys, dbfread
for r in dbfread.DBF(sys.argv[1]):
    print(int(r['VALUTAID']), r['CURSDATE'].strftime('%d.%m.%Y'), r['CURS'])
PY
)
echo "$found"
expected=$(printf '%s\n' "826 $today 116.4512" "840 $today 91.3457" "978 $today 99.0511")
[ "$(sort <<<"$found")" = "$expected" ] || { echo "package-test: the archive does not hold today's rates" >&2; exit 1; }
[ ! -e /usr/bin/Valuta.DBF ] || { echo "package-test: an archive appeared in /usr/bin" >&2; exit 1; }
step "passed"
