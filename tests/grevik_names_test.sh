#!/usr/bin/env bash
# End-to-end checks of how grevik names the store of the engine under test: a new store is
# announced, messages name the store once and as it was given, with the system's reason; for
# SQLite, "file:" URIs and ":memory:", and a database file replaced or removed while a set works.
#
#   grevik_names_test.sh PATH-TO-GREVIK [sqlite|postgresql]   (GREVIK_ON_WINDOWS=1: the tool is
#                                                           a Windows build)
set -uo pipefail
grevik=$(realpath "$1")
engine="${2:-sqlite}"
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$tests/harness.sh"
source "$tests/engines.sh"
exec </dev/null

# says WHAT STATUS FRAGMENT [ABSENT] -- ARGS...: grevik ARGS exits with STATUS, and its output
# holds FRAGMENT and not ABSENT.
says() {
    local what="$1" status="$2" fragment="$3" absent="${4:-}" output code
    shift 4
    [ "$1" = -- ] && shift
    output=$("$grevik" "$@" 2>&1)
    code=$?
    expect "$what: status $code (wanted $status) in: $output" [ "$code" -eq "$status" ]
    expect "$what: '$fragment' in: $output" [ -z "${output##*"$fragment"*}" ]
    [ -z "$absent" ] || expect "$what: no '$absent' in: $output" [ -n "${output##*"$absent"*}" ]
    [ -z "${password:-}" ] || expect "$what: no password in: $output" [ -n "${output##*"$password"*}" ]
}

# ---- A new store is announced (a mistyped name would start one) -----------------------------------
ship=$(store ship)
if server; then made="made a new store in '$(shown "$ship")'"; else made="made a new store '$ship'"; fi
says "the first set" 0 "$made" ""                     -- --db "$ship" set LPP=1
says "a second set" 0 "ID 1" "made a new store"       -- --db "$ship" set LPP=2
other=$(store other)
says "set --quiet" 0 "ID 1" "made a new store"        -- --db "$other" set --quiet LPP=1
"$grevik" --db "$ship" export >ship.json
other=$(store third)
says "an import" 0 "made a new store"                 -- --db "$other" import ship.json

# ---- Messages name the store once, as given --------------------------------------------------------
if server; then
    db="${GREVIK_TEST_PG/password=$password/password=wrong$password} dbname=postgres"
    output=$("$grevik" --db "$db" show 2>&1)
    expect "the connection string is shown once, masked: $output" \
        [ "$(grep -oF -- "password=*** dbname=postgres" <<<"$output" | wc -l)" -eq 1 ]
else
    echo "not a database" >notes.txt
    says "a file that is no database" 1 "grevik: cannot open 'notes.txt': file is not a database" \
        "file://"                                     -- --db notes.txt show
    says "the same, for writing" 1 "grevik: cannot open 'notes.txt': file is not a database" \
        "data store"                                  -- --db notes.txt set LPP=1
    # The system's reason, and the folder: file modes stop only users other than root.
    as_other_user "$grevik"
    if [ -n "$other_skip" ]; then
        echo "skipped: unreadable files and folders ($other_skip)"
    else
        cp "$ship" unreadable.db
        chmod 600 unreadable.db
        mkdir -m 755 locked
        # The copy of the tool, run as user nobody.
        grevik_self=$grevik
        grevik=$(wrapped as-other "${other[@]}" "$other_tool")
        says "an unreadable file" 1 \
            "cannot open 'unreadable.db': unable to open database file (Permission denied)" "" \
            -- --db unreadable.db show
        says "a new file in a folder that may not be written" 1 \
            "the folder '$work/locked' does not let this user make a file in it (Permission denied)" \
            "" -- --db locked/ship.db set LPP=1
        grevik=$grevik_self
    fi
fi

