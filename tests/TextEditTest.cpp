// Case, trimming, searching, replacing and splitting of byte strings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "stringhelper/StringHelper.h"
#include "tests/HostLocale.h"

using QuellarSpace::StringHelper;
using namespace std::string_literals;
using Items = std::vector<std::string>;

namespace {

TEST(TextEditTest, CaseChangesOnlyAsciiLetters) {
    using Fn = std::string (*)(std::string);
    struct Case {
        const char* name;
        Fn fn;
        std::string text;
        std::string expected;
    };
    // Texts with zero bytes use the s suffix, which keeps the full length; a plain literal would
    // be cut at the zero. In "first lower zero" the zero is the first byte, so the A behind it
    // must stay.
    const Case cases[] = {
        {"upper", StringHelper::strToUpper, "Hello, World 123!", "HELLO, WORLD 123!"},
        {"upper behind zero", StringHelper::strToUpper, "ab\0cd"s, "AB\0CD"s},
        // 0x61 as the second byte of a GBK character is changed like any other byte.
        {"upper GBK trail", StringHelper::strToUpper, "\xB0\x61z", "\xB0\x41Z"},
        {"lower", StringHelper::strToLower, "ABC xyz \xC4\xE3", "abc xyz \xC4\xE3"},
        {"lower behind zero", StringHelper::strToLower, "A\0B"s, "a\0b"s},
        {"first upper", StringHelper::strFirstUpper, "abC", "AbC"},
        {"first upper empty", StringHelper::strFirstUpper, "", ""},
        {"first upper digit", StringHelper::strFirstUpper, "1abc", "1abc"},
        {"first upper space", StringHelper::strFirstUpper, " abc", " abc"},
        {"first upper high byte", StringHelper::strFirstUpper, "\xE1xy", "\xE1xy"},
        {"first lower", StringHelper::strFirstLower, "ABC", "aBC"},
        {"first lower empty", StringHelper::strFirstLower, "", ""},
        {"first lower high byte", StringHelper::strFirstLower, "\xC1XY", "\xC1XY"},
        {"first lower zero", StringHelper::strFirstLower, "\0A"s, "\0A"s},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.text), c.expected) << c.name;

    // Every byte value, 0x80 to 0xFF included (negative as char): only a-z and A-Z change.
    std::string all, upper, lower;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        // In ASCII the two cases lie 32 apart: 'a' is 97 and 'A' is 65. The expected bytes come
        // from arithmetic, not from toupper, so no locale can influence them.
        upper += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
        lower += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    EXPECT_EQ(StringHelper::strToUpper(all), upper);
    EXPECT_EQ(StringHelper::strToLower(all), lower);
    // The functions that change one letter are checked apart, with each high byte as the first and
    // only one.
    for (int b = 128; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(StringHelper::strFirstUpper(one), one) << b;
        EXPECT_EQ(StringHelper::strFirstLower(one), one) << b;
    }
}

class CaseUnderHostLocale : public QuellarSpace::hostlocale::HostLocaleTest {};

