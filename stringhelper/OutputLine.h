// The lines that StringHelper writes to standard output. Internal to the library; safe to call
// from any thread.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

namespace QuellarSpace::detail {

// Writes `text` and an end of line to std::cout in one write, so that lines from several threads
// never mix, though they may come in any order; flushes the stream when asked.
inline void writeLine(std::string_view text, bool flush) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    std::cout.write(line.data(), std::streamsize(line.size()));
    if (flush) std::cout.flush();
}

}  // namespace QuellarSpace::detail
