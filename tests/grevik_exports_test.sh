#!/usr/bin/env bash
# End-to-end checks of export --output as a file that others may see: a link that another user
# planted in a shared sticky folder is refused, a replaced file keeps its mode and a new one gets
# the umask's, and no temporary file is left behind by a failed write or by a signal.
#
#   grevik_exports_test.sh PATH-TO-GREVIK   (GREVIK_ON_WINDOWS=1: the tool is a Windows build)
set -uo pipefail
grevik=$(realpath "$1")
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/harness.sh"
exec </dev/null
db="$work/ship.db"
"$grevik" --db "$db" set -q LPP=182.5 >/dev/null || fail "set"
"$grevik" --db "$db" export >wanted.json

# exported FILE: FILE holds the export.
exported() { same "$1" wanted.json; }
# leftovers: the temporary files in the test's folders.
leftovers() { find "$work" -name '*.tmp' | sed "s|$work/||"; }
# mode FILE: its permission bits in octal.
mode() { stat -c %a "$1"; }

# ---- Modes: a replaced file keeps its own, a new one gets the umask's ------------------------------
if [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
    echo old >private.json
    chmod 600 private.json
    expect "export --output replaces the file" "$grevik" --db "$db" export --output private.json
    expect "the replaced file holds the export" exported private.json
    expect "the replaced file keeps mode 600 (has $(mode private.json))" [ "$(mode private.json)" = 600 ]
    (umask 027 && "$grevik" --db "$db" export --output new.json)
    expect "a new file gets mode 640 under umask 027 (has $(mode new.json))" [ "$(mode new.json)" = 640 ]
else
    echo "skipped: file modes (Windows has none)"
fi

# ---- A link in a sticky folder that every user may write ------------------------------------------
# Two users: this one (root in CI) exports; user nobody plants links. Linux itself follows a link
# there only for its owner or the folder's, which the tool applies even where the kernel does not.
if [ -n "${GREVIK_ON_WINDOWS:-}" ]; then
    echo "skipped: links in sticky folders (Windows has no such folders)"
elif [ "$(id -u)" -ne 0 ] || ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    echo "skipped: links in sticky folders need root, to act as a second user (nobody)"
else
    nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod a+rx "$work"
    mkdir -m 1777 pub
    echo "mine alone" >secret.txt
    chmod 600 secret.txt
    "${nobody[@]}" ln -s "$work/secret.txt" pub/report.json
    output=$("$grevik" --db "$db" export --output pub/report.json 2>&1)
    expect "another user's link is refused: $output" \
        [ $? -eq 1 -a -z "${output##*"refused to follow the link 'pub/report.json'"*}" ]
    expect "the file it leads to is untouched" \
        [ "$(cat secret.txt)" = "mine alone" -a "$(mode secret.txt)" = 600 ]
    # A link to a folder, on the way to the file, is a link in that folder too.
    mkdir private
    "${nobody[@]}" ln -s "$work/private" pub/folder
    output=$("$grevik" --db "$db" export --output pub/folder/report.json 2>&1)
    expect "another user's link to a folder is refused: $output" \
        [ $? -eq 1 -a -z "${output##*"refused to follow the link 'pub/folder'"*}" ]
    expect "nothing is made in the folder it leads to" [ -z "$(ls private)" ]
    ln -s "$work/secret.txt" pub/mine.json
    expect "a link of this user's is followed" "$grevik" --db "$db" export --output pub/mine.json
    expect "and the file it leads to is replaced, keeping mode 600" \
        [ -L pub/mine.json -a "$(mode secret.txt)" = 600 ] && expect "with the export" exported secret.txt
    # The folder's owner may plant links in it, as the system's own folders hold them.
    echo "mine alone" >secret.txt
    chown nobody pub
    expect "a link of the folder's owner is followed" \
        "$grevik" --db "$db" export --output pub/report.json
    expect "and the file it leads to gets the export" exported secret.txt
fi

# ---- No temporary file left behind ------------------------------------------------------------------
echo old >kept.json
if [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
    # A write past the file-size limit fails (SIGXFSZ would end the process and leave the file).
    output=$(ulimit -f 0 && "$grevik" --db "$db" export --output kept.json 2>&1)
    expect "a write past the size limit fails with the system's reason: $output" \
        [ $? -eq 1 -a -z "${output##*"File too large"*}" ]
    expect "the named file is as it was" [ "$(cat kept.json)" = old ]
    expect "no temporary file is left: $(leftovers)" [ -z "$(leftovers)" ]
fi
# Each signal at the flush to disk, while the temporary file is there: gdb stops the tool at fsync
# (FlushFileBuffers on Windows), lists the folder and sends the signal.
if [ -n "${GREVIK_ON_WINDOWS:-}" ]; then
    echo "skipped: signals (Wine runs the tool, not gdb)"
elif ! command -v gdb >/dev/null; then
    fail "gdb is not installed (scripts/deps.sh installs it)"
else
    for signal in SIGINT SIGTERM SIGHUP; do
        gdb -q -batch -ex "handle $signal nostop noprint pass" -ex 'set breakpoint pending on' \
            -ex 'break fsync' -ex run \
            -ex "shell ls >during.txt" -ex "signal $signal" \
            --args "$grevik" --db "$db" export --output kept.json >gdb.log 2>&1
        expect "$signal: the tool was ended by it" grep -q "terminated with signal $signal" gdb.log
        expect "$signal: the temporary file says whose it is: $(cat during.txt)" \
            grep -Eq '^kept\.json\.grevik-export-[0-9]+-[0-9a-f]{8}\.tmp$' during.txt
        expect "$signal: the named file is as it was" [ "$(cat kept.json)" = old ]
        expect "$signal: no temporary file is left: $(leftovers)" [ -z "$(leftovers)" ]
    done
fi

finish grevik_exports
