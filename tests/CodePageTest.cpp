// GBK <-> UTF-8 conversions and hex, through the exported interface.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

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

// Every double-byte code that Windows assigns in code page 936: lead 0x81-0xFE, trail
// 0x40-0x7E and 0x80-0xFE.
std::vector<std::string> allDoubleByteCodes() {
    std::vector<std::string> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    return codes;
}

// One UTF-8 character of the Basic Multilingual Plane other than U+FFFD, well formed.
bool isOneBmpCharacter(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.size() == 2) return p[0] >= 0xC2 && p[0] <= 0xDF && (p[1] & 0xC0) == 0x80;
    if (s.size() != 3 || s == "\xEF\xBF\xBD") return false;
    if (p[0] < 0xE0 || p[0] > 0xEF || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
    const unsigned cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
}

TEST(CodePage, EveryDoubleByteCodeSurvivesTheRoundTrip) {
    const std::vector<std::string> codes = allDoubleByteCodes();
    ASSERT_EQ(codes.size(), 23940u);
    std::set<std::string> seen;
    std::string all;
    for (const std::string& code : codes) {
        const std::string utf8 = StringHelper::GBKToUTF8(code);
        ASSERT_TRUE(isOneBmpCharacter(utf8)) << hexOf(code);
        ASSERT_EQ(StringHelper::UTF8ToGBK(utf8), code);
        seen.insert(utf8);
        all += code;
    }
    EXPECT_EQ(seen.size(), codes.size()) << "two codes share a character";
    EXPECT_EQ(StringHelper::UTF8ToGBK(StringHelper::GBKToUTF8(all)), all);
}

struct Pair {
    const char* gbk;
    const char* utf8;
};

// Code page 936 as the Windows converters have it, both ways.
TEST(CodePage, KnownCharactersConvertBothWays) {
    const Pair pairs[] = {
        {"\x80", "\xE2\x82\xAC"},                    // U+20AC, a single byte
        {"\xFF", "\xEF\xA3\xB5"},                    // U+F8F5, a single byte
        {"\xD6\xD0", "\xE4\xB8\xAD"},                // U+4E2D
        {"\xB0\xA1", "\xE5\x95\x8A"},                // U+554A, the first GB2312 character
        {"\xA1\xA4", "\xC2\xB7"},                    // U+00B7, two bytes in UTF-8
        {"\xAA\xA1", "\xEE\x80\x80"},                // U+E000, the first user-defined code
        {"\xA2\xE3", "\xEE\x9D\xAC"},                // U+E76C, unassigned code to private use
        {"\xFE\x50", "\xEE\xA0\x95"},                // U+E815
        {"\xFE\x4F", "\xEF\xA8\xA9"},                // U+FA29
        {"ship \xB4\xAC 1", "ship \xE8\x88\xB9 1"},  // U+8239 among ASCII
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(StringHelper::GBKToUTF8(p.gbk), p.utf8) << p.utf8;
        EXPECT_EQ(StringHelper::UTF8ToGBK(p.utf8), p.gbk) << p.utf8;
    }
}

// WideCharToMultiByte without flags maps some characters to a near one that does not map back.
TEST(CodePage, BestFitCharactersGoOneWay) {
    EXPECT_EQ(StringHelper::UTF8ToGBK("\xC2\xA5"), "\xA3\xA4");  // U+00A5 as U+FFE5
    EXPECT_EQ(StringHelper::GBKToUTF8("\xA3\xA4"), "\xEF\xBF\xA5");
    EXPECT_EQ(StringHelper::UTF8ToGBK("\xC2\xAA"), "a");         // U+00AA
    EXPECT_EQ(StringHelper::UTF8ToGBK("\xC3\x80"), "\xA8\xA4");  // U+00C0 as U+00E0
}

TEST(CodePage, AsciiEmptyAndEmbeddedZero) {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(StringHelper::GBKToUTF8(ascii), ascii);
    EXPECT_EQ(StringHelper::UTF8ToGBK(ascii), ascii);
    EXPECT_EQ(StringHelper::GBKToUTF8(""), "");
    EXPECT_EQ(StringHelper::UTF8ToGBK(""), "");
    const std::string gbk("\xD6\xD0\0\xD6\xD0", 5);
    EXPECT_EQ(StringHelper::GBKToUTF8(gbk), "\xE4\xB8\xAD");
    const std::string utf8("a\xE4\xB8\xAD\0b", 6);
    EXPECT_EQ(StringHelper::UTF8ToGBK(utf8), "a\xD6\xD0");
}

