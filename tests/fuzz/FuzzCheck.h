// What the fuzz targets share: a check that stops the run on the first wrong result, with the
// values that differ, so that libFuzzer keeps the input as a crash and shrinks it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

// The bytes of `text` with everything outside printable ASCII as \xHH, for the failure report.
inline std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const char* what, std::string_view got, std::string_view expected,
                              const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s\n  got:      \"%s\"\n  expected: \"%s\"\n", file, line, what,
                 escaped(got).c_str(), escaped(expected).c_str());
    std::abort();
}

}  // namespace fuzzcheck

// Stops the run when the texts `got` and `expected` differ.
#define FUZZ_EQ(what, got, expected)                                              \
    do {                                                                          \
        const std::string fuzzGot_(got), fuzzExpected_(expected);                 \
        if (fuzzGot_ != fuzzExpected_)                                            \
            ::fuzzcheck::fail(what, fuzzGot_, fuzzExpected_, __FILE__, __LINE__); \
    } while (0)

// Stops the run when `condition` is false.
#define FUZZ_CHECK(what, condition)                                                        \
    do {                                                                                   \
        if (!(condition)) ::fuzzcheck::fail(what, #condition, "true", __FILE__, __LINE__); \
    } while (0)
