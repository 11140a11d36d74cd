#!/usr/bin/env python3
"""Differential test of skua's sprintf against the C library's snprintf.

Generates directives with random flags ("-+ #0"), widths, precisions and
"l", one conversion each, with an argument from a fixed list, runs all of
them through one skua process per width mode (a script that reads one case
a line and prints sprintf of it), and compares with the expected text:

- d o u x X D O c: snprintf (python3, ctypes on the C library) of the
  value skua must take: the 16-bit conversion (low 16 bits of the 32-bit
  one) for d o u x without "l" in the default mode, the 32-bit one with
  "l", in wide mode and for D O X; c prints the low byte (a zero byte too);
- s: snprintf of the bytes (no zero bytes in the list);
- e f g E G: the number rules. While 16 or fewer significant digits are
  asked for, snprintf's text with a two-digit exponent widened to three;
  past 16, the value's 16 correctly rounded digits followed by zeros, laid
  out here with Python's decimal module.

    sprintf_diff.py --skua build/release/skua [--count N] [--seed S] [--show N]

Then formats of random bytes rich in "%" and directive characters, with
arguments of every kind, must each give one result and a clean exit.

Prints each disagreement (up to --show) and "N passed, N failed"; exit
status 0 only when every case agrees in both modes.
"""
import argparse
import ctypes
import decimal
import math
import os
import random
import re
import subprocess
import sys
import tempfile

# One case a line: the format, a tab, the argument.
SCRIPT = r"""
while (<STDIN>) {
  chop;
  $t = index($_, "\t");
  print sprintf(substr($_, 0, $t), substr($_, $t + 1)), "\036\037\n";
}
"""
END = b"\036\037\n"

INTEGERS = ["0", "1", "-1", "7", "42", "-42", "255", "1000", "32767", "32768", "-32768", "-32769", "40000",
            "65535", "65536", "65537", "-65537", "100000", "2147483647", "2147483648", "-2147483648",
            "-2147483649", "4294967295", "4294967296", "1e10", "-1e10", "3.99", "-3.99", "12345678.9", "0.5",
            "-0.5", "1e15"]
CHARACTERS = ["0", "9", "10", "32", "65", "97", "127", "128", "255", "256", "322", "-1", "-191", "65.9"]
STRINGS = [b"", b"a", b"ab", b"abc", b"hello world", b"12345678901234", b"x%y", b"\xe9t\xe9", b" lead",
           b"\x82\xa0\x82\xa2"]
FLOATS = ["0", "-0", "1", "-1", "0.1", "0.5", "1.5", "2.5", "0.125", "3.14159265358979", "-2.718281828459045",
          "123456.789", "1e-5", "0.0001234", "9.5e-5", "1e15", "1e16", "1e17", "1e21", "1e22", "1e23", "1e100",
          "-1e-100", "1.7976931348623157e308", "4.9e-324", "999999.5", "9.9999995", "0.333333333333333333",
          "0.666666666666666666", "12345678901234567890", "6.02214076e23", "1152921504606846976", "65537",
          "-42.25", "1e400", "-1e400"]

libc = ctypes.CDLL(None)


def c_format(directive, arg):
    buffer = ctypes.create_string_buffer(4096)
    n = libc.snprintf(buffer, len(buffer), directive, arg)
    return buffer.raw[:n]


def directive(flags, width, precision, long_, conv):
    text = "%" + flags
    if width is not None:
        text += str(width)
    if precision is not None:
        text += "." if precision == "" else "." + str(precision)
    return text + ("l" if long_ else "") + conv


def c_directive(flags, width, precision, conv):
    return directive(flags, width, precision, False, conv).encode()


def integer_value(text, bits, signed):
    v = math.trunc(float(text)) & ((1 << bits) - 1)
    if signed and v >= 1 << (bits - 1):
        v -= 1 << bits
    return v


