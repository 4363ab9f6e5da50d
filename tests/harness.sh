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

# as_other_user TOOL: prepares running TOOL as user nobody, for checks of file modes, which stop
# only users other than root. That user may not reach the build folder (a clone in a private
# folder), so it runs a copy of the tool and of the libraries that it loads from outside the
# system's folders. Sets `other` to the command prefix and `other_tool` to the copy, or leaves
# `other` empty and says why in `other_skip`.
as_other_user() {
    other=()
    other_tool=""
    other_skip=""
    if [ -n "${GREVIK_ON_WINDOWS:-}" ]; then
        other_skip="Wine's prefix belongs to one user"
    elif [ "$(id -u)" -ne 0 ] || ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
        other_skip="no way to run as another user"
    else
        chmod a+rx "$work"
        mkdir -p "$work/other-user"
        cp "$1" "$work/other-user/"
        ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | grep -Ev '^/(usr/)?lib' |
            xargs -r cp -t "$work/other-user/"
        chmod -R a+rX "$work/other-user"
        other=(setpriv --reuid=65534 --regid=65534 --clear-groups env LD_LIBRARY_PATH="$work/other-user")
        other_tool="$work/other-user/$(basename "$1")"
        if ! "${other[@]}" "$other_tool" --version >/dev/null 2>&1; then
            other=()
            other_skip="user nobody cannot run a copy of the tool in $work (is a folder above it private?)"
        fi
    fi
}

# check TOOL STORE STATUS FRAGMENT [change] -- ARGS...
# Runs TOOL --db STORE ARGS... (standard input as the caller gives it) and wants the exit status
# STATUS and FRAGMENT in standard output and error together (FRAGMENT "re:..." is an extended
# regex). Unless marked as a change, the store must be as it was before (see state), and no
# output may show the server's password (in `password`, when the engine part set it). TOOL is one
# word: the tool, or a script that runs it (see wrapped).
check() {
    local tool="$1" store="$2" status="$3" fragment="$4" change=no
    shift 4
    if [ "$1" = change ]; then change=yes; shift; fi
    shift # --
    local before after output code
    before=$(state "$store")
    output=$("$tool" --db "$store" "$@" 2>&1)
    code=$?
    after=$(state "$store")
    local problems=()
    [ "$code" -eq "$status" ] || problems+=("exit status $code, wanted $status")
    if [[ "$fragment" == re:* ]]; then
        grep -Eq -- "${fragment#re:}" <<<"$output" || problems+=("no match for /${fragment#re:}/")
    else
        grep -Fq -- "$fragment" <<<"$output" || problems+=("no '$fragment' in the output")
    fi
    if [ "$change" = no ] && [ "$before" != "$after" ]; then problems+=("the store changed"); fi
    if [ -n "${password:-}" ] && grep -Fq -- "$password" <<<"$output"; then
        problems+=("the output shows the password")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass
    else
        fail "grevik $*" "${problems[@]}"
        sed 's/^/      | /' <<<"$output"
    fi
}

# wrapped NAME COMMAND...: a script in the test's folder that runs COMMAND followed by its own
# arguments, for check's TOOL ("wrapped slow timeout 20 $grevik").
wrapped() {
    local script="$work/$1"
    shift
    { echo '#!/usr/bin/env bash'; printf 'exec'; printf ' %q' "$@"; echo ' "$@"'; } >"$script"
    chmod a+rx "$script"
    echo "$script"
}

# same FILE WANTED: FILE is not empty and holds exactly the bytes of WANTED.
same() { [ -s "$1" ] && cmp -s "$1" "$2"; }
