// Number texts of StringHelper against the stream and C library forms they replace.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

// Values of the kind a basic-data record carries: draughts, lengths, coefficients, weights.
const std::vector<double>& sampleValues() {
    static const std::vector<double> values = {
        12.5,    7.25,  0.0,      198.7654321, 32.26,   0.8123456789, 65432.1,
        1.0 / 3, 24.05, 153000.0, 0.0001,      -3.5e-7, 1234567.891,  17.5};
    return values;
}

const std::vector<std::string>& sampleTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        for (const double value : sampleValues()) {
            result.push_back(StringHelper::doubleTostring(value));
        }
        return result;
    }();
    return texts;
}

void DoubleToString_StringHelper(benchmark::State& state) {
    const auto& values = sampleValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StringHelper::doubleTostring(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(DoubleToString_StringHelper);

void DoubleToString_FreshStream(benchmark::State& state) {
    const auto& values = sampleValues();
    std::size_t i = 0;
    for (auto _ : state) {
        std::ostringstream stream;
        stream.precision(15);
        stream << values[i];
        benchmark::DoNotOptimize(stream.str());
        i = (i + 1) % values.size();
    }
}
BENCHMARK(DoubleToString_FreshStream);

void DoubleToString_Snprintf(benchmark::State& state) {
    const auto& values = sampleValues();
    std::size_t i = 0;
    for (auto _ : state) {
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.15g", values[i]);
        benchmark::DoNotOptimize(std::string(buffer, static_cast<std::size_t>(length)));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(DoubleToString_Snprintf);

// Both parsers receive their own copy of the text, as stringTodouble's by-value argument does.
void StringToDouble_StringHelper(benchmark::State& state) {
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StringHelper::stringTodouble(texts[i]));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(StringToDouble_StringHelper);

void StringToDouble_Strtod(benchmark::State& state) {
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string copy = texts[i];
        benchmark::DoNotOptimize(std::strtod(copy.c_str(), nullptr));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(StringToDouble_Strtod);

}  // namespace
