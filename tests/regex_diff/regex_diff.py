#!/usr/bin/env python3
"""Differential test of the regex engine against Python's `re` on bytes.

Generates patterns from the subset on which the two agree (README.md in this
directory says which constructs are left out and why), subjects that often
match them, and runs every case through regex_probe (one process for all
cases) and through Python. A case agrees when both say match or no match
and, on a match, give the same span for the match and for every group, and
the engine's highest closed group is the highest group Python reports as
taking part. The probe runs each case under several settings (hints off,
Shift-JIS off, private copy, study, repeated runs); any setting that differs
is a failure too.

    regex_diff.py --probe build/regex_probe [--count N] [--seed S] [--show N]
                  [--write-cases FILE]
    regex_diff.py --probe - --write-seeds DIR [--count N]    (inputs for the fuzzer)

Exit status 0 only when every case agrees.
"""
import argparse
import math
import os
import random
import re
import subprocess
import sys
import warnings

# Python warns about class contents that a later version may read as set
# operations ("[[", "--" ...); the meaning today is the literal one.
warnings.simplefilter("ignore")

META = b".^$*+?{}[]()|\\"
CLASS_SPECIAL = b"]\\^-["
# Escapes of punctuation that both read as the byte itself.
PUNCT_ESCAPABLE = b"-,#/~ !@%&=:;<>'\"`"


def byte(c):
    return bytes([c])


# ---------------------------------------------------------------------------
# Pattern trees. Every node renders twice: the text the engine compiles and
# the text Python compiles; they differ only where a documented difference
# is normalised (class escapes).


class Lit:
    """One literal byte, in one of its spellings."""

    def __init__(self, c, spelling):
        self.c = c
        self.spelling = spelling

    def render(self, py):
        return self.spelling

    width = True
    quantifiable = True

    def sample(self, g):
        return byte(self.c)


class BraceLit:
    """A "{" that starts no count, or a lone "}": literal text in both."""

    def __init__(self, text):
        self.text = text

    def render(self, py):
        return self.text

    width = True
    quantifiable = False

    def sample(self, g):
        return self.text


class Any:
    def render(self, py):
        return b"."

    width = True
    quantifiable = True

    def sample(self, g):
        return g.pick_matching(b".", self)


class Esc:
    """\\w \\W \\s \\S \\d \\D as atoms: the same sets in both."""

    def __init__(self, letter):
        self.letter = letter

    def render(self, py):
        return b"\\" + self.letter

    width = True
    quantifiable = True

    def sample(self, g):
        return g.pick_matching(self.render(True), self)


class Assert:
    """\\b and \\B: never quantified."""

    def __init__(self, letter):
        self.letter = letter

    def render(self, py):
        return b"\\" + self.letter

    width = False
    quantifiable = False

    def sample(self, g):
        return b""


class Anchor:
    """"^" or "$" inside the pattern: never quantified."""

    def __init__(self, text):
        self.text = text

    def render(self, py):
        return self.text

    width = False
    quantifiable = False

    def sample(self, g):
        return b""


def fast_repeat(piece):
    """A single-position atom under "*", "+" or a count: the engine's counted
    repeat, whose backing off knows about a "$" right after it."""
    return not isinstance(piece.atom, Group) and piece.quant not in (None, "?")


def class_char(c):
    if c in CLASS_SPECIAL:
        return b"\\" + byte(c)
    if c == 0x0A:
        return b"\\n"
    if c == 0x09:
        return b"\\t"
    if c == 0x0D:
        return b"\\r"
    if c == 0x0C:
        return b"\\f"
    if c == 0x08:
        return b"\\b"
    if c < 0x20 or c >= 0x7F:
        return b"\\x%02x" % c
    return byte(c)


class Class:
    """[...] and [^...]. Members: ("char", c), ("range", lo, hi), ("esc", letter),
    ("raw", text) for a "]" or "-" spelled plainly where both read it as a member."""

    def __init__(self, negated, members):
        self.negated = negated
        self.members = members

    def render(self, py):
        out = b"[" + (b"^" if self.negated else b"")
        for m in self.members:
            kind = m[0]
            if kind == "char":
                out += class_char(m[1])
            elif kind == "range":
                out += class_char(m[1]) + b"-" + class_char(m[2])
            elif kind == "raw":
                out += m[1]
            else:
                letter = m[1]
                if not py or letter in b"dw":
                    out += b"\\" + letter
                elif letter == b"s":
                    # The engine's class "\s": space, tab, return, form feed,
                    # newline; no vertical tab.
                    out += b" \\t\\r\\f\\n"
                else:
                    # In the engine's classes "\S", "\W", "\D" are the letters.
                    out += letter
        return out + b"]"

    width = True
    quantifiable = True

    def sample(self, g):
        return g.pick_matching(self.render(True), self)


