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

    // ---- Case, trimming, searching, replacing and splitting ----

    // ---- GBK and UTF-8, hex ----

    // ---- Time stamps, dates, identifiers and path types ----
};

}  // namespace QuellarSpace
