#!/usr/bin/env bash
# The PostgreSQL server killed (SIGKILL to its postmaster) while several `grevik set` processes
# save different fields of the record. After each kill the server is started again, and then one
# row remains, each field holds its old or its new value, and every process that exited 0 had its
# update stored; no message shows the server's password. Bounded: every grevik gets 60 s, every
# restart 60 s, and there are 6 rounds.
#
#   server_kill_test.sh PATH-TO-GREVIK PATH-TO-pg-server.sh
#
# It runs a server of its own, so the server of the other tests is never touched.
set -uo pipefail
grevik=$(realpath "$1")
server=$(realpath "$2")
work=$(mktemp -d /tmp/grevik-kill.XXXXXX)
pg=$(mktemp -d /tmp/grevik-pg.XXXXXX)
trap 'bash "$server" stop "$pg"; rm -rf "$work"' EXIT
export PGOPTIONS='-c client_min_messages=warning'

start() {
    local lines deadline=$((SECONDS + 60))
    # Backends of a killed postmaster notice its death and leave; until then a new one may not start.
    until lines=$(bash "$server" start "$pg" 2>"$work/start.log"); do
        if [ $SECONDS -ge $deadline ] || [ ! -f "$pg/data/PG_VERSION" ]; then
            echo "FAIL: the server did not start again within 60 s"
            cat "$work/start.log"
            exit 1
        fi
        sleep 0.5
    done
    eval "$lines"
}
start
psql -q "$GREVIK_TEST_PG dbname=postgres" -c 'CREATE DATABASE ship' || exit 1
db="$GREVIK_TEST_PG dbname=ship"

# Eight real fields, one per process, all 0 at first.
mapfile -t fields < <("$grevik" columns | awk '$3 == "real" { print $1 " " $2 }' | head -8)
old=()
for i in "${!fields[@]}"; do old[i]=0; done
"$grevik" --db "$db" set "${fields[0]%% *}=0" >/dev/null || { echo "FAIL: first set"; exit 1; }

failed=0
stored=0
refused=0
for round in 1 2 3 4 5 6; do
    pids=()
    for i in "${!fields[@]}"; do
        timeout 60 "$grevik" --db "$db" set "${fields[i]%% *}=$((round * 100 + i))" \
            >"$work/out.$i" 2>&1 &
        pids[i]=$!
    done
    # A kill at a different moment each round: before, amid or after the saves.
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
    kill -KILL "$(head -1 "$pg/data/postmaster.pid")"
    status=()
    for i in "${!fields[@]}"; do
        wait "${pids[i]}"
        status[i]=$?
        if [ "${status[i]}" -eq 124 ]; then
            echo "FAIL: round $round: grevik set ${fields[i]%% *} hung"
            failed=$((failed + 1))
        fi
    done
    start
    count=$(psql -XAtq "$db" -c 'SELECT count(*) FROM "T_BasicData_1"')
    if [ "$count" != 1 ]; then
        echo "FAIL: round $round: $count rows"
        failed=$((failed + 1))
    fi
    for i in "${!fields[@]}"; do
        column=${fields[i]##* }
        value=$(psql -XAtq "$db" -c "SELECT \"$column\" FROM \"T_BasicData_1\"")
        new=$((round * 100 + i))
        if [ "${status[i]}" -eq 0 ]; then
            stored=$((stored + 1))
            if [ "$value" != "$new" ]; then
                echo "FAIL: round $round: set ${fields[i]%% *}=$new exited 0, the store holds $value"
                failed=$((failed + 1))
            fi
        else
            refused=$((refused + 1))
            if ! grep -q . "$work/out.$i"; then
                echo "FAIL: round $round: set ${fields[i]%% *} failed without a message"
                failed=$((failed + 1))
            fi
            if grep -Fq -- "$(cat "$pg/password")" "$work/out.$i"; then
                echo "FAIL: round $round: the message of set ${fields[i]%% *} shows the password"
                failed=$((failed + 1))
            fi
            if [ "$value" != "$new" ] && [ "$value" != "${old[i]}" ]; then
                echo "FAIL: round $round: ${fields[i]%% *} holds $value, neither ${old[i]} nor $new"
                failed=$((failed + 1))
            fi
        fi
        old[i]=$value
    done
done
echo "server_kill: $stored sets stored, $refused failed with a message, $failed faults"
[ "$failed" -eq 0 ]
