#!/usr/bin/env bash
# End-to-end checks of how grevik opens the store of the engine under test: a missing store,
# which reading never creates; what is not a store; read-only use; where the store is (--db,
# GREVIK_DB, basicdata.db); and, for SQLite, paths that name no regular file.
#
#   grevik_open_test.sh PATH-TO-GREVIK [sqlite|postgresql]   (GREVIK_ON_WINDOWS=1: the tool is a
#                                                          Windows build)
set -uo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/engine_prelude.sh" "$@"

# ---- No store yet: reading creates none ---------------------------------------------------------
db=$(store ship)
if ! server; then
    check "$grevik" "$db" 1 "no database at"                    -- show
    check "$grevik" "$db" 1 "no database at"                    -- export --csv
    check "$grevik" "$db" 1 "no database at"                    -- --read-only set LPP=1
else
    check "$grevik" "$db" 1 "No basic data stored in '$(shown "$db")'" -- show
    check "$grevik" "$db" 1 "No basic data stored"              -- export --csv
    check "$grevik" "$db" 1 "read-only transaction"             -- --read-only set LPP=1
fi
ship=$db
check "$grevik" "$ship" 0 "ID 1" change                         -- set LPP=0.1
"$grevik" --db "$ship" export >first.json

# ---- What is not a store, and empty stores ---------------------------------------------------------
if ! server; then
    db="$work/notes.txt"
    echo "not a database" >"$db"
    check "$grevik" "$db" 1 "file is not a database"            -- show
    check "$grevik" "$db" 1 "file is not a database"            -- set LPP=1
    check "$grevik" "$db" 1 "file is not a database"            -- import first.json
    empty="$work/empty.db"
    : >"$empty"
    readonly_message="attempt to write a readonly database"
else
    # The server's own failures: each a message and status 1, none showing the password.
    db="$GREVIK_TEST_PG dbname=grevik_cli_$$_missing"
    check "$grevik" "$db" 1 "does not exist"                    -- show
    check "$grevik" "$db" 1 "does not exist"                    -- set LPP=1
    db="${GREVIK_TEST_PG/password=$password/password=wrong$password} dbname=postgres"
    check "$grevik" "$db" 1 "password authentication failed"    -- show
    db="host=$work user=grevik password=$password dbname=postgres"
    check "$grevik" "$db" 1 "No such file or directory"         -- show
    db="${GREVIK_TEST_PG/password=$password/password=\'$password}"
    check "$grevik" "$db" 1 "not a valid connection string"     -- show
    empty=$(store empty)
    readonly_message="read-only transaction"
fi
check "$grevik" "$empty" 1 "No basic data stored in '$(shown "$empty")'" -- show
check "$grevik" "$empty" 1 "No basic data stored"               -- export

