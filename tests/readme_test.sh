#!/usr/bin/env bash
# Runs the grevik examples of the README (the "$ " lines of its code blocks) as written and in
# order, in a temporary folder with the built tool on the PATH. Each must succeed and print the
# first line shown below it, except that an example whose shown line is an error message
# ("grevik: ...") or the warning of a failed check ("warning: ...") must fail with it. The lines of
# guid, now and date depend on chance and the clock, so only their success counts.
#
#   readme_test.sh README.md PATH-TO-GREVIK
set -uo pipefail
readme=$(realpath "$1")
tools=$(dirname "$(realpath "$2")")
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
export PATH="$tools:$PATH"
unset GREVIK_DB

# One "COMMAND<tab>FIRST-LINE-SHOWN" line per example.
examples=$(awk '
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
