// Number texts of StringHelper, checked against the C library's own formatter and parser.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cfenv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "stringhelper/StringHelper.h"
#include "tests/HostLocale.h"

using QuellarSpace::StringHelper;

namespace {

std::string printfText(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// What strtod reads, as the library reads it on every system: a text without a number is +0 and
// a NaN is quiet (mingw-w64's strtod keeps the sign of "- 1" and makes "nan(0x7ff)" signalling).
double strtodOf(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return 0.0;
    if (std::isnan(value)) return std::bit_cast<double>(bits(value) | 0x0008000000000000);
    return value;
}

// The text that doubleTostring gives: printf's "%.15g", except that a NaN is "nan" or "-nan" by
// its sign on every system (glibc's printf agrees; mingw's drops the sign).
std::string expectedText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return printfText("%.15g", value);
}

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(IntegerText, FormatsPlainDecimal) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0"},
                 {-1, "-1"},
                 {7, "7"},
                 {1000, "1000"},
                 {2147483647, "2147483647"},
                 {std::numeric_limits<int>::min(), "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::int2String(c.value), c.text);
        EXPECT_EQ(StringHelper::long2String(c.value), c.text);
        EXPECT_EQ(StringHelper::string2int(c.text), c.value) << c.text;
    }
#if LONG_MAX > INT_MAX
    // Where long has 64 bits (not on Windows), a value beyond 32 bits keeps all its digits.
    EXPECT_EQ(StringHelper::long2String(-1099511627776L), "-1099511627776");
#endif
}

TEST(IntegerText, ReadsLeadingNumberAndClampsToBounds) {
    const struct {
        std::string text;
        int value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"--5", 0},
        {"42", 42},
        {"  -17abc", -17},
        {"+5", 5},
        {"3.9", 3},
        {"1e3", 1},
        {"0x1A", 0},
        {"007", 7},
        {"-0", 0},
        {" \t\n\v\f\r12", 12},
        {std::string("12\0"
                     "34",
                     5),
         12},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", 2147483647},
        {"-2147483649", std::numeric_limits<int>::min()},
        {"4294967296", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", std::numeric_limits<int>::min()},
        {"0000000000000000000000000000042", 42},
        {"-18446744073709551617", std::numeric_limits<int>::min()},
        // Eight bytes are read at once where the text has them: digits stop at any byte of them.
        {std::string("12345678\0"
                     "9",
                     10),
         12345678},
        {std::string("1234\0"
                     "5678",
                     9),
         1234},
        {"1234\xFA"
         "5678",
         1234},
        {"1234567/9", 1234567},
        {"1234567:9", 1234567},
        {"12345678", 12345678},
        {"123456789", 123456789},
        {"-1234567890", -1234567890},
        {"00000000002147483647", 2147483647},
        {"  +00000002147483648xyz", 2147483647},
        {"21474836470", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::string2int(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(StringHelper::string2long(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(IntegerText, RandomValuesRoundTrip) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const int value = static_cast<int>(random());
        const std::string text = StringHelper::int2String(value);
        ASSERT_EQ(text, std::to_string(value));
        ASSERT_EQ(StringHelper::long2String(value), text);
        ASSERT_EQ(StringHelper::string2int(text), value);
        ASSERT_EQ(StringHelper::string2long(text), value);
    }
}

TEST(RealText, FormatsFifteenSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1, "1"},
        {100, "100"},
        {12.5, "12.5"},
        {-7.25, "-7.25"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456789012345.0, "123456789012345"},
        {1000000000000000.0, "1e+15"},
        {1234567890123456.0, "1.23456789012346e+15"},
        {999999999999999.9, "1e+15"},
        {1e20, "1e+20"},
        {1e100, "1e+100"},
        {0.1 + 0.2, "0.3"},
        {inf, "inf"},
        {-inf, "-inf"},
        {-1.23456789012346e-308, "-1.23456789012346e-308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::doubleTostring(c.value), c.text);
    }
    EXPECT_EQ(StringHelper::stringTodouble("0.3"), 0.3);
    EXPECT_NE(0.1 + 0.2, 0.3);
}

TEST(RealText, NotANumberReadsBackAsNotANumber) {
    for (const double nan :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
        const std::string text = StringHelper::doubleTostring(nan);
        EXPECT_EQ(text, std::signbit(nan) ? "-nan" : "nan");
        EXPECT_TRUE(std::isnan(StringHelper::stringTodouble(text))) << text;
    }
}

TEST(RealText, ParsesLikeStrtod) {
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12.5", 12.5},
        {" -1e-3xyz", -0.001},
        {".5", 0.5},
        {"5.", 5},
        {"+.5e1", 5},
        {"1e", 1},
        {"1e+", 1},
        {"1,5", 1},
        {".", 0},
        {"e5", 0},
        {"- 1", 0},
        {" \t\n\v\f\r+12", 12},
        {std::string("1.5\0"
                     "e3",
                     6),
         1.5},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"4.9e-324", denormMin},
        {"2.4e-324", 0},
        {"2.5e-324", denormMin},
        {"0x1p3", 8},
        {" -0X1.8P1", -3},
        {"0x", 0},
        {"0x.8", 0.5},
        {"00x1p3", 0},
        {"0x1p99999", inf},
        {"inf", inf},
        {"-Inf", -inf},
        {"INFINITY", inf},
        {"infinit", inf},
        {"179769313486231580793728971405301e276", std::numeric_limits<double>::max()},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
    };
    for (const auto& c : cases) {
        const double value = StringHelper::stringTodouble(c.text);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(bits(value), bits(strtodOf(c.text))) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::signbit(StringHelper::stringTodouble("-0")));
    EXPECT_TRUE(std::signbit(StringHelper::stringTodouble("-0x0p0")));
    for (const char* text : {"nan", "NaN", "-nan", "nan(123)", "NAN(abc)x"}) {
        EXPECT_TRUE(std::isnan(StringHelper::stringTodouble(text))) << text;
    }
}

// Values that stress the conversions: arbitrary bit patterns (NaNs included), subnormals,
// integers whose fifteenth digit is an exact tie, and neighbours of the powers of ten where the
// notation switches.
std::vector<double> awkwardValues() {
    std::mt19937_64 random(0x5eedf00d);
    std::vector<double> values;
    for (int i = 0; i < 60000; ++i) {
        values.push_back(std::bit_cast<double>(random()));
    }
    for (int i = 0; i < 10000; ++i) {
        values.push_back(std::bit_cast<double>(random() & 0x800fffffffffffffULL));
    }
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    for (int exponent = -330; exponent <= 310; ++exponent) {
        const double power = std::pow(10.0, exponent);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, inf));
        for (int i = 0; i < 20; ++i) {
            values.push_back(unit(random) * power);
        }
    }
    std::uniform_int_distribution<std::int64_t> tie(100000000000000, 999999999999999);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(static_cast<double>(tie(random) * 10 + 5));
        values.push_back(static_cast<double>(tie(random)) + 0.5);  // exact tie below 1e15
    }
    // The span of a hull's particulars, where the formatter has a path of its own: values
    // spread evenly in magnitude, and decimals of a few digits as people type them.
    std::uniform_real_distribution<double> magnitude(-9.5, 15.5);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(std::pow(10.0, magnitude(random)));
    }
    std::uniform_int_distribution<std::int64_t> typed(1, 99999999);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(typed(random)) / std::pow(10.0, i % 9));
    }
    return values;
}

