#!/usr/bin/env bash
# End-to-end checks of what grevik text to-utf8 and to-gbk do with input that they cannot convert
# exactly: by default they stop at it, name its byte position and line, and exit 1, having
# written the text before it; with --replace they write the library's substitutes, exit 0 and
# say how many characters were replaced.
#
#   grevik_text_filter_test.sh PATH-TO-GREVIK
set -uo pipefail
grevik=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# row STATUS 'STDOUT' 'STDERR FRAGMENT' -- COMMAND 'INPUT'   (STDOUT and INPUT as printf formats;
# a fragment "" wants nothing at all on standard error)
row() {
    local status="$1" wanted="$2" fragment="$3"
    shift 4
    local input="${*: -1}" problems=() code
    printf "$input" >input
    printf "$wanted" >wanted
    "$grevik" text "${@:1:$#-1}" <input >got 2>errors
    code=$?
    [ "$code" -eq "$status" ] || problems+=("exit status $code, wanted $status")
    cmp -s got wanted || problems+=("standard output $(od -An -tx1 got), wanted $(od -An -tx1 wanted)")
    if [ -z "$fragment" ]; then
        [ ! -s errors ] || problems+=("standard error: $(cat errors)")
    elif ! grep -Fq -- "$fragment" errors; then
        problems+=("no '$fragment' on standard error: $(cat errors)")
    fi
    if [ ${#problems[@]} -eq 0 ]; then pass; else fail "text ${*:1:$#-1} <<< '$input'" "${problems[@]}"; fi
}

# What converts exactly passes in silence, in both directions.
row 0 '\xd6\xd0\xce\xc4 \x80\n' ''                          -- to-gbk '\xe4\xb8\xad\xe6\x96\x87 \xe2\x82\xac\n'
row 0 '\xe4\xb8\xad\xe6\x96\x87 \xe2\x82\xac\n' ''          -- to-utf8 '\xd6\xd0\xce\xc4 \x80\n'
# Characters that GBK lacks, beyond U+FFFF and in Hangul; positions count bytes from 0.
row 1 'ab' 'standard input: position 2 (line 1): U+1F600 has no GBK code' \
                                                            -- to-gbk 'ab\xf0\x9f\x98\x80 \xed\x95\x9c\n'
row 0 'ab?? ?\n' 'standard input: 2 characters replaced'    -- to-gbk --replace 'ab\xf0\x9f\x98\x80 \xed\x95\x9c\n'
# No Hangul in GBK; the euro sign is its byte 0x80.
row 0 '? \xa8\xa6 \x80\n' '1 character replaced'            -- to-gbk --replace '\xea\xb0\x80 \xc3\xa9 \xe2\x82\xac\n'
# A character for which the library writes a near one ("2" for the superscript) is not exact.
row 1 'x' 'position 1 (line 1): U+00B2 has no GBK code'     -- to-gbk 'x\xc2\xb2y\n'
row 0 'x2y\n' '1 character replaced'                        -- to-gbk --replace 'x\xc2\xb2y\n'
# Bytes that are not UTF-8: a sequence cut short by the next byte or by the end, a stray
# continuation byte after a zero byte, an overlong form.
row 1 'a' 'position 1 (line 1): 0xE4 0xB8 followed by 0x41 is not a UTF-8 character' \
                                                            -- to-gbk 'a\xe4\xb8A'
row 1 'a' 'position 1 (line 1): the input ends within a UTF-8 character (0xE4 0xB8)' \
                                                            -- to-gbk 'a\xe4\xb8'
row 1 '\n\000' 'position 2 (line 2): 0x80 is not a UTF-8 character' -- to-gbk '\n\000\x80z'
row 0 'a??' '2 characters replaced'                          -- to-gbk --replace 'a\xe0\x80\x80'
# A GBK lead byte without its trail byte, on a later line; UTF-8 given to to-utf8 breaks so too.
row 1 'x\n\xe4\xb8\xadab' 'position 6 (line 2): 0xD6 followed by 0x0A is not a GBK character' \
                                                            -- to-utf8 'x\n\xd6\xd0ab\xd6\nmore\n'
row 1 'ab' 'position 2 (line 1): the input ends within a GBK character (0xD6)' -- to-utf8 'ab\xd6'
row 1 '\xe6\xb6\x93' 'position 2 (line 1): 0xAD followed by 0x0A is not a GBK character (the line is UTF-8 already' \
                                                            -- to-utf8 '\xe4\xb8\xad\n'
row 0 'x\n\xe4\xb8\xadab?\nmore\n' 'standard input: 1 character replaced' \
                                                            -- to-utf8 --replace 'x\n\xd6\xd0ab\xd6\nmore\n'
# --replace counts only what it replaced, not a "?" that was given.
row 0 '?\n' 'standard input: 0 characters replaced'         -- to-utf8 --replace '?\n'

# A named file is named, and the position runs on over its lines.
printf 'ok\n\xd6' >named.txt
output=$("$grevik" text to-utf8 named.txt 2>&1)
expect "a file's name and the position in it" \
    grep -Fq "grevik: 'named.txt': position 3 (line 2): the input ends within a GBK character" <<<"$output"

finish grevik_text_filter
