// splitString against the C library's strtok walked over a copy of the text, for any text and
// any delimiter set, the null set included.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

std::vector<std::string> tokens(const std::string& text, const char* delimiters) {
    std::vector<std::string> items;
    std::vector<char> copy(text.c_str(), text.c_str() + text.size() + 1);
    if (delimiters == nullptr) {
        if (copy[0] != '\0') items.emplace_back(copy.data());
        return items;
    }
    // The fuzzer runs on one thread, so strtok's hidden position is the walk's alone.
    for (char* item = std::strtok(copy.data(), delimiters); item != nullptr;
         item = std::strtok(nullptr, delimiters)) {
        items.emplace_back(item);
    }
    return items;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out = std::to_string(items.size()) + " items:";
    for (const std::string& item : items) out += " [" + item + "]";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool none = in.ConsumeIntegralInRange(0, 15) == 0;
    const std::string set = in.ConsumeRandomLengthString(8);  // read up to its first zero
    const std::string text = in.ConsumeRemainingBytesAsString();
    const char* delimiters = none ? nullptr : set.c_str();

    FUZZ_EQ("splitString", joined(StringHelper::splitString(text, delimiters)),
            joined(tokens(text, delimiters)));
    return 0;
}
