#!/usr/bin/env python3
"""Turns the output of `dump936.exe table` into stringhelper/system/Cp936Table.inc.

Usage: gen.py TABLE_DUMP OUTPUT_INC

Checks on the way that the dump has the shape the converter in Cp936.cpp relies on, and
cross-checks every double-byte code against glibc's iconv "CP936": where iconv knows a code, both
must agree.
"""
import ctypes
import sys

LEADS = range(0x81, 0xFF)
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))
DEFAULT = 0x3F


def fail(msg):
    sys.exit("gen.py: " + msg)


def read_dump(path):
    single, pair, wide, info = {}, {}, {}, None
    with open(path, newline="") as f:
        for line in f:
            t = line.split()
            if not t:
                continue
            if t[0] == "I":
                info = t[1:]
            elif t[0] == "S":
                single[int(t[1], 16)] = [int(x, 16) for x in t[3:]]
            elif t[0] == "P":
                pair[int(t[1], 16)] = [int(x, 16) for x in t[3:]]
            elif t[0] == "W":
                wide[int(t[1], 16)] = bytes(int(x, 16) for x in t[3:])
    if info != ["2", "3F00", "003F", "81-FE"]:
        fail("unexpected code page info %r" % info)
    if len(single) != 256 or len(pair) != 126 * 256 or len(wide) != 0x10000:
        fail("incomplete dump")
    return single, pair, wide


def iconv_cp936():
    libc = ctypes.CDLL(None)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    pp, ps = ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)
    libc.iconv.argtypes = [ctypes.c_void_p, pp, ps, pp, ps]
    libc.iconv.restype = ctypes.c_size_t
    cd = libc.iconv_open(b"UTF-16LE", b"CP936")
    if cd in (None, ctypes.c_void_p(-1).value):
        fail("iconv has no CP936")

    def conv(data):
        inb = ctypes.create_string_buffer(data, len(data))
        outb = ctypes.create_string_buffer(16)
        ip, op = ctypes.c_char_p(ctypes.addressof(inb)), ctypes.c_char_p(ctypes.addressof(outb))
        il, ol = ctypes.c_size_t(len(data)), ctypes.c_size_t(16)
        libc.iconv(cd, None, None, None, None)
        r = libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        if r == ctypes.c_size_t(-1).value or il.value:
            return None
        out = outb.raw[: 16 - ol.value]
        return [int.from_bytes(out[i : i + 2], "little") for i in range(0, len(out), 2)]

    return conv


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    single, pair, wide = read_dump(sys.argv[1])

    # Single bytes: ASCII as itself, lead bytes alone give the default character.
    single_map = [0] * 256
    for b in range(256):
        u = single[b]
        if len(u) != 1:
            fail("byte %02X gives %r" % (b, u))
        if b < 0x80 and u[0] != b:
            fail("byte %02X is not itself" % b)
        if b in LEADS:
            if u[0] != DEFAULT:
                fail("lone lead byte %02X gives %04X" % (b, u[0]))
        else:
            single_map[b] = u[0]

    # Pairs: a lead byte always takes the next byte with it (a zero excepted), and an unassigned
    # pair gives one default character.
    double_map = {}
    for lead in LEADS:
        for trail in range(256):
            u = pair[(lead << 8) | trail]
            if trail == 0:
                if u != [DEFAULT, 0]:
                    fail("lead %02X before a zero gives %r" % (lead, u))
            elif trail in TRAILS:
                if len(u) != 1 or u[0] == DEFAULT or 0xD800 <= u[0] <= 0xDFFF:
                    fail("pair %02X%02X gives %r" % (lead, trail, u))
                double_map[(lead << 8) | trail] = u[0]
            elif u != [DEFAULT]:
                fail("invalid pair %02X%02X gives %r" % (lead, trail, u))
    if len(double_map) != 23940:
        fail("expected 23940 double-byte codes, have %d" % len(double_map))

    # UTF-16 to 936: the inverse of the above, plus best-fit mappings that have no way back.
    inverse = {}
    for b in range(256):
        if single_map[b] or b == 0:
            inverse[single_map[b]] = bytes([b])
    for code, u in double_map.items():
        if u in inverse:
            fail("U+%04X has two codes" % u)
        inverse[u] = bytes([code >> 8, code & 0xFF])
    best_fit = []
    for u in range(0x10000):
        got = wide[u]
        if u in inverse:
            if got != inverse[u]:
                fail("U+%04X does not go back to its code" % u)
        elif got != b"?":
            if len(got) not in (1, 2) or (len(got) == 2 and got[0] not in LEADS):
                fail("U+%04X gives %r" % (u, got))
            best_fit.append((u, int.from_bytes(got, "big")))

    conv = iconv_cp936()
    agree = missing = 0
    for code, u in sorted(double_map.items()):
        theirs = conv(bytes([code >> 8, code & 0xFF]))
        if theirs is None:
            missing += 1
            if not 0xE000 <= u <= 0xF8FF:
                fail("iconv lacks %04X, which is U+%04X outside private use" % (code, u))
        elif theirs != [u]:
            fail("iconv maps %04X to %r, Windows to U+%04X" % (code, theirs, u))
        else:
            agree += 1
    print("double-byte codes: %d agree with iconv, %d private-use ones iconv lacks; "
          "%d best-fit mappings" % (agree, missing, len(best_fit)))

    out = []
    out.append("// Code page 936 as the Windows API converts it. Generated by tools/cp936/gen.sh, which reads")
    out.append("// MultiByteToWideChar and WideCharToMultiByte under Wine; do not edit.")
    out.append("//")
    out.append("// kCp936Single: the UTF-16 unit of each single byte, 0 for a lead byte.")
    out.append("// kCp936Double: the UTF-16 unit of lead 0x81..0xFE (rows of 192) and trail 0x40..0xFF, 0 where")
    out.append("//   the pair is unassigned.")
    out.append("// kCp936BestFit: UTF-16 units that WideCharToMultiByte maps to a code that does not map back,")
    out.append("//   with that code.")
    out.append("// %d agree with glibc iconv CP936; iconv lacks the %d private-use ones." % (agree, missing))
    out.append("")
    out.append("inline constexpr std::uint16_t kCp936Single[256] = {")
    for r in range(0, 256, 12):
        out.append("    " + " ".join("0x%04X," % single_map[b] for b in range(r, min(r + 12, 256))))
    out.append("};")
    out.append("")
    out.append("inline constexpr std::uint16_t kCp936Double[126 * 192] = {")
    for lead in LEADS:
        row = [double_map.get((lead << 8) | t, 0) for t in range(0x40, 0x100)]
        out.append("    // lead 0x%02X" % lead)
        for c in range(0, 192, 12):
            out.append("    " + " ".join("0x%04X," % v for v in row[c : c + 12]))
    out.append("};")
    out.append("")
    out.append("struct Cp936BestFit {")
    out.append("    std::uint16_t unit;")
    out.append("    std::uint16_t code;")
    out.append("};")
    out.append("")
    out.append("inline constexpr Cp936BestFit kCp936BestFit[%d] = {" % len(best_fit))
    for i in range(0, len(best_fit), 5):
        out.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in best_fit[i : i + 5]))
    out.append("};")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


main()
