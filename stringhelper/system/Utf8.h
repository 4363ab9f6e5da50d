// Reading UTF-8 one character at a time, with the substitution rules of both sides of the system
// layer, so that a malformed text gives the same result on every system.
//
// Internal to the library; stateless.
#pragma once

#include <cstddef>

namespace QuellarSpace::sys::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Number of continuation bytes that a lead byte announces, 0 for a byte that starts nothing.
inline int followers(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 1;
    if (b >= 0xE0 && b <= 0xEF) return 2;
    if (b >= 0xF0 && b <= 0xF4) return 3;
    return 0;
}

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The character that starts at in[i], a byte of 0x80 or more, in a zero-terminated text of n
// bytes; moves i past what it took.
//
// The rules of MultiByteToWideChar(CP_UTF8): a byte that starts nothing is one U+FFFD; the first
// continuation byte is taken even when it makes the sequence overlong, a surrogate or too large;
// a later byte that is no continuation, or the end of the text, ends the sequence as one U+FFFD,
// and that byte is read again on its own. (The converter under Wine lets a sequence that the end
// cuts short swallow every byte left, valid ones included; that loses text, so it is not copied.)
inline char32_t next(const unsigned char* in, std::size_t n, std::size_t& i) {
    const unsigned char b = in[i];
    // Chinese text is mostly well-formed three-byte sequences.
    if ((b & 0xF0) == 0xE0 && i + 2 < n && isContinuation(in[i + 1]) && isContinuation(in[i + 2])) {
        const char32_t cp = static_cast<char32_t>(b & 0x0F) << 12 |
                            static_cast<char32_t>(in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F);
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    }
    const int count = followers(b);
    ++i;
    if (count == 0) return kReplacement;
    const unsigned char c1 = in[i];  // may be the terminating zero, which is no continuation
    if (!isContinuation(c1)) return kReplacement;
    ++i;
    if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 >= 0xA0) || (b == 0xF0 && c1 < 0x90) ||
        (b == 0xF4 && c1 >= 0x90)) {
        return kReplacement;
    }
    char32_t cp = static_cast<char32_t>(b & (0x3F >> count)) << 6 | (c1 & 0x3F);
    for (int k = 1; k < count; ++k) {
        const unsigned char c = in[i];
        if (!isContinuation(c)) return kReplacement;
        cp = cp << 6 | (c & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace QuellarSpace::sys::utf8