def expected_integer(flags, width, precision, long_, conv, text, wide):
    bits = 32 if long_ or wide or conv in "DOX" else 16
    c_conv = {"D": "d", "O": "o"}.get(conv, conv)
    v = integer_value(text, bits, c_conv == "d")
    arg = ctypes.c_int(v) if c_conv == "d" else ctypes.c_uint(v)
    return c_format(c_directive(flags, width, precision, c_conv), arg)


def expected_char(flags, width, precision, text):
    return c_format(c_directive(flags, width, precision, "c"), ctypes.c_int(integer_value(text, 8, False)))


def expected_string(flags, width, precision, s):
    return c_format(c_directive(flags, width, precision, "s"), ctypes.c_char_p(s))


def pad(body, flags, width, sign_length, finite):
    if width is None or width <= len(body):
        return body
    fill = width - len(body)
    if "-" in flags:
        return body + b" " * fill
    if "0" in flags and finite:
        return body[:sign_length] + b"0" * fill + body[sign_length:]
    return b" " * fill + body


def widen_exponent(body):
    for e in (b"e", b"E"):
        at = body.find(e)
        if at >= 0:
            digits = body[at + 2:]
            return body[:at + 2] + b"0" * max(0, 3 - len(digits)) + digits
    return body


def expected_float(flags, width, precision, conv, text):
    d = float(text)
    p = 6 if precision is None else 0 if precision == "" else precision
    sign = b"-" if math.copysign(1, d) < 0 and not math.isnan(d) else b"+" if "+" in flags else b" " if " " in flags else b""
    alternate = "#" in flags
    lower = conv.lower()
    upper = conv != lower
    if math.isinf(d):
        return pad(sign + (b"INF" if upper else b"inf"), flags, width, len(sign), False)
    mantissa, exponent = ("%.15e" % abs(d)).split("e")
    digits = mantissa.replace(".", "")
    x = int(exponent)
    asked = x + 1 + p if lower == "f" else p + 1 if lower == "e" else max(p, 1)
    if asked <= 16:
        body = sign + widen_exponent(c_format(c_directive("#" if alternate else "", None, p, conv), ctypes.c_double(abs(d))))
        return pad(body, flags, width, len(sign), True)
    value = decimal.Decimal(int(digits)).scaleb(x - 15)
    e = "E" if upper else "e"

    def e_form(precision_):
        m = digits[0] + ("." if precision_ > 0 or alternate else "") + (digits[1:] + "0" * precision_)[:precision_]
        return m + e + ("-" if x < 0 else "+") + "%03d" % abs(x)

    def f_form(precision_):
        with decimal.localcontext() as context:
            context.prec = 1000
            t = format(value, "." + str(precision_) + "f")
        return t + "." if precision_ == 0 and alternate else t

    if lower == "e":
        body = e_form(p)
    elif lower == "f":
        body = f_form(p)
    else:
        g = max(p, 1)
        body = f_form(g - 1 - x) if -4 <= x < g else e_form(g - 1)
        if not alternate and "." in body:
            head, _, tail = body.partition(e)
            head = head.rstrip("0").rstrip(".")
            body = head + (e + tail if tail else "")
    return pad(sign + body.encode(), flags, width, len(sign), True)


def random_flags(rng, allowed):
    chosen = [c for c in allowed if rng.random() < 0.3]
    rng.shuffle(chosen)
    return "".join(chosen)


def generate(rng, count):
    cases = []
    for i in range(count):
        kind = i % 10
        if kind < 4:
            conv = rng.choice("dddouxXDOu")
            arg = rng.choice(INTEGERS)
            widths, precisions = [None, 1, 5, 12], [None, None, "", 0, 1, 3, 8]
        elif kind == 4:
            conv, arg = "c", rng.choice(CHARACTERS)
            widths, precisions = [None, None, 1, 4], [None, None, 2]
        elif kind < 7:
            conv, arg = "s", rng.choice(STRINGS)
            widths, precisions = [None, 1, 3, 6, 15], [None, None, "", 0, 2, 5, 20]
        else:
            conv = rng.choice("eefffggEG")
            arg = rng.choice(FLOATS)
            widths, precisions = [None, 1, 8, 15, 30], [None, None, "", 0, 1, 2, 5, 10, 15, 16, 17, 20, 25]
        flags = random_flags(rng, "-+ #0")
        width = rng.choice(widths)
        precision = rng.choice(precisions)
        long_ = conv in "doux" and rng.random() < 0.35
        cases.append((flags, width, precision, long_, conv, arg))
    return cases


