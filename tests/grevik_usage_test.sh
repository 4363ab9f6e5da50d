#!/usr/bin/env bash
# End-to-end checks of grevik's command line: commands, options, help and version, the column
# table, and bad fields and values in set, none of which may create the store it names.
#
#   grevik_usage_test.sh PATH-TO-GREVIK   (GREVIK_ON_WINDOWS=1: the tool is a Windows build)
set -uo pipefail
grevik=$(realpath "$1")
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/harness.sh"
exec </dev/null
db="$work/never.db"

# ---- Commands and their arguments ---------------------------------------------------------------
check "$grevik" "$db" 2 "grevik: no command; name one of show, set" --
check "$grevik" "$db" 2 "grevik: unknown command 'shwo'; did you mean 'show'?" -- shwo
check "$grevik" "$db" 2 "unknown command 'frob'; the commands are show, set" -- frob
check "$grevik" "$db" 2 "unknown command 'hxe' after 'text'; did you mean 'hex'?" -- text hxe
check "$grevik" "$db" 2 \
    "unknown command 'foo' after 'text'; the commands are to-utf8, to-gbk, hex and unhex" -- text foo
check "$grevik" "$db" 2 "no command after 'text'; name one of to-utf8, to-gbk, hex or unhex" -- text
check "$grevik" "$db" 2 "frob"                                  -- show frob
check "$grevik" "$db" 2 "grevik: The following argument was not expected: --nonsense" -- show --nonsense
check "$grevik" "$db" 2 "excludes"                              -- export --json --csv
check "$grevik" "$db" 2 "expected NAME=VALUE, got 'LPP'"        -- set LPP
check "$grevik" "$db" 2 "NAME=VALUE is required"                -- set
check "$grevik" "$db" 2 "FILE is required"                      -- import
check "$grevik" "$db" 2 "PATH is required"                      -- path-type

# ---- Help and version -----------------------------------------------------------------------------
check "$grevik" "$db" 0 're:^grevik [0-9]+\.[0-9]+\.[0-9]+$'    -- --version
for command in "" show set import export columns text guid now date path-type \
    "text to-utf8" "text to-gbk" "text hex" "text unhex"; do
    check "$grevik" "$db" 0 "2 usage error"                     -- $command --help
done
for command in show set import export check; do
    check "$grevik" "$db" 0 "re:--db FILE +The SQLite database file" -- $command --help
    check "$grevik" "$db" 0 "--read-only"                       -- $command --help
done
# ---- The column table with units and meanings -------------------------------------------------------
for row in "FreeboardType +CFreeboardType_1 +integer +- +freeboard type .*not certain" \
    "LPP +CLPP_1 +real +m +length between perpendiculars" "DesignSpeed +CDesignSpeed_1 +real +kn " \
    "LightShipWeight +CLightShipWeight_1 +real +t +lightship weight" "Keelthick +CKeelthick_1 +real +mm " \
    "BlockCoefficient +CBlockCoefficient_1 +real +- +block coefficient" "Zf +CZf_49 +real +- +not certain"; do
    check "$grevik" "$db" 0 "re:^$row"                          -- columns
done
check "$grevik" "$db" 0 '  {"member":"LPP","column":"CLPP_1","type":"real","unit":"m","description":"length between perpendiculars","certain":true},' \
                                                                -- columns --json
check "$grevik" "$db" 0 '"member":"Adk","column":"CAdk_49","type":"real","unit":"m2","description":"not certain; by its name an area of the deck","certain":false}' \
                                                                -- columns --json

# ---- Bad fields and values: a message and status 2 ------------------------------------------------
# rows of FRAGMENT|ARGUMENTS
while IFS='|' read -r fragment arguments; do
    check "$grevik" "$db" 2 "$fragment" -- set $arguments
done <<'ROWS'
unknown field 'LPQ'; did you mean 'LPP'?|LPQ=1
unknown field 'lpp'; did you mean 'LPP'?|lpp=1
unknown field 'CLPP_2'; did you mean 'CLPP_1'?|CLPP_2=1
unknown field 'Frebordlength'; did you mean 'Freeboardlength'?|Frebordlength=1
unknown field 'Nothing' (grevik columns|Nothing=1
field LPP: 'abc' is not a number|LPP=abc
field LPP: '' is not a number|LPP=
field LPP: '0x1A' is not a number|LPP=0x1A
field LPP: 'inf' is not a number|LPP=inf
field LPP: '12.5m' is not a number|LPP=12.5m
field BilgeKeel: '1.5' is a real value; BilgeKeel takes an integer|BilgeKeel=1.5
field BilgeKeel: '1e3' is a real value|BilgeKeel=1e3
'2147483648' is out of range|Calflag=2147483648
'-2147483649' is out of range|Calflag=-2147483649
field LPP: '1e999' is out of range|LPP=1e999
field LPP: '1.7976931348623157e308' is out of range of a real|LPP=1.7976931348623157e308
field LPP is given twice (as 'LPP' and 'CLPP_1')|LPP=1 CLPP_1=2
field Zf: 'x' is not a number|LPP=1 BilgeKeel=2 Zf=x
ROWS

# ---- Hostile arguments: messages quote at most 80 bytes of them ----------------------------------
long=$(head -c 100000 /dev/zero | tr '\0' L)
# quiet STATUS FRAGMENT ARGS...: the status, the fragment, and a message of bounded size.
quiet() {
    local status="$1" fragment="$2" output code
    shift 2
    output=$("$grevik" --db "$db" "$@" 2>&1)
    code=$?
    expect "grevik $1 ... gives status $status, '${fragment:0:40}' and a short message" \
        [ "$code" -eq "$status" -a "${#output}" -lt 400 -a -z "${output##*"$fragment"*}" ]
}
if [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
    quiet 2 "'${long:0:80}'... (cut, 100000 bytes in all) (grevik columns" set "$long=1"
    quiet 2 "got '${long:0:80}'... (cut, 100000 bytes in all)" set "$long"
    quiet 2 "field LPP: '1${long:0:79}'... (cut, 100001 bytes in all) is not a number" set "LPP=1$long"
else
    echo "skipped: arguments of 100000 bytes (a Windows command line holds at most 32767)"
fi

expect "no command made a database" [ ! -e "$db" ]
finish grevik_usage
