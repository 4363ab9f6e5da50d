#!/usr/bin/env bash
# End-to-end checks of grevik check and of the warnings after set and import. Each row of the
# table changes a few fields of a consistent record (modelled on a 58,000 t bulk carrier) and
# wants check's exit status, the relations it warns about, in the order check lists them, and
# optionally a fragment of its output.
#
#   grevik_check_test.sh PATH-TO-GREVIK
set -uo pipefail
grevik=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

consistent=(
    AWL=5389 Adk=5120 B1=32.26 BallastDraught=6.2 BilgeKeel=1 BlockCoefficient=0.83
    BlockCoefficient_Tbal=0.79 Calflag=1 D1Distance=2.5 DeepestEquilibriumWaterline=14.1
    DesignDraught=11.5 DesignDraughtDeadweight=47000 DesignDraughtDisplace=57500 DesignSpeed=14.5
    EmeBallDraught=5.8 FPLLtoFPDistance=0.6 FPMinDraught=4.6 FPSlamDraughtEmpty=4.6
    FPSlamDraughtFull=7.4 FreeboardType=2 Freeboardlength=184.3 FullLoadDraught=12.8
    HeavyBallastDraught=8.9 Keelthick=19.5 LPP=185.6 LWL=188.1 LengthOverall=189.99
    LightShipWeight=10500 MainOperateArea=1 MaxAngleMorethan40=0 MinimumDraughtAP=7.2
    MinimumDraughtFP=4.6 MldDsipAtSD=67600 MouldedBreadth=32.26 MouldedDepth=18 OuterPlaThick=17.5
    RudderStockFlag=1 RuleLength=182.4 ScantlingDraught=12.95 SummerDeadweight=58000
    SummerLoadLDraught=12.8 WaterlineCoefficient_Tbal=0.84 WaterlineCoefficient_Tsc=0.9 Zf=1.2
)
"$grevik" --db base.db set --quiet "${consistent[@]}" >/dev/null || {
    echo "FAIL: cannot store the consistent record"
    exit 1
}

# The relations warned about, "|"-separated, from check's listing and from its JSON.
warned() { sed -n 's/^warning: \([^:]*\): .*/\1/p' | paste -sd '|'; }
warnedJson() {
    grep -o '^  {"relation":"[^"]*","status":"warning"' | sed 's/.*"relation":"\([^"]*\)".*/\1/' |
        paste -sd '|'
}

