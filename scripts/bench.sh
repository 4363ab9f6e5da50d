#!/usr/bin/env bash
# Builds a Release build with every peer library, runs the side-by-side benchmarks pinned to one
# core with repetitions, and prints each contender's median and its ratio to the library, then
# the targets. The machine may be shared: compare ratios within one run, never across runs.
#   scripts/bench.sh [benchmark options]   e.g. --benchmark_filter='splitString'
# GREVIK_BENCH_CORE picks the core (default: the last one), GREVIK_JOBS the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh libabsl-dev libboost-dev libdouble-conversion-dev libfast-float-dev \
    libicu-dev

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGREVIK_WERROR=ON -DGREVIK_BUILD_TESTS=OFF \
    -DGREVIK_BENCH_PEERS=ON -DGREVIK_POSTGRESQL=ON >/dev/null
cmake --build "$build" -j "${GREVIK_JOBS:-$(nproc)}" --target grevik_bench

# The PostgreSQL work runs against GREVIK_BENCH_PG, else a server of this run's own, reached over
# a Unix socket and stopped on every exit.
if [ -z "${GREVIK_BENCH_PG:-}" ]; then
    pg=$(mktemp -d /tmp/grevik-bench-pg.XXXXXX)
    trap 'bash scripts/pg-server.sh stop "$pg"' EXIT
    eval "$(bash scripts/pg-server.sh start "$pg")"
    export GREVIK_BENCH_PG="$GREVIK_TEST_PG"
fi

core="${GREVIK_BENCH_CORE:-$(($(nproc) - 1))}"
# glibc's malloc otherwise moves its threshold for fresh pages as blocks come and go, so that
# one contender's large blocks decide whether the next one pays for page faults.
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824
echo "pinned to core $core; medians of 5 repetitions; malloc keeps its memory (GLIBC_TUNABLES)"
taskset -c "$core" "$build/bench/grevik_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 --benchmark_color=false "$@" \
    | tee "$build/bench-table.txt"
