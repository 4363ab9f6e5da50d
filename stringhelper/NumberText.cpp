// Number texts of StringHelper: integers and reals to decimal text and back.
//
// The fast paths (std::to_chars, std::from_chars) are taken only where their results equal those
// of the stream and of strtod: under the classic conventions and the default rounding mode.
// Anything else goes to the stream or to strtod, which read the conventions in force.
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

#include "stringhelper/StringHelper.h"

namespace QuellarSpace {
namespace {

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// std::to_chars and std::from_chars always round to nearest; the stream and strtod follow the
// rounding mode in force.
bool roundsToNearest() { return std::fegetround() == FE_TONEAREST; }

// The stream formats with the C++ global locale. Comparing against the classic locale costs a
// pointer comparison while the global one is the classic one.
bool streamIsClassic() {
    static const std::locale& classic = std::locale::classic();
    return std::locale() == classic;
}

// strtod reads the C locale's decimal point. Only "C" and "POSIX" guarantee "."; any other
// locale goes to strtod. The name query changes nothing, so concurrent callers are safe.
bool cLocaleIsClassic() {
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

template <typename Integer>
std::string decimalText(Integer value) {
    char buffer[std::numeric_limits<Integer>::digits10 + 3];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string StringHelper::int2String(int value) { return decimalText(value); }

std::string StringHelper::long2String(long value) { return decimalText(value); }

std::string StringHelper::doubleTostring(double value) {
    if (streamIsClassic() && roundsToNearest()) {
        // At most 22 characters: "-1.23456789012346e-308".
        char buffer[32];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
        return std::string(buffer, result.ptr);
    }
    // A host-set locale may bring its own decimal point and grouping; the whole text is kept,
    // even where a locale groups digits with a space.
    std::ostringstream stream;
    stream.precision(15);
    stream << value;
    return std::move(stream).str();
}

int StringHelper::string2int(std::string text) {
    const char* p = text.c_str();
    while (isCSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // The magnitude stops growing once it is past the 32-bit range, so any number of digits is
    // read without overflow; the rest of the digits only need skipping.
    constexpr std::int64_t beyond = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; isDigit(*p); ++p) {
        if (magnitude < beyond) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    if (negative) {
        return magnitude >= beyond ? std::numeric_limits<int>::min() : static_cast<int>(-magnitude);
    }
    return magnitude >= beyond ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

long StringHelper::string2long(std::string text) { return string2int(std::move(text)); }

double StringHelper::stringTodouble(std::string text) {
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (isCSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // from_chars takes neither white space, "+" nor hexadecimal, and leaves the value alone on
    // a range error; it is used only for plain decimal text that it reads without error. A zero
    // byte ends its number as it ends strtod's text.
    const bool plainDecimal = (isDigit(p[0]) && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) ||
                              (p[0] == '.' && isDigit(p[1]));
    if (plainDecimal && roundsToNearest() && cLocaleIsClassic()) {
        double value = 0;
        if (std::from_chars(p, end, value).ec == std::errc{}) {
            return negative ? -value : value;
        }
    }
    return std::strtod(begin, nullptr);
}

}  // namespace QuellarSpace
