#!/usr/bin/env python3
"""Differential test of skua's crypt against the system's libcrypt.

Generates random keys and salts, runs all of them through one skua process
(a script that reads one case a line and prints crypt of it) and through the
traditional DES hash of libcrypt.so.1 (ctypes), and compares the results.

The cases: salts of two characters of the 64-character alphabet
./0-9A-Za-z with keys of 0 to 16 bytes (printable, or any byte; a NUL ends a
key for both), which libcrypt hashes as they are; salts with bytes outside
the alphabet, which libcrypt refuses, so the oracle maps each character as
skua documents (c - 46 below 58, c - 53 up to 90, c - 59 above, low six
bits) and writes the original two in front; and salts of one or no
character, for which the oracle pads the salt with ".".

    crypt_diff.py --skua build/release/skua [--count N] [--seed S] [--show N]

Prints each disagreement (up to --show) and "N passed, N failed"; exit
status 0 only when every case agrees.
"""
import argparse
import ctypes
import os
import random
import subprocess
import sys
import tempfile

ALPHABET = b"./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"

# One case a line: the salt's length (0, 1 or 2), the salt, then the key.
SCRIPT = r"""
while (<STDIN>) {
  chop;
  $n = substr($_, 0, 1);
  print crypt(substr($_, 1 + $n), substr($_, 1, $n)), "\n";
}
"""


def system_crypt():
    try:
        lib = ctypes.CDLL("libcrypt.so.1")
    except OSError as e:
        sys.exit(f"crypt_diff: the system's libcrypt.so.1 is missing ({e}); apt-get install libcrypt1")
    lib.crypt.restype = ctypes.c_char_p
    lib.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    # A libcrypt built without the traditional hash answers "*0" or null.
    if lib.crypt(b"pw", b"ab") != b"abzlUXK5ed5rs":
        sys.exit("crypt_diff: the system's libcrypt does not offer the traditional DES hash")
    return lib.crypt


def mapped(c):
    n = c - 46 if c < 58 else c - 53 if c <= 90 else c - 59
    return ALPHABET[n & 63]


def expected(crypt, key, salt):
    padded = (salt + b"..")[:2]
    result = crypt(key, bytes(mapped(c) for c in padded))
    return padded + result[2:]


def random_key(rng):
    length = rng.choice([0, 1, 7, 8, 9, 16]) if rng.random() < 0.2 else rng.randint(0, 16)
    if rng.random() < 0.7:
        return bytes(rng.randint(0x20, 0x7E) for _ in range(length))
    # any byte but the line end; a NUL ends the key
    return bytes(rng.choice([b for b in range(256) if b != 0x0A]) for _ in range(length))


def random_salt(rng, kind):
    if kind == "alphabet":
        return bytes(rng.choice(ALPHABET) for _ in range(2))
    if kind == "mapped":
        return bytes(rng.choice([b for b in range(1, 256) if b != 0x0A]) for _ in range(2))
    return bytes(rng.choice(ALPHABET) for _ in range(rng.randint(0, 1)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--skua", required=True)
    ap.add_argument("--count", type=int, default=4000)
    ap.add_argument("--seed", type=int, default=1979)
    ap.add_argument("--show", type=int, default=20, help="disagreements to print")
    args = ap.parse_args()

    crypt = system_crypt()
    rng = random.Random(args.seed)
    cases = []
    for i in range(args.count):
        kind = "alphabet" if i % 10 < 8 else "mapped" if i % 10 == 8 else "short"
        cases.append((random_key(rng), random_salt(rng, kind)))

    lines = b"".join(b"%d%s%s\n" % (len(salt), salt, key) for key, salt in cases)
    with tempfile.TemporaryDirectory() as scratch:
        script = os.path.join(scratch, "crypt.qz")
        with open(script, "w") as f:
            f.write(SCRIPT)
        # Bytes one by one: no double-byte characters in keys and salts.
        env = dict(os.environ, SKUASJIS="0")
        run = subprocess.run([args.skua, script], input=lines, capture_output=True, env=env, timeout=600)
    if run.returncode != 0 or run.stderr:
        sys.stdout.write(f"skua exited with {run.returncode}: {run.stderr.decode('latin-1')}\n")
        print(f"0 passed, {len(cases)} failed")
        return 1
    results = run.stdout.split(b"\n")[:-1]
    failed = 0
    for n, (key, salt) in enumerate(cases):
        want = expected(crypt, key, salt)
        got = results[n] if n < len(results) else b"<missing>"
        if got != want:
            failed += 1
            if failed <= args.show:
                print(f"key {key!r} salt {salt!r}: skua {got!r}, expected {want!r}")
    if len(results) != len(cases):
        print(f"skua printed {len(results)} results for {len(cases)} cases")
        failed = max(failed, 1)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
