#!/usr/bin/env bash
# What the grevik tool does to a store that others use too: concurrent sets from several
# processes, writers killed mid-change, tables made by other programs, a database held locked.
# Needs the sqlite3 shell, or psql on PostgreSQL, which stand for the other programs. POSIX only
# (FIFOs, signals).
#
#   grevik_store_test.sh PATH-TO-GREVIK [ROUNDS] [KILLS] [sqlite|postgresql]
#
# With postgresql, each store is a database of its own on the server that GREVIK_TEST_PG names
# (as scripts/test.sh sets it).
set -uo pipefail
grevik=$(realpath "$1")
rounds=${2:-6}
kills=${3:-40}
engine=${4:-sqlite}
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$tests/harness.sh"
source "$tests/engines.sh"

# run DB ARGS...: grevik's exit status in $code, its standard output and error in $output.
run() {
    local db="$1"
    shift
    output=$("$grevik" --db "$db" "$@" 2>&1 </dev/null)
    code=$?
}
# outcome WHAT STATUS FRAGMENT DB ARGS...: grevik exits with STATUS and says FRAGMENT.
outcome() {
    local what="$1" status="$2" fragment="$3"
    shift 3
    run "$@"
    expect "$what: status $status (got $code) and '$fragment' in: $output" \
        [ "$code" -eq "$status" -a -z "${output##*"$fragment"*}" ]
}
# sql DB SQL: what the engine's own shell prints for SQL, values joined by "|".
sql() { if server; then psql -XAtq "$1" -c "$2"; else sqlite3 "$1" "$2"; fi; }
value() { "$grevik" --db "$1" export --csv | tr ',' '\n' | sed -n "$(($2 + 44))p"; }

# The first twelve real members, one per concurrent writer.
mapfile -t members < <("$grevik" columns | awk '$3 == "real" { print $1 }' | head -12)
index_of() { "$grevik" columns | awk -v m="$1" 'NR > 1 && $1 == m { print NR - 1 }'; }

# ---- Concurrent sets: one row, every update that reported success is there ---------------------
lost=0
extra_rows=0
dishonest=0
for round in $(seq 1 "$rounds"); do
    db=$(store "concurrent-$round")
    # Odd rounds start from a stored record, even ones from no file at all.
    if [ $((round % 2)) -eq 1 ]; then "$grevik" --db "$db" set Calflag=7 >/dev/null; fi
    go="$work/go-$round"
    mkfifo "$go"
    pids=()
    for i in "${!members[@]}"; do
        # Each writer waits at the FIFO, so that all of them start together.
        (: <"$go"; exec "$grevik" --db "$db" set "${members[$i]}=$round.${i}5" \
            >"out-$round-$i" 2>&1) &
        pids+=($!)
    done
    sleep 0.3
    : >"$go"
    for i in "${!members[@]}"; do
        wait "${pids[$i]}"
        status=$?
        stored=$(value "$db" "$(index_of "${members[$i]}")")
        if [ "$status" -eq 0 ]; then
            [ "$stored" = "$round.${i}5" ] || lost=$((lost + 1))
        elif [ "$status" -ne 1 ] || ! grep -q "database is busy" "out-$round-$i"; then
            dishonest=$((dishonest + 1))
        fi
    done
    [ "$(sql "$db" 'SELECT count(*) FROM "T_BasicData_1"')" = 1 ] || extra_rows=$((extra_rows + 1))
    rm -f "$go"
done
expect "$rounds rounds of ${#members[@]} concurrent sets: one row each time ($extra_rows rounds had more)" \
    [ "$extra_rows" -eq 0 ]
expect "no update that exited 0 was lost ($lost were)" [ "$lost" -eq 0 ]
expect "every failed set said the database was busy, with status 1 ($dishonest did not)" \
    [ "$dishonest" -eq 0 ]

