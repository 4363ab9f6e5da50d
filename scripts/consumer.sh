#!/usr/bin/env bash
# Installs the library from a build folder (default build/) into a temporary prefix, then builds
# a host program from outside the source tree against it, once with find_package and once with
# pkg-config, runs both, and reads what they stored with the installed grevik tool.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
cp -r tests/consumer "$tmp/src"

cmake -S "$tmp/src" -B "$tmp/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/with-cmake" >/dev/null
"$tmp/with-cmake/consumer" "$tmp/cmake.db"

pc=$(dirname "$(find "$prefix" -name tevra-grevik.pc)")
export PKG_CONFIG_PATH="$pc"
read -ra flags <<<"$(pkg-config --cflags --libs tevra-grevik)"
g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror "$tmp/src/Consumer.cpp" -o "$tmp/with-pkg-config" \
    "${flags[@]}" -Wl,-rpath,"$(pkg-config --variable=libdir tevra-grevik)"
"$tmp/with-pkg-config" "$tmp/pkg-config.db"

for db in cmake pkg-config; do
    "$prefix/bin/grevik" --db "$tmp/$db.db" show | grep -E '^LPP +CLPP_1 +real +182\.5$'
done
echo "consumer: built and ran with find_package and with pkg-config"
