// StringHelper: static text utilities for host programs of the ship-data platform.
//
// Every function is a static member and needs no object; host code may still make a
// StringHelper, which holds nothing, and call them through it. Texts are byte strings: a character
// is one byte and no function here recognises multibyte characters, except the code-page
// conversions, which convert between GBK (code page 936) and UTF-8.
//
// Ownership: every returned text or array is a new value owned by the caller. Arguments taken by
// value are the function's own copies. The functions that take a text by non-const reference or a
// buffer pointer by reference change the caller's text in place and need it untouched by other
// threads during the call.
//
// Threads: no function keeps state between calls or takes a lock, so any number of threads may
// call them at once on their own texts. Each line written to standard output goes out in one
// write, so lines from different threads never mix, though they may come in any order.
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
    // ---- Numbers and their decimal texts ----
    // The texts follow the process's number conventions at the call; with the classic ones ("."
    // as decimal point, no grouping) they are as described here. Parsers read the longest leading
    // number, up to the first zero byte, and read a text without one as 0.

    // Plain decimal: "-" for negatives, no "+", no grouping, no padding.
    static std::string int2String(int value);
    // The same text as int2String for every 32-bit value; a wider value gives its plain decimal.
    static std::string long2String(long value);
    // 15 significant digits in general notation, the text of "%.15g": "12.5", "1e-05", "-0",
    // "inf". Under a host-set C++ global locale, that locale's decimal point and grouping apply,
    // and the whole text is kept where the locale groups digits with a space: fr_FR gives
    // "1 234 567,5" for 1234567.5, not its first word "1".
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

    // The text with its ASCII letters made uppercase or lowercase, whatever locale the host has
    // set; every other byte, 0x80 to 0xFF and bytes behind a zero byte included, comes back as it
    // was.
    static std::string strToUpper(std::string text);
    static std::string strToLower(std::string text);
    // The text with only its first byte made uppercase or lowercase.
    static std::string strFirstUpper(std::string text);
    static std::string strFirstLower(std::string text);

    // Remove the leading and/or trailing spaces (the byte 0x20 only) from the caller's text. The
    // text is changed in one final step that cannot fail, so it is either trimmed or untouched.
    static void TrimSpace(std::string& text);
    static void TrimLeftSpace(std::string& text);
    static void TrimRightSpace(std::string& text);

    // Position of the first or last byte equal to c, or -1 when there is none. A position that
    // does not fit in int (texts of 2^31 bytes or more) is reported as -1 too.
    static int firstCharIndex(std::string text, char c);
    static int lastCharIndex(std::string text, char c);
    // Exact byte comparisons; the empty part, prefix or suffix matches every text.
    static bool isSubStr(std::string text, std::string part);
    static bool stringStartWith(std::string text, std::string prefix);
    static bool stringEndWith(std::string text, std::string suffix);

    // Replaces every occurrence of pattern in text, left to right and without overlap; inserted
    // replacements are not searched again. An empty pattern leaves the text as it was. If memory
    // runs out, the text is left as it was.
    static void string_replace(std::string& text, const std::string& pattern,
                               const std::string& replacement);
    // The non-empty items of text, up to its first zero byte, between bytes of the zero-terminated
    // set delimiters. A null set splits at nothing: one item, the text up to its first zero byte.
    // Keeps no state between calls, so threads may split at the same time.
    static std::vector<std::string> splitString(std::string text, const char* delimiters);

    // ---- GBK and UTF-8, hex ----

    // GBK is the system's multibyte code page, code page 936 where the system has none of its
    // own. The four conversions read their argument up to its first zero byte and never fail; what
    // they cannot convert becomes "?", as the Windows converters give it:
    //   - GBKToUTF8: a lead byte (0x81 to 0xFE) that no second byte (0x40 to 0x7E, 0x80 to 0xFE)
    //     follows becomes "?" in the UTF-8 text, and the byte after it is kept: "\xD6\n" gives
    //     "?\n".
    //   - UTF8ToGBK: malformed UTF-8 and characters that GBK lacks become "?", and a character
    //     beyond U+FFFF becomes "??". A sequence cut short keeps the bytes after it: "\xF0" "A"
    //     gives "?A".

    // The GBK text `gbk` in UTF-8.
    static std::string GBKToUTF8(const std::string& gbk);
    // Rewrites the zero-terminated GBK text at `text` as UTF-8: the converted bytes and one zero
    // over the start of the buffer, the rest of it untouched. The buffer must have room: UTF-8
    // takes up to three bytes for every byte of GBK (a two-byte Chinese character gives three,
    // and so do the single bytes 0x80 and 0xFF), so 3 * length + 1 bytes always suffice. The
    // pointer itself is not changed.
    static void GBKToUTF8(char*& text);
    // The UTF-8 text `utf8` in GBK.
    static std::string UTF8ToGBK(const std::string& utf8);
    // Rewrites the zero-terminated UTF-8 text at `text` as GBK, as GBKToUTF8(char*&) does; GBK is
    // never longer than the UTF-8 it comes from, so the text's own buffer always has room.
    static void UTF8ToGBK(char*& text);
    // Every byte of `data`, zero bytes included, as two uppercase hex digits. Also writes the
    // digits and an end of line to standard output and flushes it.
    static std::string StringToHex(const std::string& data);
    // The bytes that `hex` spells, one per group of two characters (the last group may be one):
    // each group read as strtol reads base 16 (white space, a sign, either case; no digit reads
    // as 0), its low eight bits kept.
    static std::string HexToStr(const std::string& hex);

    // ---- Time stamps, dates, identifiers and path types ----
    // All times are local. Y, M, D, h, m, s: digits of year (four), month, day, hour (24-hour
    // clock), minute and second (two each); f: the milliseconds in plain decimal, one to three
    // digits.

    // The current time by `type`: 1 YYYYMMDDhhmmss, 2 YYYY-MM-DD-hh-mm-ss, 3 YYYYMMDD,
    // 4 YYMMDDhhmmss, 5 MMDDhhmmss, 6 minute, second and milliseconds in plain decimal run
    // together ("5742" at 09:05:07.042), 7 YYYY-MM-DD hh:mm:ss.f; any other YYYY-MM-DD hh:mm:ss.
    // The milliseconds are read after the rest, so across a second's end they belong to the next.
    static std::string currTimeStr(int type);
    // The date YYYYMMDD that is `days` times 86400 seconds from now (negative for the past).
    static std::string dateTo(int days);
    // A new random identifier "XXXXXXXX-XXXX-4xxx-YXXX-XXXXXXXXXXXX", its third group in lowercase,
    // also written to standard output as the line "guid: " and the identifier. When the system
    // gives none, writes "create guid error" to standard error and returns "error".
    static std::string createGUID();
    // 0 for a directory, 1 for a regular file, -1 for anything else (device, pipe, socket), -2 when
    // the path's status cannot be read; the path is read up to its first zero byte. Writes one
    // line to standard output: "it's a directory", "it's a file", "not file not directory" or
    // "error, doesn't exist". On Windows, whose C runtime finds no status for "dir\" or "dir/",
    // separators ('\' or '/') at the end are set aside before the status is read (a root such as
    // "\" or "C:\" keeps its own): such a path that names a directory is 0, and one that names a
    // file is -2, as on POSIX, where "file/" names nothing.
    static int pathType(std::string path);
};

}  // namespace QuellarSpace
