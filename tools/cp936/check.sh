#!/usr/bin/env bash
# Converts some half a million texts, malformed ones above all, with the Windows API under Wine
# and with the library built in BUILD_DIR (default build/), and reports every difference. With
# mingw-w64's g++ at hand, it also runs the library's Windows side under Wine with code page 936
# as the system's, against the same texts.
# Needs Debian's wine64 and gcc-mingw-w64-x86-64 (g++-mingw-w64-x86-64 for the Windows side);
# never run by the build or the tests.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
# Wine's server outlives the program for a moment; let it finish with the prefix first.
trap 'WINEPREFIX="$work/prefix" "$wineserver" -w 2>/dev/null || true; rm -rf "$work"' EXIT

x86_64-w64-mingw32-gcc -O2 -Wall -o "$work/dump936.exe" "$here/dump936.c"
g++ -std=c++20 -O2 -I"$root" -o "$work/compare" "$here/compare.cpp" -L"$build" -lTevra_Grevik \
    -Wl,-rpath,"$build"
python3 "$here/probe_inputs.py" >"$work/in.txt"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
"$wine" "$work/dump936.exe" probe <"$work/in.txt" >"$work/out.txt"
echo "POSIX side:"
"$work/compare" <"$work/out.txt"

if command -v x86_64-w64-mingw32-g++ >/dev/null; then
    x86_64-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -DTEVRA_GREVIK_BUILD \
        -static -o "$work/compare.exe" "$here/compare.cpp" "$root/stringhelper/CodePage.cpp" \
        "$root/stringhelper/system/SystemWin32.cpp" -lole32
    echo "Windows side (system code page 936):"
    LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$wine" "$work/compare.exe" <"$work/out.txt"
fi
