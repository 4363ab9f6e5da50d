#!/usr/bin/env bash
# End-to-end checks of grevik export and import on stores of the engine under test: byte-identical
# round trips through JSON and CSV, what other programs write, and bad files, each refused with a
# message and status 1 before the store is touched.
#
#   grevik_files_test.sh PATH-TO-GREVIK [sqlite|postgresql]
set -uo pipefail
grevik=$(realpath "$1")
engine="${2:-sqlite}"
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$tests/harness.sh"
source "$tests/engines.sh"
exec </dev/null

# ---- Round trips -----------------------------------------------------------------------------------
ship=$(store ship)
check "$grevik" "$ship" 0 "ID 1" change -- set LPP=0.1 AWL=-0 B1=1e300 Adk=5e-324 \
    RuleLength=123456789012345 MainOperateArea=-2147483648 FreeboardType=2147483647 \
    Keelthick=0.000123456789012345
"$grevik" --db "$ship" export >first.json
"$grevik" --db "$ship" export --csv >first.csv
expect "export writes member names" grep -q '^  "LPP": 0.1,$' first.json
expect "export writes 15-digit texts" grep -q '^  "Keelthick": 0.000123456789012345,$' first.json
expect "negative zero keeps its sign" grep -q '^  "AWL": -0.0,$' first.json
for format in json csv; do
    db=$(store "empty-$format")
    check "$grevik" "$db" 0 "ID 1" change       -- import - <first.$format
    "$grevik" --db "$db" export --$format >second.$format
    expect "$format round trip is byte-identical" same first.$format second.$format
done

# What other programs write: a byte-order mark, RFC 4180 quoting with CRLF, the listing of show
# --json, an ID column, JSON's -0. Each must store the same record as the export it came from.
printf '\xef\xbb\xbf' | cat - first.json >bom.json
printf '\xef\xbb\xbf' | cat - first.csv >bom.csv
sed -E 's/[^,]+/"&"/g; s/$/\r/' first.csv >quoted.csv
"$grevik" --db "$ship" show --json >listing.json
sed -E '1s/^/ID,/; 2s/^/7,/' first.csv >id.csv
sed -E 's/"AWL": -0.0,/"AWL": -0,/' first.json >negzero.json
for file in bom.json bom.csv quoted.csv listing.json id.csv negzero.json; do
    db=$(store "from-${file/./-}")
    check "$grevik" "$db" 0 "ID 1" change       -- import $file
    "$grevik" --db "$db" export >again.json
    expect "$file imports as its export" same first.json again.json
done

# ---- Bad files ------------------------------------------------------------------------------------
# mutate SED-SCRIPT FILE: a bad copy of the good export (a script that changes nothing is a fault).
mutate() {
    sed -E "$1" first.json >"$2"
    if cmp -s first.json "$2"; then fail "$2 is the good export"; fi
}
mutate 's/"LPP": 0.1,/"LPP": 0.1/' malformed.json
mutate 's/"LPP"/"LPQ"/' unknown.json
mutate 's/"BilgeKeel": [^,]*/"BilgeKeel": 1.0/' realint.json
mutate 's/"Calflag": [^,]*/"Calflag": 4294967296/' range.json
mutate 's/"LPP": [^,]*/"LPP": "0.1"/' string.json
mutate 's/"LPP": [^,]*/"LPP": 1e400/' overflow.json
mutate 's/"LPP": [^,]*/"LPP": 1.7976931348623157e308/' huge.json
mutate 's/^}$/, "Zf": 2 }/' twice.json
printf '{"LPP": 182.5}\n' >partial.json
printf '[1, 2]\n' >array.json
head -1 first.csv >headeronly.csv
sed '2s/,[^,]*$//' first.csv >short.csv
{ cat first.csv; tail -1 first.csv; } >twolines.csv
sed '2s/^[^,]*,/zero,/' first.csv >word.csv
: >empty.txt
mutate 's/^\{$/{ "ShipName": "Aurora",/' shipname.json
head -1 first.csv | tr , '\n' >perline.csv
paste -d, <(head -1 first.csv | tr , '\n') <(tail -1 first.csv | tr , '\n') >pairs.csv
{ head -1 first.csv; head -1 first.csv; } >names.csv
sed -E '1s/"LPP"/"LP""P"/' quoted.csv >doubled.csv
sed -E '2s/^"[^"]*"/"1,5"/' quoted.csv >comma.csv
sed '1s/,/;/g; 2s/,/;/g' first.csv >semicolon.csv
printf 'LPP,"AWL\n1,2\n' >unclosed.csv
printf '"LPP"x,AWL\n1,2\n' >afterquote.csv
long=$(head -c 100000 /dev/zero | tr '\0' L)
printf '{"%s": 1}\n' "$long" >longkey.json
printf '{"LPP": "%s\001"}\n' "$long" >control.json
# rows of FILE|FRAGMENT, each imported into the store that holds the record
while IFS='|' read -r file fragment; do
    check "$grevik" "$ship" 1 "$fragment"       -- import "$file"
