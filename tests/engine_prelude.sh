# The start of the shell tests that run on either store, sourced with the test's own arguments
# (PATH-TO-GREVIK [sqlite|postgresql]): the tool's path made absolute before harness.sh moves into
# the test's folder, `engine` (sqlite when not given), the engine part, and no standard input.
grevik=$(realpath "$1")
engine="${2:-sqlite}"
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$tests/harness.sh"
source "$tests/engines.sh"
exec </dev/null
