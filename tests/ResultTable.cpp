// Writes the library's results for a fixed table of inputs, one line per call, bytes as hex, so
// that two builds (POSIX and Windows) can be compared line by line: numbers both ways, case,
// trimming, searching, replacing, splitting, both code-page directions, hex and path kinds.
// tests/capi/CHost.c reads these lines and computes each again through the C interface, with the
// same fixed arguments (the searched bytes, the replacement, the order of the trims): a new kind
// of line, or another argument, is a change there too. scripts/consumer.sh builds this file
// against tevra_grevik.hpp as well.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

// Gives two lower-case digits per byte, high half first, so the byte 0xA1 becomes "a1". Spaces,
// line ends and zero bytes in a text therefore can't break up an output line.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because plain char may be signed: 0xA1 would then be negative,
    // and the shift would index before the start of the digit table.
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    // An empty text becomes a dash, which no hex text contains, so the field stays visible between
    // its spaces.
    return out.empty() ? "-" : out;
}

// Shows a double by its bit pattern, which keeps apart values that compare equal or not at all:
// 0.0 and -0.0, or NaNs of either sign. 1.0 gives 3ff0000000000000. The sixteen digits and the
// terminator fit the buffer.
std::string bitsOf(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return text;
}

// Only the input is turned into hex here; the result is printed as it comes, so a caller whose
// result may hold arbitrary bytes must pass it through hex first. An input that is already digits,
// such as bitsOf's, is encoded again: its "3" is printed as 33.
void line(const char* what, const std::string& input, const std::string& result) {
    std::cout << what << ' ' << hex(input) << ' ' << result << '\n';
}

// Draws one number per byte, each byte lying between low and 255, so low must stay below 256 or
// the remainder would divide by zero. With low 1 the draw is taken modulo 255 and shifted to
// 1..255, which keeps zero bytes out.
std::string randomBytes(std::mt19937_64& random, std::size_t length, unsigned low) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        bytes += static_cast<char>(low + random() % (256 - low));
    }
    return bytes;
}

}  // namespace

