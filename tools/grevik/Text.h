// The text filters of the grevik tool: GBK to UTF-8 and back, bytes to hex and back.
//
// Input is taken one line at a time, so a file of any size streams through in memory bounded by
// its longest line. A line feed never sits inside a GBK or UTF-8 character, so
// cutting at line feeds never splits one.
#pragma once

#include <istream>
#include <ostream>

namespace grevik {

enum class TextMode { toUtf8, toGbk, hex, unhex };

// Writes `in` converted to `out`. to-utf8 and to-gbk keep every line feed and zero byte where it
// was and convert the text between them. hex writes one line of hex digits per input line (its
// bytes without the line feed); unhex turns each such line back into its bytes and a line feed.
// Throws InputError, naming the line, for an unhex line that is not an even number of hex digits;
// the lines before it have been written by then.
void convertText(std::istream& in, std::ostream& out, TextMode mode);

}  // namespace grevik
