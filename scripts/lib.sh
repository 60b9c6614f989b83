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
)

# Packages whose absence only skips a test; a failed install says so and goes on.
OPTIONAL_PACKAGES=(
    "g++-mingw-w64-x86-64-posix:cross-building the Win32 serial test"
    "wine64:running the Win32 serial test under wine"
)

# find_missing ENTRY...: the names of the "name:reason" entries not installed go
# to MISSING, and "  name: reason" lines for them to REASONS.
find_missing() {
    MISSING=()
    REASONS=()
    local entry name
    for entry in "$@"; do
        name=${entry%%:*}
        if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
            # npm may come from elsewhere than Debian; any npm on PATH serves.
            if [ "$name" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
            MISSING+=("$name")
            REASONS+=("  $name: ${entry#*:}")
        fi
    done
}

# apt_install NAME...: quietly, through sudo when not root.
apt_install() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

ensure_optional_packages() {
    find_missing "${OPTIONAL_PACKAGES[@]}"
    [ ${#MISSING[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages:"
    printf '%s\n' "${REASONS[@]}"
    if ! apt_install "${MISSING[@]}" >/dev/null 2>&1; then
        echo "Could not install ${MISSING[*]}: the Win32 serial test will be skipped."
    fi
}

ensure_packages() {
    find_missing "${PACKAGES[@]}" "$@"
    [ ${#MISSING[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages:"
    printf '%s\n' "${REASONS[@]}"
    apt_install "${MISSING[@]}"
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
    cmake -S "$ROOT" -B "$dir" -DROZO_WERROR=ON -DROZO_SKIP_DIRS= "$@" >/dev/null
    cmake --build "$dir" -j"$(build_jobs)"
}
