/*
 * Shortens text to its first kQuotedBytes bytes, with a note of the full size when something was
 * cut, and joins names into a phrase.
 */
#include "Quote.h"

namespace grevik {

namespace {

std::string cutMark(std::string_view text) {
    if (text.size() <= kQuotedBytes) return {};
    return "... (cut, " + std::to_string(text.size()) + " bytes in all)";
}

}  // namespace

std::string excerpt(std::string_view text) {
    return std::string(text.substr(0, kQuotedBytes)) + cutMark(text);
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text.substr(0, kQuotedBytes)) + "'" + cutMark(text);
}

// Three names with "or" give "a, b or c"; one name stands alone, and none gives an empty string.
std::string listed(const std::vector<std::string_view>& names, const char* conjunction) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += i + 1 == names.size() ? std::string(" ") + conjunction + " " : ", ";
        out += names[i];
    }
    return out;
}

}  // namespace grevik
