#!/usr/bin/env bash
# The C host of the C interface (tests/capi/CHost.c) built as a Visual C++ program would be: clang
# in Visual C++ mode, Wine's C runtime headers, lld-link against import libraries of the DLLs
# (Tevra_Grevik.dll, and Wine's built-in ucrtbase.dll and vcruntime140.dll, made from their
# exports with winedump and llvm-dlltool), and a start-up of its own, since Visual C++'s start-up
# objects are not here. No Microsoft header or library is used. It then runs under Wine against
# the mingw-w64 DLL in tests/capi/c_host_test.sh, which compares it with the POSIX build's table.
# Called by scripts/windows/test.sh with Wine's environment set.
#   msvc-host.sh WINDOWS-BUILD POSIX-BUILD WINE64
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$1" posix="$2" wine64="$3"
work="$build/msvc-host"
mkdir -p "$work"

winedump="$(command -v winedump || echo /usr/lib/wine/winedump)"
wine_dlls="$(dirname "$(find /usr/lib/x86_64-linux-gnu/wine /usr/lib/wine -path '*x86_64-windows/ucrtbase.dll' 2>/dev/null | head -1)")"
headers=/usr/include/wine/wine
[ -f "$wine_dlls/ucrtbase.dll" ] && [ -f "$headers/msvcrt/stdio.h" ] ||
    { echo "msvc-host: Wine's ucrtbase.dll or C runtime headers are missing" >&2; exit 1; }

# An import library of DLL for the names its export table lists that match PATTERN.
import_library() {  # DLL PATTERN OUTPUT
    local name
    name=$(basename "$1")
    { echo "LIBRARY $name"; echo EXPORTS
      "$winedump" -j export "$1" |
          awk -v pattern="$2" '/Entry Pt +Ordn +Name/ { names = 1; next }
                               names && NF >= 3 && $1 ~ /^[0-9A-F]+$/ && $3 ~ pattern { print $3 }'
    } >"$work/${name%.dll}.def"
    llvm-dlltool -m i386:x86-64 -d "$work/${name%.dll}.def" -l "$3"
}
import_library "$wine_dlls/ucrtbase.dll" . "$work/ucrtbase.lib"
import_library "$wine_dlls/vcruntime140.dll" . "$work/vcruntime140.lib"
import_library "$build/bin/Tevra_Grevik.dll" '^grevik_' "$work/Tevra_Grevik.lib"

# Wine's CRT headers need only its sal.h besides them; <windows.h> is not used (it does not
# compile in this mode).
cflags=(--target=x86_64-pc-windows-msvc -std=c11 -O1 -Wall -Wextra -Wpedantic -Werror -nostdinc
        -isystem "$(clang -print-resource-dir)/include" -isystem "$headers/msvcrt"
        -isystem "$headers/windows" -Icapi)
for source in CHost MsvcStartup; do
    clang "${cflags[@]}" -c "tests/capi/$source.c" -o "$work/$source.obj"
done
# Beside the DLLs it loads.
lld-link /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib \
    /out:"$build/bin/c_host_msvc.exe" "$work/CHost.obj" "$work/MsvcStartup.obj" \
    "$work/Tevra_Grevik.lib" "$work/vcruntime140.lib" "$work/ucrtbase.lib"

bash tests/capi/c_host_test.sh "$posix/tests/result_table" "$build/bin/c_host_msvc.exe" \
    "$build/tests/grevik-run" sqlite "$wine64"
