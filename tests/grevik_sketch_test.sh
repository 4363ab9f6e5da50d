#!/usr/bin/env bash
# End-to-end checks of grevik sketch: the picture is well-formed XML, librsvg renders it into a
# picture that is not blank, and its shape follows the record: members at 0 are left out, lengths
# are drawn to scale, and what check warns about is drawn in the warning colour with its message.
#
#   grevik_sketch_test.sh PATH-TO-GREVIK
set -uo pipefail
grevik=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

for tool in xmllint rsvg-convert pngtopnm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

# A consistent record of the drawn members (a 58,000 t bulk carrier); every row below changes it.
consistent=(
    LengthOverall=189.99 LWL=188.1 LPP=185.6 MouldedBreadth=32.26 MouldedDepth=18
    BallastDraught=6.2 DesignDraught=11.5 ScantlingDraught=12.95 FullLoadDraught=12.8
    FPMinDraught=4.6 MinimumDraughtAP=7.2
)
"$grevik" --db base.db set --quiet "${consistent[@]}" >/dev/null || {
    echo "FAIL: cannot store the consistent record"
    exit 1
}

# The value of the XPath expression in sketch.svg (attributes and text of the SVG namespace).
xpath() { xmllint --xpath "$1" sketch.svg 2>/dev/null; }
# Pixels of the rendered picture: all that are not white, and those in a strong red.
pixels() {
    pngtopnm -plain sketch.png | tail -n +4 | tr -s ' \n' '\n\n' | grep . |
        awk '{ v[n++ % 3] = $1 } n % 3 == 0 { if (v[0] + v[1] + v[2] < 765) ink++;
             if (v[0] > 150 && v[1] < 80 && v[2] < 80) red++ }
             END { print ink + 0, red + 0 }'
}
# The length in pixels of the dimension line of a member.
span() { xpath "string(//*[local-name()='g'][@id='$1']/*[local-name()='line'][1]/@x2)" |
             awk -v x1="$(xpath "string(//*[local-name()='g'][@id='$1']/*[local-name()='line'][1]/@x1)")" \
                 '{ print $1 - x1 }'; }

# sketch NAME=VALUE...: draws the consistent record with these changes into sketch.svg and
# sketch.png; fails the row unless the picture parses and renders.
sketch() {
    cp base.db row.db
    rm -f sketch.svg sketch.png
    if [ $# -gt 0 ] && ! "$grevik" --db row.db set --quiet "$@" >/dev/null; then
        fail "set $*" "the row's record could not be stored"
        return 1
    fi
    "$grevik" --db row.db sketch >sketch.svg || { fail "sketch after set $*" "it failed"; return 1; }
    xmllint --noout sketch.svg || { fail "sketch after set $*" "not well-formed XML"; return 1; }
    rsvg-convert -b white -o sketch.png sketch.svg || { fail "sketch after set $*" "librsvg cannot render it"; return 1; }
}
warned() { [[ "$(xpath "string(//*[@id='$1']/@class)")" == *warning* ]]; }

# ---- The consistent record: everything given is drawn, nothing in the warning colour ----------
if sketch; then
    read -r ink red <<<"$(pixels)"
    expect "the rendered picture is not blank ($ink pixels drawn)" [ "$ink" -gt 5000 ]
    expect "nothing is red in a record without warnings ($red red pixels)" [ "$red" -eq 0 ]
    for member in LengthOverall LWL LPP MouldedDepth BallastDraught DesignDraught ScantlingDraught \
        FullLoadDraught FPMinDraught MinimumDraughtAP; do
        expect "the profile draws $member" [ -n "$(xpath "//*[@id='profile-$member']")" ]
    done
    for member in MouldedBreadth MouldedDepth DesignDraught; do
        expect "the section draws $member" [ -n "$(xpath "//*[@id='section-$member']")" ]
    done
    expect "no element is in the warning colour" [ -z "$(xpath "//*[contains(@class,'warning')]")" ]
    expect "labels give name, value and unit" \
        [ "$(xpath "string(//*[@id='profile-LPP']/*[local-name()='text'])")" = "LPP 185.6 m" ]
    # The lengths share one scale: their dimension lines stand as 189.99 to 185.6.
    ratio=$(awk -v a="$(span profile-LengthOverall)" -v b="$(span profile-LPP)" 'BEGIN { printf "%.3f", a / b }')
    expect "the lengths are drawn to one scale (LengthOverall / LPP = $ratio)" [ "$ratio" = 1.024 ]
fi

# ---- Warnings: drawn in the warning colour, with their messages; members at 0 left out ---------
if sketch BallastDraught=12 LWL=0 FPMinDraught=0; then
    read -r ink red <<<"$(pixels)"
    expect "a warning puts red into the rendered picture" [ "$red" -gt 50 ]
    expect "a ballast draught above the design draught is drawn as a warning" warned profile-BallastDraught
    expect "so is the design draught it is compared with" warned profile-DesignDraught
    expect "the scantling draught, not in the warning, is not" eval '! warned profile-ScantlingDraught'
    expect "the message is written" \
        grep -Fq '>draught order: BallastDraught 12 is above DesignDraught 11.5 by 0.5<' sketch.svg
    for member in LWL FPMinDraught; do
        expect "a member at 0 ($member) is left out" [ -z "$(xpath "//*[@id='profile-$member']")" ]
    done
fi
# A depth smaller than the design draught: the section's waterline stands above its deck.
if sketch MouldedDepth=11; then
    expect "the section's depth is drawn as a warning" warned section-MouldedDepth
    expect "the section's design draught is drawn as a warning" warned section-DesignDraught
    deck=$(xpath "string(//*[@id='section-hull']/@y)")
    water=$(xpath "string(//*[@id='section-DesignDraught']/*[local-name()='line']/@y1)")
    expect "the design waterline ($water) is drawn above the deck ($deck)" \
        awk -v w="$water" -v d="$deck" 'BEGIN { exit !(w < d) }'
fi
# A negative size is not drawn; check's warning says why.
if sketch ScantlingDraught=-12.95; then
    expect "a negative draught is not drawn" [ -z "$(xpath "//*[@id='profile-ScantlingDraught']")" ]
    expect "its warning is written" grep -Fq 'ScantlingDraught -12.95 is negative' sketch.svg
fi

# ---- A record of zeros, --output, and no record ----------------------------------------------
"$grevik" --db zero.db set --quiet LPP=0 >/dev/null
"$grevik" --db zero.db sketch >sketch.svg
expect "a record of zeros gives a picture" xmllint --noout sketch.svg
expect "with nothing drawn for a member" [ -z "$(xpath "//*[starts-with(@id,'profile-') or starts-with(@id,'section-')]")" ]
expect "and says that nothing is given" grep -Fq 'the record gives no length, depth or draught' sketch.svg
"$grevik" --db base.db sketch >stdout.svg
expect "--output writes what sketch prints" \
    bash -c "'$grevik' --db base.db sketch --output written.svg && cmp -s stdout.svg written.svg"
"$grevik" --db empty.db set --quiet LPP=1 >/dev/null
sqlite3 empty.db 'DELETE FROM T_BasicData_1' 2>/dev/null || rm -f empty.db
output=$("$grevik" --db empty.db sketch --output none.svg 2>&1)
expect "no record: status 1, a message, and no file" \
    [ $? -eq 1 -a ! -e none.svg -a -n "$(grep -E 'No basic data stored|no database' <<<"$output")" ]

finish grevik_sketch
