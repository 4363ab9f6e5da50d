// GBK <-> UTF-8 against glibc's iconv, ICU and memcpy (the bound no conversion can pass), on a
// short text, 1 MiB of Chinese text and 1 MiB of ASCII. Every contender makes a std::string.
#include <iconv.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/Bench.h"
#include "stringhelper/StringHelper.h"

#ifdef GREVIK_BENCH_ICU
#include <unicode/ucnv.h>
#endif

using grevik_bench::contender;
using grevik_bench::kMiB;
using QuellarSpace::StringHelper;

namespace {

// 32 bytes of GBK: 7 Chinese characters among 18 ASCII ones.
const std::string kShortGbk =
    "Ship \xB4\xAC\xB2\xB0 draught \xB3\xD4\xCB\xAE 1.5m \xD6\xD0\xB9\xFA";

// Repeats `line` whole and then pads with spaces to exactly kMiB, so that no two-byte character is
// cut in half at the end. `line` must not be empty, or the first loop never ends. The 77-byte line
// of asciiText goes in 13617 times (1048509 bytes) and 67 spaces follow.
std::string fill(const std::string& line) {
    std::string text;
    while (text.size() + line.size() <= kMiB) text += line;
    while (text.size() < kMiB) text += ' ';
    return text;
}

// Chinese sentences with a few digits and ASCII punctuation: nine bytes in ten are Chinese.
std::string chineseGbk() {
    return fill(
        "\xB4\xAC\xB2\xB0\xBB\xF9\xB1\xBE\xCA\xFD\xBE\xDD\xA3\xBA\xC9\xE8\xBC\xC6\xB3\xD4\xCB\xAE"
        "12.5\xC3\xD7\xA3\xAC\xD0\xCD\xBF\xED\xCA\xC7\xC8\xFD\xCA\xAE\xB6\xFE\xC3\xD7\xA3\xBB"
        "\xB0\xB4\xCD\xBC\xD6\xBD\xBD\xA8\xD4\xEC\xCD\xEA\xB9\xA4\xA3\xAC\xD4\xD8\xD6\xD8\xC1"
        "\xBF\xCE\xE5\xCD\xF2\xC6\xDF\xC7\xA7\xB6\xD6\xA1\xA3\n");
}

std::string asciiText() {
    return fill("Design draught 12.50 m, moulded breadth 32.26 m, depth 18.20 m; trim 0.50 m.\n");
}

enum class Text { Short, Chinese, Ascii };

// All three texts are built on the first call and live until the program ends, so the references
// handed out stay valid. The size check keeps them true to the sizes in the benchmark names, which
// are sizes in GBK.
const std::string& gbk(Text which) {
    static const std::string shortGbk = kShortGbk;
    static const std::string chinese = chineseGbk();
    static const std::string ascii = asciiText();
    if (shortGbk.size() != 32 || chinese.size() != kMiB || ascii.size() != kMiB)
        throw std::logic_error("benchmark texts of the wrong size");
    return which == Text::Short ? shortGbk : which == Text::Chinese ? chinese : ascii;
}

// The library itself makes these inputs from the GBK texts, so both directions work on the same
// characters. A Chinese character takes three bytes here instead of two, so the "1 MiB Chinese"
// input is longer than 1 MiB in this direction.
const std::string& utf8(Text which) {
    static const std::string shortUtf8 = StringHelper::GBKToUTF8(gbk(Text::Short));
    static const std::string chinese = StringHelper::GBKToUTF8(gbk(Text::Chinese));
    static const std::string ascii = StringHelper::GBKToUTF8(gbk(Text::Ascii));
    return which == Text::Short ? shortUtf8 : which == Text::Chinese ? chinese : ascii;
}

std::string viaIconv(iconv_t cd, const std::string& in) {
    // Null arguments put the descriptor back into its initial state, so that a reused one carries
    // nothing over from the call before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Two GBK bytes of a Chinese character become three in UTF-8, and the other way the text does
    // not grow: 32 bytes of input get a buffer of 56.
    std::string out(in.size() * 3 / 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // iconv advances src and dst and counts srcLeft and dstLeft down; the unused tail that dstLeft
    // still counts is cut off below.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        throw std::runtime_error("iconv failed");
    out.resize(out.size() - dstLeft);
    return out;
}

#ifdef GREVIK_BENCH_ICU
struct IcuPair {
    UConverter* from;
    UConverter* to;
};

// Converts by way of UTF-16 in `pivot`: a longer text passes through it in portions. Both pivot
// pointers start at its front, which marks it as empty.
std::string viaIcu(const IcuPair& pair, const std::string& in) {
    std::string out(in.size() * 3 / 2 + 8, '\0');
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    const char* src = in.data();
    char* dst = out.data();
    UErrorCode error = U_ZERO_ERROR;
    // The target's converter comes first. The two true arguments reset both converters and declare
    // the input complete, so a reused pair starts afresh in each call.
    ucnv_convertEx(pair.to, pair.from, &dst, out.data() + out.size(), &src, in.data() + in.size(),
                   pivot, &pivotSource, &pivotTarget, pivot + 1024, true, true, &error);
    if (U_FAILURE(error)) throw std::runtime_error("ICU conversion failed");
    out.resize(std::size_t(dst - out.data()));
    return out;
}
#endif

void register_(bool fromGbk, Text which, const char* size) {
    const std::string work = std::string(fromGbk ? "GBK->UTF-8, " : "UTF-8->GBK, ") + size;
    // Called only while a benchmark runs, not at registration, so no text is built or converted
    // during static initialisation.
    auto input = [=]() -> const std::string& { return fromGbk ? gbk(which) : utf8(which); };
    // Counts bytes of input, so the rates of all contenders for one piece of work compare
    // directly. Call it after the loop, when the iteration count is final.
    auto bytes = [=](benchmark::State& s) {
        s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * input().size()));
    };
    contender(work, grevik_bench::kLibrary, [=](benchmark::State& s) {
        // Fetched before the loop, so that building the texts on first use is not timed.
        const std::string& in = input();
        for (auto _ : s) {
            std::string out = fromGbk ? StringHelper::GBKToUTF8(in) : StringHelper::UTF8ToGBK(in);
            benchmark::DoNotOptimize(out.data());
        }
        bytes(s);
    });
    // The lambdas below copy these pointers; they point to string literals and so remain valid
    // after register_ has returned.
    const char* to = fromGbk ? "UTF-8" : "CP936";
    const char* from = fromGbk ? "CP936" : "UTF-8";
    contender(work, "iconv reused", [=](benchmark::State& s) {
        const std::string& in = input();
        iconv_t cd = iconv_open(to, from);
        for (auto _ : s) {
            std::string out = viaIconv(cd, in);
            benchmark::DoNotOptimize(out.data());
        }
        iconv_close(cd);
        bytes(s);
    });
    // Opening and closing the descriptor is timed here along with the conversion; on the 1 MiB
    // texts the conversion would drown that cost.
    if (which == Text::Short) {
        contender(work, "iconv opened per call", [=](benchmark::State& s) {
            const std::string& in = input();
            for (auto _ : s) {
                iconv_t cd = iconv_open(to, from);
                std::string out = viaIconv(cd, in);
                iconv_close(cd);
                benchmark::DoNotOptimize(out.data());
            }
            bytes(s);
        });
    }
#ifdef GREVIK_BENCH_ICU
    contender(work, "ICU reused", [=](benchmark::State& s) {
        const std::string& in = input();
        // An ICU call does nothing when `error` already holds a failure, so one check after both
        // opens covers them.
        UErrorCode error = U_ZERO_ERROR;
        IcuPair pair{ucnv_open(fromGbk ? "windows-936" : "UTF-8", &error),
                     ucnv_open(fromGbk ? "UTF-8" : "windows-936", &error)};
        if (U_FAILURE(error)) {
            s.SkipWithError("ICU has no converter for code page 936");
            return;
        }
        for (auto _ : s) {
            std::string out = viaIcu(pair, in);
            benchmark::DoNotOptimize(out.data());
        }
        ucnv_close(pair.from);
        ucnv_close(pair.to);
        bytes(s);
    });
#endif
    if (which != Text::Short) {
        contender(work, "memcpy into a new string", [=](benchmark::State& s) {
            const std::string& in = input();
            for (auto _ : s) {
                std::string out(in.size(), '\0');
                std::memcpy(out.data(), in.data(), in.size());
                benchmark::DoNotOptimize(out.data());
            }
            bytes(s);
        });
    }
}

// The initialiser runs before main, which is what puts these benchmarks on the list that main
// runs. It registers 18 of them, three for each text and direction, or 24 with ICU.
const int kRegistered = [] {
    for (bool fromGbk : {true, false}) {
        register_(fromGbk, Text::Short, "32 bytes");
        register_(fromGbk, Text::Chinese, "1 MiB Chinese");
        register_(fromGbk, Text::Ascii, "1 MiB ASCII");
    }
    return 0;
}();

}  // namespace
