#!/usr/bin/env bash
# The Windows part of CI: korva.exe cross-built with mingw-w64, the tests of its host layer and
# front end under Wine, the smoke test against the Linux build, and the ZIP package.
#   tests/win32/ci.sh LINUX_BUILD_DIR
# One Wine prefix serves the whole part; it is made here and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_build="$1"
start=$SECONDS

export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
package="$(mktemp -d)"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX" "$package"' EXIT
wineboot -i >/dev/null 2>&1

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win -j8
ctest --test-dir build-win --output-on-failure -j8
tests/win32/smoke_test.sh "$linux_build/korva" build-win/korva.exe

# The package: the program (linked statically: it runs without DLLs of its own), the manual
# page as text, the README.
(cd build-win && rm -f korva-*.zip && cpack -G ZIP)
unzip -q build-win/korva-*-win64.zip -d "$package"
test -f "$package"/korva-*-win64/korva.txt
test -f "$package"/korva-*-win64/README.md
wine "$package"/korva-*-win64/korva.exe -a >/dev/null

echo "ci: Windows part passed in $((SECONDS - start)) s"
