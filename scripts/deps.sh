#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the benchmarks need.
# Idempotent: when every package is already installed it does nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    clang-format clang-tidy
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    qt6-translations-l10n
    libsqlite3-dev sqlite3 nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev zlib1g-dev
    libhpdf-dev libpng-dev libxlsxwriter-dev libcpp-httplib-dev libcrypt-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    poppler-utils qpdf python3 python3-openpyxl
    tzdata fonts-dejavu-core xvfb xauth
    postgresql-15 libpqxx-dev libssl-dev
    libboost1.74-dev
    file dpkg-dev lintian appstream desktop-file-utils
    devscripts systemd systemd-container debootstrap
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    [ "${1:-}" = "--quiet" ] || echo "deps: all packages present"
    exit 0
fi

if [ "${1:-}" = "--check" ]; then
    echo "deps: missing ${missing[*]}"
    exit 1
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