struct Substitution {
    const char* in;
    const char* out;
};

// Malformed UTF-8 gives U+FFFD, and U+FFFD and characters code page 936 lacks give "?". How many
// bytes one U+FFFD covers follows MultiByteToWideChar(CP_UTF8) byte for byte.
TEST(CodePage, Utf8ToGbkSubstitutes) {
    const Substitution cases[] = {
        {"\x80", "?"},  // a lone continuation byte
        {"a\xBF\x62", "a?b"},
        {"\xC0\xAF", "??"},            // C0 starts nothing
        {"\xF5\x80\x80\x80", "????"},  // nor does F5
        {"\xE4\xB8\x41", "?A"},        // cut short before a non-continuation
        {"\xE0\x80\x80", "??"},        // overlong: E0 80 is one, the last 80 another
        {"\xED\xA0\x80", "??"},        // an encoded surrogate likewise
        {"\xF4\x90\x80\x80", "???"},   // above U+10FFFF likewise
        {"A\xC3", "A?"},               // a sequence the end of the text cuts short
        {"\xF0\x41", "?A"},            // a truncated sequence never swallows a valid byte
        {"\xF0\x9F\x98", "?"},         // one U+FFFD for a sequence cut short by the end
        {"\xF0\x9F\x98\x80", "??"},    // U+1F600: each surrogate half is a "?"
        {"\xEF\xBF\xBD", "?"},         // U+FFFD itself
        {"\xE0\xB8\x81", "?"},         // U+0E01, not in code page 936
        {"x\xE4\xB8\xAD\xFF\xE4\xB8\xAD", "x\xD6\xD0?\xD6\xD0"},
    };
    for (const Substitution& c : cases)
        EXPECT_EQ(StringHelper::UTF8ToGBK(c.in), c.out) << hexOf(c.in);
}

// A lead byte takes the next byte with it only when that byte can be a trail byte (0x40 to 0x7E,
// 0x80 to 0xFE); any other byte, the end of the text included, leaves the lead byte alone as one
// "?" and is read on its own.
TEST(CodePage, GbkToUtf8Substitutes) {
    const Substitution cases[] = {
        {"\x81", "?"},  // a lead byte before the end stands alone
        {"A\xFE", "A?"},
        {"\xD6\n\xD6\xD0", "?\n\xE4\xB8\xAD"},  // the line feed is kept
        {"\x81"
         "1ab",
         "?1ab"},
        {"\x81\x30\x41", "?0A"},
        {"\x81\x01", "?\x01"},
        {"\xFE\x3F", "??"},     // 0x3F, the highest byte that is no trail byte
        {"\x81\x7F", "?\x7F"},  // 0x7F is no trail byte
        {"\xA1\xFF\x42",
         "?\xEF\xA3\xB5"
         "B"},  // nor is 0xFF, a character of its own
        {"\xD6\xD0\x81\x20\xD6\xD0", "\xE4\xB8\xAD? \xE4\xB8\xAD"},
        {"\x81\x40", "\xE4\xB8\x82"},       // the lowest trail byte
        {"\xFE\xFE", "\xEE\x93\x85"},       // and the highest (private use)
        {"\x81\x81\x40", "\xE4\xBA\x96@"},  // a lead byte can be a trail byte
    };
    for (const Substitution& c : cases)
        EXPECT_EQ(StringHelper::GBKToUTF8(c.in), c.out) << hexOf(c.in);
}

// The single bytes 0x80 and 0xFF triple in UTF-8, far more than a pair grows.
TEST(CodePage, LongTextsOfEveryRatio) {
    const std::string euros(3000, '\x80');
    std::string chinese, chineseUtf8;
    for (int i = 0; i < 3000; ++i) {
        chinese += "\xD6\xD0";
        chineseUtf8 += "\xE4\xB8\xAD";
    }
    std::string eurosUtf8;
    for (int i = 0; i < 3000; ++i) eurosUtf8 += "\xE2\x82\xAC";
    EXPECT_EQ(StringHelper::GBKToUTF8(euros + chinese), eurosUtf8 + chineseUtf8);
    EXPECT_EQ(StringHelper::GBKToUTF8(chinese + euros + "\xFF"),
              chineseUtf8 + eurosUtf8 + "\xEF\xA3\xB5");
    EXPECT_EQ(StringHelper::UTF8ToGBK(eurosUtf8 + chineseUtf8), euros + chinese);
}

