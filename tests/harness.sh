# The frame of the shell tests, sourced once their arguments are made absolute: they run in a
# temporary folder of their own (made the current folder, and removed on exit), count their
# checks, and end with finish.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
# fail WHAT [DETAIL...]: a failed check, and the lines that say more about it.
fail() {
    failed=$((failed + 1))
    printf 'FAIL: %s\n' "$1"
    shift
    [ $# -eq 0 ] || printf '      %s\n' "$@"
}
# expect WHAT COMMAND...: the check passes when the command succeeds.
expect() {
    local what="$1"
    shift
    if "$@"; then pass; else fail "$what"; fi
}
# state FILE: the file's checksum, or what stands in its place.
state() {
    if [ -f "$1" ]; then sha256sum <"$1"; elif [ -e "$1" ]; then echo "not a file"; else echo absent; fi
}
# finish NAME: the summary line, and the test's exit status (0 when no check failed).
finish() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
