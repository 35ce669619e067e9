#!/usr/bin/env bash
# Installs the Debian 12 packages one purpose needs; does nothing when they
# are all there.
#   install-deps.sh run      build and run the program (one desk, or a desk of a server store)
#   install-deps.sh package  the above, and what scripts/package.sh needs
#   install-deps.sh test     the above, and what the tests need (the default: CI)
set -euo pipefail

RUN=(
  cmake g++ make pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
  qt6-charts-dev qt6-svg-dev libqt6svg6
  qt6-l10n-tools qt6-translations-l10n
  libpq-dev postgresql-client-15
  libsqlite3-dev libxlsxwriter-dev libzip-dev libsodium-dev zlib1g-dev libzint-dev
  fonts-noto-cjk fonts-liberation fonts-liberation2 unicode-data
  xdg-utils
)
# CPack's Debian packages: dpkg-shlibdeps computes the dependencies, file finds the programs.
PACKAGE=(dpkg-dev file)
TEST=(
  postgresql-15 util-linux
  xvfb xauth
  poppler-utils zbar-tools python3-openpyxl python3-docx
  lintian appstream desktop-file-utils
)

case "${1:-test}" in
  run) PACKAGES=("${RUN[@]}") ;;
  package) PACKAGES=("${RUN[@]}" "${PACKAGE[@]}") ;;
  test) PACKAGES=("${RUN[@]}" "${PACKAGE[@]}" "${TEST[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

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
