#include "Text.h"

#include <string>

#include "Fields.h"
#include "stringhelper/StringHelper.h"

namespace grevik {

using QuellarSpace::StringHelper;

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The code-page conversions stop at a zero byte, so the text between zero bytes is converted
// piece by piece and the zero bytes are kept.
void convertPieces(const std::string& line, std::ostream& out, TextMode mode) {
    size_t start = 0;
    for (;;) {
        const size_t zero = line.find('\0', start);
        const std::string piece = line.substr(start, zero == line.npos ? line.npos : zero - start);
        out << (mode == TextMode::toUtf8 ? StringHelper::GBKToUTF8(piece)
                                         : StringHelper::UTF8ToGBK(piece));
        if (zero == line.npos) return;
        out << '\0';
        start = zero + 1;
    }
}

}  // namespace

void convertText(std::istream& in, std::ostream& out, TextMode mode) {
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        // getline sets eof only when the last line has no line feed of its own.
        const bool lineFeed = !in.eof();
        switch (mode) {
            case TextMode::toUtf8:
            case TextMode::toGbk:
                convertPieces(line, out, mode);
                if (lineFeed) out << '\n';
                break;
            case TextMode::hex:
                out << StringHelper::StringToHex(line) << '\n';
                break;
            case TextMode::unhex: {
                if (line.ends_with('\r')) line.pop_back();
                for (size_t i = 0; i < line.size(); ++i) {
                    if (!isHexDigit(line[i])) {
                        throw InputError("line " + std::to_string(number) + ", column " +
                                         std::to_string(i + 1) + ": not a hex digit");
                    }
                }
                if (line.size() % 2 != 0) {
                    throw InputError("line " + std::to_string(number) +
                                     ": an odd number of hex digits");
                }
                out << StringHelper::HexToStr(line) << '\n';
                break;
            }
        }
    }
}

}  // namespace grevik