// Texts made of pieces that each convert on their own as they do in any text: a whole text must
// convert to its pieces' conversions, one after the other. Runs of ASCII of every length around
// a word put the other pieces at every offset within a word, so that word-at-a-time reading of
// ASCII meets every kind of byte at every place, and so does the end of the text.
struct Pieces {
    std::vector<std::string> others;
    std::string (*convert)(const std::string&);
};

void expectPiecewise(const Pieces& pieces, const std::string& label) {
    auto ascii = [](std::size_t length, std::size_t seed) {
        std::string run(length, ' ');
        for (std::size_t k = 0; k < length; ++k) run[k] = static_cast<char>(0x21 + (seed + k) % 94);
        return run;
    };
    for (std::size_t before = 0; before <= 34; ++before)
        for (std::size_t between : {0u, 1u, 7u, 8u, 9u, 16u, 31u, 33u})
            for (std::size_t x = 0; x < pieces.others.size(); ++x) {
                const std::string& first = pieces.others[x];
                const std::string& second = pieces.others[(x + before) % pieces.others.size()];
                const std::string a = ascii(before, x), b = ascii(between, before);
                const std::string text = a + first + b + second + a;
                const std::string expected =
                    a + pieces.convert(first) + b + pieces.convert(second) + a;
                ASSERT_EQ(pieces.convert(text), expected)
                    << label << " of " << hexOf(text) << " (" << before << ", " << between << ")";
            }
    std::mt19937 random(936);
    for (int round = 0; round < 2000; ++round) {
        std::string text, expected;
        const std::size_t count = random() % 24;
        for (std::size_t k = 0; k < count; ++k) {
            const std::string piece = random() % 2 ? ascii(random() % 20, k)
                                                   : pieces.others[random() % pieces.others.size()];
            text += piece;
            expected += pieces.convert(piece);
        }
        ASSERT_EQ(pieces.convert(text), expected) << label << " of " << hexOf(text);
    }
}

TEST(CodePage, WholeTextsConvertAsTheirPieces) {
    // GBK: pairs, the single bytes 0x80 and 0xFF, unassigned pairs, and stray lead bytes before
    // bytes that are no trail bytes.
    expectPiecewise({{"\xD6\xD0", "\xB4\xAC", "\xA1\xA1", "\x80", "\xFF", "\xFE\xFE", "\x81\x40",
                      "\xA2\xA0", "\xD6\xD0\xB9\xFA", "\x81\x30", "\xD6\n", "\xFE\x7F"},
                     [](const std::string& t) { return StringHelper::GBKToUTF8(t); }},
                    "GBKToUTF8");
    // UTF-8: characters of every length, characters code page 936 lacks, best-fit ones, and
    // malformed sequences; those cut short end at an ASCII byte, which a lone continuation byte
    // of the next piece could otherwise complete.
    expectPiecewise({{"\xE4\xB8\xAD", "\xC2\xA7", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\xA5",
                      "\xE0\xB8\x81", "\xE4\xB8!", "\xC3!", "\x80", "\xBF\xBF", "\xED\xA0\x80",
                      "\xE4\xB8\xAD\xE5\x9B\xBD"},
                     [](const std::string& t) { return StringHelper::UTF8ToGBK(t); }},
                    "UTF8ToGBK");
}