// All random inputs come from this one generator, so adding, removing or moving a draw changes
// every random input after it, and tables made before and after such a change no longer match.
int main() {
    std::mt19937_64 random(20240229);  // mt19937_64's sequence is the same everywhere

    // ---- Numbers ----
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0 / 3,
                                  0.1,
                                  1e15,
                                  999999999999999.5,
                                  1e-5,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 4000; ++i) values.push_back(std::bit_cast<double>(random()));
    // Multiplication and division round exactly alike everywhere; std::pow need not.
    for (double up = 1.2345678901234567, down = up; up < 1e21; up *= 10, down /= 10) {
        // up climbs to about 1.23e20 while down sinks to about 1.23e-20, and the first pass adds
        // the starting value twice.
        values.push_back(up);
        values.push_back(down);
    }
    for (const double value : values) {
        const std::string text = StringHelper::doubleTostring(value);
        line("doubleTostring", bitsOf(value), text);
        // The text just made is the input here, so these bits may differ from the value's own: 1.0
        // / 3 comes back from a text of fifteen digits.
        line("stringTodouble", text, bitsOf(StringHelper::stringTodouble(text)));
    }
    const char* const realTexts[] = {"",
                                     " ",
                                     "-",
                                     "- 1",
                                     "+.5",
                                     "1e400",
                                     "-1e400",
                                     "1e-400",
                                     "0x1p3",
                                     " -0X1.8P1",
                                     "0x",
                                     "inf",
                                     "-Infinity",
                                     "nan",
                                     "-nan",
                                     "nan(0x7ff)",
                                     "1,5",
                                     "1.5e",
                                     "1e+",
                                     ".e1",
                                     "00012.50x",
                                     "123456789012345678901234567890",
                                     "2.2250738585072011e-308",
                                     "4.9406564584124654e-324"};
    for (const char* text : realTexts) {
        line("stringTodouble", text, bitsOf(StringHelper::stringTodouble(text)));
    }
    const char* const intTexts[] = {"",
                                    "0",
                                    "-0",
                                    "+7",
                                    " \t12x",
                                    "- 1",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483649",
                                    "0x1",
                                    "99999999999999999999",
                                    "\v-42"};
    for (const char* text : intTexts) {
        line("string2int", text, std::to_string(StringHelper::string2int(text)));
        line("string2long", text, std::to_string(StringHelper::string2long(text)));
    }
    for (int i = 0; i < 200; ++i) {
        // Keeps the low 32 bits of the draw, with 0xFFFFFFFF becoming -1, so the value also fits
        // Windows' 32-bit long.
        const int value = static_cast<int>(static_cast<std::uint32_t>(random()));
        line("int2String", std::to_string(value), StringHelper::int2String(value));
        line("long2String", std::to_string(value), StringHelper::long2String(value));
    }

    // ---- Case, trimming, searching, replacing, splitting ----
    std::vector<std::string> texts = {
        "",          " ",        "\t A b C \r\n", "\xA1\xA1x\xA1\xA1",
        "aa,bb;;cc", ",,A,,B,,", "A-B_C",         std::string("a\0b c", 5)};
    for (int i = 0; i < 300; ++i) texts.push_back(randomBytes(random, random() % 24, 0));
    for (const std::string& text : texts) {
        line("strToUpper", text, hex(StringHelper::strToUpper(text)));
        line("strToLower", text, hex(StringHelper::strToLower(text)));
        line("strFirstUpper", text, hex(StringHelper::strFirstUpper(text)));
        line("strFirstLower", text, hex(StringHelper::strFirstLower(text)));
        for (auto trim : {&StringHelper::TrimSpace, &StringHelper::TrimLeftSpace,
                          &StringHelper::TrimRightSpace}) {
            // The trims work in place, so each starts from a fresh copy. Their three lines carry
            // the same name and are told apart only by their order.
            std::string copy = text;
            trim(copy);
            line("trim", text, hex(copy));
        }
        line("firstCharIndex", text, std::to_string(StringHelper::firstCharIndex(text, 'a')));
        line("lastCharIndex", text, std::to_string(StringHelper::lastCharIndex(text, ',')));
        line("isSubStr", text, std::to_string(StringHelper::isSubStr(text, "b")));
        line("stringStartWith", text, std::to_string(StringHelper::stringStartWith(text, " ")));
        line("stringEndWith", text, std::to_string(StringHelper::stringEndWith(text, "\n")));
        std::string replaced = text;
        // The replacement contains the searched text, so a replace that searched its own
        // insertions again would show up here.
        StringHelper::string_replace(replaced, "a", "<a>");
        line("string_replace", text, hex(replaced));
        for (const char* delimiters : {",", ",;", " \t\r\n", "\xA1"}) {
            std::string parts;
            for (const std::string& part : StringHelper::splitString(text, delimiters)) {
                // Every part ends in a bar and an empty part is a dash, so "aa", "" and "b" give
                // 6161|-|62|, while no parts at all leave the field empty.
                parts += hex(part) + '|';
            }
            // The delimiters are joined to the input because the same text is split four times.
            line("splitString", text + '/' + delimiters, parts);
        }
    }

    // ---- Code pages: every single byte, every lead byte with every second byte, random bytes,
    // every character of the Basic Multilingual Plane as UTF-8, and malformed UTF-8 ----
    for (int b = 1; b < 256; ++b) {
        const std::string text(1, static_cast<char>(b));
        line("GBKToUTF8", text, hex(StringHelper::GBKToUTF8(text)));
        line("UTF8ToGBK", text, hex(StringHelper::UTF8ToGBK(text)));
        // The test on b makes this loop run only for the 126 lead bytes 0x81 to 0xFE. The trailing
        // A shows whether reading resumes right after the pair or swallows the next byte.
        for (int second = 1; b >= 0x81 && b <= 0xFE && second < 256; ++second) {
            const std::string pair{static_cast<char>(b), static_cast<char>(second), 'A'};
            line("GBKToUTF8", pair, hex(StringHelper::GBKToUTF8(pair)));
        }
    }
    // Surrogates are not skipped, so U+D800 goes in as ED A0 80, which is not valid UTF-8.
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        std::string utf8;
        if (cp < 0x800) {
            utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            // Shifts bind tighter than the masks and ors: U+4E2D gives E4, B8, AD.
            utf8 = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        }
        line("UTF8ToGBK", utf8, hex(StringHelper::UTF8ToGBK(utf8)));
    }
    // Some literals are split because a hex escape takes in every hex digit that follows it. The
    // second entry is well-formed, but its character, U+1F600, lies beyond the loop above.
    const char* const malformed[] = {"\xF0\x41",
                                     "\xF0\x9F\x98\x80",
                                     "\xE0\x80\x80",
                                     "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80",
                                     "\xC3",
                                     "\xE4\xB8",
                                     "\x80\x80"
                                     "A",
                                     "\xD6\n\xD6\xD0",
                                     "\x81"
                                     "1ab",
                                     "\x81\x30\x41",
                                     "\xFF\xFE"};
    for (const char* text : malformed) {
        line("GBKToUTF8", text, hex(StringHelper::GBKToUTF8(text)));
        line("UTF8ToGBK", text, hex(StringHelper::UTF8ToGBK(text)));
    }
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 1 to 12, so no text is empty.
        const std::string text = randomBytes(random, 1 + random() % 12, 1);
        line("GBKToUTF8", text, hex(StringHelper::GBKToUTF8(text)));
        line("UTF8ToGBK", text, hex(StringHelper::UTF8ToGBK(text)));
    }

    // ---- Hex, and the kinds of paths that both systems have ----
    for (const char* text : {"", "48656c6c6f", "4g", "ff00ff", "0", "123", "zz"}) {
        line("HexToStr", text, hex(StringHelper::HexToStr(text)));
    }
    // Passes on the buffered lines before the path calls, so they are kept even if one of those
    // ends the process.
    std::cout.flush();
    // These are relative paths, so the results depend on the directory the program is started in,
    // which must not contain the two no-such names.
    for (const char* path : {".", "./", "..", "", "no-such-file", "no-such-dir/", "./.."}) {
        line("pathType", path, std::to_string(StringHelper::pathType(path)));
    }
    return 0;
}
