// Windows side of the system layer: the system's own code page converters, identifier generator,
// clock and file status.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <objbase.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "stringhelper/system/System.h"
#include "stringhelper/system/Utf8.h"

namespace QuellarSpace::sys {

namespace {

// UTF-16 to `to`, asking for the room first; a step the system refuses gives an empty text.
std::string narrow(UINT to, const std::wstring& wide) {
    if (wide.empty()) return {};
    const int units = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, result.data(), bytes, nullptr, nullptr);
    return result;
}

// 100-nanosecond intervals from 1601 to 1970, the two epochs of the system's clock and of time_t.
constexpr std::int64_t kEpochOffset = 116444736000000000;

// The system's clock in milliseconds since 1970. It counts in UTC: the local time is always the
// C runtime's view of it, so that every field of a stamp comes from one zone.
std::int64_t nowMilliseconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const std::int64_t ticks = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
    return (ticks - kEpochOffset) / 10000;
}

// Whether the byte before `end` is the second byte of a double-byte character: a '\' there is no
// separator. Only a walk from the start tells lead and trail bytes apart.
bool endsInTrailByte(const char* path, std::size_t end) {
    bool trail = false;
    for (std::size_t i = 0; i < end; ++i) {
        trail = false;
        if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(path[i])) && i + 1 < end) {
            ++i;
            trail = true;
        }
    }
    return trail;
}

// strtod as the C runtime reads it, and whether it found a number.
double strtodOf(const char* text, bool& converted) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    converted = end != text;
    return value;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The second byte of a double-byte code of code page 936.
bool isGbkTrail(unsigned char b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }

void appendWide(std::wstring& wide, const char* bytes, std::size_t count) {
    if (count == 0) return;
    const int size = static_cast<int>(count);
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes, size, nullptr, 0);
    if (units <= 0) return;
    const std::size_t used = wide.size();
    wide.resize(used + static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_ACP, 0, bytes, size, wide.data() + used, units);
}

}  // namespace

std::string multiByteToUtf8(const char* text) {
    // The converter lets a lead byte take the byte after it even when that can be no trail byte
    // ("\xD6\n" loses its line feed). Such a stray lead byte becomes "?" here, and the converter
    // sees only the runs between them.
    const std::size_t n = std::strlen(text);
    std::wstring wide;
    wide.reserve(n);
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 || !IsDBCSLeadByteEx(CP_ACP, b)) {
            ++i;
        } else if (isGbkTrail(static_cast<unsigned char>(text[i + 1]))) {
            i += 2;
        } else {
            appendWide(wide, text + run, i - run);
            wide.push_back(L'?');
            run = ++i;
        }
    }
    appendWide(wide, text + run, n - run);
    return narrow(CP_UTF8, wide);
}

std::string utf8ToMultiByte(const char* text) {
    // The converter's own UTF-8 reading loses valid bytes after a cut sequence (see Utf8.h).
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    std::wstring wide;
    wide.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        if (in[i] < 0x80) {
            wide.push_back(static_cast<wchar_t>(in[i++]));
            continue;
        }
        const char32_t cp = utf8::next(in, n, i);
        if (cp > 0xFFFF) {
            wide.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(cp));
        }
    }
    return narrow(CP_ACP, wide);
}

bool createGuid(Guid& guid) {
    GUID g;
    if (CoCreateGuid(&g) != S_OK) return false;
    guid.data1 = static_cast<std::uint32_t>(g.Data1);
    guid.data2 = g.Data2;
    guid.data3 = g.Data3;
    std::memcpy(guid.data4, g.Data4, sizeof guid.data4);
    return true;
}

std::int64_t currentSeconds() { return nowMilliseconds() / 1000; }

bool localTime(std::int64_t seconds, std::tm& out) {
    const __time64_t t = static_cast<__time64_t>(seconds);
    return _localtime64_s(&out, &t) == 0;
}

LocalClock localClock() {
    const std::int64_t ms = nowMilliseconds();
    std::tm local{};
    localTime(ms / 1000, local);
    return {local.tm_min, local.tm_sec, static_cast<int>(ms % 1000)};
}

PathKind pathKind(const char* path) {
    // The C runtime finds no status for "dir\" or "dir/"; a root ("\", "C:\") keeps its separator.
    std::string trimmed(path);
    std::size_t keep = trimmed.size() >= 2 && trimmed[1] == ':' ? 3 : 1;
    while (trimmed.size() > keep && isSeparator(trimmed.back()) &&
           !endsInTrailByte(trimmed.c_str(), trimmed.size())) {
        trimmed.pop_back();
    }
    struct _stat64i32 st;
    if (_stat64i32(trimmed.c_str(), &st) != 0) return PathKind::Missing;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return PathKind::Directory;
    // A path that ends in a separator names a directory, as POSIX reads it: "file\" is none.
    if (trimmed.size() != std::strlen(path)) return PathKind::Missing;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) return PathKind::Regular;
    return PathKind::Other;
}

double classicStrtod(const char* text, bool& converted) {
    // mingw-w64's strtod reads the decimal point of the C locale, and the runtime's _strtod_l
    // reads neither hexadecimal nor "inf" and "nan". Under another locale the text is handed to
    // strtod as that locale writes it: cut at the locale's own point (where the classic reading
    // stops) and with "." turned into that point.
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    if (name == nullptr || std::strcmp(name, "C") == 0) return strtodOf(text, converted);
    const char* point = std::localeconv()->decimal_point;
    if (point == nullptr || std::strcmp(point, ".") == 0) return strtodOf(text, converted);
    std::string local(text);
    local.resize(std::min(local.size(), local.find(point)));
    if (const std::size_t dot = local.find('.'); dot != std::string::npos) {
        local.replace(dot, 1, point);
    }
    return strtodOf(local.c_str(), converted);
}

}  // namespace QuellarSpace::sys
