#!/usr/bin/env bash
# Compiles the host locales that the tests set into DIR, from the sources of Debian's locales
# package, without touching the system's locales; the tests find them through LOCPATH=DIR.
# A locale already in DIR is kept.
set -euo pipefail
dir="$1"
mkdir -p "$dir"
# zh_CN.UTF-8: under Wine it makes code page 936 the system's, and lets Chinese arguments through.
# fr_FR.UTF-8 groups digits with a space.
for locale in de_DE.UTF-8 en_US.UTF-8 de_DE.ISO-8859-1 zh_CN.UTF-8 fr_FR.UTF-8; do
    [ -f "$dir/$locale/LC_CTYPE" ] && continue
    # Built aside and moved in whole, so that an interrupted run leaves no half locale behind.
    rm -rf "$dir/$locale.tmp"
    localedef -i "${locale%%.*}" -f "${locale#*.}" "$dir/$locale.tmp"
    mv "$dir/$locale.tmp" "$dir/$locale"
done