class Group:
    def __init__(self, alternatives):
        self.alternatives = alternatives

    def render(self, py):
        return b"(" + b"|".join(a.render(py) for a in self.alternatives) + b")"

    @property
    def width(self):
        return all(a.width for a in self.alternatives)

    quantifiable = True

    def sample(self, g):
        return g.rng.choice(self.alternatives).sample(g)


class Piece:
    """An atom and its quantifier: None, "*", "+", "?" or (min, max) with max
    None for "{n,}" and the text it was written as."""

    def __init__(self, atom, quant=None, text=b""):
        self.atom = atom
        self.quant = quant
        self.text = text

    def render(self, py):
        return self.atom.render(py) + self.text

    def bounds(self):
        q = self.quant
        if q is None:
            return 1, 1
        if q == "*":
            return 0, None
        if q == "+":
            return 1, None
        if q == "?":
            return 0, 1
        return q

    @property
    def width(self):
        return self.atom.width and self.bounds()[0] >= 1

    def sample(self, g):
        lo, hi = self.bounds()
        top = lo + 3 if hi is None else hi
        n = g.rng.randint(lo, max(lo, min(top, lo + 3)))
        return b"".join(self.atom.sample(g) for _ in range(n))


class Seq:
    def __init__(self, pieces):
        self.pieces = pieces

    def render(self, py):
        out = b""
        for i, p in enumerate(self.pieces):
            text = p.render(py)
            # A short octal escape would take a following digit into its
            # number (in both engines), so that spelling is kept apart.
            if text.startswith(b"\\0") and not text[2:3].isdigit() and i + 1 < len(self.pieces):
                if self.pieces[i + 1].render(py)[:1].isdigit():
                    text = b"\\x00" + text[2:]
            out += text
        return out

    @property
    def width(self):
        return any(p.width for p in self.pieces)

    def sample(self, g):
        return b"".join(p.sample(g) for p in self.pieces)


class Top:
    """Top-level alternatives, each optionally anchored with "^" at its start
    and "$" at its end."""

    def __init__(self, branches):
        self.branches = branches  # (caret, seq, dollar)

    def render(self, py):
        return b"|".join((b"^" if c else b"") + s.render(py) + (b"$" if d else b"") for c, s, d in self.branches)

    def sample(self, g):
        return g.rng.choice(self.branches)[1].sample(g)

    def has(self, text):
        return text in self.render(False)


def choices_in_repeats(node, inside=False):
    """Alternatives and quantifiers that stand inside a quantified group (and
    the quantified groups themselves)."""
    n = 0
    if isinstance(node, Top):
        for _, seq, _ in node.branches:
            n += choices_in_repeats(seq, inside)
    elif isinstance(node, Seq):
        for p in node.pieces:
            if isinstance(p.atom, Group):
                repeated = p.quant is not None and p.quant != "?"
                n += (repeated or (inside and p.quant is not None)) + choices_in_repeats(p.atom, inside or repeated)
            elif inside and p.quant is not None:
                n += 1
    elif isinstance(node, Group):
        if inside:
            n += len(node.alternatives) - 1
        for a in node.alternatives:
            n += choices_in_repeats(a, inside)
    return n


# ---------------------------------------------------------------------------
# The generator.

PLAIN_CHARS = b"abcabcabcaxyAB_019 -"
EXTRA_CHARS = b"\n\t\r\x0b\x0c.{}[]()|*+?^$\\,#~\x00"
SUBJECT_COMMON = b"abcabcabcab"
SUBJECT_EXTRA = b"ABCxy_019 \n\t\x0b\x0c\r-.{}[]()*+?|$^\\,#\x00\x08\x1c\x7f"

