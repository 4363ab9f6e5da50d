#!/usr/bin/env bash
# Installs the library from a build folder (default build/) into a temporary prefix, then builds
# a host program from outside the source tree against it, once with find_package and once with
# the README's pkg-config command, builds the README's host program with that command too, runs
# them, and reads what they stored with the installed grevik tool.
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

# The README's pkg-config command, taken from it as written, builds the README's host program and
# the consumer. The prefix is no standard place, so they run only if the command gives them a
# run path; warnings are errors here, so that the installed headers stay clean.
build_line=$(grep -m1 '^    g++ .*pkg-config' README.md | sed 's/^    //')
[ -n "$build_line" ] || { echo "consumer: no pkg-config command in README.md" >&2; exit 1; }
pc=$(dirname "$(find "$prefix" -name tevra-grevik.pc)")
mkdir "$tmp/readme"
sed -n '/^```cpp$/,/^```$/p' README.md | sed '1d;$d' >"$tmp/readme/host.cpp"
cp "$tmp/src/Consumer.cpp" "$tmp/src/host.cpp"
for dir in readme src; do
    (cd "$tmp/$dir" && export PKG_CONFIG_PATH="$pc" &&
        eval "$build_line -Wall -Wextra -Wpedantic -Werror")
done
(cd "$tmp/readme" && ./host) # stores its record in ship.db there
cp "$tmp/readme/ship.db" "$tmp/readme.db"
"$tmp/src/host" "$tmp/pkg-config.db"

for db in cmake pkg-config readme; do
    "$prefix/bin/grevik" --db "$tmp/$db.db" show | grep -E '^LPP +CLPP_1 +real +182\.5$'
done
echo "consumer: built and ran with find_package and with the README's pkg-config command"