# row STATUS WARNINGS FRAGMENT -- NAME=VALUE...   (WARNINGS "-" for none, FRAGMENT "" for none)
row() {
    local status="$1" wanted="$2" fragment="$3"
    shift 4
    cp base.db row.db
    if [ $# -gt 0 ] && ! "$grevik" --db row.db set --quiet "$@" >/dev/null; then
        fail "set $*" "the row's record could not be stored"
        return
    fi
    local output code json jsonCode problems=()
    output=$("$grevik" --db row.db check 2>&1)
    code=$?
    json=$("$grevik" --db row.db check --json 2>&1)
    jsonCode=$?
    [ "$wanted" = - ] && wanted=""
    [ "$code" -eq "$status" ] || problems+=("exit status $code, wanted $status")
    [ "$jsonCode" -eq "$status" ] || problems+=("--json: exit status $jsonCode, wanted $status")
    local got gotJson
    got=$(warned <<<"$output")
    gotJson=$(warnedJson <<<"$json")
    [ "$got" = "$wanted" ] || problems+=("warnings '$got', wanted '$wanted'")
    [ "$gotJson" = "$wanted" ] || problems+=("--json warnings '$gotJson', wanted '$wanted'")
    if [ -n "$fragment" ] && ! grep -Fq -- "$fragment" <<<"$output"; then
        problems+=("no '$fragment' in the output")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass
    else
        fail "check after set $*" "${problems[@]}" "$(sed 's/^/| /' <<<"$output")"
    fi
}

# ---- One record per relation, each breaking that relation alone ----------------------------------
row 0 - "10 relations: 10 hold, 0 warnings, 0 skipped" --
row 1 "displacement" "DesignDraughtDisplace 48000 differs from LightShipWeight 10500 + DesignDraughtDeadweight 47000 = 57500 by 16.5%, more than 5%" \
                                                    -- DesignDraughtDisplace=48000
row 1 "draught order" "BallastDraught 12 is above DesignDraught 11.5 by 0.5" \
                                                    -- BallastDraught=12
row 1 "full-load draught" "FullLoadDraught 13.5 is above ScantlingDraught 12.95 by 0.55" \
                                                    -- FullLoadDraught=13.5
row 1 "draughts below the depth" "SummerLoadLDraught 18.5 is not below MouldedDepth 18 (by 0.5)" \
                                                    -- SummerLoadLDraught=18.5
row 1 "lengths within the length overall" "LWL 191 is above LengthOverall 189.99 by 1.01" \
                                                    -- LWL=191
row 1 "form coefficients" "BlockCoefficient 8.1 is above 1 by 7.1" -- BlockCoefficient=8.1
row 1 "sizes not negative" "DesignSpeed -14.5 is negative" -- DesignSpeed=-14.5
row 1 "breadth below the length" "MouldedBreadth 322.6 is not below LPP 185.6 (by 137); a decimal point may be misplaced, or the value is not in metres" \
                                                    -- MouldedBreadth=322.6
row 1 "length below 20 breadths" "LPP 1825 is 56.6 times MouldedBreadth 32.26, not below 20 times (by 1179.8); a decimal point may be misplaced, or the value is not in metres" \
                                                    -- LPP=1825 LengthOverall=0 LWL=0 RuleLength=0
row 1 "depth below 1.5 breadths" "MouldedDepth 180 is 5.58 times MouldedBreadth 32.26, not below 1.5 times (by 131.61); a decimal point may be misplaced, or the value is not in metres" \
                                                    -- MouldedDepth=180

# ---- Edges of the relations -------------------------------------------------------------------
# The typo the check is for: too long for the length overall, and twenty breadths.
row 1 "lengths within the length overall|length below 20 breadths" "a decimal point may be misplaced" \
                                                    -- LPP=1825
# A displacement given as a volume of sea water (the mass / 1.025) passes; 5.1% off does not.
row 0 - "" -- DesignDraughtDisplace=56097.56
row 1 "displacement" "by 5.1%" -- DesignDraughtDisplace=54567.5
# Equal values: a length may be the length overall, a draught may not reach the depth.
row 0 - "" -- LPP=189.99 BallastDraught=11.5 FullLoadDraught=12.95
row 1 "draughts below the depth" "FPSlamDraughtFull 18 is not below MouldedDepth 18" \
                                                    -- FPSlamDraughtFull=18
row 0 - "" -- BlockCoefficient=1
row 1 "form coefficients" "WaterlineCoefficient_Tsc -0.9 is below 0 by 0.9" \
                                                    -- WaterlineCoefficient_Tsc=-0.9
# The order holds among the draughts given: ballast against scantling when design is missing.
row 1 "draught order" "BallastDraught 13 is above ScantlingDraught 12.95 by 0.05" \
                                                    -- DesignDraught=0 BallastDraught=13
# Two faults in one relation give one warning that names both.
row 1 "sizes not negative" "Keelthick -19.5 is negative; OuterPlaThick -17.5 is negative" \
                                                    -- Keelthick=-19.5 OuterPlaThick=-17.5

# ---- Fields holding 0 are not given: their relations are skipped, never warned about -----------
row 0 - "skipped: displacement: LightShipWeight holds 0 (not given)" -- LightShipWeight=0
row 0 - "10 relations: 8 hold, 0 warnings, 2 skipped" -- LPP=0
row 0 - "skipped: lengths within the length overall: LengthOverall holds 0 (not given)" \
                                                    -- LengthOverall=0
# Nothing to check: a record without particulars, and one whose every relation is skipped.
row 0 - "nothing to check: every field of the record holds 0 (not given)" -- "${consistent[@]/=*/=0}"
zeros=("${consistent[@]/=*/=0}")
row 0 - "nothing to check: each relation needs a field that holds 0" -- "${zeros[@]/Calflag=0/Calflag=1}"
# A negative value is the sign check's alone; the relations that would compare it are skipped.
row 1 "sizes not negative" "skipped: breadth below the length: LPP is negative (a warning of its own)" \
                                                    -- LPP=-185.6

# ---- A value only a host program can store --------------------------------------------------
cp base.db row.db
sqlite3 row.db "UPDATE T_BasicData_1 SET CBlockCoefficient_1 = 'nan'"
output=$("$grevik" --db row.db check 2>&1)
code=$?
json=$("$grevik" --db row.db check --json)
if [ "$code" -eq 1 ] && [ "$(warned <<<"$output")" = "form coefficients" ] &&
    grep -Fq "BlockCoefficient nan is not a finite number" <<<"$output" &&
    grep -Fq '"fields":{"BlockCoefficient":"nan"},"margin":null' <<<"$json"; then
    pass
else
    fail "check of a NaN coefficient (status $code)" "$(sed 's/^/| /' <<<"$output")"
fi

# ---- JSON ----------------------------------------------------------------------------------------
cp base.db row.db
"$grevik" --db row.db set --quiet BallastDraught=12 LightShipWeight=0 >/dev/null
json=$("$grevik" --db row.db check --json)
wantedJson='[
  {"relation":"draught order","status":"warning","test":"BallastDraught <= DesignDraught <= ScantlingDraught","tolerance":0.0,"fields":{"BallastDraught":12.0,"DesignDraught":11.5},"margin":0.5,"message":"BallastDraught 12 is above DesignDraught 11.5 by 0.5","reason":"in ballast a ship floats higher than at its design draught, and the scantling draught is the deepest its structure is built for"},
  {"relation":"displacement","status":"skipped","test":"DesignDraughtDisplace = LightShipWeight + DesignDraughtDeadweight (within 5%)","tolerance":0.05,"fields":{"LightShipWeight":0.0},"margin":null,"message":"LightShipWeight holds 0 (not given)","reason":"a floating ship displaces its own weight and what it carries; 5% lets a displacement given as a volume of sea water (2.5% below its mass) pass"}
]'
if [ "$json" = "$wantedJson" ]; then
    pass
