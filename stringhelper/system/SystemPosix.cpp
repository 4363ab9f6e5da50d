// POSIX side of the system layer. This system has no multibyte code page of its own, so code
// page 936 stands in, converted with the Windows API's own tables (Cp936Table.inc) and its rules
// for malformed input, so that a text converts as it does on Windows, but for the two cases that
// System.h names, where the Windows converter loses text.
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "stringhelper/system/System.h"
#include "stringhelper/system/Utf8.h"

namespace QuellarSpace::sys {

namespace {

#include "stringhelper/system/Cp936Table.inc"

constexpr char kDefaultChar = '?';

// UTF-16 unit to code page 936: a double-byte code (>= 0x8140), a single byte (< 0x100), or 0
// for a unit that gives the default character.
struct EncodeTable {
    std::uint16_t code[0x10000];
};

constexpr EncodeTable buildEncodeTable() {
    EncodeTable t{};
    for (int b = 1; b < 256; ++b)
        if (kCp936Single[b] != 0) t.code[kCp936Single[b]] = static_cast<std::uint16_t>(b);
    for (int lead = 0; lead < 126; ++lead)
        for (int trail = 0; trail < 192; ++trail) {
            const std::uint16_t unit = kCp936Double[lead * 192 + trail];
            if (unit != 0)
                t.code[unit] = static_cast<std::uint16_t>((lead + 0x81) << 8 | (trail + 0x40));
        }
    for (const Cp936BestFit& fit : kCp936BestFit) t.code[fit.unit] = fit.code;
    return t;
}

constexpr EncodeTable kEncode = buildEncodeTable();

inline char* putUtf8(char* out, std::uint32_t unit) {
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | unit >> 6);
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | unit >> 12);
        *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

inline char* putCp936(char* out, char32_t cp) {
    if (cp > 0xFFFF) {
        // Each half of the surrogate pair is a unit that code page 936 lacks.
        *out++ = kDefaultChar;
        *out++ = kDefaultChar;
        return out;
    }
    const std::uint16_t code = kEncode.code[cp];
    if (code == 0) {
        *out++ = kDefaultChar;
    } else if (code < 0x100) {
        *out++ = static_cast<char>(code);
    } else {
        *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
    }
    return out;
}

// The second byte of a double-byte code of code page 936.
inline bool isGbkTrail(unsigned char b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }

}  // namespace

std::string multiByteToUtf8(const char* text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    // A pair never grows by more than half and ASCII not at all; only the single bytes 0x80 and
    // 0xFF triple, so when one comes and the room left could fall short, room for three bytes
    // per remaining byte is made.
    std::string result(n + n / 2 + 3, '\0');
    char* out = result.data();
    char* limit = out + result.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            ++i;
            continue;
        }
        std::uint16_t unit = kCp936Single[b];
        if (unit != 0) {
            ++i;
            const std::size_t rest = n - i;
            if (static_cast<std::size_t>(limit - out) < 3 + rest + rest / 2 + 1) {
                const std::size_t used = static_cast<std::size_t>(out - result.data());
                result.resize(used + 3 + 3 * rest);
                out = result.data() + used;
                limit = result.data() + result.size();
            }
        } else {
            // The byte after a lead byte may be the terminating zero: it is no trail byte.
            const unsigned char trail = in[i + 1];
            if (isGbkTrail(trail)) {
                unit = kCp936Double[(b - 0x81) * 192 + (trail - 0x40)];
                if (unit == 0) unit = kDefaultChar;
                i += 2;
            } else {
                // A stray lead byte: the byte after it is read on its own.
                unit = kDefaultChar;
                ++i;
            }
        }
        out = putUtf8(out, unit);
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

std::string utf8ToMultiByte(const char* text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    // No UTF-8 sequence, malformed or not, gives more bytes in code page 936 than it has.
    std::string result(n, '\0');
    char* out = result.data();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            ++i;
            continue;
        }
        out = putCp936(out, utf8::next(in, n, i));
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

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

double classicStrtod(const char* text) {
    // Made once and never freed: a locale object for the whole process, as the C locale is.
    static const locale_t kClassic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return kClassic != locale_t{} ? strtod_l(text, nullptr, kClassic) : std::strtod(text, nullptr);
}

}  // namespace QuellarSpace::sys
