#!/usr/bin/env python3
"""Prints, as hex lines, the texts that check.sh converts both under Wine and with the library:
every short combination of the bytes around the edges of UTF-8 and of code page 936, and random
texts, malformed and well-formed."""
import itertools
import random

texts = set()
utf8_edges = [0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1,
              0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD,
              0xFE, 0xFF]
for n in (1, 2, 3):
    texts.update(bytes(t) for t in itertools.product(utf8_edges, repeat=n))
few = [0x41, 0x80, 0x90, 0xA0, 0xBF, 0xC2, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF]
for n in (4, 5):
    texts.update(bytes(t) for t in itertools.product(few, repeat=n))
gbk_edges = [0x20, 0x30, 0x3F, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0xA0, 0xA1, 0xA2, 0xAA, 0xD7,
             0xF8, 0xFE, 0xFF]
for n in (1, 2, 3, 4):
    texts.update(bytes(t) for t in itertools.product(gbk_edges, repeat=n))
rng = random.Random(7)
for _ in range(20000):
    texts.add(bytes(rng.randint(1, 255) for _ in range(rng.randint(1, 12))))
for _ in range(20000):
    chars = []
    for _ in range(rng.randint(1, 6)):
        lo, hi = rng.choice([(0x20, 0x7E), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF),
                             (0x10000, 0x10FFFF)])
        chars.append(chr(rng.randint(lo, hi)))
    texts.add("".join(chars).encode("utf-8"))
for t in sorted(texts):
    print(t.hex().upper())