def garbage(rng, count):
    """Random formats (no tab or line end) and arguments; runs of digits stay
    below five, so that no width reaches the default mode's buffer limit."""
    pieces = [b"%", b"%", b"%", b"l", b".", b"-", b"+", b" ", b"#", b"0", b"9", b"999", b"*", b"\0", b"\xff",
              b"d", b"s", b"c", b"e", b"f", b"g", b"n", b"p", b"x", b"X", b"D", b"O", b"%%", b"ab"]
    args = [b"", b"0", b"-1", b"1e300", b"-1e400", b"abc", b"\0\0", b"65537.5"]
    cases = []
    while len(cases) < count:
        f = b"".join(rng.choice(pieces) for _ in range(rng.randint(0, 12)))
        if not re.search(rb"[0-9]{5}", f):
            cases.append((f, rng.choice(args)))
    return cases


def expected(case, wide):
    flags, width, precision, long_, conv, arg = case
    if conv in "douxXDO":
        return expected_integer(flags, width, precision, long_, conv, arg, wide)
    if conv == "c":
        return expected_char(flags, width, precision, arg)
    if conv == "s":
        return expected_string(flags, width, precision, arg)
    return expected_float(flags, width, precision, conv, arg)


def run_skua(skua, lines, wide):
    with tempfile.TemporaryDirectory() as scratch:
        script = os.path.join(scratch, "sprintf.qz")
        with open(script, "w") as f:
            f.write(SCRIPT)
        env = dict(os.environ, SKUASJIS="0")
        env.pop("SKUAWIDE", None)
        if wide:
            env["SKUAWIDE"] = "1"
        return subprocess.run([skua, script], input=lines, capture_output=True, env=env, timeout=600)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--skua", required=True)
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=1987)
    ap.add_argument("--show", type=int, default=20, help="disagreements to print")
    args = ap.parse_args()

    cases = generate(random.Random(args.seed), args.count)
    formats = [directive(*case[:5]).encode() for case in cases]
    lines = b"".join(b"<" + f + b">\t" + (a if isinstance(a, bytes) else a.encode()) + b"\n"
                     for f, (*_, a) in zip(formats, cases))
    failed = 0
    total = 0
    for wide in (False, True):
        mode = "wide" if wide else "default"
        run = run_skua(args.skua, lines, wide)
        if run.returncode != 0 or run.stderr:
            print(f"skua ({mode} mode) exited with {run.returncode}: {run.stderr.decode('latin-1')}")
            failed += len(cases)
            total += len(cases)
            continue
        results = run.stdout.split(END)[:-1]
        if len(results) != len(cases):
            print(f"skua ({mode} mode) printed {len(results)} results for {len(cases)} cases")
            failed += 1
        for n, case in enumerate(cases):
            total += 1
            want = b"<" + expected(case, wide) + b">"
            got = results[n] if n < len(results) else b"<missing>"
            if got != want:
                failed += 1
                if failed <= args.show:
                    print(f"{mode}: sprintf({formats[n].decode()!r}, {case[5]!r}): skua {got!r}, expected {want!r}")
    odd = garbage(random.Random(args.seed + 1), args.count // 3)
    lines = b"".join(f + b"\t" + a + b"\n" for f, a in odd)
    for wide in (False, True):
        run = run_skua(args.skua, lines, wide)
        total += 1
        results = run.stdout.split(END)[:-1]
        if run.returncode != 0 or run.stderr or len(results) != len(odd):
            failed += 1
            print(f"odd formats ({'wide' if wide else 'default'} mode): status {run.returncode}, "
                  f"{len(results)} results for {len(odd)}: {run.stderr[-400:].decode('latin-1')}")
    print(f"{total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
