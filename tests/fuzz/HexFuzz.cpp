// HexToStr against a reading of each group written out by hand, StringToHex against printf's
// "%02X", and the round trip bytes -> hex -> bytes.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One group of one or two characters as strtol reads it in base 16: white space, a sign, digits;
// a zero byte ends the group.
char group(char first, char second) {
    const char text[3] = {first, second, '\0'};
    int i = 0;
    while (isCSpace(text[i])) ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    int value = 0;
    for (; hexDigit(text[i]) >= 0; ++i) value = value * 16 + hexDigit(text[i]);
    return static_cast<char>(static_cast<unsigned>(negative ? -value : value) & 0xFF);
}

// StringToHex also writes its text to standard output, which is not what is checked here.
struct Silence {
    Silence() : saved(std::cout.rdbuf(nullptr)) {}
    ~Silence() { std::cout.rdbuf(saved); }
    std::streambuf* saved;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string expected;
    for (size_t i = 0; i < input.size(); i += 2) {
        expected += group(input[i], i + 1 < input.size() ? input[i + 1] : '\0');
    }
    FUZZ_EQ("HexToStr", StringHelper::HexToStr(input), expected);

    std::string hex;
    {
        Silence silence;
        hex = StringHelper::StringToHex(input);
    }
    std::string digits;
    for (const char c : input) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
        digits += two;
    }
    FUZZ_EQ("StringToHex", hex, digits);
    FUZZ_EQ("HexToStr of StringToHex", StringHelper::HexToStr(hex), input);
    return 0;
}
