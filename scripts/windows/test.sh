#!/usr/bin/env bash
# Cross-builds the library for Windows with mingw-w64 into build-windows/ (DLLs and programs in
# build-windows/bin/, warnings as errors) and runs the whole test suite under Wine, with code
# page 936 as the system's, in a Wine prefix of its own (build-windows/wine). Called by
# `scripts/test.sh --windows`. GREVIK_JOBS sets how many jobs build and test at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
build="$root/build-windows"
jobs="${GREVIK_JOBS:-$(nproc)}"
echo "windows: checking the cross compiler, Wine and the Windows builds of the dependencies"
bash scripts/windows/deps.sh "$build/deps"

# Wine takes the system code page from the locale: zh_CN.UTF-8 gives 936. glibc needs that
# locale itself to pass non-ASCII arguments on, so it is built here, outside the system, where
# the tests find their host locales too.
export LOCPATH="$build/tests/locales"
echo "windows: compiling the test locales into $LOCPATH"
bash tests/make_locales.sh "$LOCPATH"
unset LC_ALL
export LANG=C.UTF-8 LC_CTYPE=zh_CN.UTF-8
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree=;mshtml="
wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
# Wine's background services inherit the output of the program that starts them, so that
# whoever reads that output would wait for them: start them first, writing elsewhere, and stop
# this prefix's server (only this one) at the end.
mkdir -p "$WINEPREFIX"
# A run stopped before its trap (Ctrl-C, a killed shell) leaves this prefix's server behind, and
# a second server for the prefix will not start: stop the old one first.
if ! "$wineserver" -p </dev/null >/dev/null 2>&1; then
    echo "windows: stopping the Wine server that an earlier run left for $WINEPREFIX"
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    "$wineserver" -p </dev/null >/dev/null 2>&1
fi
trap '"$wineserver" -k </dev/null >/dev/null 2>&1 || true' EXIT
echo "windows: preparing the Wine prefix $WINEPREFIX (log: $build/wineboot.log)"
"$wine64" wineboot -i </dev/null >"$build/wineboot.log" 2>&1

# The POSIX build's result table, which the Windows one must equal line for line.
echo "windows: building the POSIX result table in build/ to compare with"
bash scripts/deps.sh
source scripts/build-flags.sh
cmake -S . -B build "${build_flags[@]}" >/dev/null
cmake --build build -j "$jobs" --target result_table >/dev/null

echo "windows: cross-building into $build"
cmake -S . -B "$build" --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREVIK_WERROR=ON -DGREVIK_BUILD_BENCH=OFF \
    -DGREVIK_WINDOWS_DEPS="$build/deps" -DGREVIK_WINE64="$wine64" \
    -DGREVIK_POSIX_BUILD="$root/build" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The C host as a Visual C++ program, under Wine against the mingw-w64 DLL.
bash scripts/windows/msvc-host.sh "$build" "$root/build" "$wine64"

# A host program built with the cross compiler against the installed package, run under Wine
# from the installed bin/ folder, where Windows finds the DLLs it needs; then the installed tool
# reads what it stored.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; "$wineserver" -k </dev/null >/dev/null 2>&1 || true' EXIT
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cp -r tests/consumer "$tmp/src"
cmake -S "$tmp/src" -B "$tmp/consumer" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DGREVIK_WINDOWS_DEPS="$prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
cp "$tmp/consumer/consumer.exe" "$prefix/bin/"
"$wine64" "$prefix/bin/consumer.exe" "$tmp/consumer.db" </dev/null >/dev/null
"$wine64" "$prefix/bin/grevik.exe" --db "$tmp/consumer.db" show </dev/null |
    tr -d '\r' | grep -E '^LPP +CLPP_1 +real +182\.5$'
echo "consumer: built with the cross compiler against the installed package and ran under Wine"
