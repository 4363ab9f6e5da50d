// Number texts: doubleTostring, stringTodouble and string2int against the standard library's
// converters, the C library and the peers. Every contender makes the same result: a std::string
// of "%.15g" for formatting, the double or int for parsing.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "stringhelper/StringHelper.h"

#ifdef GREVIK_BENCH_ABSL
#include <absl/strings/numbers.h>
#endif
#ifdef GREVIK_BENCH_DOUBLE_CONVERSION
#include <double-conversion/double-conversion.h>
#endif
#ifdef GREVIK_BENCH_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

using grevik_bench::contender;
using QuellarSpace::StringHelper;

namespace {

// Values of the kind a basic-data record carries: draughts, lengths, coefficients, weights.
const std::vector<double>& particulars() {
    static const std::vector<double> values = {
        12.5,    7.25,  0.0,      198.7654321, 32.26,   0.8123456789, 65432.1,
        1.0 / 3, 24.05, 153000.0, 0.0001,      -3.5e-7, 1234567.891,  17.5};
    return values;
}

// Finite doubles of random bit patterns: every exponent equally likely.
const std::vector<double>& randomBits() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(20261222);
        std::vector<double> v;
        while (v.size() < 1024) {
            const double d = std::bit_cast<double>(random());
            if (std::isfinite(d)) v.push_back(d);
        }
        return v;
    }();
    return values;
}

// The particulars' texts as doubleTostring writes them, and so as a record holds them.
const std::vector<std::string>& particularTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double d : particulars()) t.push_back(StringHelper::doubleTostring(d));
        return t;
    }();
    return texts;
}

// 32-bit values of every length, as int2String writes them.
const std::vector<std::string>& integerTexts() {
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(7);
        std::vector<std::string> t;
        for (int i = 0; i < 1024; ++i) {
            const int digits = 1 + i % 10;
            const auto value = static_cast<std::int32_t>(random() % 2147483647u);
            long long cut = value;
            for (int d = 10; d > digits; --d) cut /= 10;
            t.push_back(StringHelper::int2String(int(i % 3 == 0 ? -cut : cut)));
        }
        return t;
    }();
    return texts;
}

// Random values of the whole 32-bit range, as int2String writes them: nearly all have ten
// digits, half of them a sign.
const std::vector<std::string>& fullRangeTexts() {
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(32);
        std::vector<std::string> t;
        for (int i = 0; i < 1024; ++i) {
            t.push_back(StringHelper::int2String(static_cast<std::int32_t>(random())));
        }
        return t;
    }();
    return texts;
}

// Walks the inputs round-robin, so that each contender sees the same sequence.
template <typename Input, typename Convert>
void cycle(benchmark::State& state, const std::vector<Input>& inputs, Convert convert) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto result = convert(inputs[i]);
        benchmark::DoNotOptimize(result);
        if (++i == inputs.size()) i = 0;
    }
}

void formatting(const char* work, const std::vector<double>& (*inputs)()) {
    contender(work, grevik_bench::kLibrary, [=](benchmark::State& s) {
        cycle(s, inputs(), [](double d) { return StringHelper::doubleTostring(d); });
    });
    contender(work, "std::to_chars general 15", [=](benchmark::State& s) {
        cycle(s, inputs(), [](double d) {
            char buffer[32];
            auto end =
                std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15)
                    .ptr;
            return std::string(buffer, end);
        });
    });
#ifdef GREVIK_BENCH_DOUBLE_CONVERSION
    contender(work, "double-conversion ToPrecision(15)", [=](benchmark::State& s) {
        // The flags and exponent limits that give "%.15g"'s layout.
        static const double_conversion::DoubleToStringConverter converter(
            double_conversion::DoubleToStringConverter::EMIT_POSITIVE_EXPONENT_SIGN |
                double_conversion::DoubleToStringConverter::NO_TRAILING_ZERO,
            "inf", "nan", 'e', 0, 0, 4, 0, 2);
        cycle(s, inputs(), [](double d) {
            char buffer[32];
            double_conversion::StringBuilder builder(buffer, sizeof buffer);
            converter.ToPrecision(d, 15, &builder);
            const int length = builder.position();
            return std::string(buffer, std::size_t(length));
        });
    });
#endif
    contender(work, "snprintf %.15g", [=](benchmark::State& s) {
        cycle(s, inputs(), [](double d) {
            char buffer[32];
            const int length = std::snprintf(buffer, sizeof buffer, "%.15g", d);
            return std::string(buffer, std::size_t(length));
        });
    });
}

// The library takes its text by value; so that no contender is spared that copy, each parses a
// copy of the text.
void parsingReals() {
    const char* work = "stringTodouble, particulars";
    contender(work, grevik_bench::kLibrary, [](benchmark::State& s) {
        cycle(s, particularTexts(),
              [](const std::string& t) { return StringHelper::stringTodouble(t); });
    });
    contender(work, "std::from_chars", [](benchmark::State& s) {
        cycle(s, particularTexts(), [](std::string t) {
            double d = 0;
            std::from_chars(t.data(), t.data() + t.size(), d);
            return d;
        });
    });
#ifdef GREVIK_BENCH_FAST_FLOAT
    contender(work, "fast_float::from_chars", [](benchmark::State& s) {
        cycle(s, particularTexts(), [](std::string t) {
            double d = 0;
            fast_float::from_chars(t.data(), t.data() + t.size(), d);
            return d;
        });
    });
#endif
    contender(work, "strtod", [](benchmark::State& s) {
        cycle(s, particularTexts(), [](std::string t) { return std::strtod(t.c_str(), nullptr); });
    });
#ifdef GREVIK_BENCH_ABSL
    contender(work, "absl::SimpleAtod", [](benchmark::State& s) {
        cycle(s, particularTexts(), [](std::string t) {
            double d = 0;
            benchmark::DoNotOptimize(absl::SimpleAtod(t, &d));
            return d;
        });
    });
#endif
}

void parsingIntegers(const char* work, const std::vector<std::string>& (*inputs)()) {
    contender(work, grevik_bench::kLibrary, [=](benchmark::State& s) {
        cycle(s, inputs(), [](const std::string& t) { return StringHelper::string2int(t); });
    });
    contender(work, "std::from_chars", [=](benchmark::State& s) {
        cycle(s, inputs(), [](std::string t) {
            int v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            return v;
        });
    });
#ifdef GREVIK_BENCH_ABSL
    contender(work, "absl::SimpleAtoi", [=](benchmark::State& s) {
        cycle(s, inputs(), [](std::string t) {
            int v = 0;
            benchmark::DoNotOptimize(absl::SimpleAtoi(t, &v));
            return v;
        });
    });
#endif
    contender(work, "strtol", [=](benchmark::State& s) {
        cycle(s, inputs(), [](std::string t) { return int(std::strtol(t.c_str(), nullptr, 10)); });
    });
}

const int kRegistered = [] {
    formatting("doubleTostring, particulars", particulars);
    formatting("doubleTostring, random bit patterns", randomBits);
    parsingReals();
    parsingIntegers("string2int, 32-bit texts", integerTexts);
    parsingIntegers("string2int, random full-range texts", fullRangeTexts);
    return 0;
}();

}  // namespace
