#!/usr/bin/env bash
# End-to-end checks of the grevik tool through its built binary, on databases in a temporary
# folder. Each check runs one command line and wants its exit status and a fragment of its output
# (standard output and error together); unless it is marked as a change, the database file must
# be byte for byte as it was before (or still absent).
#
#   grevik_cli_test.sh PATH-TO-GREVIK [sqlite|postgresql]   (GREVIK_ON_WINDOWS=1: the tool is a
#                                                         Windows build)
#
# With postgresql, each store is a database of its own on the server that GREVIK_TEST_PG names
# (as scripts/test.sh sets it), and no output may show the server's password.
set -uo pipefail
grevik=$(realpath "$1")
engine="${2:-sqlite}"
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$tests/harness.sh"
source "$tests/engines.sh"

password=
if server; then
    password=$(sed -E "s/.*password=([^ ]*).*/\1/" <<<"$GREVIK_TEST_PG")
fi
# shown STORE: the store as grevik names it in messages.
shown() { if [ -n "$password" ]; then echo "${1//$password/***}"; else echo "$1"; fi; }

db=$(store ship)
input=/dev/null
as=() # a command that runs grevik as another user

# check STATUS FRAGMENT [change] -- ARGS...   (FRAGMENT "re:..." is an extended regex)
check() {
    local status="$1" fragment="$2" change=no
    shift 2
    if [ "$1" = change ]; then change=yes; shift; fi
    shift # --
    local before after output code
    before=$(state "$db")
    output=$("${as[@]}" "$grevik" --db "$db" "$@" <"$input" 2>&1)
    code=$?
    after=$(state "$db")
    local problems=()
    [ "$code" -eq "$status" ] || problems+=("exit status $code, wanted $status")
    if [[ "$fragment" == re:* ]]; then
        grep -Eq -- "${fragment#re:}" <<<"$output" || problems+=("no match for /${fragment#re:}/")
    else
        grep -Fq -- "$fragment" <<<"$output" || problems+=("no '$fragment' in the output")
    fi
    if [ "$change" = no ] && [ "$before" != "$after" ]; then problems+=("the database changed"); fi
    if [ -n "$password" ] && grep -Fq -- "$password" <<<"$output"; then
        problems+=("the output shows the password")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass
    else
        fail "grevik $*" "${problems[@]}"
        sed 's/^/      | /' <<<"$output"
    fi
}

same() { [ -s "$1" ] && cmp -s "$1" "$2"; }
records() {
    if [ "$engine" = sqlite ]; then
        sqlite3 "$db" 'SELECT count(*) FROM T_BasicData_1'
    else
        psql -XAtq "$db" -c 'SELECT count(*) FROM "T_BasicData_1"'
    fi
}

# ---- No database yet: reading creates none, and bad input never creates one ----------------
if [ "$engine" = sqlite ]; then
    check 1 "no database at"                    -- show
    check 1 "no database at"                    -- export --csv
    check 1 "no database at"                    -- --read-only set LPP=1
else
    check 1 "No basic data stored in '$(shown "$db")'" -- show
    check 1 "No basic data stored"              -- export --csv
    check 1 "read-only transaction"             -- --read-only set LPP=1
fi
check 2 "unknown field 'LPQ'; did you mean 'LPP'?" -- set LPQ=1
check 2 "is not a number"                       -- set LPP=12.5 Zf=abc

# ---- Usage, help and version ------------------------------------------------------------------
check 2 "grevik: no command; name one of show, set" --
check 2 "grevik: unknown command 'shwo'; did you mean 'show'?" -- shwo
check 2 "unknown command 'frob'; the commands are show, set" -- frob
check 2 "unknown command 'hxe' after 'text'; did you mean 'hex'?" -- text hxe
check 2 "unknown command 'foo' after 'text'; the commands are to-utf8, to-gbk, hex and unhex" \
                                                -- text foo
