// Number texts of StringHelper: integers and reals to decimal text and back.
//
// The fast paths (std::to_chars, std::from_chars) are taken only where their results equal those
// of the stream and of strtod: under the classic conventions and the default rounding mode.
// Anything else goes to the stream or to strtod. The StringHelper functions read the host's
// conventions in force; the classic:: ones (for the row mapping) use the classic conventions
// whatever the host has set.
#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

#include "stringhelper/ClassicNumbers.h"
#include "stringhelper/StringHelper.h"
#include "stringhelper/system/System.h"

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

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;

// Powers of ten up to 10^22, exact in 128 bits.
constexpr std::array<Uint128, 23> kPowersOfTen = [] {
    std::array<Uint128, 23> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
}();

// "%.15g" of a finite positive value from 1e-8 to below 1e15, the range of a hull's particulars,
// in exact integer arithmetic: value = m * 2^-s, so value * 10^k = m * 10^k / 2^s, whose integer
// part and remainder give the 15 digits and the rounding (to nearest, ties to even) with no error.
// Returns the end of the text, or nullptr outside that range.
char* fifteenDigits(double value, char* out) {
    const auto bits = std::bit_cast<uint64_t>(value);
    const int biased = int(bits >> 52);  // the sign bit is clear
    // value = mantissa * 2^-shift with a 53-bit mantissa; value lies in [2^(e-1), 2^e).
    const int binaryExponent = biased - 1022;
    if (binaryExponent < -26 || binaryExponent > 50) return nullptr;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int shift = 53 - binaryExponent;  // from 3 to 79
    constexpr uint64_t kLow = 100000000000000, kHigh = 1000000000000000;

    // First guess of the decimal exponent from the binary one, then corrected exactly.
    int decimalExponent = ((binaryExponent - 1) * 78913) >> 18;  // floor((e - 1) * log10(2))
    uint64_t digits = 0;
    Uint128 remainder = 0;
    for (;;) {
        const int k = 14 - decimalExponent;
        if (k < 0 || k > 22) return nullptr;
        const Uint128 scaled = Uint128(mantissa) * kPowersOfTen[size_t(k)];
        digits = uint64_t(scaled >> shift);
        remainder = scaled & ((Uint128(1) << shift) - 1);
        if (digits < kLow) {
            --decimalExponent;
        } else if (digits >= kHigh) {
            ++decimalExponent;
        } else {
            break;
        }
    }
    const Uint128 half = Uint128(1) << (shift - 1);
    if (remainder > half || (remainder == half && (digits & 1))) ++digits;
    if (digits == kHigh) {
        digits = kLow;
        ++decimalExponent;
    }

    char text[16];
    std::to_chars(text, text + 15, digits);
    int significant = 15;
    while (significant > 1 && text[significant - 1] == '0') --significant;

    if (decimalExponent < -4 || decimalExponent > 14) {  // d.ddde-XX
        *out++ = text[0];
        if (significant > 1) {
            *out++ = '.';
            out = std::copy(text + 1, text + significant, out);
        }
        *out++ = 'e';
        *out++ = decimalExponent < 0 ? '-' : '+';
        const int magnitude = decimalExponent < 0 ? -decimalExponent : decimalExponent;
        *out++ = char('0' + magnitude / 10);
        *out++ = char('0' + magnitude % 10);
        return out;
    }
    if (decimalExponent < 0) {  // 0.000ddd
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -decimalExponent - 1, '0');
        return std::copy(text, text + significant, out);
    }
    const int whole = decimalExponent + 1;  // ddd.ddd
    out = std::copy(text, text + whole, out);
    if (significant > whole) {
        *out++ = '.';
        out = std::copy(text + whole, text + significant, out);
    }
    return out;
}
#else
char* fifteenDigits(double, char*) { return nullptr; }
#endif

}  // namespace

std::string StringHelper::int2String(int value) { return decimalText(value); }

std::string StringHelper::long2String(long value) { return decimalText(value); }

std::string classic::realText(double value) {
    // A NaN or an infinity has one text on every system and under every locale ("nan", "-nan",
    // "inf", "-inf"), which stringTodouble reads back; C runtimes disagree on the sign of a NaN.
    if (!std::isfinite(value) || roundsToNearest()) {
        // At most 22 characters: "-1.23456789012346e-308".
        char buffer[32];
        char* out = buffer;
        if (std::signbit(value)) *out++ = '-';
        char* end =
            std::isfinite(value) && value != 0 ? fifteenDigits(std::fabs(value), out) : nullptr;
        if (end == nullptr) {
            end =
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15)
                    .ptr;
        }
        return std::string(buffer, end);
    }
    // The stream rounds the last digit as the rounding mode in force says.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(15);
    stream << value;
    return std::move(stream).str();
}

std::string StringHelper::doubleTostring(double value) {
    if (streamIsClassic() || !std::isfinite(value)) return classic::realText(value);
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

double classic::readReal(const std::string& text) {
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
    if (plainDecimal && roundsToNearest()) {
        double value = 0;
        if (std::from_chars(p, end, value).ec == std::errc{}) {
            return negative ? -value : value;
        }
    }
    return sys::classicStrtod(begin);
}

double StringHelper::stringTodouble(std::string text) {
    // The host's C locale decides the decimal point.
    if (!cLocaleIsClassic()) return std::strtod(text.c_str(), nullptr);
    return classic::readReal(text);
}

}  // namespace QuellarSpace
