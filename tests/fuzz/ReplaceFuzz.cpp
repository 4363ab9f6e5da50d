// string_replace against its definition carried out literally: find the pattern, replace it in
// the text, search again just behind the inserted replacement. Also with the pattern or the
// replacement being the very text that is changed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

std::string replaced(std::string text, const std::string& pattern, const std::string& replacement) {
    if (pattern.empty()) return text;  // it occurs everywhere; the text stays as it was
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int alias = in.ConsumeIntegralInRange(0, 7);  // 1: pattern is the text, 2: replacement
    const std::string pattern = in.ConsumeRandomLengthString(16);
    const std::string replacement = in.ConsumeRandomLengthString(16);
    std::string text = in.ConsumeRemainingBytesAsString();

    if (alias == 1) {
        const std::string expected = replaced(text, text, replacement);
        StringHelper::string_replace(text, text, replacement);
        FUZZ_EQ("string_replace with the text as pattern", text, expected);
    } else if (alias == 2) {
        const std::string expected = replaced(text, pattern, text);
        StringHelper::string_replace(text, pattern, text);
        FUZZ_EQ("string_replace with the text as replacement", text, expected);
    } else {
        const std::string expected = replaced(text, pattern, replacement);
        StringHelper::string_replace(text, pattern, replacement);
        FUZZ_EQ("string_replace", text, expected);
    }
    return 0;
}
