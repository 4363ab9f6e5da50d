// The operating-system services under StringHelper's code-page, time, identifier and path
// functions. SystemPosix.cpp and SystemWin32.cpp implement it; the build compiles the one that
// fits the platform, and no other file of the library includes system headers.
//
// Internal to the library. Every function keeps no state and may be called from any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace QuellarSpace::sys {

// Converts zero-terminated text between the system's multibyte code page (code page 936 where
// the system has none of its own) and UTF-8, as the Windows converters do: what cannot be
// converted is substituted ("?" or U+FFFD), never refused. Reads up to the first zero byte.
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

// What strtod reads at the start of `text` in the C locale, whatever locale the process has set.
double classicStrtod(const char* text);

}  // namespace QuellarSpace::sys
