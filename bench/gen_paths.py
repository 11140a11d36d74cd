#!/usr/bin/env python3
"""Writes a deterministic table of request paths with an owner each, the
first file of the join task T9.

    bench/gen_paths.py COUNT > paths.txt

A line reads "<path> <owner>", for example

    /api/users277 billing

The paths are those of bench/gen_log.py (six kinds times a thousand
numbers); COUNT of the 6,000 (at most 6,000) are listed, chosen and ordered
by a fixed 64-bit linear congruential generator, so that a log line's path
is found in the table or not. The same count always gives the same bytes.
"""
import sys

from gen_log import PATHS

OWNERS = [b"billing", b"search", b"frontend", b"accounts", b"storage", b"ops", b"mobile"]
MASK64 = (1 << 64) - 1


def main():
    count = int(float(sys.argv[1])) if len(sys.argv) > 1 else 3000
    every = [path + b"%d" % ident for path in PATHS for ident in range(1000)]
    if not 0 < count <= len(every):
        sys.exit("gen_paths.py: the count must be 1 .. %d" % len(every))
    state = 0x853C49E6748FEA9B
    # A Fisher-Yates shuffle driven by the generator's high bits.
    for i in range(len(every) - 1, 0, -1):
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK64
        j = (state >> 33) % (i + 1)
        every[i], every[j] = every[j], every[i]
    out = sys.stdout.buffer
    for path in every[:count]:
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK64
        out.write(b"%s %s\n" % (path, OWNERS[(state >> 33) % len(OWNERS)]))


if __name__ == "__main__":
    main()