# Ranges that mean the same with and without case folding in both engines.
FOLD_SAFE_RANGES = [
    (b"a", b"c"), (b"a", b"z"), (b"b", b"d"), (b"x", b"z"), (b"A", b"C"), (b"A", b"Z"), (b"B", b"Y"),
    (b"0", b"9"), (b"0", b"4"), (b"5", b"9"), (b" ", b"/"), (b":", b"@"), (b"\t", b"\r"),
    (b"{", b"~"), (b"A", b"z"), (b"!", b"~"),
]


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.fold = False
        self.match_cache = {}

    # -- literals
    def lit(self):
        r = self.rng
        if r.random() < 0.85:
            c = r.choice(PLAIN_CHARS)
        else:
            c = r.choice(EXTRA_CHARS)
        return Lit(c, self.spell(c))

    def spell(self, c):
        r = self.rng
        if c in META:
            return b"\\" + byte(c)
        if c == 0x0A:
            return r.choice([b"\n", b"\\n", b"\\012", b"\\x0a"])
        if c == 0x09:
            return r.choice([b"\t", b"\\t", b"\\x09"])
        if c == 0x0D:
            return r.choice([b"\\r", b"\\x0d"])
        if c == 0x0C:
            return r.choice([b"\\f", b"\\014"])
        if c == 0x0B:
            return b"\\x0b"
        if c == 0x00:
            return r.choice([b"\x00", b"\\x00", b"\\000", b"\\0"])
        if c == 0x07:
            return b"\\a"
        if c in PUNCT_ESCAPABLE and r.random() < 0.3:
            return b"\\" + byte(c)
        if r.random() < 0.05:
            return b"\\x%02x" % c
        return byte(c)

    def brace_lit(self):
        return BraceLit(self.rng.choice([b"{a", b"{a}", b"{b,1}", b"}", b"{}", b"{1a}", b"{1,a}", b"{x2}"]))

    # -- classes
    def class_range(self):
        r = self.rng
        if self.fold or r.random() < 0.5:
            lo, hi = r.choice(FOLD_SAFE_RANGES)
            return ("range", lo[0], hi[0])
        a, b = sorted(r.sample(range(0x21, 0x7F), 2))
        return ("range", a, b)

    def char_class(self):
        r = self.rng
        members = []
        if r.random() < 0.1:
            members.append(("raw", b"]"))
        elif r.random() < 0.1:
            members.append(("raw", b"-"))
        for _ in range(r.randint(1, 4)):
            x = r.random()
            if x < 0.45:
                members.append(("char", r.choice(b"abcxyAB019_ -.^]\\[\n\t{}" if r.random() < 0.3 else b"abc")))
            elif x < 0.75:
                members.append(self.class_range())
            elif x < 0.97:
                members.append(("esc", byte(r.choice(b"dwsSWD"))))
            else:
                members.append(("char", 0x08))
        if r.random() < 0.1:
            members.append(("raw", b"-"))
        return Class(r.random() < 0.3, members)

    # -- structure
    def atom(self, depth):
        r = self.rng
        x = r.random()
        if x < 0.40:
            return self.lit()
        if x < 0.50:
            return Any()
        if x < 0.62:
            return self.char_class()
        if x < 0.74:
            return Esc(byte(r.choice(b"wWsSdD")))
        if x < 0.80:
            return Assert(byte(r.choice(b"bB")))
        if x < 0.82:
            return Anchor(r.choice([b"^", b"$"]))
        if x < 0.85:
            return self.brace_lit()
        if depth < 3:
            return Group([self.seq(depth + 1) for _ in range(r.choice([1, 1, 2, 2, 3]))])
        return self.lit()

    def quantify(self, atom):
        r = self.rng
        if not atom.quantifiable or r.random() < 0.55:
            return Piece(atom)
        choices = ["?"]
        if atom.width:
            choices += ["*", "*", "+", "+", "n", "n,", "n,m"]
        q = r.choice(choices)
        if q in "*+?":
            return Piece(atom, q, q.encode())
        n = r.randint(0, 3) if r.random() < 0.9 else r.randint(4, 9)
        if q == "n":
            n = max(n, 1)
            return Piece(atom, (n, n), b"{%d}" % n)
        if q == "n,":
            return Piece(atom, (n, None), b"{%d,}" % n)
        m = r.randint(max(n, 1), n + 2)
        return Piece(atom, (n, m), b"{%d,%d}" % (n, m))

    def seq(self, depth):
        r = self.rng
        count = r.choice([0, 1, 1, 2, 2, 3, 3, 4]) if depth > 0 else r.choice([1, 1, 2, 2, 3, 4, 5])
        pieces = []
        for _ in range(count):
            atom = self.atom(depth)
            # Left out (README.md): a "$" right after a counted repeat with
            # more pattern behind it, which could match the final newline.
            if isinstance(atom, Anchor) and atom.text == b"$" and pieces and fast_repeat(pieces[-1]):
                atom = Anchor(b"^")
            pieces.append(self.quantify(atom))
        return Seq(pieces)

    def top(self):
        r = self.rng
        if r.random() < 0.03:
            # many groups in a row
            groups = [Piece(Group([Seq([self.quantify(self.lit())])])) for _ in range(r.randint(10, 14))]
            return Top([(False, Seq(groups), False)])
        branches = []
        for _ in range(r.choice([1, 1, 1, 1, 2, 2, 3])):
            branches.append((r.random() < 0.2, self.seq(0), r.random() < 0.2))
        return Top(branches)

    # -- subjects
    def pick_matching(self, py_atom, atom):
        """A byte the atom matches (Python decides), or a random byte."""
        key = (py_atom, self.fold)
        pool = self.match_cache.get(key)
        if pool is None:
            rx = re.compile(py_atom, re.I if self.fold else 0)
            pool = [c for c in SUBJECT_COMMON + SUBJECT_EXTRA if rx.fullmatch(byte(c))]
            self.match_cache[key] = pool
        if not pool:
            return byte(self.rng.choice(SUBJECT_COMMON))
        return byte(self.rng.choice(pool))

    def noise(self, n):
        r = self.rng
        return bytes(r.choice(SUBJECT_COMMON) if r.random() < 0.75 else r.choice(SUBJECT_EXTRA) for _ in range(n))

    def subject(self, tree):
        r = self.rng
        x = r.random()
        if x < 0.25:
            s = self.noise(r.randint(0, 12))
        else:
            s = tree.sample(self)
            if r.random() < 0.5:
                s = self.noise(r.randint(0, 4)) + s + self.noise(r.randint(0, 4))
            if x > 0.8 and s:
                # one byte changed, dropped or added
                i = r.randrange(len(s))
                y = r.random()
                if y < 0.4:
                    s = s[:i] + self.noise(1) + s[i + 1:]
                elif y < 0.7:
                    s = s[:i] + s[i + 1:]
                else:
                    s = s[:i] + self.noise(1) + s[i:]
        # "$" also matches before a final newline
        if r.random() < (0.3 if any(d for _, _, d in tree.branches) else 0.1):
            s += b"\n"
        return s[: self.longest_subject(tree)]

    def longest_subject(self, tree):
        """Both engines backtrack without a step limit: inside repeated
        groups every alternative and quantifier multiplies the ways a
        subject can be split, so such patterns get short subjects."""
        ways = choices_in_repeats(tree)
        if ways == 0:
            return 40
        return max(4, min(24, int(math.log(1e5) / math.log(ways + 1))))

    def case(self):
        r = self.rng
        self.fold = r.random() < 0.25
        multiline = r.random() < 0.2
        tree = self.top()
        s = self.subject(tree)
        # Left out by construction (README.md): under multi-line matching no
        # subject ends in a newline ("^" never matches at the very end here);
        # "\B" is never tried on an empty subject (Python's "\B" fails there).
        if multiline and s.endswith(b"\n"):
            s = s[:-1] + b"x"
        if not s and tree.has(b"\\B"):
            s = b"a"
        pos = 0 if r.random() < 0.85 or not s else r.randint(0, len(s))
        flags = ("i" if self.fold else "") + ("m" if multiline else "")
        return Case(flags, pos, tree.render(False), tree.render(True), s)


