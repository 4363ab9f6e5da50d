// GBKToUTF8, both forms, on any bytes. The text is cut into characters wherever the cut does not
// depend on how malformed input is substituted; the conversion must equal that of its pieces
// converted one by one, every well-formed character must give one code point that converts back
// to it, and every malformed piece must start with the substitute "?". The result is UTF-8.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "CodePageCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

using fuzzcheck::isGbkLead;
using fuzzcheck::isGbkTrail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text(input.c_str());  // what the conversion reads: up to the first zero

    const std::string converted = fuzzcheck::convertBothForms(
        "GBKToUTF8 in place", input,
        [](const std::string& t) { return StringHelper::GBKToUTF8(t); },
        [](char*& buffer) { StringHelper::GBKToUTF8(buffer); });
    for (const fuzzcheck::Utf8Unit& unit : fuzzcheck::readUtf8(converted)) {
        FUZZ_CHECK("GBKToUTF8 gives well-formed UTF-8 without zero bytes",
                   !unit.malformed && unit.cp != 0);
    }

    std::string pieces;
    bool wellFormed = true;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool pair = isGbkLead(b) && i + 1 < text.size() && isGbkTrail(text[i + 1]);
        // A lead byte without a trail byte is malformed; how much of what follows goes with it is
        // the substitution's business, but never more than one byte, which starts nothing.
        const size_t length = isGbkLead(b) ? std::min<size_t>(2, text.size() - i) : 1;
        const std::string piece = text.substr(i, length);
        const std::string one = StringHelper::GBKToUTF8(piece);
        if (!isGbkLead(b) || pair) {
            const auto units = fuzzcheck::readUtf8(one);
            FUZZ_CHECK("a GBK character gives one code point", units.size() == 1);
            if (b >= 0x80) FUZZ_CHECK("a GBK character is assigned", one != "?");
            FUZZ_EQ("a GBK character converts back", StringHelper::UTF8ToGBK(one), piece);
        } else {
            wellFormed = false;
            FUZZ_CHECK("a stray lead byte gives the substitute", one.starts_with("?"));
        }
        pieces += one;
        i += length;
    }
    FUZZ_EQ("GBKToUTF8 of the whole and of its characters", converted, pieces);
    if (wellFormed) FUZZ_EQ("GBK -> UTF-8 -> GBK", StringHelper::UTF8ToGBK(converted), text);
    return 0;
}
