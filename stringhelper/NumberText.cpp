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
#include "stringhelper/system/RoundingMode.h"
#include "stringhelper/system/System.h"

namespace QuellarSpace {
namespace {

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// std::to_chars and std::from_chars always round to nearest; the stream and strtod follow the
// rounding mode in force.
using sys::roundsToNearest;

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
    return name != nullptr &&
           ((name[0] == 'C' && name[1] == '\0') || std::strcmp(name, "POSIX") == 0);
}

template <typename Integer>
std::string decimalText(Integer value) {
    char buffer[std::numeric_limits<Integer>::digits10 + 3];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The layout below copies digits in blocks of kDigitBlock bytes, whatever their number: calls of
// a copy of variable length would cost more than the digits. Digit texts hold kDigitText bytes,
// and the output room is kTextRoom, so that every block copy stays inside both.
constexpr int kDigitBlock = 16;
constexpr int kDigitText = 15 + kDigitBlock;
constexpr int kTextRoom = 1 + 15 + 1 + kDigitBlock;  // sign, whole digits, point, one block

// Lays out 15 significant digits (`text`, kDigitText bytes of which the first `significant` are
// not trailing zeros) of a value of decimal exponent `decimalExponent` as "%.15g" does; returns
// the end. `out` has room for kTextRoom bytes.
char* layOut(const char* text, int significant, int decimalExponent, char* out) {
    if (decimalExponent < -4 || decimalExponent > 14) {  // d.ddde-XX
        *out++ = text[0];
        if (significant > 1) {
            *out++ = '.';
            std::memcpy(out, text + 1, kDigitBlock);
            out += significant - 1;
        }
        *out++ = 'e';
        *out++ = decimalExponent < 0 ? '-' : '+';
        const int magnitude = decimalExponent < 0 ? -decimalExponent : decimalExponent;
        if (magnitude >= 100) *out++ = char('0' + magnitude / 100);
        *out++ = char('0' + magnitude / 10 % 10);
        *out++ = char('0' + magnitude % 10);
        return out;
    }
    if (decimalExponent < 0) {  // 0.000ddd
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -decimalExponent - 1, '0');
        std::memcpy(out, text, kDigitBlock);
        return out + significant;
    }
    const int whole = decimalExponent + 1;  // ddd.ddd
    std::memcpy(out, text, kDigitBlock);
    out += whole;
    if (significant > whole) {
        *out++ = '.';
        std::memcpy(out, text + whole, kDigitBlock);
        out += significant - whole;
    }
    return out;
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

// Pairs of decimal digits, "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// The 15 digits of a value from 10^14 to below 10^15, two at a time from the right.
void writeFifteenDigits(uint64_t value, char* text) {
    text[14] = char('0' + value % 10);
    value /= 10;
    for (int i = 12; i >= 0; i -= 2) {
        std::memcpy(text + i, &kDigitPairs[size_t(value % 100 * 2)], 2);
        value /= 100;
    }
}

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

    char text[kDigitText] = {};
    writeFifteenDigits(digits, text);
    int significant = 15;
    while (significant > 1 && text[significant - 1] == '0') --significant;

    return layOut(text, significant, decimalExponent, out);
}
#else
char* fifteenDigits(double, char*) { return nullptr; }
#endif

// "%.15g" of a finite positive normal value, from the shortest digits that read back as it
// (std::to_chars), where those digits decide the rounding; nullptr where they do not. Of the
// shortest digits that read back, to_chars gives those nearest the value, so 15 or fewer are the
// 15-digit rounding itself (they are nearer than half a unit of the 15th digit), and 16 or 17 lie
// within half a unit of their last digit: they round as the value does unless their 16th and 17th
// digits are within a unit or two of a half, or their first 15 digits are all nines (the value
// may then lie in the next decade). Those few go to the exact formatter.
char* fromShortest(double value, char* out) {
    if (value < std::numeric_limits<double>::min()) return nullptr;  // subnormal: fewer bits
    // "d.ddde+XX" or "d.ddde+XXX", "de+XX" for a single digit: read from its end, where the
    // exponent has two or three digits, and copied as a block.
    char shortest[24 + kDigitBlock] = {};
    const char* const end =
        std::to_chars(shortest, shortest + 24, value, std::chars_format::scientific).ptr;
    const char* e = end - 4;
    if (*e != 'e') --e;
    int decimalExponent = (e[2] - '0') * 10 + (e[3] - '0');
    if (e + 4 != end) decimalExponent = decimalExponent * 10 + (e[4] - '0');
    if (e[1] == '-') decimalExponent = -decimalExponent;
    char text[kDigitText] = {};
    text[0] = shortest[0];
    int count = 1;
    if (e != shortest + 1) {
        std::memcpy(text + 1, shortest + 2, kDigitBlock);
        count = int(e - shortest) - 1;
    }
    if (count > 15) {
        if (std::all_of(text, text + 15, [](char c) { return c == '9'; })) return nullptr;
        const int tail = (text[15] - '0') * 10 + (count > 16 ? text[16] - '0' : 0);
        if (tail >= 50 - 2 && tail <= 50 + 2) return nullptr;
        count = 15;
        if (tail > 50) {
            int k = 14;
            for (; text[k] == '9'; --k) text[k] = '0';
            ++text[k];
        }
    }
    std::fill(text + count, text + 15, '0');
    int significant = 15;
    while (significant > 1 && text[significant - 1] == '0') --significant;
    return layOut(text, significant, decimalExponent, out);
}

}  // namespace

namespace {

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
    std::array<double, 23> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
}();