class Case:
    def __init__(self, flags, pos, pattern, py_pattern, subject, long_case=False):
        self.flags = flags
        self.pos = pos
        self.pattern = pattern
        self.py_pattern = py_pattern
        self.subject = subject
        self.long_case = long_case  # may also end at the recursion bound

    def probe_line(self):
        hexed = lambda b: b.hex() if b else "-"
        return "%s %d %s %s" % (self.flags or "-", self.pos, hexed(self.pattern), hexed(self.subject))


# Cases written by hand: the rules the random cases reach only by luck.
def fixed_cases():
    c = []

    def add(flags, pattern, subject, pos=0, py=None, long_case=False):
        c.append(Case(flags, pos, pattern, py if py is not None else pattern, subject, long_case))

    add("", b"^b", b"a\nb")
    add("m", b"^b", b"a\nb")
    add("", b"x|^b", b"a\nb")          # "^" in a later alternative still needs multi-line on
    add("m", b"x|^b", b"a\nb")
    add("", b"a$", b"xa\n")
    add("", b"a$", b"a\nb")
    add("m", b"a$", b"a\nb")
    add("", b"abc$", b"abc\n")         # tail-anchored required literal
    add("m", b"abc$", b"abc\nx")
    # A required literal that itself ends in a newline, before "$" and the
    # subject's final newline.
    add("", b"(a)\\n$", b"a\n\n")
    add("i", b"(a)\\n$", b"A\n\n")
    add("", b"abc$", b"abc\nx")
    add("", b"x*y", b"xxxz")
    add("", b"(a)|b", b"b")
    add("", b"\\S", b"\x00")
    add("i", b"abc", b"xABC")
    add("i", b"[A-C]+", b"xaBc")
    add("", b"(ab){2,3}", b"abababab")
    add("", b"(ab){2,}", b"abababab")
    add("", b"[]a]+", b"]a]")
    add("", b"[a-]+", b"-a-")
    add("", b"^.*b", b"aaa\nab")
    add("", b".*b", b"aaa\nab")
    add("", b"a+b", b"aaacaab")
    add("", b"\\d+x", b"12y34x")
    add("", b"\\bfoo", b"afoo foo")
    add("", b"\\Bfoo", b"foo afoo")
    add("", b"\\bb", b"ab", pos=1)
    add("", b"^b", b"ab", pos=1)
    add("m", b"^b", b"a\nb", pos=2)
    add("", b"\\s", b"\x0b")
    add("", b"[\\s]", b"\x0b", py=b"[ \\t\\r\\f\\n]")
    add("", b"[^\\s]", b"\x0b", py=b"[^ \\t\\r\\f\\n]")
    add("", b"[\\W]", b"W", py=b"[W]")
    add("", b"a{,2}", b"a{,2}", py=b"a\\{,2\\}")   # not a count here
    add("", b"a{1", b"a{1", py=b"a\\{1")
    # Literals longer than one literal node holds.
    long_literal = bytes(b"abcdefghij"[i % 10] for i in range(300))
    add("", long_literal, b"xx" + long_literal + b"yy")
    add("", long_literal[:126] + b"Z", b"x" + long_literal[:126] + b"Z")
    add("i", long_literal[:130], b"x" + long_literal[:130].upper())
    # Long subjects: the fast repeat must not recurse; a general loop may end
    # at the recursion bound instead of answering.
    add("", b"a*c", b"a" * 60000 + b"c")
    add("", b"[ab]*c", b"ab" * 30000 + b"c")
    add("", b"(ab)*c", b"ab" * 30000 + b"c", long_case=True)
    add("", b"(a|b)*c", b"ab" * 30000 + b"c", long_case=True)
    add("", b"(a|b)*$", b"ab" * 30000, long_case=True)
    return c


