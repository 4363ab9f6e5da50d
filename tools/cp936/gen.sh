#!/usr/bin/env bash
# Regenerates stringhelper/system/Cp936Table.inc from the Windows API's own code page 936
# converters, run under Wine. Only needed to regenerate the table, never by the build.
# Needs Debian's wine64 and gcc-mingw-w64-x86-64.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
work="$(mktemp -d)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
# Wine's server outlives the program for a moment; let it finish with the prefix first.
trap 'WINEPREFIX="$work/prefix" "$wineserver" -w 2>/dev/null || true; rm -rf "$work"' EXIT

x86_64-w64-mingw32-gcc -O2 -Wall -o "$work/dump936.exe" "$here/dump936.c"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
"$wine" "$work/dump936.exe" table >"$work/table.txt"
python3 "$here/gen.py" "$work/table.txt" "$root/stringhelper/system/Cp936Table.inc"
