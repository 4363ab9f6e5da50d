#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "Fields.h"
#include "stringhelper/StringHelper.h"

namespace grevik {

using QuellarSpace::StringHelper;

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string converted(const std::string& text, TextMode mode) {
    return mode == TextMode::toUtf8 ? StringHelper::GBKToUTF8(text) : StringHelper::UTF8ToGBK(text);
}

// The code-page conversions stop at a zero byte, so the text between zero bytes is converted
// piece by piece and the zero bytes are kept.
std::string convertPieces(std::string_view line, TextMode mode) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t zero = line.find('\0', start);
        out += converted(
            std::string(line.substr(start, zero == line.npos ? line.npos : zero - start)), mode);
        if (zero == line.npos) return out;
        out += '\0';
        start = zero + 1;
    }
}

unsigned char byteAt(std::string_view text, size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

bool isGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isGbkTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// The bytes that the library's GBK reading takes as one character at text[i]: a lead byte and
// the trail byte after it, or one byte (a lead byte that no trail byte follows stands alone).
size_t gbkLength(std::string_view text, size_t i) {
    return isGbkLead(byteAt(text, i)) && isGbkTrail(byteAt(text, i + 1)) ? 2 : 1;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The continuation bytes that a UTF-8 lead byte announces; 0 for a byte that starts nothing.
size_t utf8Followers(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 1;
    if (b >= 0xE0 && b <= 0xEF) return 2;
    if (b >= 0xF0 && b <= 0xF4) return 3;
    return 0;
}

// A second byte that makes the sequence overlong, a surrogate or above U+10FFFF.
bool outOfRange(unsigned char lead, unsigned char second) {
    return (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
           (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90);
}

// The bytes that the library's UTF-8 reading takes as one character, or as one malformed
// sequence that it replaces, at text[i]. The first continuation byte is taken even where it puts
// the sequence out of range; a later byte that cannot continue it ends the sequence before it.
size_t utf8Length(std::string_view text, size_t i) {
    const unsigned char lead = byteAt(text, i);
    const size_t followers = utf8Followers(lead);
    if (followers == 0 || !isContinuation(byteAt(text, i + 1))) return 1;
    if (outOfRange(lead, byteAt(text, i + 1))) return 2;
    size_t length = 2;
    while (length <= followers && isContinuation(byteAt(text, i + length))) ++length;
    return length;
}

bool wellFormedUtf8(std::string_view unit) {
    const auto lead = static_cast<unsigned char>(unit[0]);
    if (lead < 0x80) return true;
    const size_t followers = utf8Followers(lead);
    return followers != 0 && unit.size() == followers + 1 &&
           !outOfRange(lead, static_cast<unsigned char>(unit[1]));
}

// Whether the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8Length(text, i);
        if (!wellFormedUtf8(text.substr(i, length))) return false;
        i += length;
    }
    return true;
}

// A lead byte with fewer bytes after it than it needs, which the next byte cannot complete.
bool cutShort(std::string_view unit, TextMode mode) {
    const auto lead = static_cast<unsigned char>(unit[0]);
    if (mode == TextMode::toUtf8) return unit.size() == 1 && isGbkLead(lead);
    return unit.size() <= utf8Followers(lead) &&
           (unit.size() == 1 || !outOfRange(lead, static_cast<unsigned char>(unit[1])));
}

char32_t codePoint(std::string_view unit) {
    char32_t cp = static_cast<unsigned char>(unit[0]) & (0x7F >> unit.size());
    for (size_t k = 1; k < unit.size(); ++k) {
        cp = cp << 6 | (static_cast<unsigned char>(unit[k]) & 0x3F);
    }
    return cp;
}

std::string hexBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
        out += (out.empty() ? "" : " ") + std::string(hex);
    }
    return out;
}

// Whether the library converts the character `unit` exactly: GBK to UTF-8 replaces only with
// "?"; UTF-8 to GBK may also write a near character ("a" for U+00E4), which does not convert
// back to the one given.
bool exact(const std::string& unit, TextMode mode) {
    if (static_cast<unsigned char>(unit[0]) < 0x80) return true;
    if (mode == TextMode::toUtf8) return converted(unit, mode) != "?";
    return StringHelper::GBKToUTF8(StringHelper::UTF8ToGBK(unit)) == unit;
}

// Why `unit`, which `next` follows in the input (empty at its end), cannot be converted.
std::string whyNot(std::string_view unit, std::string_view next, TextMode mode) {
    if (mode == TextMode::toGbk && wellFormedUtf8(unit)) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint(unit)));
        return std::string(name) + " has no GBK code";
    }
    const std::string code = mode == TextMode::toUtf8 ? "GBK" : "UTF-8";
    if (!cutShort(unit, mode)) return hexBytes(unit) + " is not a " + code + " character";
    if (next.empty())
        return "the input ends within a " + code + " character (" + hexBytes(unit) + ")";
    return hexBytes(unit) + " followed by " + hexBytes(next) + " is not a " + code + " character";
}

// Where a line stands in the input.
struct Place {
    size_t position;  // of its first byte, from 0
    size_t number;    // from 1
    bool lineFeed;    // it ends with one, not with the input
};

// Writes one line (without its line feed) converted by to-utf8 or to-gbk; returns the
// characters replaced.
size_t convertLine(const std::string& line, const Place& place, std::ostream& out, TextMode mode,
                   Unconvertible unconvertible) {
    const std::string text = convertPieces(line, mode);
    // Most lines convert exactly, which these tests of the whole line tell; only the others are
    // read character by character.
    if (mode == TextMode::toUtf8
            ? std::count(text.begin(), text.end(), '?') == std::count(line.begin(), line.end(), '?')
            : convertPieces(text, TextMode::toUtf8) == line) {
        out << text;
        return 0;
    }
    size_t replaced = 0;
    for (size_t i = 0; i < line.size();) {
        const size_t length = mode == TextMode::toUtf8 ? gbkLength(line, i) : utf8Length(line, i);
        const std::string unit = line.substr(i, length);
        i += length;
        if (exact(unit, mode)) continue;
        if (unconvertible == Unconvertible::replace) {
            ++replaced;
            continue;
        }
        out << convertPieces(std::string_view(line).substr(0, i - length), mode);
        const std::string next = i < line.size() ? line.substr(i, 1) : place.lineFeed ? "\n" : "";
        throw InputError("position " + std::to_string(place.position + i - length) + " (line " +
                         std::to_string(place.number) + "): " + whyNot(unit, next, mode) +
                         (mode == TextMode::toUtf8 && isUtf8(line)
                              ? " (the line is UTF-8 already, which needs no to-utf8)"
                              : "") +
                         "; the text before it was written (--replace converts as the library "
                         "does, with ? for what it cannot convert)");
    }
    out << text;
    return replaced;
}

}  // namespace

size_t convertText(std::istream& in, std::ostream& out, TextMode mode,
                   Unconvertible unconvertible) {
    std::string line;
    size_t replaced = 0;
    size_t position = 0;  // of the line's first byte in the input
    for (size_t number = 1; std::getline(in, line); ++number) {
        // getline sets eof only when the last line has no line feed of its own.
        const bool lineFeed = !in.eof();
        switch (mode) {
            case TextMode::toUtf8:
            case TextMode::toGbk:
                replaced +=
                    convertLine(line, {position, number, lineFeed}, out, mode, unconvertible);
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
        position += line.size() + (lineFeed ? 1 : 0);
    }
    return replaced;
}

}  // namespace grevik
