// POSIX side of the system layer. This system has no multibyte code page of its own, so code
// page 936 stands in, through the library's own converter (Cp936.h), which converts a text as
// Windows does.
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "stringhelper/system/Cp936.h"
#include "stringhelper/system/System.h"

namespace QuellarSpace::sys {

std::string multiByteToUtf8(const char* text) { return cp936::toUtf8(text); }

std::string utf8ToMultiByte(const char* text) { return cp936::fromUtf8(text); }

bool createGuid(Guid& guid) {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t r = getrandom(bytes + got, sizeof bytes - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    std::memcpy(&guid.data1, bytes, 4);
    std::memcpy(&guid.data2, bytes + 4, 2);
    std::memcpy(&guid.data3, bytes + 6, 2);
    std::memcpy(guid.data4, bytes + 8, 8);
    // Version 4 (random) and the RFC 4122 variant, as the Windows generator marks them.
    guid.data3 = static_cast<std::uint16_t>((guid.data3 & 0x0FFF) | 0x4000);
    guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);
    return true;
}

std::int64_t currentSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

bool localTime(std::int64_t seconds, std::tm& out) {
    const time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

LocalClock localClock() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    const time_t t = ts.tv_sec;
    localtime_r(&t, &local);
    return {local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
}

PathKind pathKind(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return PathKind::Missing;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    return PathKind::Other;
}

double classicStrtod(const char* text, bool& converted) {
    // Made once and never freed: a locale object for the whole process, as the C locale is.
    static const locale_t kClassic = newlocale(LC_ALL_MASK, "C", locale_t{});
    char* end = nullptr;
    const double value =
        kClassic != locale_t{} ? strtod_l(text, &end, kClassic) : std::strtod(text, &end);
    converted = end != text;
    return value;
}

}  // namespace QuellarSpace::sys
