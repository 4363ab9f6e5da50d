#!/usr/bin/env bash
# Runs the result table of two builds and shows every line where they differ.
#   same_results.sh "RUNNER" WINDOWS-TABLE POSIX-TABLE    (RUNNER runs the first program: wine64)
set -uo pipefail
runner="$1" first="$2" second="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both run in the same empty folder, so that the paths they look at are the same.
cd "$work"
# Results are hex, so a carriage return can only be a Windows program's text-mode line end.
"$runner" "$first" >first.crlf || { echo "the first table failed"; exit 1; }
tr -d '\r' <first.crlf >first.txt
"$second" >second.txt || { echo "the second table failed"; exit 1; }
lines=$(wc -l <second.txt)
# A table cut short on both sides would compare equal: each has well over a thousand lines.
complete=yes
if [ "$lines" -lt 1000 ] || ! [ "$(wc -l <first.txt)" -eq "$lines" ]; then
    echo "the tables have $(wc -l <first.txt) and $lines lines"
    complete=no
fi
differences=$(diff first.txt second.txt | grep -c '^<')
diff first.txt second.txt | head -40
echo "same_results: $lines lines compared, $differences differ"
[ "$differences" -eq 0 ] && [ "$complete" = yes ]
