#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each for SECONDS (default 60), starting
# from its checked-in seeds in tests/fuzz/corpus/NAME/. What a run learns goes to
# build-fuzz/corpus/NAME/, never into the seeds; an input that fails a check or crashes is written
# to build-fuzz/artifacts/ and its log is shown. GREVIK_JOBS targets run at once (default 4).
#   scripts/fuzz.sh [SECONDS]
# Replay one input: build-fuzz/tests/fuzz/NAME FILE
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang libclang-rt-dev

seconds=${1:-60}
jobs=${GREVIK_JOBS:-4}
build=build-fuzz
targets=(fuzz_number_parse fuzz_number_format fuzz_hex fuzz_gbk_to_utf8 fuzz_utf8_to_gbk
         fuzz_split fuzz_replace fuzz_mapper fuzz_import fuzz_text_filter)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGREVIK_WERROR=ON -DGREVIK_SANITIZE=ON -DGREVIK_FUZZ=ON \
    -DGREVIK_BUILD_TESTS=OFF -DGREVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

mkdir -p "$build/artifacts" "$build/logs"
run() {
    local name=$1
    mkdir -p "$build/corpus/$name"
    if "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$build/artifacts/$name-" \
        "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1; then
        echo "$name: $(grep -o 'Done [0-9]* runs' "$build/logs/$name.log" | cut -d' ' -f2) runs, no failure"
    else
        echo "$name: FAILED (log: $build/logs/$name.log)"
        tail -n 40 "$build/logs/$name.log"
        return 1
    fi
}

passed=0
failed=0
running=0
collect() {
    if wait -n; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    running=$((running - 1))
}
for name in "${targets[@]}"; do
    run "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then collect; fi
done
while [ "$running" -gt 0 ]; do collect; done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
