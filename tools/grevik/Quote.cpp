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

}  // namespace grevik
