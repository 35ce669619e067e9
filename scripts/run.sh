#!/usr/bin/env bash
# Installs what running needs, builds, and starts the program from the build
# tree. Run it as the shop's account: it asks for sudo only to install
# packages. Started with sudo, it installs as root and then builds and runs
# as the account that called sudo, so that build/Data stays that account's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
BUILD_DIR=${BUILD_DIR:-build}
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  exec runuser -u "$SUDO_USER" -- env BUILD_DIR="$BUILD_DIR" bash scripts/run.sh "$@"
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "run.sh: running as root; the books in $BUILD_DIR/Data will be root's." \
       "Run it as the shop's account instead." >&2
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target kaipiaobao -j"$(nproc)"
exec "$BUILD_DIR/kaipiaobao" "$@"
