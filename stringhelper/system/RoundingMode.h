// The floating-point rounding mode in force, as the system layer reads it. Inline, because the
// number texts ask before every conversion and a call would cost more than the read.
//
// Internal to the library; reads the calling thread's own state, so any thread may call it.
#pragma once

#include <cfenv>

namespace QuellarSpace::sys {

// Whether both of the calling thread's rounding controls say to nearest: the one that the C
// runtime follows (fegetround) and, on x86, SSE's, which rounds the arithmetic.
inline bool roundsToNearest() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // The mode that fegetround reports on x86 is the rounding field of the x87 control word,
    // which the C runtime follows; the division of the short decimals rounds as SSE's MXCSR
    // says. fesetround sets both, but a host may set MXCSR alone, so both must say to nearest.
    // Reading the two words here costs about a nanosecond; glibc's fegetround costs about ten.
    unsigned short controlWord = 0;
    __asm__ volatile("fnstcw %0" : "=m"(controlWord));
#if defined(__SSE__)
    unsigned int mxcsr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    return (controlWord & 0x0C00) == 0 && (mxcsr & 0x6000) == 0;
#else
    return (controlWord & 0x0C00) == 0;
#endif
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

}  // namespace QuellarSpace::sys
