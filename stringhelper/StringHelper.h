// StringHelper: static text utilities for host programs of the ship-data platform.
//
// Every function is a static member; no object is ever made. Texts are byte strings: a character
// is one byte and no function here recognises multibyte characters, except the code-page
// conversions, which convert between GBK (code page 936) and UTF-8.
//
// Ownership: every returned text or array is a new value owned by the caller. Arguments taken by
// value are the function's own copies. The functions that take a text by non-const reference or a
// buffer pointer by reference change the caller's text in place and need it untouched by other
// threads during the call.
//
// Threads: no function keeps state between calls or takes a lock, so any number of threads may
// call them at once on their own texts. Lines written to standard output by different threads may
// interleave.
//
// Errors: none are raised on purpose. Searches report absence as -1 or false, parsers read a text
// without a number as 0, and conversions substitute what they cannot convert. Running out of
// memory raises std::bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "module/Export.h"

namespace QuellarSpace {

class TEVRA_GREVIK_API StringHelper {
public:
    StringHelper() = delete;

    // ---- Numbers and their decimal texts ----
    // The texts follow the process's number conventions at the call; with the classic ones ("."
    // as decimal point, no grouping) they are as described here. Parsers read the longest leading
    // number, up to the first zero byte, and read a text without one as 0.

    // Plain decimal: "-" for negatives, no "+", no grouping, no padding.
    static std::string int2String(int value);
    // The same text as int2String for every 32-bit value; a wider value gives its plain decimal.
    static std::string long2String(long value);
    // 15 significant digits in general notation, the text of "%.15g": "12.5", "1e-05", "-0",
    // "inf". Under a host-set C++ global locale, that locale's decimal point and grouping apply.
    static std::string doubleTostring(double value);
    // Leading C white space, one sign, decimal digits; no base prefix ("0x1A" reads as 0). A
    // value outside the 32-bit range reads as the nearest bound.
    static int string2int(std::string text);
    // Exactly string2int, 32-bit range included.
    static long string2long(std::string text);
    // Exactly what the C library's strtod gives: decimal and hexadecimal forms, "inf",
    // "infinity" and "nan" in any case, the C locale's decimal point; overflow reads as an
    // infinity, underflow as the nearest tiny value or zero.
    static double stringTodouble(std::string text);

    // ---- Case, trimming, searching, replacing and splitting ----

    // ---- GBK and UTF-8, hex ----

    // ---- Time stamps, dates, identifiers and path types ----
};

}  // namespace QuellarSpace
