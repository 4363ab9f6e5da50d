// GBK <-> UTF-8: the library against glibc's iconv, opened per call and reused, on a short and a
// long mixed Chinese and ASCII text.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

// 32 bytes of GBK: 7 Chinese characters among 18 ASCII ones.
const std::string kShortGbk =
    "Ship \xB4\xAC\xB2\xB0 draught \xB3\xD4\xCB\xAE 1.5m \xD6\xD0\xB9\xFA";

std::string longGbk() {
    // A Chinese sentence, a digit run and ASCII words, about half of the bytes Chinese.
    const std::string line =
        "\xB4\xAC\xB2\xB0\xBB\xF9\xB1\xBE\xCA\xFD\xBE\xDD: design draught 12.50 m, "
        "\xD0\xCD\xBF\xED 32.26 m, \xD0\xCD\xC9\xEE 18.20 m; \xD6\xD0\xB9\xFA\xB4\xAC\xBC\xB6"
        "\xC9\xE7 CCS, \xD4\xD8\xD6\xD8\xC1\xBF 57000 t.\n";
    std::string text;
    while (text.size() + line.size() <= (1u << 20)) text += line;
    while (text.size() < (1u << 20)) text += ' ';
    return text;
}

const std::string& text(bool gbk, bool big) {
    static const std::string shortGbk = kShortGbk;
    static const std::string bigGbk = longGbk();
    static const std::string shortUtf8 = StringHelper::GBKToUTF8(shortGbk);
    static const std::string bigUtf8 = StringHelper::GBKToUTF8(bigGbk);
    if (shortGbk.size() != 32 || bigGbk.size() != (1u << 20))
        throw std::logic_error("benchmark texts of the wrong size");
    return gbk ? (big ? bigGbk : shortGbk) : (big ? bigUtf8 : shortUtf8);
}

std::string viaIconv(iconv_t cd, const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 3 / 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        throw std::runtime_error("iconv failed");
    out.resize(out.size() - dstLeft);
    return out;
}

enum class Way { Library, IconvPerCall, IconvReused };

void run(benchmark::State& state, bool fromGbk, bool big, Way way) {
    const std::string& in = text(fromGbk, big);
    const char* to = fromGbk ? "UTF-8" : "CP936";
    const char* from = fromGbk ? "CP936" : "UTF-8";
    iconv_t reused = way == Way::IconvReused ? iconv_open(to, from) : iconv_t(-1);
    for (auto _ : state) {
        std::string out;
        switch (way) {
            case Way::Library:
                out = fromGbk ? StringHelper::GBKToUTF8(in) : StringHelper::UTF8ToGBK(in);
                break;
            case Way::IconvPerCall: {
                iconv_t cd = iconv_open(to, from);
                out = viaIconv(cd, in);
                iconv_close(cd);
                break;
            }
            case Way::IconvReused:
                out = viaIconv(reused, in);
                break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (way == Way::IconvReused) iconv_close(reused);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// Registered in this order so that each text's three ways stand side by side.
const int kRegistered = [] {
    for (bool fromGbk : {true, false})
        for (bool big : {false, true})
            for (Way way : {Way::Library, Way::IconvPerCall, Way::IconvReused}) {
                std::string name = fromGbk ? "GBKToUTF8/" : "UTF8ToGBK/";
                name += big ? "1MiB/" : "32B/";
                name += way == Way::Library        ? "library"
                        : way == Way::IconvPerCall ? "iconv_per_call"
                                                   : "iconv_reused";
                benchmark::RegisterBenchmark(name.c_str(), run, fromGbk, big, way);
            }
    return 0;
}();

}  // namespace