// A single-byte host locale has case pairs among 0x80 to 0xFF (0xE4 and 0xC4 in Latin-1), which
// would corrupt GBK and UTF-8 texts; only ASCII letters change.
TEST_F(CaseUnderHostLocale, OnlyAsciiLettersChange) {
#if defined(_WIN32)
    // mingw-w64's C++ library has only the classic C++ locale; the C runtime has Windows' own.
    const char* const latin1 = "German_Germany.1252";
    const auto sets = QuellarSpace::hostlocale::HostSets::CLocale;
#else
    const char* const latin1 = "de_DE.ISO-8859-1";
    GREVIK_REQUIRE_LOCALE(latin1);
    const auto sets = QuellarSpace::hostlocale::HostSets::Both;
#endif
    // The expected texts are complete before the locale is switched, and plain ranges decide them,
    // so they are the same under every locale.
    std::string all(256, '\0'), upper(256, '\0'), lower(256, '\0');
    for (int b = 0; b < 256; ++b) {
        all[size_t(b)] = char(b);
        upper[size_t(b)] = char(b >= 'a' && b <= 'z' ? b - 32 : b);
        lower[size_t(b)] = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    QuellarSpace::hostlocale::setHostLocale(latin1, sets);
    // Makes sure the switch took effect. In a locale without such pairs the checks below would
    // pass without testing anything.
    ASSERT_EQ(std::toupper(0xE4), 0xC4) << "the locale has no Latin-1 case pairs";
    EXPECT_EQ(StringHelper::strToUpper(all), upper);
    EXPECT_EQ(StringHelper::strToLower(all), lower);
    EXPECT_EQ(StringHelper::strFirstUpper("\xE4x"), "\xE4x");
    EXPECT_EQ(StringHelper::strFirstLower("\xC4X"), "\xC4X");
    // ASCII letters must still change under this locale, so leaving all bytes alone is no way to
    // pass.
    EXPECT_EQ(StringHelper::strFirstUpper("ab"), "Ab");
}

TEST(TextEditTest, TrimmingRemovesOnlyOuterSpaces) {
    struct Case {
        std::string text, both, left, right;
    };
    // Only the space byte 0x20 counts as space: tabs, line ends and zero bytes stop the trimming
    // and stay. A text of spaces alone becomes empty from either side.
    const Case cases[] = {
        {"", "", "", ""},
        {"    ", "", "", ""},
        {"x", "x", "x", "x"},
        // The tab ends the run of spaces.
        {" \tA ", "\tA", "\tA ", " \tA"},
        {"  a  b  ", "a  b", "a  b  ", "  a  b"},
        {" \0 "s, "\0"s, "\0 "s, " \0"s},
        {"\n a \r", "\n a \r", "\n a \r", "\n a \r"},
        // The full-width space of GBK is not a space here.
        {" \xA1\xA1x\xA1\xA1 ", "\xA1\xA1x\xA1\xA1", "\xA1\xA1x\xA1\xA1 ", " \xA1\xA1x\xA1\xA1"},
    };
    for (const Case& c : cases) {
        // The functions edit their argument in place, so each gets a fresh copy of the text.
        std::string both = c.text, left = c.text, right = c.text;
        StringHelper::TrimSpace(both);
        StringHelper::TrimLeftSpace(left);
        StringHelper::TrimRightSpace(right);
        EXPECT_EQ(both, c.both) << '"' << c.text << '"';
        EXPECT_EQ(left, c.left) << '"' << c.text << '"';
        EXPECT_EQ(right, c.right) << '"' << c.text << '"';
    }
}

TEST(TextEditTest, CharIndexFindsFirstAndLastByte) {
    struct Case {
        std::string text;
        char c;
        int first, last;
    };
    // -1 stands for an absent byte. In "abcabc" the b is found at 1 and at 4, while a single
    // occurrence gives the same index twice. Bytes such as 0xFF are negative where char is signed
    // and must still match.
    const Case cases[] = {
        {"", 'a', -1, -1},
        {"abc", 'z', -1, -1},
        {"abcabc", 'b', 1, 4},
        {"abc", 'c', 2, 2},
        {"abc", 'A', -1, -1},
        // The terminating zero is not part of the text; zero bytes inside it are.
        {"abc", '\0', -1, -1},
        {"a\0b\0c"s, '\0', 1, 3},
        {"x\xFFy\xFF", '\xFF', 1, 3},
        {"\x80", '\x80', 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringHelper::firstCharIndex(c.text, c.c), c.first) << c.text << " " << c.c;
        EXPECT_EQ(StringHelper::lastCharIndex(c.text, c.c), c.last) << c.text << " " << c.c;
    }
}

TEST(TextEditTest, SubstringAndAffixes) {
    struct Case {
        std::string text, part;
        bool sub, starts, ends;
    };
    // An empty part is contained in every text, the empty one included, and both starts and ends
    // it. Parts longer than the text must be refused before lengths are subtracted, as 3 - 4 would
    // wrap in size_t. Zero bytes count as ordinary content.
    const Case cases[] = {
        {"", "", true, true, true},
        {"abc", "", true, true, true},
        {"", "a", false, false, false},
        {"abc", "abc", true, true, true},
        {"abc", "abcd", false, false, false},
        {"abc", "xabc", false, false, false},
        {"abc", "ABC", false, false, false},
        {"abcab", "ab", true, true, true},
        {"abcab", "bc", true, false, false},
        {"abcab", "cab", true, false, true},
        {"a\0b"s, "\0b"s, true, false, true},
        {"a\0b"s, "a\0"s, true, true, false},
        {"a\0b"s, "ab", false, false, false},
        {"\xC4\xE3\xBA\xC3", "\xE3\xBA", true, false, false},
        {"\xC4\xE3\xBA\xC3", "\xBA\xC3", true, false, true},
    };
    for (const Case& c : cases) {
        // Names both strings in a failure message, since the rows have no names of their own.
        const std::string label = '"' + c.text + "\" / \"" + c.part + '"';
        EXPECT_EQ(StringHelper::isSubStr(c.text, c.part), c.sub) << label;
        EXPECT_EQ(StringHelper::stringStartWith(c.text, c.part), c.starts) << label;
        EXPECT_EQ(StringHelper::stringEndWith(c.text, c.part), c.ends) << label;
    }
}

TEST(TextEditTest, ReplaceLeftToRightWithoutRescanning) {
    struct Case {
        std::string text, pattern, replacement, expected;
    };
    // The search goes on behind each match in the original text. In "AABB" the AB at 1 is removed
    // and the outer A and B meet as a new "AB", which stays. In "xaaay" the match at 1 takes two
    // letters, the search resumes at 3, and the last "ay" is copied: "xaay".
    const Case cases[] = {
        {"AAAA", "AA", "B", "BB"},
        // The inserted replacement is not searched again.
        {"AAA", "A", "AA", "AAAAAA"},
        // Occurrences that only form where a replacement joins two pieces stay.
        {"AABB", "AB", "", "AB"},
        {"ABB", "AB", "A", "AB"},
        {"xaaay", "aa", "a", "xaay"},
        {"abc", "x", "y", "abc"},
        {"abc", "abcd", "y", "abc"},
        {"abc", "abc", "XY", "XY"},
        {"", "a", "b", ""},
        {"a.b.c.", ".", "::", "a::b::c::"},
        {"a\0b\0"s, "\0"s, "-", "a-b-"},
        {"a-b", "-", "\0"s, "a\0b"s},
        {"\xB0\xA1\xB0\xA1", "\xA1", "!", "\xB0!\xB0!"},
        // An empty pattern would occur everywhere; the text stays.
        {"abc", "", "X", "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        StringHelper::string_replace(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.pattern << " / " << c.replacement;
    }

    // Pattern or replacement may be the caller's text itself.
    std::string self = "abc";
    // Here the pattern is the string being edited. Writing to the text before the pattern has been
    // read for the last time would change the pattern midway.
    StringHelper::string_replace(self, self, "x");
    EXPECT_EQ(self, "x");
    self = "abc";
    // The replacement is the old value of the text: a, then "abc" in place of b, then c gives
    // "aabcc". Reading it after the text has begun to change would give something else.
    StringHelper::string_replace(self, "b", self);
    EXPECT_EQ(self, "aabcc");
}

TEST(TextEditTest, SplitSkipsDelimiterRuns) {
    struct Case {
        std::string text;
        const char* delimiters;
        Items expected;
    };
    // The delimiters are a set of single bytes, not a sequence, and runs of them leave no empty
    // items. A null or empty set gives the whole text up to its first zero as one item, or none if
    // that is empty. The last literal is written in pieces because a hex escape takes in following
    // hex digits, so b and c would become part of it.
    const Case cases[] = {
        {",,A,,B,,", ",", {"A", "B"}},
        {"A-B_C", "-_", {"A", "B", "C"}},
        {"a,b;c", ";,,;", {"a", "b", "c"}},
        {"  lead trail  ", " ", {"lead", "trail"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"", nullptr, {}},
        {"abc", "xyz", {"abc"}},
        {"abc", "", {"abc"}},
        {"ab c", nullptr, {"ab c"}},
        // The text ends at its first zero byte.
        {"a b\0c d"s, " ", {"a", "b"}},
        {"ab\0cd"s, "", {"ab"}},
        {"ab c\0d"s, nullptr, {"ab c"}},
        {"\0abc"s, ",", {}},
        {"\0abc"s, nullptr, {}},
        // Delimiters cut wherever they stand, in GBK characters too.
        {"\xB0\x7C\xB0\x41", "|", {"\xB0", "\xB0\x41"}},
        {"a\xFF"
         "b\xFF\xFF"
         "c",
         "\xFF",
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, so the message names it in words.
        EXPECT_EQ(StringHelper::splitString(c.text, c.delimiters), c.expected)
            << '"' << c.text << "\" at \"" << (c.delimiters ? c.delimiters : "(null)") << '"';
    }
}

// strtok over a zero-terminated copy, as the items are defined.
Items strtokItems(const std::string& text, const char* delimiters) {
    // An empty text has no items whatever the delimiters are, so strtok is not needed.
    if (text.empty()) return {};
    // strtok writes a zero over the delimiter that ends each token, so it must work on a copy. The
    // added zero ends the walk; one inside the text ends it earlier.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    Items items;
    // The first call gets the buffer, the later ones null to continue in it. The position in
    // between is kept by strtok itself, so this function serves tests on one thread only.
    for (char* token = std::strtok(copy.data(), delimiters); token != nullptr;
         token = std::strtok(nullptr, delimiters)) {
        items.emplace_back(token);
    }
    return items;
}

TEST(TextEditTest, SplitMatchesStrtokOnRandomTexts) {
    // Small enough that delimiters, runs and zero bytes come up often. The sets include the empty
    // one and one that holds every letter here except zero, for which no item can remain.
    const char alphabet[] = {'a', 'b', ',', ';', ' ', '\0', '\x80', '\xFF'};
    const char* const sets[] = {",", ",;", " \xFF", "\x80;a", "", "ab,; \x80\xFF"};
    // A fixed seed gives the same texts in every run, so the round number in a failure can be
    // reproduced.
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; ++round) {
        // Lengths go from 0 to 23, so the empty text occurs as well.
        std::string text(random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const char* set = sets[random() % std::size(sets)];
        // The null set is left out of these rounds, since strtok does not accept it.
        ASSERT_EQ(StringHelper::splitString(text, set), strtokItems(text, set))
            << "round " << round;
    }
}

TEST(TextEditTest, SplitOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // One entry per thread, indexed by the thread's number, so there must be at least kThreads of
    // them.
    const char* const sets[] = {",", ";", " ,", "|", ":;", "-", "_,", "/"};

    // Every thread has its own items and delimiters, so a walk disturbed by another thread shows
    // up as wrong or missing items.
    std::vector<std::string> texts(kThreads);
    std::vector<Items> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < 200; ++i) {
            // Thread 3 has "3000t" to "3199t", so an item from another thread is recognizable by
            // its number.
            expected[t].push_back(std::to_string(t * 1000 + i) + "t");
            // Runs of one to three delimiters, cycling through the set. For thread 2 and i = 1
            // that is two commas, since 1 % 2 picks the second character of " ,".
            texts[t] += std::string(1 + i % 3, sets[t][i % std::strlen(sets[t])]);
            texts[t] += expected[t].back();
        }
        // The text also ends in a delimiter, which must not add an empty item.
        texts[t] += sets[t][0];
    }

    // Each thread counts in an element of its own and the vector is not resized while they run, so
    // no lock is needed.
    std::vector<int> failures(kThreads, 0);
    // Holds the threads back until all have been started, so their calls overlap; otherwise the
    // first could be done before the last begins.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number is captured by value because the loop goes on changing t; the shared tables
        // are captured by reference and only read.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; ++r) {
                if (StringHelper::splitString(texts[t], sets[t]) != expected[t]) ++failures[t];
            }
        });
    }
    // The counters may be read only after every thread has been joined. The expectations then run
    // on the main thread.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
