// The operating-system services under StringHelper's code-page, time, identifier and path
// functions, and the C library's real-number parser in the classic locale, which the row mapping
// reads its value texts with. SystemPosix.cpp and SystemWin32.cpp implement it; the build
// compiles the one that fits the platform. Beside them, the system layer holds the library's own
// code page 936 converter (Cp936.h, compiled on both systems) and the read of the rounding mode
// (RoundingMode.h). No other file of the library includes system headers or reads the machine's
// state, except module/ModuleEntry.cpp, the library's load-time entry, which on Windows is a
// DllMain and needs <windows.h>.
//
// Internal to the library. No function keeps state from one call to the next (classicStrtod makes
// its locale object once, for the whole process), and every one may be called from any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace QuellarSpace::sys {

// Converts zero-terminated text between the system's multibyte code page (code page 936 where
// the system has none of its own) and UTF-8, as the Windows converters do, except where noted:
// what cannot be converted is substituted, never refused. Reads up to the first zero byte. Both
// implementations give exactly these results:
//
// multiByteToUtf8, code page 936 to UTF-8, from the start of the text:
//   - 0x00 to 0x7F is that character; 0x80 is U+20AC and 0xFF is U+F8F5.
//   - A lead byte 0x81 to 0xFE followed by a trail byte (0x40 to 0x7E or 0x80 to 0xFE) is the
//     pair's character, or one "?" for the pair if it were unassigned (all 23,940 are assigned).
//   - A lead byte followed by anything else (0x00 to 0x3F, 0x7F, 0xFF, or the end of the text) is
//     one "?" for the lead byte alone; the byte after it is then read on its own, so
//     "\xD6\n\xD6\xD0" gives "?\n" and the character. (The Windows converter, as run under Wine,
//     lets the lead byte swallow that byte; that loses text, so it is not copied.)
// utf8ToMultiByte, UTF-8 to code page 936:
//   - A well-formed character is its code page 936 code, a best fit where Windows has one
//     (Cp936Table.inc), else "?"; a character beyond U+FFFF is "??", one per UTF-16 half.
//   - A byte that starts no sequence (0x80 to 0xC1, 0xF5 to 0xFF) is one "?".
//   - A lead byte (0xC2 to 0xF4) is one "?" when a byte outside 0x80 to 0xBF (no continuation
//     byte), or the end of the text, comes before all the continuation bytes it announces; that
//     byte is then read again on its own: "\xF0\x41" and "\xE4\xB8\x41" give "?A". (The converter
//     under Wine lets a sequence cut short by the end swallow every byte left; that loses text, so
//     it is not copied.)
//   - The first continuation byte is taken even when it makes the sequence overlong, a surrogate
//     or above U+10FFFF (after 0xE0 below 0xA0, after 0xED from 0xA0, after 0xF0 below 0x90,
//     after 0xF4 from 0x90): the two bytes are one "?" and the bytes after them are read on their
//     own, so "\xE0\x80\x80" gives "??".
std::string multiByteToUtf8(const char* text);
std::string utf8ToMultiByte(const char* text);

// A 128-bit identifier in the four-field layout.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// Fills `guid` with a new random (version 4) identifier; false when the system has none to give.
bool createGuid(Guid& guid);

// The current calendar time in whole seconds since 1970.
std::int64_t currentSeconds();

// `seconds` since 1970 as local broken-down time; false when the system cannot convert it.
bool localTime(std::int64_t seconds, std::tm& out);

// The local time of day read with milliseconds.
struct LocalClock {
    int minute;
    int second;
    int millisecond;
};
LocalClock localClock();

enum class PathKind { Missing, Directory, Regular, Other };

// The kind of what `path` (zero-terminated, in the multibyte code page) names; Missing when its
// status cannot be read for whatever reason.
PathKind pathKind(const char* path);

// What strtod reads at the start of `text` in the C locale, whatever locale the process has set;
// `converted` tells whether it found a number. The value is the system's strtod's as it is: the
// library evens out where systems differ (NumberText.cpp).
double classicStrtod(const char* text, bool& converted);

}  // namespace QuellarSpace::sys
