#!/usr/bin/env bash
# Builds the library and runs the whole test suite.
#   scripts/test.sh               release build with warnings as errors, in build/
#   scripts/test.sh --sanitize    AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREVIK_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DGREVIK_WERROR=ON -DGREVIK_SANITIZE=ON)
fi

cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
