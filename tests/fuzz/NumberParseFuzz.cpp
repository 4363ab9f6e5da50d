// string2int, string2long and stringTodouble against the C library's own parsers, on any text,
// under each rounding mode; and the text that the formatters give for what was read reads back.
#include <bit>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

constexpr int kRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// atoi's result as strtoll gives it, brought into the 32-bit range.
int referenceInt(const std::string& text) {
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    return wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
}

std::string bits(double value) { return std::to_string(std::bit_cast<uint64_t>(value)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the rounding mode, mostly the default one; the rest is the text.
    const int mode = kRoundingModes[data[0] < 0xC0 ? 0 : data[0] & 3];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const int integer = StringHelper::string2int(text);
    FUZZ_EQ("string2int", std::to_string(integer), std::to_string(referenceInt(text)));
    FUZZ_EQ("string2long", std::to_string(StringHelper::string2long(text)),
            std::to_string(integer));
    FUZZ_EQ("int2String reads back",
            std::to_string(StringHelper::string2int(StringHelper::int2String(integer))),
            std::to_string(integer));

    std::fesetround(mode);
    const double real = StringHelper::stringTodouble(text);
    const double expected = std::strtod(text.c_str(), nullptr);
    std::fesetround(FE_TONEAREST);
    FUZZ_EQ("stringTodouble (bits)", bits(real), bits(expected));

    // Fifteen digits survive a trip through a double, so the text of what was read is a fixed
    // point: read back and written again, it is the same text. (Near the largest real the text
    // may lie beyond it and read as infinity; the formatter's target checks that case.)
    const std::string written = StringHelper::doubleTostring(real);
    const double back = StringHelper::stringTodouble(written);
    if (std::isfinite(back)) {
        FUZZ_EQ("doubleTostring of what its text reads as", StringHelper::doubleTostring(back),
                written);
    }
    return 0;
}
