#!/usr/bin/env bash
# End-to-end checks that grevik's output arrives: a standard output that cannot be written fails
# the command, and export --output replaces its file whole or not at all.
#
#   grevik_output_test.sh PATH-TO-GREVIK [sqlite|postgresql]   (GREVIK_ON_WINDOWS=1: the tool is
#                                                            a Windows build)
set -uo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/engine_prelude.sh" "$@"

db=$(store ship)
check "$grevik" "$db" 0 "ID 1" change           -- set LPP=0.1
empty=$(store empty)
[ "$engine" = sqlite ] && : >"$empty"

# unwritten REDIRECT FRAGMENT ARGS...: grevik's standard output goes nowhere it can write to.
unwritten() {
    local redirect="$1" fragment="$2" output code
    shift 2
    output=$(eval '"$grevik" --db "$db" "$@"' "$redirect" 2>&1)
    code=$?
    expect "grevik $* $redirect fails, saying '$fragment'" \
        [ "$code" -eq 1 -a -z "${output##*"$fragment"*}" ]
}
if [ -z "${GREVIK_ON_WINDOWS:-}" ] && [ -w /dev/full ]; then
    # Far more than a stream buffer, so that the filter's writes fail before its input ends.
    head -c 100000 /dev/zero | tr '\0' L >long.txt
    for command in "export --json" "export --csv" show columns "text hex long.txt" guid; do
        unwritten ">/dev/full" "cannot write standard output: No space left on device" $command
    done
    check "$grevik" "$db" 1 "a character device, not a file to export to" -- export --output /dev/full
    # The save is committed before its "ID" line fails: the failure must say that it was saved.
    output=$("$grevik" --db "$db" set LPP=3 2>&1 >/dev/full)
    expect "a set whose ID line fails exits 1 (got $?), saying that it saved: $output" \
        [ $? -eq 1 -a -z "${output##*"the record was saved (ID 1) in '$(shown "$db")', but grevik cannot write standard output: No space left on device"*}" ]
    # grep reads to the end, so that the tool never writes into a pipe already closed.
    lpp() { "$grevik" --db "$db" show | grep -E '^LPP +CLPP_1 +real +3$' >/dev/null; }
    expect "and the record holds what it saved" lpp
else
    echo "skipped: writing to a full device (this system has no /dev/full)"
fi
unwritten ">&-" "cannot write standard output" show

check "$grevik" "$db" 0 ""                      -- export --csv --output exported.csv
"$grevik" --db "$db" export --csv >stdout.csv
expect "export --output writes what export prints" same stdout.csv exported.csv
check "$grevik" "$empty" 1 "No basic data stored" -- export --output exported.csv
expect "a failed export leaves the named file as it was" same stdout.csv exported.csv
expect "export leaves no temporary file" [ -z "$(ls | grep '\.tmp$')" ]

finish "grevik_output ($engine)"
