// The library's own converter between code page 936 and UTF-8, built on the Windows API's tables
// (Cp936Table.inc). It gives exactly the results that System.h states for multiByteToUtf8 and
// utf8ToMultiByte, so a text converts here as the system's converter converts it on Windows, but
// for the two cases that System.h names, where that converter loses text.
//
// The POSIX side of the system layer converts through it. Windows converts through the system's
// own converter, and the tests compare the two there, code by code.
//
// Internal to the library. Pure functions over constant tables: any thread may call them.
#pragma once

#include <string>

namespace QuellarSpace::sys::cp936 {

// Zero-terminated code page 936 text to UTF-8, up to the first zero byte.
std::string toUtf8(const char* text);

// Zero-terminated UTF-8 text to code page 936, up to the first zero byte.
std::string fromUtf8(const char* text);

}  // namespace QuellarSpace::sys::cp936
