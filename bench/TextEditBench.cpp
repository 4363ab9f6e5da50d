// Case mapping, splitting and replacing on 1 MiB texts, against Abseil and Boost. Every contender
// starts from the same text and makes the same kind of result as the library.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Bench.h"
#include "stringhelper/StringHelper.h"

#ifdef GREVIK_BENCH_ABSL
#include <absl/strings/ascii.h>
#include <absl/strings/str_replace.h>
#include <absl/strings/str_split.h>
#endif
#ifdef GREVIK_BENCH_BOOST
#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>
#endif

using grevik_bench::contender;
using grevik_bench::kMiB;
using QuellarSpace::StringHelper;

namespace {

// Mixed-case ASCII words and punctuation with a few GBK pairs, 1 MiB.
const std::string& caseText() {
    static const std::string text = [] {
        const std::string line =
            "Design Draught 12.50 m, Moulded Breadth 32.26 m; \xB4\xAC\xB2\xB0 Hull Form, "
            "LightShip Weight 15300 t.\n";
        std::string t;
        while (t.size() < kMiB) t += line;
        t.resize(kMiB);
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

// "abc" every `spacing` bytes, padded to 1 MiB.
std::string replaceText(std::size_t spacing) {
    std::string t;
    t.reserve(kMiB);
    while (t.size() + spacing <= kMiB) {
        t += "abc";
        t.append(spacing - 3, '-');
    }
    t.resize(kMiB, '-');
    return t;
}

const std::string& denseText() {
    static const std::string text = replaceText(10);
    return text;
}

const std::string& sparseText() {
    static const std::string text = replaceText(1000);
    return text;
}

template <typename Convert>
void eachMiB(benchmark::State& state, const std::string& text, Convert convert) {
    for (auto _ : state) {
        auto result = convert(text);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void caseMapping() {
    contender("strToUpper, 1 MiB", grevik_bench::kLibrary, [](benchmark::State& s) {
        eachMiB(s, caseText(), [](const std::string& t) { return StringHelper::strToUpper(t); });
    });
#ifdef GREVIK_BENCH_ABSL
    contender("strToUpper, 1 MiB", "absl::AsciiStrToUpper", [](benchmark::State& s) {
        eachMiB(s, caseText(), [](const std::string& t) { return absl::AsciiStrToUpper(t); });
    });
#endif
#ifdef GREVIK_BENCH_BOOST
    contender("strToUpper, 1 MiB", "boost::to_upper_copy", [](benchmark::State& s) {
        eachMiB(s, caseText(), [](const std::string& t) { return boost::to_upper_copy(t); });
    });
#endif
    contender("strToLower, 1 MiB", grevik_bench::kLibrary, [](benchmark::State& s) {
        eachMiB(s, caseText(), [](const std::string& t) { return StringHelper::strToLower(t); });
    });
#ifdef GREVIK_BENCH_ABSL
    contender("strToLower, 1 MiB", "absl::AsciiStrToLower", [](benchmark::State& s) {
        eachMiB(s, caseText(), [](const std::string& t) { return absl::AsciiStrToLower(t); });
    });
#endif
#ifdef GREVIK_BENCH_BOOST
    contender("strToLower, 1 MiB", "boost::to_lower_copy", [](benchmark::State& s) {
        eachMiB(s, caseText(), [](const std::string& t) { return boost::to_lower_copy(t); });
    });
#endif
}

// Empty items are dropped by every contender, as the library drops them.
void splitting() {
    const char* work = "splitString, 1 MiB";
    contender(work, grevik_bench::kLibrary, [](benchmark::State& s) {
        eachMiB(s, splitText(),
                [](const std::string& t) { return StringHelper::splitString(t, ",;"); });
    });
#ifdef GREVIK_BENCH_ABSL
    contender(work, "absl::StrSplit(ByAnyChar) strings", [](benchmark::State& s) {
        eachMiB(s, splitText(), [](const std::string& t) {
            std::vector<std::string> items =
                absl::StrSplit(t, absl::ByAnyChar(",;"), absl::SkipEmpty());
            return items;
        });
    });
    contender(work, "absl::StrSplit(ByAnyChar) views", [](benchmark::State& s) {
        eachMiB(s, splitText(), [](const std::string& t) {
            std::vector<absl::string_view> items =
                absl::StrSplit(t, absl::ByAnyChar(",;"), absl::SkipEmpty());
            return items;
        });
    });
#endif
#ifdef GREVIK_BENCH_BOOST
    contender(work, "boost::split", [](benchmark::State& s) {
        eachMiB(s, splitText(), [](const std::string& t) {
            // token_compress_on joins delimiter runs; only a leading or trailing empty item is
            // left, which this text does not have.
            std::vector<std::string> items;
            boost::split(items, t, boost::is_any_of(",;"), boost::token_compress_on);
            return items;
        });
    });
#endif
}

// The library replaces in the caller's text; each contender gets a fresh copy per iteration, and
// the copying is timed for all of them alike.
void replacing(const char* work, const std::string& (*text)()) {
    contender(work, grevik_bench::kLibrary, [=](benchmark::State& s) {
        eachMiB(s, text(), [](std::string t) {
            StringHelper::string_replace(t, "abc", "WXYZ");
            return t;
        });
    });
#ifdef GREVIK_BENCH_ABSL
    contender(work, "absl::StrReplaceAll", [=](benchmark::State& s) {
        eachMiB(s, text(), [](std::string t) {
            absl::StrReplaceAll({{"abc", "WXYZ"}}, &t);
            return t;
        });
    });
#endif
#ifdef GREVIK_BENCH_BOOST
    contender(work, "boost::replace_all", [=](benchmark::State& s) {
        eachMiB(s, text(), [](std::string t) {
            boost::replace_all(t, "abc", "WXYZ");
            return t;
        });
    });
#endif
}

const int kRegistered = [] {
    caseMapping();
    splitting();
    replacing("string_replace, 1 MiB dense", denseText);
    replacing("string_replace, 1 MiB sparse", sparseText);
    return 0;
}();

}  // namespace
