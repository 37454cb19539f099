# Sourced by run.sh, test.sh, .ci/ and tools/: installs the Debian packages that are missing, and
# nothing when every one is there, so a second run starts at once.

KOVRIDA_BUILD_PACKAGES="g++ cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libcurl4-openssl-dev librsvg2-bin qt6-svg-dev qt6-translations-l10n libx11-dev"
# The desktop keyring's client library for the proxy credentials.
KOVRIDA_BUILD_PACKAGES="$KOVRIDA_BUILD_PACKAGES qtkeychain-qt6-dev"
# The Excel 2007+ (OOXML) workbook writer of the archive page's export; its pkg-config names zlib too.
KOVRIDA_BUILD_PACKAGES="$KOVRIDA_BUILD_PACKAGES libxlsxwriter-dev zlib1g-dev"
# What `--target package` needs besides the build (dpkg-shlibdeps works out the Depends).
KOVRIDA_PACKAGE_PACKAGES="dpkg-dev file"
# One package a line, so that lists grow without clashing.
KOVRIDA_TEST_PACKAGES="
python3
openssl
fonts-dejavu-core
python3-dbfread
python3-dbf
faketime
libwmf-bin
fonts-urw-base35
emf2svg
python3-xlrd
python3-openpyxl
unrtf
libreoffice-calc-nogui
libglib2.0-bin
poppler-utils
desktop-file-utils
appstream
dpkg-dev
file
xvfb
trayer
openbox
x11-utils
xdotool
hledger
beancount
weston
qt6-wayland
dbus-daemon
gnome-keyring
libsecret-1-0
systemd
man-db
at-spi2-core
"

# What .ci/run needs besides the build and the tests: clang with its sanitizer and fuzzer
# runtimes and the symbolizer of their reports, clang-format, git (the layout check lists the
# tree's files), Google Benchmark and SQLite for the benchmarks, GNU time for their peak memory.
KOVRIDA_CI_PACKAGES="
clang
libclang-rt-14-dev
llvm
clang-format
git
libbenchmark-dev
libsqlite3-dev
time
"

kovrida_ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "sudo is needed to install: ${missing[*]}" >&2; return 1; }
        sudo="sudo"
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