# ---- Killed writers: the store stays whole, show works after every kill -------------------------
db=$(store killed)
"$grevik" --db "$db" set LPP=0 Zf=0 >/dev/null
previous=0
broken=0
lpp_at=$(index_of LPP)
zf_at=$(index_of Zf)
for kill in $(seq 1 "$kills"); do
    "$grevik" --db "$db" set LPP=$kill Zf=$kill >/dev/null 2>&1 &
    pid=$!
    sleep "0.00$((RANDOM % 10))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    run "$db" export --csv
    lpp=$(sed -n 2p <<<"$output" | cut -d, -f"$lpp_at")
    zf=$(sed -n 2p <<<"$output" | cut -d, -f"$zf_at")
    if [ "$code" -ne 0 ] || [ "$lpp" != "$zf" ] || { [ "$lpp" != "$previous" ] && [ "$lpp" != "$kill" ]; }; then
        broken=$((broken + 1))
        echo "after kill $kill: status $code, LPP '$lpp', Zf '$zf' (before: $previous)"
    fi
    previous=$lpp
done
expect "$kills kills during set: export read the old or the new record every time" [ "$broken" -eq 0 ]
if ! server; then
    expect "the killed-into file passes the integrity check" \
        [ "$(sql "$db" 'PRAGMA integrity_check')" = ok ]
fi
expect "the killed-into store holds one row" \
    [ "$(sql "$db" 'SELECT count(*) FROM "T_BasicData_1"')" = 1 ]

# ---- A hot journal, made by copying a database in the middle of a change ------------------------
if ! server; then
    db="$work/journal.db"
    "$grevik" --db "$db" set LPP=5 >/dev/null
    sqlite3 "$db" >/dev/null <<EOF