// The in-place forms write the converted bytes and one zero, nothing beyond.
TEST(CodePage, InPlaceFormsLeaveTheRestOfTheBuffer) {
    struct Case {
        void (*convert)(char*&);
        std::string in, out;
    };
    const Case cases[] = {
        {&StringHelper::GBKToUTF8, "a\xD6\xD0\x80", "a\xE4\xB8\xAD\xE2\x82\xAC"},
        {&StringHelper::UTF8ToGBK, "a\xE4\xB8\xAD\xE2\x82\xAC", "a\xD6\xD0\x80"},
        {&StringHelper::GBKToUTF8, "", ""},
        {&StringHelper::UTF8ToGBK, "", ""},
        {&StringHelper::UTF8ToGBK, "\xF0\x9F\x98\x80", "??"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, c.in.c_str(), c.in.size() + 1);
        char* text = buffer;
        c.convert(text);
        EXPECT_EQ(text, buffer);
        EXPECT_EQ(std::string(buffer), c.out);
        for (std::size_t i = std::max(c.in.size(), c.out.size()) + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << i;
        // Between the new zero and the end of the old text, the old bytes stay.
        for (std::size_t i = c.out.size() + 1; i <= c.in.size(); ++i)
            EXPECT_EQ(buffer[i], c.in.c_str()[i]) << i;
    }
    // A null pointer names no text and is left alone.
    for (const Case& c : cases) {
        char* none = nullptr;
        c.convert(none);
        EXPECT_EQ(none, nullptr);
    }
}

// A buffer of 3 * length + 1 bytes holds what GBKToUTF8(char*&) writes, and the text's own buffer
// what UTF8ToGBK(char*&) writes, for every single byte and for random texts of either kind. The
// bytes after the bound must stay as they were.
TEST(CodePage, InPlaceFormsStayInsideTheirBound) {
    auto expectInside = [](void (*convert)(char*&), std::string (*reference)(const std::string&),
                           const std::string& in, std::size_t room) {
        std::vector<char> buffer(room + 16, '#');
        std::memcpy(buffer.data(), in.c_str(), in.size() + 1);
        char* text = buffer.data();
        convert(text);
        ASSERT_EQ(std::string(buffer.data()), reference(in)) << hexOf(in);
        for (std::size_t i = room; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << hexOf(in);
    };
    auto gbk = [](const std::string& t) { return StringHelper::GBKToUTF8(t); };
    auto utf8 = [](const std::string& t) { return StringHelper::UTF8ToGBK(t); };
    void (*gbkInPlace)(char*&) = &StringHelper::GBKToUTF8;
    void (*utf8InPlace)(char*&) = &StringHelper::UTF8ToGBK;
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        expectInside(gbkInPlace, gbk, one, 3 * one.size() + 1);
        expectInside(utf8InPlace, utf8, one, one.size() + 1);
    }
    // Lengths on both sides of the library's stack buffer, and texts of 0x80 and 0xFF alone, which
    // take the most room.
    std::mt19937 random(3);
    for (int round = 0; round < 600; ++round) {
        const std::size_t length = random() % 600;
        std::string text(length, ' ');
        for (char& c : text) {
            c = round % 3 == 0 ? (random() % 2 ? '\x80' : '\xFF')
                               : static_cast<char>(1 + random() % 255);
        }
        expectInside(gbkInPlace, gbk, text, 3 * length + 1);
        expectInside(utf8InPlace, utf8, text, length + 1);
        const std::string asUtf8 = StringHelper::GBKToUTF8(text);
        expectInside(utf8InPlace, utf8, asUtf8, asUtf8.size() + 1);
    }
}

TEST(Hex, StringToHexWritesItsLine) {
    const Substitution cases[] = {{"", ""}, {"A", "41"}, {"\x01\xAB\xFF", "01ABFF"}};
    for (const Substitution& c : cases) {
        testing::internal::CaptureStdout();
        const std::string hex = StringHelper::StringToHex(c.in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.out) + "\n");
        EXPECT_EQ(hex, c.out);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(StringHelper::StringToHex(std::string("\0\xFFz", 3)), "00FF7A");
    testing::internal::GetCapturedStdout();
}

TEST(Hex, HexToStrReadsGroupsAsStrtol) {
    struct Case {
        std::string hex, bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"ABC", "\xAB\x0C"},
        {"abCd", "\xAB\xCD"},
        {"7", "\x07"},
        {"zz", std::string(1, '\0')},  // no digit
        {"  ", std::string(1, '\0')},
        {"+g", std::string(1, '\0')},  // a sign and no digit
        {"1z", "\x01"},                // a digit and a non-digit
        {" 5", "\x05"},
        {"\t9", "\x09"},
        {"-F", "\xF1"},  // -15 in eight bits
        {"+F", "\x0F"},
        {"-0", std::string(1, '\0')},
        {"0041FF", std::string("\0\x41\xFF", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(StringHelper::HexToStr(c.hex), c.bytes) << c.hex;
}

TEST(Hex, HexToStrUndoesStringToHex) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    testing::internal::CaptureStdout();
    const std::string hex = StringHelper::StringToHex(every);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(StringHelper::HexToStr(hex), every);
}

}  // namespace
