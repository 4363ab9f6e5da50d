#!/usr/bin/env bash
# Builds the library and runs the whole test suite.
#   scripts/test.sh               optimised build with debug information (RelWithDebInfo) and
#                                 warnings as errors, in build/, as the main job builds it
#   scripts/test.sh --sanitize    AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh --tsan        ThreadSanitizer, the tests that run several threads, in build-tsan/
#   scripts/test.sh --windows     cross-built for Windows, run under Wine, in build-windows/
# GREVIK_JOBS sets how many jobs build and test at once (default: every core).
# The PostgreSQL engine is built and tested against a server that scripts/pg-server.sh starts.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --windows ] && exec bash scripts/windows/test.sh
bash scripts/deps.sh

build=build
source scripts/build-flags.sh
flags=("${build_flags[@]}")
select=()
case "${1:-}" in
    --sanitize)
        build=build-asan
        flags=(-DCMAKE_BUILD_TYPE=Debug -DGREVIK_WERROR=ON -DGREVIK_SANITIZE=ON -DGREVIK_POSTGRESQL=ON)
        ;;
    --tsan)
        build=build-tsan
        flags=(-DCMAKE_BUILD_TYPE=Debug -DGREVIK_WERROR=ON -DGREVIK_TSAN=ON -DGREVIK_BUILD_BENCH=OFF -DGREVIK_POSTGRESQL=ON)
        select=(-R 'Thread|Concurrent')
        ;;
    "") ;;
    *) echo "usage: scripts/test.sh [--sanitize|--tsan|--windows]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "${GREVIK_JOBS:-$(nproc)}"
# The PostgreSQL engine's tests run against a server of this run's own, stopped on every exit.
pg=$(mktemp -d /tmp/grevik-pg.XXXXXX)
trap 'bash scripts/pg-server.sh stop "$pg"' EXIT
server=$(bash scripts/pg-server.sh start "$pg")
eval "$server"
ctest --test-dir "$build" --output-on-failure -j "${GREVIK_JOBS:-$(nproc)}" "${select[@]}"
