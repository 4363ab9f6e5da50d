# The engine part of the shell tests that run on both stores, sourced after harness.sh with
# `engine` set to sqlite or postgresql. With postgresql, each store is a database of its own on the
# server that GREVIK_TEST_PG names (a libpq key-value string without dbname, as scripts/test.sh
# sets it), dropped on exit; without a server the test is skipped (status 77).
export PGOPTIONS='-c client_min_messages=warning'
server() { [ "$engine" = postgresql ]; }
if server && [ -z "${GREVIK_TEST_PG:-}" ]; then
    echo "skipped: GREVIK_TEST_PG names no PostgreSQL server (scripts/test.sh starts one)"
    exit 77
fi

databases="grevik_test_$$_"
cleanup() {
    if server; then
        psql -XAtq "$GREVIK_TEST_PG dbname=postgres" -c "SELECT datname FROM pg_database
            WHERE starts_with(datname, '$databases')" 2>/dev/null | while read -r name; do
            psql -q "$GREVIK_TEST_PG dbname=postgres" -c "DROP DATABASE \"$name\" WITH (FORCE)"
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# store NAME: a new, empty store of the engine under test.
store() {
    if ! server; then
        rm -f "$work/$1.db"
        echo "$work/$1.db"
        return
    fi
    local name="$databases$1"
    psql -q "$GREVIK_TEST_PG dbname=postgres" -c "DROP DATABASE IF EXISTS \"$name\"" \
        -c "CREATE DATABASE \"$name\"" >/dev/null
    echo "$GREVIK_TEST_PG dbname=$name"
}

# state STORE: a checksum of the store's record table on the server, of the file otherwise.
eval "$(declare -f state | sed '1s/^state/file_state/')"
state() {
    if server; then
        psql -XAtq "$1" -c 'SELECT row_to_json(t)::text AS r FROM "T_BasicData_1" t ORDER BY r' \
            2>&1 | sha256sum
    else
        file_state "$1"
    fi
}

# The server's password, which no output may show (check tests for it), and STORE as grevik
# names it in messages.
password=
if server; then
    password=$(sed -E "s/.*password=([^ ]*).*/\1/" <<<"$GREVIK_TEST_PG")
fi
shown() { if [ -n "$password" ]; then echo "${1//$password/***}"; else echo "$1"; fi; }

# records STORE: how many records the store's table holds.
records() {
    if server; then
        psql -XAtq "$1" -c 'SELECT count(*) FROM "T_BasicData_1"'
    else
        sqlite3 "$1" 'SELECT count(*) FROM T_BasicData_1'
    fi
}
