// What the two code-page fuzz targets share: a plain UTF-8 reader that follows the library's
// documented rules for malformed input, the GBK byte ranges, and the check of an in-place
// conversion against the one that returns a new string.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../Bytes.h"
#include "FuzzCheck.h"

namespace fuzzcheck {

struct Utf8Unit {
    char32_t cp;     // U+FFFD for a malformed sequence
    bool malformed;  // as opposed to a U+FFFD that was written as such
};

// Reads `text` as the converters do: a byte that starts nothing is one malformed unit; the first
// continuation byte belongs to the sequence even when it makes it overlong, a surrogate or too
// large (one malformed unit for both); a later byte that is no continuation, or the end, ends
// the sequence as one malformed unit and is read again on its own.
inline std::vector<Utf8Unit> readUtf8(std::string_view text) {
    auto at = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    auto continuation = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    std::vector<Utf8Unit> units;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = at(i++);
        int more = 0;
        if (b < 0x80) {
            units.push_back({b, false});
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
        } else {
            units.push_back({0xFFFD, true});
            continue;
        }
        const unsigned char second = at(i);
        if (!continuation(second)) {
            units.push_back({0xFFFD, true});
            continue;
        }
        ++i;
        if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) ||
            (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90)) {
            units.push_back({0xFFFD, true});  // overlong, a surrogate or beyond U+10FFFF
            continue;
        }
        char32_t cp = (b & (0x3F >> more)) << 6 | (second & 0x3F);
        bool complete = true;
        for (int k = 1; k < more; ++k, ++i) {
            if (!continuation(at(i))) {
                complete = false;
                break;
            }
            cp = cp << 6 | (at(i) & 0x3F);
        }
        const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        const bool valid =
            complete && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        units.push_back({valid ? cp : 0xFFFD, !valid});
    }
    return units;
}

inline bool isGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
inline bool isGbkTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Converts `input` with both forms of a conversion and returns the result. The in-place form runs
// on a heap buffer of exactly the size it needs (so that the address sanitizer sees any write past
// it) holding `input`, its bytes after a zero byte included; it must leave the same text and a
// zero at the start of the buffer, and every other byte as it was.
template <typename Convert, typename ConvertInPlace>
std::string convertBothForms(const char* what, const std::string& input, Convert convert,
                             ConvertInPlace convertInPlace) {
    const std::string converted = convert(input);
    const size_t size = std::max(input.size(), converted.size()) + 1;
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 0x5A, size);
    std::memcpy(buffer.get(), input.c_str(), input.size() + 1);
    const std::string before(buffer.get(), size);

    char* text = buffer.get();
    convertInPlace(text);
    FUZZ_CHECK(what, text == buffer.get());
    const std::string after(buffer.get(), size);
    FUZZ_EQ(what, after.substr(0, converted.size() + 1), converted + '\0');
    FUZZ_EQ(what, after.substr(converted.size() + 1), before.substr(converted.size() + 1));
    return converted;
}

}  // namespace fuzzcheck
