#!/usr/bin/env bash
# The shared library (a .so, or a Windows DLL) exports BasicDataDAO and StringHelper, every
# function that the C interface (capi/tevra_grevik.h) declares and no other grevik_ name, and
# nothing of its internal classes.
set -euo pipefail
library="$1"
if [[ "$library" == *.dll ]]; then
    # A DLL's exports are the names in its export table, listed here as nm lists them.
    symbols=$(x86_64-w64-mingw32-objdump -p "$library" |
              awk '/\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
                   names && /^[[:space:]]*\[ *[0-9]+\] / { print $NF; next }
                   names { names = 0 }' | x86_64-w64-mingw32-c++filt | sed 's/^/0 T /')
else
    symbols=$(nm -DC --defined-only "$library")
fi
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
# The C functions, by the names the header declares, unmangled.
header="$(dirname "$0")/../capi/tevra_grevik.h"
declared=$(sed -nE 's/^GREVIK_C_API .*\b(grevik_[a-z0-9_]+)\(.*/\1/p' "$header" | sort)
[ -n "$declared" ] || { echo "no C function found in $header"; fail=1; }
exported=$(awk '$2 ~ /^[A-Za-z]$/ && $3 ~ /^grevik_/ { print $3 }' <<<"$symbols" | sort -u)
if [ "$declared" != "$exported" ]; then
    echo "the C functions that the header declares and the library exports differ:"
    diff <(echo "$declared") <(echo "$exported") | grep '^[<>]'
    fail=1
fi
exit $fail
