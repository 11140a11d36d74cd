#!/usr/bin/env python3
"""Writes deterministic English-like prose: paragraphs of lines up to 72 bytes.

    bench/gen_text.py SIZE_MB > text.txt

Sentences of 4 to 19 words drawn from a fixed vocabulary, the early words of
the list far more often than the late ones (roughly like word frequencies in
real text), with commas, a capital at the start of each sentence, now and
then a number (a year, a count, a time), and a blank line between
paragraphs. The word "harbour" stands near the middle of the list, so it
occurs on a few lines in a hundred.

The same size always gives the same bytes: a fixed 64-bit linear
congruential generator, no dependence on Python's random module or on the
platform.
"""
import sys

WORDS = b"""
the of and to a in that is was he for it with as his on be at by had not are
but from or have an they which one you were her all she there would their we
him been has when who will more no if out so said what up its about into than
them can only other new some could time these two may then do first any my now
such like our over man me even most made after also did many before must
through back years where much your way well down should because each just
those people how too little state good very make world still own see men work
long get here between both life being under never day same another know while
last might us great old year off come since against go came right used take
three states himself few house use during without again place american around
however home small found thought went say part once general high upon school
every does got united left number course war until always away something fact
though water less public put think almost hand enough far took head yet
government system better set told nothing night end why called didn't eyes
find going look asked later knew point next city business give group toward
young let room president side social given present several order national
harbour possible rather second face per among form important often things
looking early white case john become large big need four within felt along
children saw best church ever least power development light thing seemed
family interest want members mind country area others done turned although
open god service certain kind problem began different door thus help sense
means whole matter perhaps itself york times law human line above name
example action company hands local show whether five history gave today
either act feet across taken past quite anything seen having death experience
body word half really field week car words already themselves information tell
together college shall money period held keep sure real probably free seems
political cannot behind miss question air office making brought whose special
major heard problems federal became study ago moment available known result
street economic boy position reason change south board individual job society
areas west close turn love community true court force full seem wife future
age wanted department voice center woman control common necessary policy
following front sometimes six girl clear further land run students provide
feel party able mother music education university child effect level stood
military town short morning total outside rate figure class art century
washington north usually leave therefore evidence percent black million basis
""".split()

MASK64 = (1 << 64) - 1


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & MASK64
        return self.state >> 33


def word(rng):
    """A word index skewed towards the start of the list."""
    n = len(WORDS)
    return (rng.next() % n) * (rng.next() % n) // n


def number(rng):
    kind = rng.next() % 3
    if kind == 0:
        return b"%d" % (1800 + rng.next() % 227)
    if kind == 1:
        return b"%d" % (rng.next() % 5000)
    return b"%d:%02d" % (rng.next() % 24, rng.next() % 60)


def sentence(rng):
    count = 4 + rng.next() % 16
    words = []
    for i in range(count):
        if rng.next() % 40 == 0:
            words.append(number(rng))
        else:
            words.append(WORDS[word(rng)])
        if i + 1 < count and rng.next() % 9 == 0:
            words[-1] += b","
    words[0] = words[0][:1].upper() + words[0][1:]
    words[-1] += b"."
    return words


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    limit = int(megabytes * 1024 * 1024)
    rng = Lcg(0x9E3779B97F4A7C15)
    out = sys.stdout.buffer
    written = 0
    lines = []
    while written < limit:
        line = b""
        for _ in range(2 + rng.next() % 6):
            for w in sentence(rng):
                if not line:
                    line = w
                elif len(line) + 1 + len(w) > 72:
                    lines.append(line + b"\n")
                    written += len(line) + 1
                    line = w
                else:
                    line += b" " + w
        lines.append(line + b"\n\n")
        written += len(line) + 2
        if len(lines) >= 4096:
            out.write(b"".join(lines))
            lines = []
    out.write(b"".join(lines))


if __name__ == "__main__":
    main()