PRAGMA cache_size = 2;
BEGIN;
CREATE TABLE padding (x);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    INSERT INTO padding SELECT randomblob(500) FROM n;
UPDATE T_BasicData_1 SET CLPP_1 = 99;
.shell cp "$db" hot.db && cp "$db-journal" hot.db-journal
ROLLBACK;
EOF
    expect "the copy has a hot journal" [ -s hot.db-journal ]
    for copy in ro nobody; do cp hot.db $copy.db && cp hot.db-journal $copy.db-journal; done
    outcome "show on a file with a hot journal" 0 "" hot.db show
    expect "show gives the record as it was before the unfinished change" \
        [ -z "${output##*$'\n'LPP * real * 5$'\n'*}" ]
    expect "and the journal has been rolled back" [ ! -s hot.db-journal ]
    outcome "--read-only show on a hot journal" 1 "a writer stopped in the middle of a change" ro.db --read-only show
    outcome "--read-only export on a hot journal" 1 "once without --read-only" ro.db --read-only export
    as_other_user "$grevik"
    if [ ${#other[@]} -gt 0 ]; then
        chmod a-w nobody.db && chmod a+r nobody.db nobody.db-journal
        output=$("${other[@]}" "$other_tool" --db "$work/nobody.db" show 2>&1)
        code=$?
        expect "a hot journal that this user may not roll back is named: $output" \
            [ "$code" -eq 1 -a -z "${output##*"this user may not write it"*}" ]
    else
        echo "skipped: a hot journal in a write-protected file ($other_skip)"
    fi
fi

# ---- A database that another program holds locked -----------------------------------------------
db=$(store locked)
"$grevik" --db "$db" set LPP=5 >/dev/null
before=$(state "$db")
if server; then
    # psql holds the table longer than the store waits for a lock.
    psql -XAtq "$db" -c 'BEGIN' -c 'LOCK TABLE "T_BasicData_1" IN ACCESS EXCLUSIVE MODE' \
        -c 'SELECT pg_sleep(8)' -c 'ROLLBACK' >/dev/null &
    holder=$!
    until [ "$(sql "$db" "SELECT count(*) FROM pg_locks WHERE granted AND
                relation = '\"T_BasicData_1\"'::regclass AND mode = 'AccessExclusiveLock'")" = 1 ]; do
        sleep 0.1
    done
    "$grevik" --db "$db" set LPP=6 >busy.out 2>&1
    echo $? >busy.status
    wait "$holder"
else
    sqlite3 "$db" >/dev/null <<EOF
BEGIN IMMEDIATE;
.shell "$grevik" --db "$db" set LPP=6 >busy.out 2>&1; echo \$? >busy.status
ROLLBACK;
EOF
fi
expect "set on a locked database exits 1" [ "$(cat busy.status)" = 1 ]
expect "and says the database is busy: $(cat busy.out)" grep -q "database is busy" busy.out
expect "and changes nothing" [ "$(state "$db")" = "$before" ]

# ---- Tables made by other programs --------------------------------------------------------------
# table NAME SQL: a store whose T_BasicData_1 the sqlite3 shell (or psql) made.
table() {
    db=$(store "$1")
    sql "$db" "$2" >/dev/null
}
# refused NAME SQL REASON: show and set refuse the table with REASON, and change nothing.
refused() {
    table "$1" "$2"
    local before
    before=$(state "$db")
    outcome "show on $1" 1 "refused table T_BasicData_1: $3" "$db" show
    outcome "set on $1" 1 "refused table T_BasicData_1: $3" "$db" set LPP=1
    outcome "import on $1" 1 "refused table T_BasicData_1: $3" "$db" import "$work/record.csv"
    expect "$1 is unchanged" [ "$(state "$db")" = "$before" ]
}
"$grevik" --db "$work/source.db" set LPP=1 >/dev/null
"$grevik" --db "$work/source.db" export --csv >"$work/record.csv"

if server; then
    # The server folds unquoted names to lower case; the store's own names are quoted.
    refused no-key 'CREATE TABLE "T_BasicData_1" (id integer, "CLPP_1" double precision);
        INSERT INTO "T_BasicData_1" VALUES (1, 2)' "its id column is not an integer primary key"
    refused text-key 'CREATE TABLE "T_BasicData_1" (id text PRIMARY KEY, "CLPP_1" double precision)' \
        "its id column is not an integer primary key"
    refused no-id 'CREATE TABLE "T_BasicData_1" ("CLPP_1" double precision)' "it has no id column"
    for id in 0 -1 2147483648; do
        refused "id$id" "CREATE TABLE \"T_BasicData_1\" (id bigint PRIMARY KEY, \"CLPP_1\" real);
            INSERT INTO \"T_BasicData_1\" VALUES ($id, 2)" "it holds a row with id $id, outside 1 to 2147483647"
    done
    # Made without quotes: a table t_basicdata_1 with columns clpp_1 and note.
    case_sql="CREATE TABLE T_BasicData_1 (id integer PRIMARY KEY, CLPP_1 double precision, Note text)"
    case_after='SELECT clpp_1, note, "CAWL_49" FROM t_basicdata_1'
    case_columns="SELECT count(*) FROM information_schema.columns
                  WHERE lower(table_name) = 't_basicdata_1' AND lower(column_name) = 'clpp_1'"
    integer=integer
    real="double precision"
    wide_after='SELECT X80, CLPP_1, "CAWL_49" FROM T_BasicData_1'
    inexact_sql='CREATE TABLE "T_BasicData_1" (id integer PRIMARY KEY, "CLWL_1" text,
        "CBilgeKeel_1" double precision, "CLPP_1" double precision);
        INSERT INTO "T_BasicData_1" VALUES (1, '"'abc'"', 3.7, 12.5)'
    inexact_after='SELECT "CLWL_1", "CBilgeKeel_1", "CLPP_1" FROM "T_BasicData_1"'
    # psql writes a whole double precision value without ".0".
    point=""
else
    refused int-key "CREATE TABLE T_BasicData_1 (id INT PRIMARY KEY, CLPP_1 REAL)" \
        "its id column is not an integer primary key"
    refused no-key "CREATE TABLE T_BasicData_1 (id INTEGER, CLPP_1 REAL);
        INSERT INTO T_BasicData_1 VALUES (1, 2)" "its id column is not an integer primary key"
    refused no-id "CREATE TABLE T_BasicData_1 (CLPP_1 REAL)" "it has no id column"
    for id in 0 -1 2147483648; do
        refused "id$id" "CREATE TABLE T_BasicData_1 (id INTEGER PRIMARY KEY, CLPP_1 REAL);
            INSERT INTO T_BasicData_1 VALUES ($id, 2)" "it holds a row with id $id, outside 1 to 2147483647"
    done
    case_sql="CREATE TABLE T_BasicData_1 (id INTEGER PRIMARY KEY, clpp_1 REAL, Note TEXT)"
    case_after='SELECT clpp_1, Note, CAWL_49 FROM T_BasicData_1'
    case_columns="SELECT count(*) FROM pragma_table_info('T_BasicData_1') WHERE lower(name) = 'clpp_1'"
    integer=INTEGER
    real=REAL
    wide_after='SELECT X80, CLPP_1, CAWL_49 FROM T_BasicData_1'
    inexact_sql="CREATE TABLE T_BasicData_1 (id INTEGER PRIMARY KEY, CLWL_1 REAL, CBilgeKeel_1 INTEGER,
        CLPP_1 REAL); INSERT INTO T_BasicData_1 VALUES (1, 'abc', 3.7, 12.5)"
    inexact_after='SELECT CLWL_1, CBilgeKeel_1, CLPP_1 FROM T_BasicData_1'
    point=".0"
