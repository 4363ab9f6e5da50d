// The library's own code page 936 converter against the system's, code by code. On Windows the
// library converts through the system's converter and the POSIX build through its own, so the two
// must agree on every code for a text to convert alike on both.
#include <gtest/gtest.h>

#include <string>

#include "stringhelper/system/Cp936.h"
#include "stringhelper/system/System.h"

namespace QuellarSpace::sys {
namespace {

std::string hexOf(const std::string& s) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

class Cp936Converters : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        GTEST_SKIP() << "this system has no converter of its own: the library's is the system's";
#endif
    }
};

// Every single byte, and every lead byte before every byte: the pairs, and the stray lead bytes
// before a byte that is no trail byte.
TEST_F(Cp936Converters, AgreeOnEveryCodePage936Code) {
    for (int b = 1; b < 256; ++b) {
        const std::string text(1, static_cast<char>(b));
        ASSERT_EQ(hexOf(cp936::toUtf8(text.c_str())), hexOf(multiByteToUtf8(text.c_str())))
            << hexOf(text);
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int second = 1; second < 256; ++second) {
            const std::string text{static_cast<char>(lead), static_cast<char>(second)};
            ASSERT_EQ(hexOf(cp936::toUtf8(text.c_str())), hexOf(multiByteToUtf8(text.c_str())))
                << hexOf(text);
        }
    }
}

// Every character of the Basic Multilingual Plane, the halves of surrogate pairs included (which
// are malformed in UTF-8).
TEST_F(Cp936Converters, AgreeOnEveryBmpCharacter) {
    for (char32_t cp = 1; cp <= 0xFFFF; ++cp) {
        const std::string text = utf8Of(cp);
        ASSERT_EQ(hexOf(cp936::fromUtf8(text.c_str())), hexOf(utf8ToMultiByte(text.c_str())))
            << "U+" << std::hex << static_cast<unsigned>(cp);
    }
}

}  // namespace
}  // namespace QuellarSpace::sys