else
    fail "check --json" "$(diff <(echo "$wantedJson") <(echo "$json"))"
fi
if [ "$("$grevik" --db base.db check --json)" = "[]" ]; then
    pass
else
    fail "check --json of the consistent record is not []"
fi

# ---- set and import warn on standard error, keep their status; --quiet silences them -----------
# stored COMMAND...: runs grevik on a copy of the consistent record; sets out, err and code.
stored() {
    cp base.db row.db
    "$grevik" --db row.db "$@" >out 2>err
    code=$?
}
"$grevik" --db base.db export >base.json
sed 's/"LPP": 185.6/"LPP": 1825/' base.json >typo.json
typoWarnings=$'warning: lengths within the length overall: LPP 1825 is above LengthOverall 189.99 by 1635.01
warning: length below 20 breadths: LPP 1825 is 56.6 times MouldedBreadth 32.26, not below 20 times (by 1179.8); a decimal point may be misplaced, or the value is not in metres'
# warnsAfter WANTED-STDERR COMMAND...
warnsAfter() {
    local wanted="$1"
    shift
    stored "$@"
    if [ "$code" -eq 0 ] && [ "$(cat out)" = "ID 1" ] && [ "$(cat err)" = "$wanted" ]; then
        pass
    else
        fail "grevik $*: status $code" "stdout: $(cat out)" "stderr: $(cat err)"
    fi
}
warnsAfter "$typoWarnings" set LPP=1825
warnsAfter "$typoWarnings" import typo.json
warnsAfter "" set CLPP_1=1825 --quiet
warnsAfter "" import -q typo.json
warnsAfter "" set LPP=185.7

# ---- No record to check ---------------------------------------------------------------------
output=$("$grevik" --db absent.db check 2>&1)
code=$?
if [ "$code" -eq 1 ] && grep -Fq "no database at" <<<"$output" && [ ! -e absent.db ]; then
    pass
else
    fail "check without a database: status $code" "$output"
fi
sqlite3 norecord.db "CREATE TABLE other (a)"
output=$("$grevik" --db norecord.db check --json 2>&1)
code=$?
if [ "$code" -eq 1 ] && grep -Fq "No basic data stored" <<<"$output"; then
    pass
else
    fail "check without a record: status $code" "$output"
fi

finish "grevik check"