check 2 "frob"                                  -- show frob
check 2 "grevik: The following argument was not expected: --nonsense" -- show --nonsense
check 2 "excludes"                              -- export --json --csv
check 2 "expected NAME=VALUE, got 'LPP'"        -- set LPP
check 2 "NAME=VALUE is required"                -- set
check 2 "FILE is required"                      -- import
check 0 're:^grevik [0-9]+\.[0-9]+\.[0-9]+$'    -- --version
for command in "" show set import export columns text guid now date path-type; do
    check 0 "2 usage error"                     -- $command --help
done
for command in show set import export check; do
    check 0 "re:--db FILE +The SQLite database file" -- $command --help
    check 0 "--read-only"                       -- $command --help
done
check 0 "re:^FreeboardType +CFreeboardType_1 +integer$" -- columns
check 0 "re:^Zf +CZf_49 +real$"                 -- columns

# ---- set and show -----------------------------------------------------------------------------
check 0 "ID 1" change                           -- set LPP=182.5 MouldedBreadth=32.26 BilgeKeel=1
check 0 "re:^LPP +CLPP_1 +real +182\.5$"        -- show
check 0 "re:^BilgeKeel +CBilgeKeel_1 +integer +1$" -- show
check 0 "re:^ID +1$"                            -- show
check 0 "ID 1" change                           -- set CLPP_1=190.25 Calflag=-3 Zf=+1e-5
check 0 "re:^LPP +CLPP_1 +real +190\.25$"       -- show
check 0 "re:^MouldedBreadth +CMouldedBreadth_1 +real +32\.26$" -- show
check 0 "re:^Calflag +CCalflag_8 +integer +-3$"  -- show
check 0 "re:^Zf +CZf_49 +real +1e-05$"          -- show
check 0 '"value": 190.25'                       -- show --json
check 0 '"ID": 1'                               -- show --json
expect "one record is stored after two saves" [ "$(records)" = 1 ]
# More than 15 significant digits are the library's to round.
check 0 "ID 1" change                           -- set DesignSpeed=14.123456789012345678
check 0 "re:^DesignSpeed +CDesignSpeed_1 +real +14\.1234567890123$" -- show

# ---- Bad values and names: a message, status 2, the store untouched -----------------------------
check 2 "unknown field 'LPQ'; did you mean 'LPP'?"           -- set LPQ=1
check 2 "unknown field 'lpp'; did you mean 'LPP'?"           -- set lpp=1
check 2 "unknown field 'CLPP_2'; did you mean 'CLPP_1'?"     -- set CLPP_2=1
check 2 "unknown field 'Frebordlength'; did you mean 'Freeboardlength'?" -- set Frebordlength=1
check 2 "unknown field 'Nothing' (grevik columns"            -- set Nothing=1
check 2 "field LPP: 'abc' is not a number"                   -- set LPP=abc
check 2 "field LPP: '' is not a number"                      -- set LPP=
check 2 "field LPP: '0x1A' is not a number"                  -- set LPP=0x1A
check 2 "field LPP: 'inf' is not a number"                   -- set LPP=inf
check 2 "field LPP: '12.5m' is not a number"                 -- set LPP=12.5m
check 2 "field BilgeKeel: '1.5' is a real value; BilgeKeel takes an integer" -- set BilgeKeel=1.5
check 2 "field BilgeKeel: '1e3' is a real value"             -- set BilgeKeel=1e3
check 2 "'2147483648' is out of range"                       -- set Calflag=2147483648
check 2 "'-2147483649' is out of range"                      -- set Calflag=-2147483649
check 2 "field LPP: '1e999' is out of range"                 -- set LPP=1e999
check 2 "field LPP is given twice (as 'LPP' and 'CLPP_1')"   -- set LPP=1 CLPP_1=2
# One bad pair stops the whole command: nothing of it is stored.
check 2 "field Zf: 'x' is not a number"                      -- set LPP=1 BilgeKeel=2 Zf=x

# ---- Export and import: byte-identical round trips, whole records only -------------------------
ship=$db
check 0 "ID 1" change -- set LPP=0.1 AWL=-0 B1=1e300 Adk=5e-324 RuleLength=123456789012345 \
    MainOperateArea=-2147483648 FreeboardType=2147483647 Keelthick=0.000123456789012345