done <<ROWS
malformed.json|parse error at line
unknown.json|unknown field 'LPQ'; did you mean 'LPP'?
realint.json|field BilgeKeel: '1.0' is a real value
range.json|'4294967296' is out of range
string.json|field LPP holds a string, not a number
overflow.json|number overflow
huge.json|field LPP: '1.7976931348623157e308' is out of range of a real
twice.json|field Zf is given twice
partial.json|the record lacks 43 fields: AWL, Adk, B1
array.json|expected an object
headeronly.csv|found 1 line
short.csv|the header names 44 fields, the line has 43 values
twolines.csv|found 3 lines
word.csv|field AWL: 'zero' is not a number
empty.txt|the input is empty
missing.json|cannot read 'missing.json': No such file or directory
$work|it is a directory
doubled.csv|unknown field 'LP"P'
comma.csv|field AWL: '1,5' is not a number
semicolon.csv|cells are separated by commas, not by ';'
unclosed.csv|line 1: a quoted cell has no closing quote
afterquote.csv|line 1: text after the closing quote of a cell
shipname.json|unknown field 'ShipName' (grevik columns
perline.csv|CSV: one field per line; import takes a header line of field names and one line of their values
pairs.csv|CSV: one field per line; import takes a header line
names.csv|CSV: line 2 names fields, where values belong
ROWS
# Every bad field is named, and then nothing is stored.
before=$(state "$ship")
mutate 's/"LPP": [^,]*/"LPP": "x"/; s/^}$/, "Owner": "A", "LPQ": 2 }/' several.json
output=$("$grevik" --db "$ship" import several.json 2>&1)
code=$?
expect "import names every bad field of a JSON object" [ "$code" -eq 1 -a "$output" = "grevik: several.json: JSON: field LPP holds a string, not a number
grevik: several.json: unknown field 'Owner' (grevik columns lists the fields)
grevik: several.json: unknown field 'LPQ'; did you mean 'LPP'?" ]
sed '2s/^[^,]*,[^,]*,/zero,one,/' first.csv >several.csv
output=$("$grevik" --db "$ship" import several.csv 2>&1)
code=$?
expect "import names every bad field of a CSV line" [ "$code" -eq 1 -a "$output" = "grevik: several.csv: field AWL: 'zero' is not a number
grevik: several.csv: field Adk: 'one' is not a number" ]
expect "imports that name bad fields store nothing" [ "$(state "$ship")" = "$before" ]
check "$grevik" "$ship" 1 "standard input: JSON: parse error" -- import - <malformed.json
# Messages quote at most 80 bytes of hostile input.
for row in "longkey.json|unknown field '${long:0:80}'... (cut, 100000 bytes in all)" \
    "control.json|last read: '\"${long:0:79}'... (cut, "; do
    output=$("$grevik" --db "$ship" import "${row%%|*}" 2>&1)
    code=$?
    expect "import ${row%%|*} gives status 1, its fragment and a short message" \
        [ "$code" -eq 1 -a "${#output}" -lt 400 -a -z "${output##*"${row#*|}"*}" ]
done

# Into a store that holds a record, import replaces it.
check "$grevik" "$ship" 0 "ID 1" change         -- import first.csv
expect "import keeps one record" [ "$(records "$ship")" = 1 ]

finish "grevik_files ($engine)"
