# Shared by the scripts: Debian packages, build directories.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages the build, the tests and the demo need, each with the reason.
PACKAGES=(
    "build-essential:the C++ compiler"
    "cmake:the build"
    "pkg-config:finding libzip and libsodium"
    "qtbase5-dev:Qt 5 Core, Gui, Widgets, Network, Xml and Test"
    "libqt5serialport5-dev:listing serial ports"
    "libzip-dev:unpacking update packages"
    "zlib1g-dev:inflating glyph records no further than their claimed size"
    "libsodium-dev:checking package signatures"
    "libbenchmark-dev:the benchmarks"
    "minisign:signing test packages"
    "python3:the test fixtures and tools"
    "python3-pyftpdlib:the FTP server the tests start"
    "zip:making test packages"
    "unzip:the download benchmark's reference"
    "curl:the download benchmark's reference"
    "npm:regenerating the glyph files in the data test"
    "fonts-wqy-zenhei:Chinese text in screenshots"
    "clang-format:the formatting check"
    "ccache:reusing compiled objects across the three builds"
    "libopencv-dev:finding the paper and the strokes in photos"
    "libicu-dev:the Chinese calendar of inscriptions"
    "unicode-data:the Unihan readings behind the tone check"
    "libhiredis-dev:the fleet's Redis client"
    "redis-server:the Redis server the fleet tests start"
)

# Packages whose absence only skips a test; a failed install says so and goes on.
OPTIONAL_PACKAGES=(
    "g++-mingw-w64-x86-64-posix:cross-building the Win32 serial test"
    "wine64:running the Win32 serial test under wine"
)

# find_missing ENTRY...: the names of the "name:reason" entries not installed go
# to MISSING, and "  name: reason" lines for them to REASONS. One dpkg query
# answers for all of them.
find_missing() {
    MISSING=()
    REASONS=()
    local entry name installed
    local names=()
    for entry in "$@"; do
        names+=("${entry%%:*}")
    done
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${names[@]}" 2>/dev/null |
        awk '$2 == "ii" { print $1 }' || true)
    for entry in "$@"; do
        name=${entry%%:*}
        grep -qxF "$name" <<<"$installed" && continue
        # npm may come from elsewhere than Debian; any npm on PATH serves.
        if [ "$name" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
        MISSING+=("$name")
        REASONS+=("  $name: ${entry#*:}")
    done
}

# apt_run ARGS...: apt-get quietly, through sudo when not root.
apt_run() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -y -qq "$@"
}

# ensure_packages [--optional] [ENTRY...]: installs what is missing of PACKAGES
# and the extra "name:reason" entries, with --optional also of OPTIONAL_PACKAGES,
# in one lookup, one package list update and one install. Should the install
# fail with optional packages among them, the required ones are installed alone
# and the script goes on without the optional ones.
ensure_packages() {
    local optional=()
    if [ "${1:-}" = --optional ]; then
        optional=("${OPTIONAL_PACKAGES[@]}")
        shift
    fi
    find_missing "${PACKAGES[@]}" "$@" "${optional[@]}"
    [ ${#MISSING[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages:"
    printf '%s\n' "${REASONS[@]}"
    local required=() skippable=() name entry
    for name in "${MISSING[@]}"; do
        for entry in "${optional[@]}"; do
            [ "$name" = "${entry%%:*}" ] && skippable+=("$name") && continue 2
        done
        required+=("$name")
    done
    if apt_run update && apt_run install --no-install-recommends "${MISSING[@]}"; then
        return 0
    fi
    [ ${#skippable[@]} -eq 0 ] && return 1
    echo "Could not install ${skippable[*]}: the Win32 serial test will be skipped."
    [ ${#required[@]} -eq 0 ] || apt_run install --no-install-recommends "${required[@]}"
}

# ROZO_JOBS overrides the parallelism (several builds sharing one machine).
build_jobs() {
    local n
    n=$(nproc 2>/dev/null || echo 2)
    [ "$n" -gt 8 ] && n=8
    echo "${ROZO_JOBS:-$n}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir=$1
    shift
    local launcher=()
    # One compiler cache serves the plain, sanitizer and thread builds alike.
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # Paths inside the checkout hash alike in every clone of it.
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
    fi
    cmake -S "$ROOT" -B "$dir" -DROZO_WERROR=ON -DROZO_SKIP_DIRS= "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j"$(build_jobs)"
}
