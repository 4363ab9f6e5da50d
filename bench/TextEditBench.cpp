// string_replace and splitString on 1 MiB texts.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

constexpr std::size_t kMiB = 1 << 20;
constexpr int kOccurrences = 100000;

// 100,000 occurrences of "abc", spread evenly and padded to 1 MiB.
const std::string& replaceText() {
    static const std::string text = [] {
        std::string t;
        t.reserve(kMiB);
        for (int i = 0; i < kOccurrences; ++i) t += "abc-------";
        t.resize(kMiB, '-');
        return t;
    }();
    return text;
}

// Words of 1 to 12 bytes between runs of one to three delimiters, 1 MiB in all.
const std::string& splitText() {
    static const std::string text = [] {
        std::string t;
        t.reserve(kMiB + 32);
        for (unsigned i = 0; t.size() < kMiB; ++i) {
            t.append(1 + i * 7 % 12, static_cast<char>('a' + i % 26));
            t.append(1 + i % 3, i % 2 ? ',' : ';');
        }
        t.resize(kMiB);
        return t;
    }();
    return text;
}

// The in-place form: every replacement moves the rest of the text twice.
void eraseInsertReplace(std::string& text, const std::string& pattern,
                        const std::string& replacement) {
    for (std::size_t pos = text.find(pattern); pos != std::string::npos;
         pos = text.find(pattern, pos + replacement.size())) {
        text.erase(pos, pattern.size());
        text.insert(pos, replacement);
    }
}

void BM_StringReplace(benchmark::State& state) {
    const std::string pattern = "abc", replacement = "WXYZ";
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = replaceText();
        state.ResumeTiming();
        StringHelper::string_replace(text, pattern, replacement);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_StringReplace)->Unit(benchmark::kMillisecond);

void BM_EraseInsertReplace(benchmark::State& state) {
    const std::string pattern = "abc", replacement = "WXYZ";
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = replaceText();
        state.ResumeTiming();
        eraseInsertReplace(text, pattern, replacement);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_EraseInsertReplace)->Unit(benchmark::kMillisecond);

void BM_SplitString(benchmark::State& state) {
    std::size_t items = 0;
    for (auto _ : state) {
        auto result = StringHelper::splitString(splitText(), ",;");
        items = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["items"] = static_cast<double>(items);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_SplitString)->Unit(benchmark::kMillisecond);

}  // namespace
