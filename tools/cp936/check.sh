#!/usr/bin/env bash
# Converts some half a million texts, malformed ones above all, both with the Windows API under
# Wine and with the library built in BUILD_DIR (default build/), and reports every difference.
# Needs Debian's wine64 and gcc-mingw-w64-x86-64; never run by the build or the tests.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

x86_64-w64-mingw32-gcc -O2 -Wall -o "$work/dump936.exe" "$here/dump936.c"
g++ -std=c++20 -O2 -I"$root" -o "$work/compare" "$here/compare.cpp" -L"$build" -lTevra_Grevik \
    -Wl,-rpath,"$build"
python3 "$here/probe_inputs.py" >"$work/in.txt"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
"$wine" "$work/dump936.exe" probe <"$work/in.txt" >"$work/out.txt"
"$work/compare" <"$work/out.txt"
