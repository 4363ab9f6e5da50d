// Windows side of the system layer: the system's own code page converters, identifier generator,
// clock and file status.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <objbase.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "stringhelper/system/System.h"

namespace QuellarSpace::sys {

namespace {

// Both steps go through UTF-16 and ask for the room first; the buffers are zero-filled and one
// unit longer, so a step the system refuses leaves the text empty.
std::string convert(UINT from, UINT to, const char* text) {
    const int units = MultiByteToWideChar(from, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(units > 0 ? units : 0) + 1, L'\0');
    if (units > 0) MultiByteToWideChar(from, 0, text, -1, wide.data(), units);
    const int bytes = WideCharToMultiByte(to, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> narrow(static_cast<std::size_t>(bytes > 0 ? bytes : 0) + 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(to, 0, wide.data(), -1, narrow.data(), bytes, nullptr, nullptr);
    return std::string(narrow.data());
}

}  // namespace

std::string multiByteToUtf8(const char* text) { return convert(CP_ACP, CP_UTF8, text); }

std::string utf8ToMultiByte(const char* text) { return convert(CP_UTF8, CP_ACP, text); }

bool createGuid(Guid& guid) {
    GUID g;
    if (CoCreateGuid(&g) != S_OK) return false;
    guid.data1 = static_cast<std::uint32_t>(g.Data1);
    guid.data2 = g.Data2;
    guid.data3 = g.Data3;
    std::memcpy(guid.data4, g.Data4, sizeof guid.data4);
    return true;
}

std::int64_t currentSeconds() { return static_cast<std::int64_t>(_time64(nullptr)); }

bool localTime(std::int64_t seconds, std::tm& out) {
    const __time64_t t = static_cast<__time64_t>(seconds);
    return _localtime64_s(&out, &t) == 0;
}

LocalClock localClock() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wMinute, st.wSecond, st.wMilliseconds};
}

PathKind pathKind(const char* path) {
    struct _stat64i32 st;
    if (_stat64i32(path, &st) != 0) return PathKind::Missing;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return PathKind::Directory;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) return PathKind::Regular;
    return PathKind::Other;
}

double classicStrtod(const char* text) {
    // Made once and never freed: a locale object for the whole process, as the C locale is.
    static const _locale_t kClassic = _create_locale(LC_NUMERIC, "C");
    return kClassic != nullptr ? _strtod_l(text, nullptr, kClassic) : std::strtod(text, nullptr);
}

}  // namespace QuellarSpace::sys
