#!/usr/bin/env bash
# Builds the library and runs its main job: saving and finding the ship's basic data in an SQLite
# file. Runs the example host program twice on build/basicdata.db; the second run finds the record
# that the first one saved, and the table still holds one record.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target grevik_example >/dev/null
db=build/basicdata.db
rm -f "$db"
./build/tools/grevik_example "$db"
./build/tools/grevik_example "$db"
echo "records in T_BasicData_1: $(sqlite3 "$db" 'SELECT count(*) FROM T_BasicData_1')"
