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
# Type information of the platform's bases may be emitted here too; it belongs to their classes.
others=$(grep -E ' [A-Za-z] ((typeinfo( name)?|vtable|VTT) for )?QuellarSpace::' <<<"$symbols" | grep -v -E 'QuellarSpace::(BasicDataDAO|StringHelper)' |
         grep -v -E 'typeinfo (name )?for QuellarSpace::(DAO|subDBDAO|Mapper|subDBMapper)$' || true)
if [ -n "$others" ]; then echo "unexpected exports:"; echo "$others"; fail=1; fi
exit $fail
