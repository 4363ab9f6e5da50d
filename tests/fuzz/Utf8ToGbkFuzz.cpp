// UTF8ToGBK, both forms, on any bytes, against a plain UTF-8 reader: the conversion must equal
// that of its code points converted one by one, with "?" for each malformed sequence and "??"
// for a character beyond the BMP; each code point gives "?" or one well-formed GBK character,
// and the result is never longer than the text.
#include <cstdint>
#include <string>

#include "CodePageCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

using fuzzcheck::isGbkLead;
using fuzzcheck::isGbkTrail;

namespace {

bool oneGbkCharacter(const std::string& gbk) {
    if (gbk.size() == 1) return static_cast<unsigned char>(gbk[0]) != 0 && !isGbkLead(gbk[0]);
    return gbk.size() == 2 && isGbkLead(gbk[0]) && isGbkTrail(gbk[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text(input.c_str());  // what the conversion reads: up to the first zero

    const std::string converted = fuzzcheck::convertBothForms(
        "UTF8ToGBK in place", input,
        [](const std::string& t) { return StringHelper::UTF8ToGBK(t); },
        [](char*& buffer) { StringHelper::UTF8ToGBK(buffer); });
    FUZZ_CHECK("GBK is never longer than its UTF-8", converted.size() <= text.size());

    std::string expected;
    for (const fuzzcheck::Utf8Unit& unit : fuzzcheck::readUtf8(text)) {
        if (unit.malformed) {
            expected += '?';
        } else if (unit.cp < 0x80) {
            expected += static_cast<char>(unit.cp);
        } else if (unit.cp > 0xFFFF) {
            expected += "??";  // one "?" for each half of the surrogate pair
        } else {
            const std::string one = StringHelper::UTF8ToGBK(testbytes::utf8Of(unit.cp));
            FUZZ_CHECK("a code point gives one GBK character or the substitute",
                       one == "?" || oneGbkCharacter(one));
            expected += one;
        }
    }
    FUZZ_EQ("UTF8ToGBK of the whole and of its code points", converted, expected);
    return 0;
}
