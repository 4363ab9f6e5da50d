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

# ---- Commands, options and their arguments: every message in the tool's words ------------------
# rows of FRAGMENT|ARGUMENTS, each a usage error (status 2); FRAGMENT is an extended regex
while IFS='|' read -r fragment arguments; do
    check "$grevik" "$db" 2 "re:^grevik: $fragment" -- $arguments
done <<'ROWS'
no command; name one of show, set|
unknown command 'shwo'; did you mean 'show'\?|shwo
unknown command 'frob'; the commands are show, set|frob
unknown command 'hxe' after 'text'; did you mean 'hex'\?|text hxe
unknown command 'foo' after 'text'; the commands are to-utf8, to-gbk, hex and unhex|text foo
no command after 'text'; name one of to-utf8, to-gbk, hex or unhex|text
unknown option '--nonsense' for 'show' \(grevik help show lists the options\)|show --nonsense
unknown option '--jsno' for 'show'; did you mean '--json'\?|show --jsno
unknown option '-j' for 'show'; did you mean '--json'\?|show -j
unknown option '-d'; did you mean '--db'\?|-d x.db show
unknown option '--qiuet' for 'set'; did you mean '--quiet'\?|set LPP=1 --qiuet
--force takes no value|set LPP=1 --force=x
--layout needs a whole number|now --layout
unexpected argument 'frob' for 'columns'|columns frob
give --json or --csv, not both|export --json --csv
expected NAME=VALUE, got 'LPP'|set LPP
set needs NAME=VALUE|set
import needs FILE|import
path-type needs PATH|path-type
unknown command 'frob'; the commands are show|help frob
unknown command 'hxe' after 'text'; did you mean 'hex'\?|help text hxe
ROWS

# ---- Help and version -------------------------------------------------------------------------------
check "$grevik" "$db" 0 're:^grevik [0-9]+\.[0-9]+\.[0-9]+$'    -- --version
check "$grevik" "$db" 0 "an SQLite file or a PostgreSQL database" -- --help
check "$grevik" "$db" 0 "--output FILE"                         -- export --help
# Each command's help, as "grevik help COMMAND" shows it and as --help does: FILE and INT
# placeholders, and an exit-status footer that speaks of the store only where there is one.
for command in "" show set import export check sketch columns text guid now date path-type \
    "text to-utf8" "text to-gbk" "text hex" "text unhex"; do
    output=$("$grevik" help $command 2>&1)
    code=$?
    expect "grevik help $command is grevik $command --help" \
        [ "$code" -eq 0 -a "$output" = "$("$grevik" $command --help 2>&1)" ]
    expect "the help of '$command' has an exit-status footer" grep -q "^Exit status: 0" <<<"$output"
    expect "the help of '$command' shows no CLI11 placeholders or exclusions" \
        bash -c '! grep -Eq " TEXT\b|Excludes:|INT:" <<<"$1"' - "$output"
    case "$command" in
        "" | show | set | import | export | check | sketch)
            expect "the help of '$command' names the store's failures" grep -q "database" <<<"$output"
            expect "the help of '$command' lists --db FILE" \
                grep -Eq -- "--db FILE +The SQLite database file" <<<"$output"
            expect "the help of '$command' lists --read-only" grep -q -- "--read-only" <<<"$output" ;;
        *)
            expect "the help of '$command' says nothing of a database" \
                bash -c '! grep -q "database" <<<"$1"' - "$output" ;;
    esac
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
unknown field 'LOA'; did you mean 'LengthOverall'?|LOA=190
unknown field 'length_overall'; did you mean 'LengthOverall'?|length_overall=190
unknown field 'Breadth'; did you mean 'MouldedBreadth'?|Breadth=32.26
unknown field 'B'; did you mean 'MouldedBreadth'?|B=32
unknown field 'Depth'; did you mean 'MouldedDepth'?|Depth=19
unknown field 'Draught'; did you mean one of DesignDraught, ScantlingDraught, BallastDraught, |Draught=10
unknown field 'draft'; did you mean one of DesignDraught, |draft=10
unknown field 'CB'; did you mean one of BlockCoefficient or BlockCoefficient_Tbal?|CB=0.7
unknown field 'DWT'; did you mean one of SummerDeadweight or DesignDraughtDeadweight?|DWT=58000
unknown field 'lightship'; did you mean 'LightShipWeight'?|lightship=10500
unknown field 'speed'; did you mean 'DesignSpeed'?|speed=14.5
unknown field 'Lpp'; did you mean 'LPP'?|Lpp=185
ROWS
# Every bad pair is named, in the order given, and nothing is stored.
output=$("$grevik" --db "$db" set LPP=1 MouldedBreadth=abc LPQ=3 X Zf=1 2>&1)
code=$?
expect "set names every bad pair" [ "$code" -eq 2 -a "$output" = "grevik: field MouldedBreadth: 'abc' is not a number
grevik: unknown field 'LPQ'; did you mean 'LPP'?
grevik: expected NAME=VALUE, got 'X'" ]
# Beyond 20 bad pairs, the rest are counted.
output=$("$grevik" --db "$db" set $(seq -f 'LPQ%g=1' 25) 2>&1)
expect "set names 20 bad pairs and counts the rest" \
    [ "$(wc -l <<<"$output")" -eq 21 -a "$(tail -1 <<<"$output")" = "grevik: and 5 more" ]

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
