#!/usr/bin/env bash
# The C host (tests/capi/CHost.c) against the C++ interface: it computes every line of the result
# table (tests/ResultTable.cpp, through the C++ classes) again through the C interface and must
# write the same table; its lines on standard output come in the order of its calls; and the
# record it saves is what the C++ tool shows.
#   c_host_test.sh RESULT-TABLE C-HOST GREVIK [sqlite|postgresql] [RUNNER]
# RUNNER (wine64) runs the C host; the table program and GREVIK run as they are.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
table_program=$(realpath "$1") c_host=$(realpath "$2") tool=$(realpath "$3")
engine="${4:-sqlite}" runner="${5:-}"
source "$here/harness.sh"
source "$here/engines.sh"

host() { ${runner:+"$runner"} "$c_host" "$@"; }

# Both tables are written in this folder, so that the paths they look at are the same.
"$table_program" >table.txt || fail "the result table failed"
host table <table.txt 2>table.err | tr -d '\r' >c-table.txt
if cmp -s table.txt c-table.txt && [ ! -s table.err ]; then
    pass
else
    fail "the C interface's table differs from the C++ interface's ($(wc -l <table.txt) lines)" \
        "$(diff table.txt c-table.txt | head -20)" "$(head -20 table.err)"
fi

host calls 2>calls.err | tr -d '\r' >calls.txt
status=${PIPESTATUS[0]}
expect "the calls outside the table pass" test "$status" -eq 0 -a ! -s calls.err
guid=$(sed -n 's/^after //p' calls.txt)
expected=$(printf '%s\n' before 486900FF "guid: $guid" "it's a directory" "after $guid")
if [ "$(cat calls.txt)" = "$expected" ] && [[ "$guid" =~ ^[0-9A-F-]{14}4[0-9a-f]{3}- ]]; then
    pass
else
    fail "the library's lines on standard output, in the order of the calls" "$(cat calls.txt)"
fi
[ -s calls.err ] && cat calls.err

db=$(store capi)
host store "$db" 2>store.err
expect "the store checks pass" test $? -eq 0
[ -s store.err ] && cat store.err
shown=$("$tool" --db "$db" show | tr -d '\r')
expect "the C++ tool shows the real the C host saved" grep -qE '^LPP +CLPP_1 +real +24\.25$' <<<"$shown"
expect "the C++ tool shows the integer the C host saved" \
    grep -qE '^BilgeKeel +CBilgeKeel_1 +integer +5$' <<<"$shown"

finish "c_host ($engine${runner:+, $runner})"
