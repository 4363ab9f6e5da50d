#!/usr/bin/env bash
# Runs the grevik examples of the README (the "$ " lines of its code blocks) as written and in
# order, in a temporary folder with the built tool on the PATH. Each must succeed and print the
# first line shown below it, except that an example whose shown line is an error message
# ("grevik: ...") or the warning of a failed check ("warning: ...") must fail with it. The lines of
# guid, now and date depend on chance and the clock, so only their success counts.
#
# The examples of the section on a PostgreSQL server run against a server of the test's own, set
# up as Debian sets up its own (scripts/pg-server.sh with GREVIK_PG_LIKE_DEBIAN), as root, which
# they need: its socket folder stands for /run/postgresql, and this user's login for anna's.
#
#   readme_test.sh README.md PATH-TO-GREVIK
set -uo pipefail
readme=$(realpath "$1")
tools=$(dirname "$(realpath "$2")")
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
export PATH="$tools:$PATH"
unset GREVIK_DB
server_script="$(dirname "$readme")/scripts/pg-server.sh"
pg=""
trap '[ -z "$pg" ] || bash "$server_script" stop "$pg"; rm -rf "$work"' EXIT
section=""
# as_written COMMAND-OR-LINE: the text with the server's socket and login put in.
as_written() {
    local text="$1"
    if [ "$section" = server ]; then
        text=${text//\/run\/postgresql/$pg}
        text=${text//anna/$(id -un)}
    fi
    printf '%s' "$text"
}

# One "COMMAND<tab>FIRST-LINE-SHOWN" line per example, and "#section<tab>NAME" where a section
# begins.
examples=$(awk '
    /^## / { if (command != "") print command "\t"; command = ""
             print "#section\t" ($0 ~ /PostgreSQL server/ ? "server" : "other"); next }
    /^```/ { fenced = !fenced; if (command != "") print command "\t"; command = ""; next }
    {
        line = $0
        if (!fenced) { if (line !~ /^    /) { if (command != "") print command "\t"; command = ""; next }
                       line = substr(line, 5) }
        if (line ~ /^\$ /) { if (command != "") print command "\t"; command = substr(line, 3); next }
        if (command != "") { print command "\t" line; command = "" }
    }
    END { if (command != "") print command "\t" }' "$readme")

while IFS=$'\t' read -r command shown; do
    if [ "$command" = "#section" ]; then
        section=$shown
        [ "$section" = server ] && [ -z "$pg" ] || continue
        if [ "$(id -u)" -ne 0 ] || ! id postgres >/dev/null 2>&1; then
            echo "skipped: the PostgreSQL set-up (it needs root and the user postgres, which" \
                "Debian's package postgresql makes)"
            section=skipped
            continue
        fi
        pg=$(mktemp -d /tmp/grevik-readme-pg.XXXXXX)
        chmod a+x "$work" # the administrator's commands run in it as the user postgres
        if ! lines=$(GREVIK_PG_LIKE_DEBIAN=1 bash "$server_script" start "$pg"); then
            fail "the server for the PostgreSQL set-up did not start"
            section=skipped
            continue
        fi
        eval "$lines"
        export PGHOST="$pg" # for the administrator's commands, which use the default socket
        continue
    fi
    [ "$section" != skipped ] || continue
    command=$(as_written "$command")
    shown=$(as_written "$shown")
    output=$(bash -c "$command" 2>&1 </dev/null)
    status=$?
    problem=""
    if [[ "$shown" == grevik:* || "$shown" == warning:* ]]; then
        [ "$status" -ne 0 ] || problem="succeeded, but the README shows a failure"
    elif [ "$status" -ne 0 ]; then
        problem="exit status $status"
    fi
    if [ -z "$problem" ] && [ -n "$shown" ] && [ "$shown" != "..." ] &&
        ! [[ "$command" =~ ^grevik\ (guid|now|date) ]] && ! grep -qxF -- "$shown" <<<"$output"; then
        problem="no line '$shown' in the output"
    fi
    if [ -z "$problem" ]; then
        pass
    else
        fail "\$ $command" "$problem"
        sed 's/^/      | /' <<<"$output"
    fi
done <<<"$examples"

[ "$passed" -gt 0 ] || fail "no examples found in $readme"
finish readme_examples
