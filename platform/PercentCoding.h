// Percent-decoding of the parts of a URI: the one rule by which the stand-in reads the passwords
// and database names of a PostgreSQL URI, and by which the grevik tool reads the path and
// parameters of an SQLite "file:" URI.
//
// "%" and two hex digits (either case) become that byte; any other "%" stays as written, as both
// libpq and SQLite keep it. Pure inline functions: safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace QuellarSpace {

constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline std::string percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            decoded += char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace QuellarSpace
