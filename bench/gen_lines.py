#!/usr/bin/env python3
"""Writes a deterministic list of distinct keys with a number each.

    bench/gen_lines.py COUNT > lines.txt

Line i (from 0) reads "k<i, 7 digits, scrambled> <value>", for example

    k4821733 70512

The keys are the numbers 0 .. COUNT-1 in a scrambled order (an odd
multiplier modulo 10,000,000, so for up to ten million lines no key repeats);
the values (0-99999) come from a fixed 64-bit linear congruential generator.
The same count always gives the same bytes on every machine.
"""
import sys

MASK64 = (1 << 64) - 1


def main():
    count = int(float(sys.argv[1])) if len(sys.argv) > 1 else 1000000
    if not 0 < count <= 10000000:
        sys.exit("gen_lines.py: the count must be 1 .. 10000000")
    state = 0x9E3779B97F4A7C15
    out = sys.stdout.buffer
    chunk = []
    for i in range(count):
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK64
        key = (i * 7654321) % 10000000
        chunk.append(b"k%07d %d\n" % (key, (state >> 33) % 100000))
        if len(chunk) >= 4096:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))


if __name__ == "__main__":
    main()