# ---- SQLite: "file:" URIs open as SQLite reads them; ":memory:" would vanish -------------------------
if ! server; then
    cd "$(dirname "$ship")"
    name=$(basename "$ship")
    "$grevik" --db "$name" set -q LPP=182 >/dev/null
    says "a read-only URI reads" 0 "real     182" ""  -- --db "file:$name?mode=ro" show
    says "a read-only URI refuses a set" 1 "attempt to write a readonly database" "" \
        -- --db "file:$name?mode=ro" set LPP=3
    says "a URI with a host part" 0 "real     182" "" -- --db "file://localhost$PWD/$name" show
    says "a URI of no file" 1 "no database at 'file:missing.db'" "" -- --db file:missing.db show
    says "a URI makes its file" 0 "made a new store 'file:fresh%2Edb'" "" -- --db file:fresh%2Edb set LPP=1
    expect "the file that the URI names was made" [ -f fresh.db ]
    for memory in :memory: file::memory: "file:ship.db?mode=memory"; do
        says "$memory is refused" 2 "names an in-memory database, which would vanish" "" \
            -- --db "$memory" set LPP=1
    done
    says "an unknown mode is refused" 2 "SQLite knows ro, rw, rwc and memory" "" \
        -- --db "file:fresh.db?mode=rwx" set LPP=1
    expect "no file is named as a URI: $(ls | grep ':')" [ -z "$(ls | grep ':')" ]
    cd "$work"
fi

# ---- SQLite: the file replaced or removed while a set works ---------------------------------------
# An sqlite3 shell holds the database (a read lock: the set waits to commit; a write lock: to
# begin) while the file is replaced or removed.
if ! server && [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
    # swap LOCK-SQL CHANGE FRAGMENT [COMMAND...]: a set (or COMMAND; a show waits already to open
    # the file under an exclusive lock) waits for the shell's lock while CHANGE runs.
    swap() {
        local db="$work/swapped.db"
        rm -f "$db" "$work/replacement.db"
        "$grevik" --db "$db" set -q LPP=1 >/dev/null
        cp "$db" "$work/replacement.db"
        mkfifo "$work/hold"
        sqlite3 "$db" <"$work/hold" >/dev/null &
        local holder=$!
        exec 3>"$work/hold"
        echo "$1" >&3
        sleep 0.3
        local command=("${@:4}")
        [ ${#command[@]} -gt 0 ] || command=(set LPP=5)
        "$grevik" --db "$db" "${command[@]}" >"$work/set.out" 2>&1 &
        local setter=$!
        # Until the set has written (its journal is there) or has had a second to get that far.
        for _ in $(seq 10); do [ -e "$db-journal" ] && break; sleep 0.1; done
        eval "$2"
        echo "COMMIT;" >&3
        exec 3>&-
        wait "$holder"
        wait "$setter"
        local code=$?
        rm -f "$work/hold"
        expect "$2 during a set: status $code (wanted 1): $(cat "$work/set.out")" [ "$code" -eq 1 ]
        expect "$2 during a set says '$3': $(cat "$work/set.out")" grep -qF -- "$3" "$work/set.out"
        if [ -f "$db" ]; then
            expect "$2 during a set: the file now named holds what it held" \
                [ "$(sqlite3 "$db" 'SELECT CLPP_1 FROM T_BasicData_1')" = 1.0 ]
        fi
    }
    saved="the record was saved (ID 1) into the file that was there before"
    swap "BEGIN; SELECT count(*) FROM T_BasicData_1;" 'mv "$work/replacement.db" "$db"' \
        "'$work/swapped.db' was replaced by another file while grevik worked: $saved"
    swap "BEGIN; SELECT count(*) FROM T_BasicData_1;" 'rm "$db"' \
        "'$work/swapped.db' was removed while grevik worked: $saved"
    swap "BEGIN IMMEDIATE;" 'mv "$work/replacement.db" "$db"' \
        "'$work/swapped.db' was replaced by another file while grevik worked; nothing was saved"
    swap "BEGIN EXCLUSIVE;" 'mv "$work/replacement.db" "$db"' \
        "'$work/swapped.db' was replaced by another file while grevik opened it" show
elif ! server; then
    echo "skipped: files replaced while in use (Windows does not let them be)"
fi

finish "grevik_names ($engine)"