// Reads "ddd", "ddd.ddd" or ".ddd" with at most 15 significant digits, at most 22 of them after
// the point and no exponent after them, as the quotient of two doubles that hold the digits and
// the power of ten exactly: the one rounding of that division, to nearest, is the rounding of the
// decimal value itself, so the result is strtod's. False for any other text.
bool exactShortDecimal(const char* p, double& value) {
    std::uint64_t digits = 0;
    int significant = 0, fraction = 0;
    for (; isDigit(*p); ++p) {
        digits = digits * 10 + std::uint64_t(*p - '0');
        significant += digits != 0;
    }
    if (*p == '.') {
        for (++p; isDigit(*p); ++p) {
            digits = digits * 10 + std::uint64_t(*p - '0');
            significant += digits != 0;
            ++fraction;
        }
    }
    if (significant > 15 || fraction > 22 || *p == 'e' || *p == 'E') return false;
    value = double(digits) / kExactPowersOfTen[size_t(fraction)];
    return true;
}

// What strtod gave, as every system reads it: a text without a number is +0 and a NaN is quiet.
// C runtimes differ here: mingw-w64's keeps the sign of a text with no number after it ("- 1",
// "-x") and makes "nan(0x7ff)" signalling.
double asEverySystemReads(double value, bool converted) {
    if (!converted) return 0.0;
    if (std::isnan(value)) {
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) | 0x0008000000000000);
    }
    return value;
}

}  // namespace

std::string StringHelper::int2String(int value) { return decimalText(value); }

std::string StringHelper::long2String(long value) { return decimalText(value); }

namespace {

// At most 24 characters, as "%.15g" writes "-1.23456789012346e-308"; returns the end. Under
// another rounding mode than to nearest, the stream rounds the last digit as the mode says. A NaN
// or an infinity has one text on every system and under every locale ("nan", "-nan", "inf",
// "-inf"), which stringTodouble reads back; C runtimes disagree on the sign of a NaN.
char* writeRealText(double value, char (&buffer)[kTextRoom]) {
    if (!std::isfinite(value) || roundsToNearest()) {
        char* out = buffer;
        if (std::signbit(value)) *out++ = '-';
        const bool finite = std::isfinite(value) && value != 0;
        char* end = finite ? fifteenDigits(std::fabs(value), out) : nullptr;
        if (end == nullptr && finite) end = fromShortest(std::fabs(value), out);
        if (end == nullptr) {
            end =
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15)
                    .ptr;
        }
        return end;
    }
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(15);
    stream << value;
    const std::string text = std::move(stream).str();
    return std::copy_n(text.data(), std::min(text.size(), sizeof buffer), buffer);
}

}  // namespace

std::string classic::realText(double value) {
    char buffer[kTextRoom];
    return std::string(buffer, writeRealText(value, buffer));
}

void classic::assignRealText(double value, std::string& text) {
    char buffer[kTextRoom];
    text.assign(buffer, writeRealText(value, buffer));
}

void classic::assignIntText(int value, std::string& text) {
    char buffer[16];
    text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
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

namespace {

// The number of decimal digits at the start of the eight bytes of `word`, read in memory order
// from a little-endian load.
int leadingDigits(std::uint64_t word) {
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
    // A digit's high nibble is 3, and adding 6 leaves it 3. A byte from 0xFA up carries into the
    // next one, but only bytes after the first non-digit are changed so, and those are not read.
    const std::uint64_t notDigit = ((word & kHighNibbles) ^ kThrees) |
                                   (((word + 0x0606060606060606u) & kHighNibbles) ^ kThrees);
    return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The value of the first `count` (1 to 8) digits of `word`, loaded as leadingDigits reads it.
std::uint64_t digitsValue(std::uint64_t word, int count) {
    // The digits moved to the top bytes, with zeros before them, read as eight digits at once.
    std::uint64_t v = (word & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - count));
    v = (v * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;
    v = (v * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;
    return (v * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

}  // namespace

int StringHelper::string2int(std::string text) {
    const char* p = text.c_str();
    // The terminating zero is the last byte that may be read.
    const char* const last = p + text.size();
    while (isCSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    p += *p == '+' || *p == '-';
    // Leading zeros say nothing; after them, eleven digits are past the 32-bit range whatever
    // follows, so at most eleven are read, and their value fits 64 bits.
    while (*p == '0') {
        ++p;
    }
    constexpr std::uint64_t beyond = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    const char* const first = p;
    bool more = true;
    if constexpr (std::endian::native == std::endian::little) {
        if (last - p >= 7) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const int count = leadingDigits(word);
            if (count > 0) magnitude = digitsValue(word, count);
            p += count;
            more = count == 8;
        }
    }
    if (more) {
        for (; isDigit(*p) && p - first < 11; ++p) {
            magnitude = magnitude * 10 + std::uint64_t(*p - '0');
        }
    }
    if (magnitude >= beyond) {
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    const int value = static_cast<int>(magnitude);
    return negative ? -value : value;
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
        if (exactShortDecimal(p, value) || std::from_chars(p, end, value).ec == std::errc{}) {
            return negative ? -value : value;
        }
    }
    bool converted = false;
    const double value = sys::classicStrtod(begin, converted);
    return asEverySystemReads(value, converted);
}

double StringHelper::stringTodouble(std::string text) {
    // The host's C locale decides the decimal point.
    if (!cLocaleIsClassic()) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return asEverySystemReads(value, end != text.c_str());
    }
    return classic::readReal(text);
}

}  // namespace QuellarSpace