"$grevik" --db "$db" export >first.json
"$grevik" --db "$db" export --csv >first.csv
expect "export writes member names" grep -q '^  "LPP": 0.1,$' first.json
expect "export writes 15-digit texts" grep -q '^  "Keelthick": 0.000123456789012345,$' first.json
expect "negative zero keeps its sign" grep -q '^  "AWL": -0.0,$' first.json
for format in json csv; do
    db=$(store "empty-$format")
    input="first.$format"
    check 0 "ID 1" change                       -- import -
    input=/dev/null
    "$grevik" --db "$db" export --$format >second.$format
    expect "$format round trip is byte-identical" same first.$format second.$format
done
db=$ship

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
mutate 's/^}$/, "Zf": 2 }/' twice.json
printf '{"LPP": 182.5}\n' >partial.json
printf '[1, 2]\n' >array.json
head -1 first.csv >headeronly.csv
sed '2s/,[^,]*$//' first.csv >short.csv
{ cat first.csv; tail -1 first.csv; } >twolines.csv
sed '2s/^[^,]*,/zero,/' first.csv >word.csv
: >empty.txt
for bad in "malformed.json:parse error at line" "unknown.json:unknown field 'LPQ'; did you mean 'LPP'?" \
    "realint.json:field BilgeKeel: '1.0' is a real value" "range.json:'4294967296' is out of range" \
    "string.json:field LPP holds a string, not a number" "overflow.json:number overflow" \
    "twice.json:field Zf is given twice" "partial.json:the record lacks 43 fields: AWL, Adk, B1" \
    "array.json:expected an object" "headeronly.csv:found 1 line" \
    "short.csv:the header names 44 fields, the line has 43 values" "twolines.csv:found 3 lines" \
    "word.csv:field AWL: 'zero' is not a number" "empty.txt:the input is empty" \
    "missing.json:cannot read 'missing.json': No such file or directory" \
    "$work:it is a directory"; do
    check 1 "${bad#*:}"                         -- import "${bad%%:*}"
done
input=malformed.json
check 1 "standard input: JSON: parse error"     -- import -
input=/dev/null

# What other programs write: a byte-order mark, RFC 4180 quoting with CRLF, the listing of show
# --json, an ID column. Each must store the same record as the export it came from.
printf '\xef\xbb\xbf' | cat - first.json >bom.json
printf '\xef\xbb\xbf' | cat - first.csv >bom.csv
sed -E 's/[^,]+/"&"/g; s/$/\r/' first.csv >quoted.csv
"$grevik" --db "$db" show --json >listing.json
sed -E '1s/^/ID,/; 2s/^/7,/' first.csv >id.csv
for file in bom.json bom.csv quoted.csv listing.json id.csv; do
    db=$(store "from-${file/./-}")
    check 0 "ID 1" change                       -- import $file
    "$grevik" --db "$db" export >again.json
    expect "$file imports as its export" same first.json again.json
done
db=$ship
sed -E '1s/"LPP"/"LP""P"/' quoted.csv >doubled.csv
sed -E '2s/^"[^"]*"/"1,5"/' quoted.csv >comma.csv
sed '1s/,/;/g; 2s/,/;/g' first.csv >semicolon.csv
printf 'LPP,"AWL\n1,2\n' >unclosed.csv
printf '"LPP"x,AWL\n1,2\n' >afterquote.csv
for bad in 'doubled.csv:unknown field '"'"'LP"P'"'" "comma.csv:field AWL: '1,5' is not a number" \
    "semicolon.csv:cells are separated by commas, not by ';'" \
    "unclosed.csv:line 1: a quoted cell has no closing quote" \
    "afterquote.csv:line 1: text after the closing quote of a cell"; do
    check 1 "${bad#*:}"                         -- import "${bad%%:*}"
done
# Into a store that holds a record, import replaces it.
check 0 "ID 1" change                           -- import first.csv
expect "import keeps one record" [ "$(records)" = 1 ]

# ---- Files that are not databases, empty stores, read-only use ----------------------------------
if [ "$engine" = sqlite ]; then
    db="$work/notes.txt"
    echo "not a database" >"$db"
    check 1 "file is not a database"            -- show
    check 1 "file is not a database"            -- set LPP=1
    check 1 "file is not a database"            -- import first.json
    db="$work/empty.db"
    : >"$db"
    empty=$db
    readonly_message="attempt to write a readonly database"
