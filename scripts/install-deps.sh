#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Safe to call every time: it only asks apt when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
  libpugixml-dev libzip-dev zlib1g-dev libxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Benchmarks only: the reference writer of the export benchmark and the
  # reference parser of the import benchmark.
  libxlsxwriter-dev libxml2-utils
  fonts-liberation fonts-dejavu
  poppler-utils
  # Tests of refusals under other C library locales compile those locales
  # from their sources with localedef.
  locales
  gdal-bin
  xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
