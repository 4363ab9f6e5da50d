// Code page 936 to and from UTF-8 with the Windows API's own tables and its rules for malformed
// input. Long texts are read a word at a time where they are ASCII, and a lead byte and the byte
// after it are looked up as one pair.
#include "stringhelper/system/Cp936.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "stringhelper/system/Utf8.h"

namespace QuellarSpace::sys::cp936 {

namespace {

#include "stringhelper/system/Cp936Table.inc"

constexpr char kDefaultChar = '?';

// UTF-16 unit to code page 936: the bytes of its code in the order they are written, the first in
// the low eight bits (a single byte leaves the high ones 0), the default character for a unit
// that code page 936 lacks. A code is two bytes when its first is a lead byte.
struct EncodeTable {
    std::uint16_t bytes[0x10000];
};

constexpr EncodeTable buildEncodeTable() {
    struct {
        std::uint16_t code[0x10000];
    } t{};
    for (int b = 1; b < 256; ++b)
        if (kCp936Single[b] != 0) t.code[kCp936Single[b]] = static_cast<std::uint16_t>(b);
    for (int lead = 0; lead < 126; ++lead)
        for (int trail = 0; trail < 192; ++trail) {
            const std::uint16_t unit = kCp936Double[lead * 192 + trail];
            if (unit != 0)
                t.code[unit] = static_cast<std::uint16_t>((lead + 0x81) << 8 | (trail + 0x40));
        }
    for (const Cp936BestFit& fit : kCp936BestFit) t.code[fit.unit] = fit.code;
    EncodeTable e{};
    for (int unit = 0; unit < 0x10000; ++unit) {
        const std::uint16_t code =
            t.code[unit] != 0 ? t.code[unit] : static_cast<unsigned char>(kDefaultChar);
        e.bytes[unit] =
            code > 0xFF ? static_cast<std::uint16_t>(code >> 8 | (code & 0xFF) << 8) : code;
    }
    return e;
}

constexpr EncodeTable kEncode = buildEncodeTable();

constexpr char* putUtf8(char* out, std::uint32_t unit) {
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

// The lead bytes of code page 936; every other byte is a character of its own.
constexpr bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

constexpr bool leadBytesAreTheUnmapped() {
    for (int b = 1; b < 256; ++b)
        if (isLeadByte(static_cast<unsigned char>(b)) != (kCp936Single[b] == 0)) return false;
    return true;
}
static_assert(leadBytesAreTheUnmapped());

// Whether a lead byte takes the byte after it: when that byte is the second byte of a double-byte
// code, also when the pair is unassigned. A lead byte before any other byte, the terminating zero
// included, is a stray one: the byte after it is read on its own.
constexpr bool takesTrail(unsigned char trail) {
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF;
}

// What a lead byte and the byte after it give in UTF-8, for every such byte: the UTF-8 bytes in
// the order they are written and, from kLengthShift on, their count; kStray where the lead byte
// does not take that byte.
struct PairTable {
    static constexpr int kLengthShift = 24;
    static constexpr std::uint32_t kStray = 0x80000000u;
    std::uint32_t entry[126 * 256];
};

constexpr std::uint32_t packUtf8(std::uint32_t unit) {
    char bytes[3] = {};
    const auto length = static_cast<std::uint32_t>(putUtf8(bytes, unit) - bytes);
    std::uint32_t packed = 0;
    for (std::uint32_t k = 0; k < length; ++k)
        packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    return packed | length << PairTable::kLengthShift;
}

constexpr PairTable buildPairTable() {
    PairTable t{};
    for (int lead = 0; lead < 126; ++lead)
        for (int trail = 0; trail < 256; ++trail) {
            if (!takesTrail(static_cast<unsigned char>(trail))) {
                t.entry[lead * 256 + trail] = PairTable::kStray;
                continue;
            }
            const std::uint16_t unit = kCp936Double[lead * 192 + (trail - 0x40)];
            t.entry[lead * 256 + trail] = packUtf8(unit != 0 ? unit : kDefaultChar);
        }
    return t;
}

constexpr PairTable kPairs = buildPairTable();

// Writes the code of a UTF-16 unit in code page 936: its code, or the default character. Always
// stores two bytes, of which one or two are the code's.
inline char* putCp936Unit(char* out, std::uint16_t unit) {
    const std::uint16_t bytes = kEncode.bytes[unit];
    out[0] = static_cast<char>(bytes & 0xFF);
    out[1] = static_cast<char>(bytes >> 8);
    return out + 1 + isLeadByte(static_cast<unsigned char>(bytes & 0xFF));
}

inline char* putCp936(char* out, char32_t cp) {
    if (cp > 0xFFFF) {
        // Each half of the surrogate pair is a unit that code page 936 lacks.
        *out++ = kDefaultChar;
        *out++ = kDefaultChar;
        return out;
    }
    return putCp936Unit(out, static_cast<std::uint16_t>(cp));
}

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

inline std::uint64_t load8(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The index of the first byte of a word, in memory order, that has its high bit set.
inline std::size_t firstHighByte(std::uint64_t highBits) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(highBits)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(highBits)) / 8;
    }
}

// The length of the run of ASCII bytes that starts `in[0, n)`, read a word at a time.
inline std::size_t asciiRun(const unsigned char* in, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        if (((load8(in + i) | load8(in + i + 8) | load8(in + i + 16) | load8(in + i + 24)) &
             kHighBits) != 0)
            break;
    }
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t high = load8(in + i) & kHighBits;
        if (high != 0) return i + firstHighByte(high);
    }
    while (i < n && in[i] < 0x80) ++i;
    return i;
}

