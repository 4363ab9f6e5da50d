// The text filters of the grevik tool: GBK to UTF-8 and back, bytes to hex and back.
//
// Input is taken one line at a time, so a file of any size streams through in memory bounded by
// its longest line. A line feed never sits inside a GBK or UTF-8 character, so
// cutting at line feeds never splits one.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

#include "Fields.h"  // InputError

namespace grevik {

enum class TextMode { toUtf8, toGbk, hex, unhex };

// What to-utf8 and to-gbk do with a byte or character that they cannot convert exactly: a GBK
// lead byte without its trail byte, bytes that are not UTF-8, a character that GBK lacks.
enum class Unconvertible {
    stop,     // throw InputError naming its byte position; the text before it is written
    replace,  // write what the library's conversion writes for it ("?", or a near character)
};

// Writes `in` converted to `out`. to-utf8 and to-gbk keep every line feed and zero byte where it
// was and convert the text between them exactly as StringHelper's conversions do. hex writes one
// line of hex digits per input line (its bytes without the line feed); unhex turns each such line
// back into its bytes and a line feed.
// Returns the number of characters that were replaced (0 but with Unconvertible::replace).
// Throws InputError, naming the line, for an unhex line that is not an even number of hex digits,
// and with Unconvertible::stop for what cannot be converted, naming its position (bytes from the
// start of the input, from 0) and line; everything before it has been written by then.
size_t convertText(std::istream& in, std::ostream& out, TextMode mode,
                   Unconvertible unconvertible = Unconvertible::stop);

}  // namespace grevik
