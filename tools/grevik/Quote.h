// Quoting of input texts in grevik's messages, and lists of names in them.
//
// A message names what was wrong with an input, never the whole input: a text beyond
// kQuotedBytes bytes is cut and marked as cut, so that a hostile name or value of any size gives
// a message of bounded size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace grevik {

inline constexpr size_t kQuotedBytes = 80;

// The text itself, or its first kQuotedBytes bytes followed by "... (cut, N bytes in all)".
std::string excerpt(std::string_view text);

// The excerpt in single quotes: 'text', or 'first 80 bytes'... (cut, N bytes in all).
std::string quoted(std::string_view text);

// "a, b and c", with `conjunction` ("and", "or") before the last name.
std::string listed(const std::vector<std::string_view>& names, const char* conjunction);

}  // namespace grevik