// Copies the ASCII run that starts at `in[i]` (i < n, in[i] < 0x80) to `out`, which has room for
// at least as many bytes as are left of the input; advances both past it.
inline void copyAscii(const unsigned char* in, std::size_t n, std::size_t& i, char*& out) {
    // Short runs between Chinese characters are the common case: one word settles most of them.
    if (i + 8 <= n) {
        const std::uint64_t word = load8(in + i);
        const std::uint64_t high = word & kHighBits;
        std::memcpy(out, &word, sizeof word);
        if (high != 0) {
            const std::size_t run = firstHighByte(high);
            i += run;
            out += run;
            return;
        }
        i += 8;
        out += 8;
    }
    const std::size_t run = asciiRun(in + i, n - i);
    std::memcpy(out, in + i, run);
    i += run;
    out += run;
}

}  // namespace

namespace {

// Converts in[i, n) to UTF-8 at `out`. `room(out, rest)` is asked before each single byte that
// triples, with `rest` bytes of input left after it, and returns where to go on writing.
template <typename Room>
char* gbkToUtf8(const unsigned char* in, std::size_t n, std::size_t i, char* out, Room room) {
    while (i < n) {
        const unsigned char b = in[i];
        if (isLeadByte(b)) {
            // in[i + 1] is at most the terminating zero.
            const std::uint32_t e = kPairs.entry[(b - 0x81) * 256 + in[i + 1]];
            if (e == PairTable::kStray) {
                *out++ = kDefaultChar;
                ++i;
                continue;
            }
            // One store of the whole entry: its low three bytes are the UTF-8 bytes in memory
            // order, and what lands past the character is written over next or cut off.
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out, &e, sizeof e);
            } else {
                for (int k = 0; k < 3; ++k) out[k] = static_cast<char>(e >> (8 * k));
            }
            out += e >> PairTable::kLengthShift;
            i += 2;
            continue;
        }
        if (b < 0x80) {
            copyAscii(in, n, i, out);
            continue;
        }
        // 0x80 and 0xFF, single bytes that triple.
        ++i;
        out = room(out, n - i);
        out = putUtf8(out, kCp936Single[b]);
    }
    return out;
}

// Texts up to this long are converted on the stack, and their result allocated once at its size.
constexpr std::size_t kShortText = 256;

}  // namespace

std::string toUtf8(const char* text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    const std::size_t i = asciiRun(in, n);
    if (i == n) return std::string(text, n);
    if (n <= kShortText) {
        // Three bytes for every byte, the most any text can take, and a word more.
        char buffer[3 * kShortText + 8];
        std::memcpy(buffer, in, i);
        char* end = gbkToUtf8(in, n, i, buffer + i, [](char* out, std::size_t) { return out; });
        return std::string(buffer, end);
    }
    // A pair never grows by more than half and ASCII not at all; only the single bytes 0x80 and
    // 0xFF triple, so when one comes and the room left could fall short, room for three bytes
    // per remaining byte is made. The room left always covers a word more than is needed, so
    // whole words and packed characters may be stored.
    std::string result(n + n / 2 + 3 + 8, '\0');
    std::memcpy(result.data(), in, i);
    char* end = gbkToUtf8(in, n, i, result.data() + i, [&](char* out, std::size_t rest) {
        if (static_cast<std::size_t>(result.data() + result.size() - out) <
            3 + rest + rest / 2 + 1 + 8) {
            const std::size_t used = static_cast<std::size_t>(out - result.data());
            result.resize(used + 3 + 3 * rest + 8);
            out = result.data() + used;
        }
        return out;
    });
    result.resize(static_cast<std::size_t>(end - result.data()));
    return result;
}

namespace {

// Converts in[i, n) to code page 936 at `out`, which has room for n - i bytes and a word more:
// no UTF-8 sequence, malformed or not, gives more bytes in code page 936 than it has.
char* utf8ToCp936(const unsigned char* in, std::size_t n, std::size_t i, char* out) {
    while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            copyAscii(in, n, i, out);
            continue;
        }
        // Chinese text is mostly runs of well-formed three-byte sequences, each read as one word
        // while four bytes, the terminating zero included, are left to read.
        if constexpr (std::endian::native == std::endian::little) {
            bool converted = false;
            while (i + 3 <= n) {
                std::uint32_t word;
                std::memcpy(&word, in + i, sizeof word);
                if ((word & 0xC0C0F0) != 0x8080E0) break;
                const std::uint32_t cp =
                    (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
                if (cp < 0x800 || (cp & 0xF800) == 0xD800) break;  // overlong or a surrogate
                out = putCp936Unit(out, static_cast<std::uint16_t>(cp));
                i += 3;
                converted = true;
            }
            if (converted) continue;
        }
        out = putCp936(out, utf8::next(in, n, i));
    }
    return out;
}

}  // namespace

std::string fromUtf8(const char* text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    const std::size_t i = asciiRun(in, n);
    if (i == n) return std::string(text, n);
    if (n <= kShortText) {
        char buffer[kShortText + 8];
        std::memcpy(buffer, in, i);
        return std::string(buffer, utf8ToCp936(in, n, i, buffer + i));
    }
    std::string result(n + 8, '\0');
    std::memcpy(result.data(), in, i);
    result.resize(
        static_cast<std::size_t>(utf8ToCp936(in, n, i, result.data() + i) - result.data()));
    return result;
}

}  // namespace QuellarSpace::sys::cp936