# ---- Read-only use ------------------------------------------------------------------------------------
check "$grevik" "$ship" 1 "$readonly_message"                   -- --read-only set LPP=5
check "$grevik" "$ship" 1 "$readonly_message"                   -- --read-only import first.json
check "$grevik" "$ship" 0 "re:^LPP +CLPP_1 +real +0\.1$"        -- --read-only show
if ! server; then
    # File modes stop only users other than root: the write-protected file is tried by another user.
    chmod a-w "$ship"
    if [ "$(id -u)" -ne 0 ] && [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
        writer=$grevik
        skip=""
    else
        as_other_user "$grevik"
        skip=$other_skip
        [ -n "$skip" ] || writer=$(wrapped as-other "${other[@]}" "$other_tool")
    fi
    if [ -z "$skip" ]; then
        check "$writer" "$ship" 1 "attempt to write a readonly database" -- set LPP=5
        check "$writer" "$ship" 0 "re:^LPP +CLPP_1 +real +0\.1$"         -- show
        # A file that may be written, in a folder that may not: SQLite cannot make its journal.
        chmod a+w "$ship"
        check "$writer" "$ship" 1 \
            "the folder '$work' cannot be written, and SQLite needs to make its journal" -- set LPP=5
    else
        echo "skipped: the write-protected file ($skip)"
    fi
    chmod u+w "$ship"
else
    # The URI form names the same database.
    uri="postgresql://grevik:$password@/${ship##*dbname=}?host=${GREVIK_TEST_PG_DIR//\//%2F}"
    check "$grevik" "$uri" 0 "re:^LPP +CLPP_1 +real +0\.1$"     -- show
fi

# ---- Where the store is: --db, else GREVIK_DB, else basicdata.db here -------------------------------
mkdir here && cd here
if ! server; then
    expect "default store is basicdata.db" \
        bash -c "env -u GREVIK_DB '$grevik' set LPP=7 >/dev/null && [ -f basicdata.db ]"
    expect "GREVIK_DB names the store" \
        bash -c "GREVIK_DB=other.db '$grevik' set LPP=8 >/dev/null &&
                 GREVIK_DB=other.db '$grevik' show | grep -Eq '^LPP +CLPP_1 +real +8$'"
    expect "--db wins over GREVIK_DB" \
        bash -c "GREVIK_DB=other.db '$grevik' --db basicdata.db show |
                 grep -Eq '^LPP +CLPP_1 +real +7$'"
    expect "a Chinese file name names the store" \
        bash -c "'$grevik' --db 中文.db set LPP=9 >/dev/null && [ -f 中文.db ] &&
                 '$grevik' --db 中文.db show | grep -Eq '^LPP +CLPP_1 +real +9$'"
else
    other_store=$(store other)
    expect "GREVIK_DB names the server's store" \
        bash -c "GREVIK_DB='$other_store' '$grevik' set LPP=8 >/dev/null &&
                 GREVIK_DB='$other_store' '$grevik' show | grep -Eq '^LPP +CLPP_1 +real +8$'"
    expect "--db wins over GREVIK_DB" \
        bash -c "GREVIK_DB='$other_store' '$grevik' --db '$ship' show |
                 grep -Eq '^LPP +CLPP_1 +real +0\.1$'"
fi
mkdir empty-name && cd empty-name
# An empty --db is one usage error however it is written, never another store.
wanted=$'grevik: --db needs a file name\nRun \'grevik help\' or \'grevik help COMMAND\' for more information.'
for arguments in "--db '' set LPP=1" "--db= set LPP=1" "set --db= LPP=1" "set LPP=1 --db ''" \
    "set LPP=1 --db" "show --db="; do
    output=$(eval "'$grevik' $arguments" 2>&1)
    code=$?
    expect "grevik $arguments: the message of an empty --db" \
        [ "$code" -eq 2 -a "$output" = "$wanted" -a ! -e basicdata.db ]
done
# grep reads to the end: one that stopped at the match could end the tool by SIGPIPE.
expect "an empty GREVIK_DB is a usage error, not another store" \
    bash -c "GREVIK_DB= '$grevik' set LPP=1 2>&1 | grep 'GREVIK_DB is empty' >/dev/null
             [ \${PIPESTATUS[0]} -eq 2 ] && [ ! -e basicdata.db ]"
cd "$work"

# ---- SQLite: --db names a regular file or a missing one in an existing folder -----------------------
if ! server; then
    mkdir kinds
    while IFS='|' read -r path fragment; do
        check "$grevik" "$work/$path" 1 "$fragment"             -- show
        check "$grevik" "$work/$path" 1 "$fragment"             -- set LPP=1
    done <<'ROWS'
kinds|is a directory
kinds/|ends in a separator
kinds/new/|ends in a separator
kinds/missing/ship.db|in a folder that does not exist
first.json/ship.db|which is not a folder
ROWS
    expect "a path ending in a separator made no file" [ ! -e kinds/new -a ! -e kinds/ship.db ]
    # POSIX kinds; a hang on the FIFO would be cut short by the timeout and fail the check.
    if [ -z "${GREVIK_ON_WINDOWS:-}" ] && mkfifo kinds/fifo 2>/dev/null; then
        slow=$(wrapped slow timeout 20 "$grevik")
        check "$slow" "$work/kinds/fifo" 1 "is a FIFO, not a database file" -- show
        check "$slow" "$work/kinds/fifo" 1 "is a FIFO, not a database file" -- export
        check "$slow" "$work/kinds/fifo" 1 "is a FIFO, not a database file" -- set LPP=1
    else
        echo "skipped: the FIFO (mkfifo is not available here)"
    fi
    if [ -z "${GREVIK_ON_WINDOWS:-}" ] && [ -c /dev/null ]; then
        for device in /dev/null /dev/full; do
            check "$grevik" "$device" 1 "is a character device, not a database file" -- show
            check "$grevik" "$device" 1 "is a character device, not a database file" -- set LPP=1
            expect "nothing made beside $device" [ ! -e "$device-journal" ]
        done
    else
        echo "skipped: the devices (this system has no /dev/null)"
    fi
    if [ -z "${GREVIK_ON_WINDOWS:-}" ] && perl -MIO::Socket::UNIX \
        -e 'IO::Socket::UNIX->new(Local => "kinds/socket", Listen => 1) or exit 1' 2>/dev/null; then
        check "$grevik" "$work/kinds/socket" 1 "is a socket, not a database file" -- set LPP=1
    else
        echo "skipped: the socket (perl cannot make one here)"
    fi
    expect "nothing made beside the refused paths" [ -z "$(ls kinds | grep -v '^fifo$\|^socket$')" ]
fi

finish "grevik_open ($engine)"
