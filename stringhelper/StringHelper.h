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

    // GBK is the system's multibyte code page, code page 936 where the system has none of its
    // own. The four conversions read their argument up to its first zero byte and never fail:
    // malformed input and characters the target lacks come out as U+FFFD in UTF-8 and "?" in GBK,
    // exactly as the Windows converters give them.

    // The GBK text `gbk` in UTF-8.
    static std::string GBKToUTF8(const std::string& gbk);
    // Rewrites the zero-terminated GBK text at `text` as UTF-8: the converted bytes and one zero
    // over the start of the buffer, the rest of it untouched. The buffer must have room; UTF-8
    // takes three bytes for a two-byte Chinese character. The pointer itself is not changed.
    static void GBKToUTF8(char*& text);
    // The UTF-8 text `utf8` in GBK.
    static std::string UTF8ToGBK(const std::string& utf8);
    // Rewrites the zero-terminated UTF-8 text at `text` as GBK, as GBKToUTF8(char*&) does; GBK is
    // never longer than the UTF-8 it comes from.
    static void UTF8ToGBK(char*& text);
    // Every byte of `data`, zero bytes included, as two uppercase hex digits. Also writes the
    // digits and an end of line to standard output and flushes it.
    static std::string StringToHex(const std::string& data);
    // The bytes that `hex` spells, one per group of two characters (the last group may be one):
    // each group read as strtol reads base 16 (white space, a sign, either case; no digit reads
    // as 0), its low eight bits kept.
    static std::string HexToStr(const std::string& hex);

    // ---- Time stamps, dates, identifiers and path types ----
};

}  // namespace QuellarSpace