TEST(RealText, FormatsAsPrintfForAwkwardValues) {
    for (const double value : awkwardValues()) {
        ASSERT_EQ(StringHelper::doubleTostring(value), expectedText(value))
            << printfText("%a", value);
    }
}

TEST(RealText, ParsesAsStrtodForGeneratedTexts) {
    std::mt19937 random(77);
    const char* const formats[] = {"%.15g", "%.17g", "%a", "%.3e", "%.40f"};
    const char* const prefixes[] = {"", " ", "\t\n ", "+", "-", " -", "\v+"};
    const char* const signs[] = {"", "+", "-"};
    const char* const suffixes[] = {"",  "x",  "e",   "e+", "E-", ",5",
                                    ".", ".5", "abc", " 1", "p3", "e5x"};
    auto pick = [&random](const auto& options) { return options[random() % std::size(options)]; };
    // Stops at the first mismatch rather than flooding the output.
    auto same = [](const std::string& text) {
        const std::uint64_t ours = bits(StringHelper::stringTodouble(text));
        const std::uint64_t theirs = bits(strtodOf(text));
        EXPECT_EQ(ours, theirs) << '"' << text << '"';
        return ours == theirs;
    };

    for (const double value : awkwardValues()) {
        std::string number = printfText(pick(formats), std::fabs(value));
        if (!same(pick(prefixes) + number + pick(suffixes))) {
            return;
        }
    }
    // Hand-made decimal texts: long digit runs, missing parts and exponents out of range.
    std::uniform_int_distribution<int> exponent(-420, 420);
    for (int i = 0; i < 30000; ++i) {
        std::string text = pick(prefixes);
        const int integerDigits = static_cast<int>(random() % 30);
        const int fractionDigits = static_cast<int>(random() % 30);
        for (int d = 0; d < integerDigits; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 4 != 0) {
            text += '.';
        }
        for (int d = 0; d < fractionDigits; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 2 != 0) {
            text += random() % 2 != 0 ? "e" : "E";
            text += pick(signs);
            text += std::to_string(std::abs(exponent(random)));
        }
        if (!same(text + pick(suffixes))) {
            return;
        }
    }
    for (const char* word : {"inf", "infinity", "nan", "nan(0x7ff)", "infin", "na"}) {
        for (int i = 0; i < 20; ++i) {
            std::string text = word;
            for (char& c : text) {
                if (random() % 2 != 0) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
            }
            if (!same(pick(prefixes) + text + pick(suffixes))) {
                return;
            }
        }
    }
}

// A host may change the process's number conventions; each test puts the classic ones back.
class HostConventions : public QuellarSpace::hostlocale::HostLocaleTest {};