fi

table case "$case_sql; INSERT INTO T_BasicData_1 VALUES (4, 12.5, 'keep me')"
outcome "a column in another case is read" 0 "12.5" "$db" show
outcome "set on a table with others' columns" 0 "ID 4" "$db" set AWL=1
expect "the lower-case column keeps its value and others' column theirs" \
    [ "$(sql "$db" "$case_after")" = "12.5|keep me|1$point" ]
expect "no column was added for a name in another case" [ "$(sql "$db" "$case_columns")" = 1 ]

wide="CREATE TABLE T_BasicData_1 (id $integer PRIMARY KEY"
values="INSERT INTO T_BasicData_1 (id, CLPP_1"
for i in $(seq 1 80); do wide+=", X$i $integer"; done
table wide "$wide, CLPP_1 $real); $values, X80) VALUES (1, 7.5, 80)"
outcome "a row of 82 columns is read by the record's columns" 0 "7.5" "$db" show
outcome "set on it" 0 "ID 1" "$db" set AWL=2
expect "the columns beyond 80 keep their values" [ "$(sql "$db" "$wide_after")" = "80|7.5|2$point" ]

table inexact "$inexact_sql"
before=$(state "$db")
outcome "show names a text in a real column" 0 "column CLWL_1, holds 'abc' (not a number), read as 0" "$db" show
outcome "export names a real in an integer column" 0 "column CBilgeKeel_1, holds '3.7' (a real value in an integer column), read as 3" "$db" export
outcome "set refuses to write over them" 1 "give --force to save anyway" "$db" set LPP=13
outcome "import refuses too" 1 "give --force" "$db" import "$work/record.csv"
expect "nothing was written over them" [ "$(state "$db")" = "$before" ]
outcome "set --force writes" 0 "ID 1" "$db" set --force LPP=13
expect "and stores what the record read" \
    [ "$(sql "$db" "$inexact_after")" = "0$point|3|13$point" ]
outcome "after which nothing is named" 0 "ID 1" "$db" set LPP=14
expect "no warning is left: $output" [ -z "${output##ID 1}" ]

# Two records made by another program: each command that shows one names it and says so; set
# changes that one only, and says which.
table two "CREATE TABLE T_BasicData_1 (id $integer PRIMARY KEY, CLPP_1 $real);
    INSERT INTO T_BasicData_1 VALUES (5, 50), (2, 20)"
several="holds 2 records; showing the first, ID 2"
outcome "show of two records" 0 "$several" "$db" show
outcome "export of two records" 0 "$several" "$db" export
outcome "check of two records" 0 "$several" "$db" check
outcome "set on two records" 0 "holds 2 records; changing the first, ID 2" "$db" set LPP=21
expect "set says which record it changed: $output" [ -z "${output##*"ID 2"}" ]
expect "and changes that one only" \
    [ "$(sql "$db" "SELECT id, CLPP_1 FROM T_BasicData_1 ORDER BY id")" = "2|21$point
5|50$point" ]

finish grevik_store
