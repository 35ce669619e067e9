#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program from the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target kaipiaobao -j"$(nproc)"
exec "$BUILD_DIR/kaipiaobao" "$@"