# Where the engine's rules and Python's part (README.md): the engine's answer
# follows from its own rules, so these are checked against that answer (and
# Python, for the record, says otherwise).
RULE_CASES = [
    # (flags, pattern, subject, the engine's line, the rule)
    ("", b"x{0}", b"xxx", "M 0 0 3", "a written maximum of 0 means no limit"),
    ("", b"x{3,0}", b"xxxx", "M 0 0 4", "a written maximum of 0 means no limit"),
    ("", b"x{,2}", b"xx{,2}", "M 0 1 6", "a count needs digits before the comma, else it is literal"),
    ("", b"{1}", b"{1}", "M 0 0 3", "a count with nothing before it is literal"),
    ("", b"a*?", b"aa", "E /a*?/: nested *?+ in regexp", "no lazy quantifiers"),
    ("", b"(a*)*", b"aa", "E /(a*)*/: regexp *+ operand could be empty", "loops need width"),
    ("", b"(a|b*){2,}c", b"bc", "E /(a|b*){2,}c/: regexp *+ operand could be empty", "{n,} ends in a starred copy"),
    ("", b"(a*|b){0,2}c", b"bc", "M 1 0 2 0 1", "counted copies, no zero-width iteration check"),
    ("", b"[\\s]", b"\x0b", "N", "the class \\s lacks vertical tab (the atom has it)"),
    ("", b"[\\W]", b"W", "M 0 0 1", "in a class \\W is the letter"),
    ("i", b"[0-Z]", b"_", "M 0 0 1", "a folded range ending in A-Z also adds lower end to lowered upper end"),
    ("m", b"^$", b"a\n", "N", "\"^\" never matches at the end of the text"),
    # Python versions differ here, so only the engine's answer is checked.
    ("", b"\\B", b"", "M 0 0 0", "\\B at the start of an empty subject"),
    ("", b"[x\n]*$\n", b"x\n", "N", "before \"$\" a counted repeat keeps its full count"),
    ("", b"(a)*\\1", b"aab", "M 1 0 2 1 2", "back references read group text left by failed paths"),
    ("", b"\\10", b"\x08", "M 0 0 1", "\\10 with fewer than ten groups is octal"),
    ("", b"\\b{2}", b"a", "M 0 0 0", "a counted \\b is copied"),
    ("", b"\\v", b"v", "M 0 0 1", "an unknown escape is the byte itself"),
    ("", b"\\e\\cA\\x4", b"\x1b\x01\x04", "M 0 0 3", "escapes Python lacks"),
]


