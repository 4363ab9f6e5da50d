#!/usr/bin/env bash
# Installs the library from a build folder (default build/) into a temporary prefix, then builds
# a host program from outside the source tree against it, once with find_package and once with
# the README's pkg-config command, builds the README's host program with that command too, runs
# them, and reads what they stored with the installed grevik tool. Then the hosts of the C
# interface: the C host (C11, gcc), and with clang++ and libc++ the result table and the README's
# program ported to tevra_grevik.hpp by changing their include and namespace, and the hpp host.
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

# ---- The C interface and tevra_grevik.hpp, against the same installation -----------------------
export PKG_CONFIG_PATH="$pc"
table=$(cd "$build" && pwd)/tests/result_table
link=($(pkg-config --cflags --libs tevra-grevik) -Wl,-rpath,"$(pkg-config --variable=libdir tevra-grevik)")
warnings=(-Wall -Wextra -Wpedantic -Werror)
gcc -std=c11 "${warnings[@]}" tests/capi/CHost.c -o "$tmp/c_host" "${link[@]}"
bash tests/capi/c_host_test.sh "$table" "$tmp/c_host" "$prefix/bin/grevik" sqlite

# The libstdc++-built library under hosts of another C++ library: a port changes only the include
# and the namespace.
port() {  # SOURCE OUTPUT
    sed -e 's|^#include "stringhelper/StringHelper.h"$|#include "tevra_grevik.hpp"|' \
        -e 's|^#include "basicdata/BasicDataDAO.h"$|#include "tevra_grevik.hpp"|' \
        -e '\|^#include "platform/DataStore.h"$|d' -e 's/QuellarSpace/TevraGrevik/g' "$1" >"$2"
}
libcxx=(clang++ -std=c++20 -stdlib=libc++ "${warnings[@]}")
mkdir "$tmp/libcxx"
port tests/ResultTable.cpp "$tmp/libcxx/table.cpp"
port "$tmp/readme/host.cpp" "$tmp/libcxx/host.cpp"
cp tests/capi/HppHost.cpp "$tmp/libcxx/"
for program in table host HppHost; do
    "${libcxx[@]}" "$tmp/libcxx/$program.cpp" -o "$tmp/libcxx/$program" "${link[@]}"
done
ldd "$tmp/libcxx/table" | grep -q 'libc++\.so' || { echo "consumer: the port is not on libc++" >&2; exit 1; }
bash tests/same_results.sh env "$tmp/libcxx/table" "$table"
(cd "$tmp/libcxx" && ./host)
"$prefix/bin/grevik" --db "$tmp/libcxx/ship.db" show | grep -E '^LPP +CLPP_1 +real +182\.5$'
"$tmp/libcxx/HppHost" "$tmp/hpp.db"
echo "consumer: the C host and the libc++ hosts of tevra_grevik.hpp passed"
