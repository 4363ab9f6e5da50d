// Case, trimming, searching, replacing and splitting of byte strings.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "stringhelper/StringHelper.h"

namespace QuellarSpace {

namespace {

// ASCII letters only, whatever locale the host has set: under a single-byte locale toupper would
// also change bytes 0x80 to 0xFF, which are parts of GBK and UTF-8 characters.
char upperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Positions past INT_MAX cannot be returned as int; -1 is never mistaken for a position.
int toIndex(std::size_t pos) {
    return pos == std::string::npos || pos > static_cast<std::size_t>(INT_MAX)
               ? -1
               : static_cast<int>(pos);
}

}  // namespace

std::string StringHelper::strToUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), upperByte);
    return text;
}

std::string StringHelper::strToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lowerByte);
    return text;
}

std::string StringHelper::strFirstUpper(std::string text) {
    if (!text.empty()) text.front() = upperByte(text.front());
    return text;
}

std::string StringHelper::strFirstLower(std::string text) {
    if (!text.empty()) text.front() = lowerByte(text.front());
    return text;
}

// erase never allocates, so the caller's text is either trimmed or, on any failure before it,
// left as it was.
void StringHelper::TrimLeftSpace(std::string& text) {
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
}

void StringHelper::TrimRightSpace(std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void StringHelper::TrimSpace(std::string& text) {
    TrimLeftSpace(text);
    TrimRightSpace(text);
}

int StringHelper::firstCharIndex(std::string text, char c) { return toIndex(text.find(c)); }

int StringHelper::lastCharIndex(std::string text, char c) { return toIndex(text.rfind(c)); }

bool StringHelper::isSubStr(std::string text, std::string part) {
    return text.find(part) != std::string::npos;
}

bool StringHelper::stringStartWith(std::string text, std::string prefix) {
    return text.starts_with(prefix);
}

bool StringHelper::stringEndWith(std::string text, std::string suffix) {
    return text.ends_with(suffix);
}

void StringHelper::string_replace(std::string& text, const std::string& pattern,
                                  const std::string& replacement) {
    // The empty pattern occurs everywhere; replacing it would never end.
    if (pattern.empty()) return;
    std::size_t found = text.find(pattern);
    if (found == std::string::npos) return;

    // Searching the original text from behind each occurrence gives the same occurrences as
    // searching the edited text from behind each inserted replacement, in one linear pass.
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    do {
        result.append(text, from, found - from).append(replacement);
        from = found + pattern.size();
        found = text.find(pattern, from);
    } while (found != std::string::npos);
    result.append(text, from, std::string::npos);
    text.swap(result);
}

std::vector<std::string> StringHelper::splitString(std::string text, const char* delimiters) {
    std::vector<std::string> items;
    // The text is read as zero-terminated, so it ends at its first zero byte.
    const std::string_view rest(text.c_str());
    if (rest.empty()) return items;
    if (delimiters == nullptr) {
        items.emplace_back(rest);
        return items;
    }
    const std::string_view set(delimiters);
    for (std::size_t begin = rest.find_first_not_of(set); begin != std::string_view::npos;) {
        const std::size_t end = rest.find_first_of(set, begin);
        items.emplace_back(rest.substr(begin, end - begin));
        if (end == std::string_view::npos) break;
        begin = rest.find_first_not_of(set, end);
    }
    return items;
}

}  // namespace QuellarSpace
