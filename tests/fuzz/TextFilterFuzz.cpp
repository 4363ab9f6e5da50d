// grevik text to-utf8 and to-gbk on any bytes, the first byte choosing the direction. With
// --replace the output must be the library's conversion of each line, piece by piece between zero
// bytes, and it must count a replacement wherever that conversion is not exact. The strict filter
// must pass exactly the inputs in which nothing was replaced, with the same output; where it stops,
// the position it names must start the first piece that is not converted exactly: the input before
// it converts with nothing replaced, into exactly the text the strict filter wrote, and the input
// up to the end of that line does not.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"
#include "tools/grevik/Text.h"

using grevik::TextMode;
using grevik::Unconvertible;
using QuellarSpace::StringHelper;

namespace {

struct Converted {
    std::string out;
    size_t replaced = 0;
    std::string error;  // the strict filter's message; empty when it passed
};

Converted filter(const std::string& input, TextMode mode, Unconvertible unconvertible) {
    std::istringstream in(input);
    std::ostringstream out;
    Converted result;
    try {
        result.replaced = grevik::convertText(in, out, mode, unconvertible);
    } catch (const grevik::InputError& error) {
        result.error = error.what();
    }
    result.out = out.str();
    return result;
}

// The library's conversion of the input, line by line and between zero bytes.
std::string library(const std::string& input, TextMode mode) {
    std::string out;
    std::string piece;
    for (const char c : input) {
        if (c == '\n' || c == '\0') {
            out += mode == TextMode::toUtf8 ? StringHelper::GBKToUTF8(piece)
                                            : StringHelper::UTF8ToGBK(piece);
            out += c;
            piece.clear();
        } else {
            piece += c;
        }
    }
    return out + (mode == TextMode::toUtf8 ? StringHelper::GBKToUTF8(piece)
                                           : StringHelper::UTF8ToGBK(piece));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const TextMode mode = data[0] % 2 == 0 ? TextMode::toUtf8 : TextMode::toGbk;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Converted replaced = filter(input, mode, Unconvertible::replace);
    FUZZ_CHECK("--replace never stops", replaced.error.empty());
    FUZZ_EQ("--replace converts as the library does", replaced.out, library(input, mode));
    if (mode == TextMode::toUtf8) {
        // GBK to UTF-8 writes one "?" for each character that it replaces.
        const auto marks = [](const std::string& text) {
            return size_t(std::count(text.begin(), text.end(), '?'));
        };
        FUZZ_CHECK("each replacement is one ?",
                   marks(replaced.out) == marks(input) + replaced.replaced);
    } else {
        // UTF-8 to GBK may replace with a near character, but then the text does not come back.
        FUZZ_CHECK("nothing is replaced just when the text converts back",
                   (replaced.replaced == 0) == (library(replaced.out, TextMode::toUtf8) == input));
    }

    const Converted strict = filter(input, mode, Unconvertible::stop);
    if (strict.error.empty()) {
        FUZZ_CHECK("the strict filter passes only what converts exactly", replaced.replaced == 0);
        FUZZ_EQ("the strict filter's output", strict.out, replaced.out);
        return 0;
    }
    FUZZ_CHECK("the strict filter stops only where something is replaced", replaced.replaced > 0);
    const std::string_view message = strict.error;
    FUZZ_CHECK("the message names a position", message.starts_with("position "));
    const size_t position = std::stoul(std::string(message.substr(9)));
    FUZZ_CHECK("the position is in the input", position < input.size());
    const Converted before = filter(input.substr(0, position), mode, Unconvertible::replace);
    FUZZ_CHECK("nothing before the position is replaced", before.replaced == 0);
    FUZZ_EQ("the strict filter writes the text before the position", strict.out, before.out);
    const size_t lineEnd = input.find('\n', position);
    const Converted through = filter(input.substr(0, lineEnd), mode, Unconvertible::replace);
    FUZZ_CHECK("the line of the position has a replacement", through.replaced > 0);
    return 0;
}
