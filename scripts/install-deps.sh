#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program.
# Does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
  qt6-charts-dev qt6-svg-dev libqt6svg6
  qt6-l10n-tools qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-client-15 util-linux
  libsqlite3-dev libxlsxwriter-dev libzip-dev libsodium-dev zlib1g-dev libzint-dev
  fonts-noto-cjk fonts-liberation fonts-liberation2 unicode-data
  xdg-utils
  xvfb xauth
  poppler-utils zbar-tools python3 python3-openpyxl python3-docx
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
