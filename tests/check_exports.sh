#!/usr/bin/env bash
# The shared library exports BasicDataDAO and StringHelper, and nothing of its internal classes.
set -euo pipefail
library="$1"
symbols=$(nm -DC --defined-only "$library")
fail=0
grep -q 'QuellarSpace::BasicDataDAO::createObject()' <<<"$symbols" || { echo "BasicDataDAO is not exported"; fail=1; }
grep -q 'QuellarSpace::StringHelper::' <<<"$symbols" || { echo "StringHelper is not exported"; fail=1; }
if leaked=$(grep -E 'BasicDataMapper|kBasicDataColumns' <<<"$symbols"); then
    echo "internal symbols are exported:"; echo "$leaked"; fail=1
fi
others=$(grep -v -E 'QuellarSpace::(BasicDataDAO|StringHelper)' <<<"$symbols" | grep -E ' [TDBVWR] ' || true)
if [ -n "$others" ]; then echo "unexpected exports:"; echo "$others"; fail=1; fi
exit $fail
