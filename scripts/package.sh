#!/usr/bin/env bash
# Builds the Debian package kaipiaobao_<version>_amd64.deb with CPack from a
# build of the program (BUILD_DIR, by default build/; made when missing) and
# leaves it in the current folder's dist/ (or PACKAGE_DIR).
#   scripts/package.sh            install what is needed, build, package
#   BUILD_DIR=build scripts/package.sh --no-build   package what is built
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${BUILD_DIR:-$SOURCE_DIR/build}")
PACKAGE_DIR=$(realpath -m "${PACKAGE_DIR:-$PWD/dist}")
if [ "${1:-}" != --no-build ]; then
  bash "$SOURCE_DIR/scripts/install-deps.sh" package
  cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" --target kaipiaobao kpb_data kpb_install_files -j"$(nproc)"
fi
mkdir -p "$PACKAGE_DIR"
# A folder of its own for CPack's work: two packagings at once (the test and
# a technician) never share one.
WORK=$(mktemp -d "$PACKAGE_DIR/.cpack.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK" --config "$BUILD_DIR/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1) || {
  cat "$WORK/cpack.log" >&2
  exit 1
}
deb=$(find "$WORK" -maxdepth 1 -name 'kaipiaobao_*.deb' -print -quit)
[ -n "$deb" ] || { echo "package.sh: CPack made no package" >&2; cat "$WORK/cpack.log" >&2; exit 1; }
mv -f "$deb" "$PACKAGE_DIR/"
echo "$PACKAGE_DIR/$(basename "$deb")"
