// int2String, long2String and doubleTostring against printf's "%d" and "%.15g" under each
// rounding mode, on any 64-bit pattern and on decimal values near a tie at the fifteenth digit.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

constexpr int kRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A value of the fuzzer's choosing: any bit pattern (NaNs, infinities, subnormals included), or
// digits times a power of ten, which reaches the ties and carries of fifteen-digit rounding.
double pickValue(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return std::bit_cast<double>(in.ConsumeIntegral<uint64_t>());
    const auto digits = in.ConsumeIntegralInRange<uint64_t>(0, 99999999999999999);
    const int exponent = in.ConsumeIntegralInRange(-330, 310);
    const std::string text =
        (in.ConsumeBool() ? "-" : "") + std::to_string(digits) + "e" + std::to_string(exponent);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto integer = in.ConsumeIntegral<int32_t>();
    FUZZ_EQ("int2String", StringHelper::int2String(integer), std::to_string(integer));
    FUZZ_EQ("long2String", StringHelper::long2String(integer), std::to_string(integer));

    const int mode = in.ConsumeBool() ? FE_TONEAREST : in.PickValueInArray(kRoundingModes);
    const double value = pickValue(in);

    std::fesetround(mode);
    const std::string text = StringHelper::doubleTostring(value);
    const std::string expected = printed("%.15g", value);
    std::fesetround(FE_TONEAREST);
    FUZZ_EQ("doubleTostring", text, expected);

    // The text names the value to fifteen digits: read back, it lies within half a unit of the
    // fifteenth digit of the value (at most 5e-15 of it), plus the reader's rounding (under one
    // step between neighbouring reals). Only the largest values have a text beyond the largest
    // real, which reads as infinity.
    if (mode == FE_TONEAREST && std::isfinite(value)) {
        const double back = StringHelper::stringTodouble(text);
        if (std::isinf(back)) {
            FUZZ_CHECK("only a text beyond the largest real reads as infinity",
                       std::fabs(value) >= 1.7976931348623e308);
        } else {
            const double step = std::fabs(std::nextafter(back, INFINITY) - back);
            FUZZ_CHECK("doubleTostring reads back within fifteen digits",
                       std::fabs(back - value) <= std::fabs(value) * 5e-15 + step);
        }
    }
    return 0;
}
