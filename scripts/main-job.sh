#!/usr/bin/env bash
# Builds the library and its grevik tool and runs the main job, a short session on the ship's basic
# data in the SQLite file build/basicdata.db: set some particulars, show them, set again, show the
# record, check it for implausible values, and count the stored records (one: a save replaces the
# record stored before).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
db=build/basicdata.db
source scripts/build-flags.sh
echo "main-job: building the library and the grevik tool in build/"
cmake -S . -B build "${build_flags[@]}" >/dev/null
cmake --build build -j "${GREVIK_JOBS:-$(nproc)}" --target grevik
echo "main-job: the grevik session, on $db"
rm -f "$db"
grevik() {
    echo "\$ grevik $*"
    ./build/tools/grevik --db "$db" "$@"
}
grevik set LPP=182.5 MouldedBreadth=32.26 MouldedDepth=18.2 DesignDraught=11.5 BilgeKeel=1
grevik show
grevik set CLPP_1=190.25 DesignSpeed=14.5 FreeboardType=2
grevik show
grevik check || echo "(grevik check exit status $?: the record has warnings)"
echo "records in T_BasicData_1: $(sqlite3 "$db" 'SELECT count(*) FROM T_BasicData_1')"
