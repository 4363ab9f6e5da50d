#!/usr/bin/env bash
# End-to-end checks of grevik set and show on a store of the engine under test: values as the
# library writes them back, set by member or column name, and one record however often it is set.
#
#   grevik_values_test.sh PATH-TO-GREVIK [sqlite|postgresql]
set -uo pipefail
grevik=$(realpath "$1")
engine="${2:-sqlite}"
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$tests/harness.sh"
source "$tests/engines.sh"
exec </dev/null

db=$(store ship)
check "$grevik" "$db" 0 "ID 1" change           -- set LPP=182.5 MouldedBreadth=32.26 BilgeKeel=1
check "$grevik" "$db" 0 "re:^LPP +CLPP_1 +real +182\.5$"        -- show
check "$grevik" "$db" 0 "re:^BilgeKeel +CBilgeKeel_1 +integer +1$" -- show
check "$grevik" "$db" 0 "re:^ID +1$"                            -- show
check "$grevik" "$db" 0 "ID 1" change           -- set CLPP_1=190.25 Calflag=-3 Zf=+1e-5
check "$grevik" "$db" 0 "re:^LPP +CLPP_1 +real +190\.25$"       -- show
check "$grevik" "$db" 0 "re:^MouldedBreadth +CMouldedBreadth_1 +real +32\.26$" -- show
check "$grevik" "$db" 0 "re:^Calflag +CCalflag_8 +integer +-3$" -- show
check "$grevik" "$db" 0 "re:^Zf +CZf_49 +real +1e-05$"          -- show
check "$grevik" "$db" 0 '"value": 190.25'                       -- show --json
check "$grevik" "$db" 0 '{"member": "LPP", "column": "CLPP_1", "type": "real", "unit": "m", "value": 190.25}' \
                                                                -- show --json
check "$grevik" "$db" 0 "re:^LPP +CLPP_1 +real +190\.25 m$"     -- show --units
check "$grevik" "$db" 0 "re:^Calflag +CCalflag_8 +integer +-3$" -- show --units
check "$grevik" "$db" 0 '"ID": 1'                               -- show --json
expect "one record is stored after two saves" [ "$(records "$db")" = 1 ]
# More than 15 significant digits are the library's to round.
check "$grevik" "$db" 0 "ID 1" change           -- set DesignSpeed=14.123456789012345678
check "$grevik" "$db" 0 "re:^DesignSpeed +CDesignSpeed_1 +real +14\.1234567890123$" -- show

# Some fields alone: a value a line in the order named, or a JSON object; unknown names stop it.
expect "show NAME... prints the values alone" \
    [ "$("$grevik" --db "$db" show LPP Calflag CLPP_1)" = $'190.25\n-3\n190.25' ]
expect "show NAME... --units gives the units" \
    [ "$("$grevik" --db "$db" show --units LPP Calflag)" = $'190.25 m\n-3' ]
expect "show NAME... --json gives an object of them" \
    [ "$("$grevik" --db "$db" show --json Zf CLPP_1 LPP)" = $'{\n  "Zf": 1e-05,\n  "LPP": 190.25\n}' ]
output=$("$grevik" --db "$db" show LPQ LPP B 2>&1)
code=$?
expect "show names each unknown field" [ "$code" -eq 2 -a "$output" = "grevik: unknown field 'LPQ'; did you mean 'LPP'?
grevik: unknown field 'B'; did you mean 'MouldedBreadth'?" ]

# Bad input leaves a stored record as it was: one bad pair stops the whole command.
check "$grevik" "$db" 2 "field Zf: 'x' is not a number"         -- set LPP=1 BilgeKeel=2 Zf=x
check "$grevik" "$db" 2 "unknown field 'LPQ'; did you mean 'LPP'?" -- set LPP=1 LPQ=1

# The largest reals whose 15-digit texts read back as finite.
check "$grevik" "$db" 0 "ID 1" change           -- set LPP=1.79769313486231e308 Zf=-1.79769313486231e308
check "$grevik" "$db" 0 "re:^LPP +CLPP_1 +real +1\.79769313486231e\+308$" -- show
check "$grevik" "$db" 0 "re:^Zf +CZf_49 +real +-1\.79769313486231e\+308$" -- show

finish "grevik_values ($engine)"