else
    # The server's own failures: each a message and status 1, none showing the password.
    db="$GREVIK_TEST_PG dbname=grevik_cli_$$_missing"
    check 1 "does not exist"                    -- show
    check 1 "does not exist"                    -- set LPP=1
    db="${GREVIK_TEST_PG/password=$password/password=wrong$password} dbname=postgres"
    check 1 "password authentication failed"    -- show
    db="host=$work user=grevik password=$password dbname=postgres"
    check 1 "No such file or directory"         -- show
    db="${GREVIK_TEST_PG/password=$password/password=\'$password}"
    check 1 "not a valid connection string"     -- show
    db=$(store empty)
    empty=$db
    readonly_message="read-only transaction"
fi
check 1 "No basic data stored in '$(shown "$db")'" -- show
check 1 "No basic data stored"                  -- export
db=$ship
check 1 "$readonly_message"                     -- --read-only set LPP=5
check 1 "$readonly_message"                     -- --read-only import first.json
check 0 "re:^LPP +CLPP_1 +real +0\.1$"          -- --read-only show
if [ "$engine" = sqlite ]; then
    # File modes stop only users other than root: the write-protected file is tried by another user.
    chmod a-w "$db"
    built="$grevik"
    skip=""
    if [ "$(id -u)" -ne 0 ] && [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
        as=()
    else
        as_other_user "$grevik"
        as=("${other[@]}")
        grevik="$other_tool"
        skip="$other_skip"
    fi
    if [ -z "$skip" ]; then
        check 1 "attempt to write a readonly database" -- set LPP=5
        check 0 "re:^LPP +CLPP_1 +real +0\.1$"      -- show
        # A file that may be written, in a folder that may not: SQLite cannot make its journal.
        chmod a+w "$db"
        check 1 "the folder '$work' cannot be written, and SQLite needs to make its journal" \
                                                    -- set LPP=5
    else
        echo "skipped: the write-protected file ($skip)"
    fi
    as=()
    grevik="$built"
    chmod u+w "$db"
else
    # The URI form names the same database.
    name=${db##*dbname=}
    db="postgresql://grevik:$password@/$name?host=${GREVIK_TEST_PG_DIR//\//%2F}"
    check 0 "re:^LPP +CLPP_1 +real +0\.1$"      -- show
    db=$ship
fi

# ---- Where the store is: --db, else GREVIK_DB, else basicdata.db here ---------------------------
mkdir here && cd here
if [ "$engine" = sqlite ]; then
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
expect "an empty --db is a usage error, not another store" \
    bash -c "'$grevik' --db '' set LPP=1 2>&1 | grep -q 'needs a file name'
             [ \${PIPESTATUS[0]} -eq 2 ] && [ ! -e basicdata.db ]"
expect "an empty GREVIK_DB is a usage error, not another store" \
    bash -c "GREVIK_DB= '$grevik' set LPP=1 2>&1 | grep -q 'GREVIK_DB is empty'
             [ \${PIPESTATUS[0]} -eq 2 ] && [ ! -e basicdata.db ]"
cd ../..

# ---- Text filters, identifiers, times and paths (none of them touches a database) ---------------
db="$work/never.db"
# filter NAME INPUT-FILE WANTED-FILE COMMAND...: the bytes written must be exactly the wanted ones.
filter() {
    local what="$1" from="$2" wanted="$3"
    shift 3
    "$grevik" --db "$db" "$@" <"$from" >filtered 2>&1
    expect "$what" cmp -s filtered "$wanted"
}
printf '\xd6\xd0\xce\xc4 GBK\r\n\nab\x00\xd6\xd0' >gbk.txt # no line feed at the end
printf '\xe4\xb8\xad\xe6\x96\x87 GBK\r\n\nab\x00\xe4\xb8\xad' >utf8.txt
printf 'Hi\n\n\x00\xff\n' >bytes.bin
printf '4869\n\n00FF\n' >bytes.hex
filter "to-utf8 converts GBK, keeping line ends and zero bytes" gbk.txt utf8.txt text to-utf8
filter "to-gbk converts UTF-8 back" utf8.txt gbk.txt text to-gbk -
filter "to-utf8 reads a named file" /dev/null utf8.txt text to-utf8 gbk.txt
filter "hex writes each line once" bytes.bin bytes.hex text hex
filter "unhex gives the bytes back" bytes.hex bytes.bin text unhex
printf '4869\r\n' >crlf.hex
printf 'Hi\n' >hi.txt
filter "unhex takes CRLF line ends" crlf.hex hi.txt text unhex
printf '48G9\n' >bad.hex
printf '486\n' >odd.hex
check 1 "bad.hex': line 1, column 3: not a hex digit" -- text unhex bad.hex
check 1 "odd.hex': line 1: an odd number of hex digits" -- text unhex odd.hex
check 1 "cannot read 'missing.txt': No such file or directory" -- text to-utf8 missing.txt
check 1 "it is a directory"                     -- text hex "$work"
check 2 "no command after 'text'; name one of to-utf8, to-gbk, hex or unhex" -- text
for command in to-utf8 to-gbk hex unhex; do
    check 0 "2 usage error"                     -- text $command --help
done
check 0 're:^[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}$' -- guid
expect "guid prints the identifier alone, once" \
    bash -c "[ \$('$grevik' guid | wc -l) = 1 ] && ! '$grevik' guid | grep -q guid"
check 0 're:^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' -- now
check 0 're:^[0-9]{14}$'                        -- now --layout 1
check 0 're:^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{1,3}$' -- now --layout 7
check 2 "not in range 0 to 7"                   -- now --layout 8
check 2 "grevik: --layout: 'x' is not a whole number" -- now --layout x
day() { date -d "@$(($(date +%s) + $1 * 86400))" +%Y%m%d; }
for days in 0 1 -1 365; do
    before=$(day $days)
    got=$("$grevik" date --days $days)
    after=$(day $days)
    expect "date --days $days" [ "$got" = "$before" -o "$got" = "$after" ]
done
check 2 "not in range -24855 to 24855"          -- date --days 24856
check 2 "not in range"                          -- date --days -24856
check 2 "grevik: --days: '1.5' is not a whole number" -- date --days 1.5
check 2 "'+-1' is not a whole number"          -- date --days +-1
expect "date --days 010 is ten days, not octal" \
    [ "$("$grevik" date --days 010)" = "$("$grevik" date --days 10)" ]
check 0 "it's a directory"                      -- path-type "$work"
check 0 "it's a file"                           -- path-type gbk.txt
if [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
    check 0 "not file not directory"            -- path-type /dev/null
else
    echo "skipped: path-type of a device (Windows devices have no file status)"
fi
check 1 "error, doesn't exist"                  -- path-type "$work/missing"
check 2 "PATH is required"                      -- path-type
expect "no command made a database" [ ! -e "$db" ]

# ---- Values the store could not give back; JSON's -0 ---------------------------------------------
limits=$(store limits)
db=$limits
# The 15-digit text of the largest real rounds up past it and would read back as infinity.
check 2 "field LPP: '1.7976931348623157e308' is out of range of a real" -- set LPP=1.7976931348623157e308
check 0 "ID 1" change                           -- set LPP=1.79769313486231e308 Zf=-1.79769313486231e308
check 0 "re:^LPP +CLPP_1 +real +1\.79769313486231e\+308$" -- show
mutate 's/"LPP": [^,]*/"LPP": 1.7976931348623157e308/' huge.json
check 1 "field LPP: '1.7976931348623157e308' is out of range of a real" -- import huge.json
mutate 's/"AWL": -0.0,/"AWL": -0,/' negzero.json
db=$(store negzero)
check 0 "ID 1" change                           -- import negzero.json
"$grevik" --db "$db" export >negzero-out.json
expect "JSON -0 imports as a negative zero" same first.json negzero-out.json

# ---- Hostile input: messages quote at most 80 bytes of it ----------------------------------------
db=$limits
long=$(head -c 100000 /dev/zero | tr '\0' L)
# quiet STATUS FRAGMENT ARGS...: the status, the fragment, and a message of bounded size.
quiet() {
    local status="$1" fragment="$2" output code
    shift 2
    output=$("$grevik" --db "$db" "$@" 2>&1 </dev/null)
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
printf '{"%s": 1}\n' "$long" >longkey.json
quiet 1 "unknown field '${long:0:80}'... (cut, 100000 bytes in all)" import longkey.json
printf '{"LPP": "%s\001"}\n' "$long" >control.json
quiet 1 "last read: '\"${long:0:79}'... (cut, " import control.json

# ---- Output that cannot be written fails; export --output replaces a file whole -----------------
# unwritten STATUS FRAGMENT ARGS...: grevik's standard output goes nowhere it can write to.
unwritten() {
    local fragment="$1" output code
    shift
    output=$(eval '"$grevik" --db "$db" "$@"' "$redirect" 2>&1)
    code=$?
    expect "grevik $* $redirect fails, saying '$fragment'" \
        [ "$code" -eq 1 -a -z "${output##*"$fragment"*}" ]
}
if [ -z "${GREVIK_ON_WINDOWS:-}" ] && [ -w /dev/full ]; then
    redirect=">/dev/full"
    for command in "export --json" "export --csv" show columns "text hex control.json" guid; do
        unwritten "cannot write standard output: No space left on device" $command
    done
    check 1 "a character device, not a file to export to" -- export --output /dev/full
else
    echo "skipped: writing to a full device (this system has no /dev/full)"
fi
redirect=">&-"
unwritten "cannot write standard output" show
check 0 ""                                      -- export --csv --output exported.csv
"$grevik" --db "$db" export --csv >stdout.csv
expect "export --output writes what export prints" same stdout.csv exported.csv
db=$empty
check 1 "No basic data stored"                  -- export --output exported.csv
expect "a failed export leaves the named file as it was" same stdout.csv exported.csv
expect "export leaves no temporary file" [ -z "$(ls | grep '\.tmp$')" ]

# ---- --db names a regular file or a missing one in an existing folder ---------------------------
if [ "$engine" = sqlite ]; then
    mkdir kinds
    for bad in "kinds:is a directory" "kinds/:ends in a separator" "kinds/new/:ends in a separator" \
        "kinds/missing/ship.db:in a folder that does not exist" "first.csv/ship.db:which is not a folder"; do
        db="$work/${bad%%:*}"
        check 1 "${bad#*:}"                         -- show
        check 1 "${bad#*:}"                         -- set LPP=1
    done
    expect "a path ending in a separator made no file" [ ! -e kinds/new -a ! -e kinds/ship.db ]
    # POSIX kinds; a hang on the FIFO would be cut short by the timeout and fail the check.
    if [ -z "${GREVIK_ON_WINDOWS:-}" ] && mkfifo kinds/fifo 2>/dev/null; then
        db="$work/kinds/fifo"
        as=(timeout 20)
        check 1 "is a FIFO, not a database file"     -- show
        check 1 "is a FIFO, not a database file"     -- export
        check 1 "is a FIFO, not a database file"     -- set LPP=1
        as=()
    else
        echo "skipped: the FIFO (mkfifo is not available here)"
fi
if [ -z "${GREVIK_ON_WINDOWS:-}" ] && [ -c /dev/null ]; then
    for device in /dev/null /dev/full; do
        db=$device
        check 1 "is a character device, not a database file" -- show
        check 1 "is a character device, not a database file" -- set LPP=1
        expect "nothing made beside $device" [ ! -e "$device-journal" ]
    done
else
    echo "skipped: the devices (this system has no /dev/null)"
fi
if [ -z "${GREVIK_ON_WINDOWS:-}" ] && perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => "kinds/socket", Listen => 1) or exit 1' 2>/dev/null; then
    db="$work/kinds/socket"
    check 1 "is a socket, not a database file"   -- set LPP=1
else
    echo "skipped: the socket (perl cannot make one here)"
fi
expect "nothing made beside the refused paths" [ -z "$(ls kinds | grep -v '^fifo$\|^socket$')" ]
fi

finish grevik_cli