std::string streamText(double value) {
    std::ostringstream stream;
    stream.precision(15);
    stream << value;
    return stream.str();
}

TEST_F(HostConventions, GlobalLocaleWithDecimalCommaIsFollowed) {
#if defined(_WIN32)
    GTEST_SKIP() << "mingw-w64's C++ library has no C++ locale but the classic one";
#endif
    GREVIK_REQUIRE_LOCALE("de_DE.UTF-8");
    // A named global locale also becomes the C locale, which strtod reads.
    std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(StringHelper::doubleTostring(12.5), "12,5");
    for (const double value : {0.1, -7.25, 1234567.5, 1e-05, 1e+20, -0.0}) {
        EXPECT_EQ(StringHelper::doubleTostring(value), streamText(value));
    }
    EXPECT_EQ(StringHelper::stringTodouble("12,5"), 12.5);
    EXPECT_EQ(StringHelper::stringTodouble("1.5"), 1.0);
    EXPECT_EQ(StringHelper::int2String(1234567), "1234567");
    EXPECT_EQ(StringHelper::string2int("1.234"), 1);
}

// The stream's text is kept whole, even where the locale groups digits with a space.
TEST_F(HostConventions, SpaceGroupingLocaleKeepsTheWholeText) {
#if defined(_WIN32)
    GTEST_SKIP() << "mingw-w64's C++ library has no C++ locale but the classic one";
#endif
    GREVIK_REQUIRE_LOCALE("fr_FR.UTF-8");
    std::locale::global(std::locale("fr_FR.UTF-8"));
    const std::string grouped = streamText(1234567.5);
    ASSERT_NE(grouped.find(' '), std::string::npos) << grouped;
    EXPECT_EQ(StringHelper::doubleTostring(1234567.5), grouped);
    EXPECT_EQ(StringHelper::doubleTostring(-98765432.25), streamText(-98765432.25));
}

TEST_F(HostConventions, CLocaleAloneDecidesParsing) {
#if defined(_WIN32)
    // mingw-w64's C++ library has only the classic C++ locale; the C runtime has Windows' own.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "German_Germany.1252"), nullptr);
#else
    GREVIK_REQUIRE_LOCALE("de_DE.UTF-8");
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
#endif
    for (const char* text : {"1.5", "1,5", "  -0.25e1", ".5", "- 1", "-x"}) {
        EXPECT_EQ(bits(StringHelper::stringTodouble(text)), bits(strtodOf(text))) << text;
    }
    // A text without a number is +0 under any locale.
    EXPECT_EQ(StringHelper::doubleTostring(StringHelper::stringTodouble("- 1")), "0");
    EXPECT_EQ(StringHelper::stringTodouble("1.5"), 1.0);
    // The text follows the C++ global locale, still the classic one.
    EXPECT_EQ(StringHelper::doubleTostring(12.5), "12.5");
}

TEST_F(HostConventions, RoundingModeIsFollowed) {
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    const volatile double third = 1.0 / 3;
    EXPECT_EQ(StringHelper::doubleTostring(third), printfText("%.15g", third));
    const double parsed = StringHelper::stringTodouble("0.3");
    EXPECT_EQ(bits(parsed), bits(strtodOf("0.3")));
#if !defined(_WIN32)
    // glibc rounds in the mode in force; mingw-w64's formatting and strtod, which the library
    // follows there, always round to nearest.
    EXPECT_EQ(StringHelper::doubleTostring(third), "0.333333333333334");
    EXPECT_GT(parsed, 0.3);
#endif
    // Every mode, and back to nearest, is seen at the next call.
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const double value : {third * 1.0, -third, 2.0 / 3, 1e300 / 3, 12.5}) {
            EXPECT_EQ(StringHelper::doubleTostring(value), printfText("%.15g", value)) << mode;
        }
        for (const char* text : {"0.3", "-0.3", "1e-320", "12.5"}) {
            EXPECT_EQ(bits(StringHelper::stringTodouble(text)), bits(strtodOf(text)))
                << mode << " " << text;
        }
    }
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__SSE__)
// A host may set SSE's rounding mode alone (_MM_SET_ROUNDING_MODE), which rounds the arithmetic
// but not what the C runtime reads: the results are still strtod's and printf's.
TEST_F(HostConventions, SseRoundingModeAloneIsNotTakenForNearest) {
    for (const unsigned mode : {_MM_ROUND_UP, _MM_ROUND_DOWN, _MM_ROUND_TOWARD_ZERO}) {
        _MM_SET_ROUNDING_MODE(mode);
        for (const char* text : {"0.1", "0.3", "-1.1", "123.456", "2.675", "1e-5"}) {
            EXPECT_EQ(bits(StringHelper::stringTodouble(text)), bits(strtodOf(text)))
                << mode << " " << text;
        }
        for (const double value : {0.1, 2.0 / 3, 1e300 / 3, -12.5}) {
            EXPECT_EQ(StringHelper::doubleTostring(value), printfText("%.15g", value)) << mode;
        }
        _MM_SET_ROUNDING_MODE(_MM_ROUND_NEAREST);
    }
}
#endif

}  // namespace
