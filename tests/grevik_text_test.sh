#!/usr/bin/env bash
# End-to-end checks of the grevik commands that need no store: the text filters (GBK and UTF-8,
# hex), identifiers, the local time and date, and path types. None of them may create the store.
#
#   grevik_text_test.sh PATH-TO-GREVIK   (GREVIK_ON_WINDOWS=1: the tool is a Windows build)
set -uo pipefail
grevik=$(realpath "$1")
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/harness.sh"
exec </dev/null
db="$work/never.db"

# ---- Text filters ---------------------------------------------------------------------------------
# filter WHAT INPUT-FILE WANTED-FILE ARGS...: the bytes written must be exactly the wanted ones.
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
check "$grevik" "$db" 1 "bad.hex': line 1, column 3: not a hex digit" -- text unhex bad.hex
check "$grevik" "$db" 1 "odd.hex': line 1: an odd number of hex digits" -- text unhex odd.hex
check "$grevik" "$db" 1 "cannot read 'missing.txt': No such file or directory" -- text to-utf8 missing.txt
check "$grevik" "$db" 1 "it is a directory"     -- text hex "$work"

# ---- Identifiers, time, date and path types ---------------------------------------------------------
check "$grevik" "$db" 0 're:^[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}$' -- guid
expect "guid prints the identifier alone, once" \
    bash -c "[ \$('$grevik' guid | wc -l) = 1 ] && ! '$grevik' guid | grep -q guid"
check "$grevik" "$db" 0 're:^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' -- now
check "$grevik" "$db" 0 're:^[0-9]{14}$'        -- now --layout 1
check "$grevik" "$db" 0 're:^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{1,3}$' \
    -- now --layout 7
check "$grevik" "$db" 2 "not in range 0 to 7"   -- now --layout 8
check "$grevik" "$db" 2 "grevik: --layout: 'x' is not a whole number" -- now --layout x
day() { date -d "@$(($(date +%s) + $1 * 86400))" +%Y%m%d; }
for days in 0 1 -1 365; do
    before=$(day $days)
    got=$("$grevik" date --days $days)
    after=$(day $days)
    expect "date --days $days" [ "$got" = "$before" -o "$got" = "$after" ]
done
check "$grevik" "$db" 2 "not in range -24855 to 24855" -- date --days 24856
check "$grevik" "$db" 2 "not in range"          -- date --days -24856
check "$grevik" "$db" 2 "grevik: --days: '1.5' is not a whole number" -- date --days 1.5
check "$grevik" "$db" 2 "'+-1' is not a whole number" -- date --days +-1
expect "date --days 010 is ten days, not octal" \
    [ "$("$grevik" date --days 010)" = "$("$grevik" date --days 10)" ]
check "$grevik" "$db" 0 "it's a directory"      -- path-type "$work"
check "$grevik" "$db" 0 "it's a file"           -- path-type gbk.txt
if [ -z "${GREVIK_ON_WINDOWS:-}" ]; then
    check "$grevik" "$db" 0 "not file not directory" -- path-type /dev/null
else
    echo "skipped: path-type of a device (Windows devices have no file status)"
fi
check "$grevik" "$db" 1 "error, doesn't exist"  -- path-type "$work/missing"

expect "no command made a database" [ ! -e "$db" ]
finish grevik_text
