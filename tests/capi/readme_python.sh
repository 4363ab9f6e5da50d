#!/usr/bin/env bash
# Runs the README's Python example (its ```python block) as written, twice, in a temporary folder
# with the built library on the loader's path: each run prints the record it saved, the second
# takes over the first one's ID, and the C++ tool shows what it stored.
#   readme_python.sh README.md LIBRARY-FOLDER PATH-TO-GREVIK [PRELOAD]
# PRELOAD: a sanitizer runtime that Python must load first when the library is built with it.
set -uo pipefail
readme=$(realpath "$1") libraries=$(realpath "$2") tool=$(realpath "$3") preload="${4:-}"
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

sed -n '/^```python$/,/^```$/p' "$readme" | sed '1d;$d' >example.py
expect "the README has a Python example" test -s example.py
run() {
    # The sanitizer's leak check would report the interpreter's own memory.
    env LD_LIBRARY_PATH="$libraries" ${preload:+LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0} \
        python3 example.py
}
for attempt in first second; do
    output=$(run 2>&1)
    if [ "$output" = "ID 1 LPP 182.5 B 32.26" ]; then
        pass
    else
        fail "the $attempt run saves the record" "$output"
    fi
done
shown=$("$tool" --db ship.db show)
expect "the tool shows what the script saved" grep -qE '^LPP +CLPP_1 +real +182\.5$' <<<"$shown"
expect "the tool shows the integer the script saved" \
    grep -qE '^BilgeKeel +CBilgeKeel_1 +integer +1$' <<<"$shown"
finish readme_python
