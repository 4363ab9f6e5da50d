// Side-by-side benchmarks: each piece of work is run by the library and by the peers a user would
// otherwise pick, on the same input and producing the same kind of result. Benchmarks are named
// "work/contender"; the contender "library" is the one every other is compared with.
//
// Main.cpp reports the median of each contender and its time divided by the library's, and checks
// the targets against those ratios. Only ratios from one run mean anything: the machine is shared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <utility>

namespace grevik_bench {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;
inline constexpr const char* kLibrary = "library";

// Registers one contender of one piece of work.
template <typename Body>
benchmark::internal::Benchmark* contender(const std::string& work, const std::string& who,
                                          Body body) {
    return benchmark::RegisterBenchmark((work + "/" + who).c_str(), std::move(body));
}

}  // namespace grevik_bench