# ---------------------------------------------------------------------------
# Python's answer, in the probe's protocol.

def python_line(case):
    flags = (re.I if "i" in case.flags else 0) | (re.M if "m" in case.flags else 0)
    try:
        rx = re.compile(case.py_pattern, flags)
    except re.error as e:
        return "E " + str(e), None
    m = rx.search(case.subject, case.pos)
    if not m:
        return "N", rx.groups
    spans = [m.span(0)] + [m.span(g) for g in range(1, rx.groups + 1)]
    last = max([g for g in range(1, rx.groups + 1) if m.span(g) != (-1, -1)], default=0)
    return "M %d " % last + " ".join("%d %d" % s for s in spans), rx.groups


def describe(case, ours, theirs):
    return ("flags=%r pos=%d\n  pattern  %r\n  python   %r\n  subject  %r\n  ours     %s\n  python   %s"
            % (case.flags, case.pos, case.pattern, case.py_pattern, case.subject[:200], ours[:400], theirs))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=1988)
    ap.add_argument("--show", type=int, default=20, help="disagreements to print")
    ap.add_argument("--write-cases", help="also write the probe input to this file")
    ap.add_argument("--write-seeds", help="write the generated cases as inputs of fuzz/regex_fuzz.cpp to this "
                    "directory, and stop")
    args = ap.parse_args()

    g = Generator(args.seed)
    rules = [Case(f, 0, p, p, subject) for f, p, subject, _, _ in RULE_CASES]
    cases = rules + fixed_cases()
    for _ in range(args.count):
        cases.append(g.case())

    if args.write_seeds:
        os.makedirs(args.write_seeds, exist_ok=True)
        for i, c in enumerate(cases[len(rules):]):
            if len(c.subject) > 64:
                continue
            settings = (1 if "i" in c.flags else 0) | (2 if "m" in c.flags else 0) | (i % 8) << 2
            with open(os.path.join(args.write_seeds, "case%05d" % i), "wb") as f:
                f.write(bytes([settings, c.pos]) + c.pattern + b"\0" + c.subject)
        return 0

    text = "".join(c.probe_line() + "\n" for c in cases)
    if args.write_cases:
        with open(args.write_cases, "w") as f:
            f.write(text)
    run = subprocess.run([args.probe], input=text.encode(), stdout=subprocess.PIPE, timeout=600)
    lines = run.stdout.decode("latin-1").splitlines()
    if run.returncode != 0 or len(lines) != len(cases):
        print("regex_probe failed: status %d, %d lines for %d cases" % (run.returncode, len(lines), len(cases)))
        return 1

    failures = []
    for (_, _, _, expected, rule), case, ours in zip(RULE_CASES, rules, lines):
        theirs, _ = python_line(case)
        if ours != expected:
            failures.append(("the engine breaks its rule: " + rule + "; expected " + expected, case, ours, theirs))
        elif theirs == expected and case.pattern != b"\\B":
            failures.append(("Python agrees, so this is no difference: " + rule, case, ours, theirs))
    lines = lines[len(rules):]
    cases = cases[len(rules):]

    tally = {"M": 0, "N": 0, "D": 0}
    for case, ours in zip(cases, lines):
        theirs, _ = python_line(case)
        if theirs.startswith("E"):
            failures.append(("generator made a pattern Python rejects", case, ours, theirs))
            continue
        if " ## " in ours:
            failures.append(("the settings disagree", case, ours, theirs))
            continue
        if ours == theirs:
            tally[ours[0]] += 1
        elif ours == "D" and case.long_case:
            tally["D"] += 1
        else:
            failures.append(("results differ", case, ours, theirs))

    print("%d cases: %d matched, %d did not match, %d ended at the recursion bound (long subjects); "
          "%d rule cases where the engine parts from Python; %d failures"
          % (len(cases), tally["M"], tally["N"], tally["D"], len(rules), len(failures)))
    for why, case, ours, theirs in failures[: args.show]:
        print("--- " + why)
        print(describe(case, ours, theirs))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
