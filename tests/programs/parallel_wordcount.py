#!/usr/bin/env python3
"""A word count split across GNU parallel --pipe workers: the mapper
examples/wc-map.skua runs on blocks of a generated text in several
processes, sort(1) brings each word's lines together, the streaming reducer
examples/wc-reduce.skua adds them up, and the result must equal the one of
a single process and a count made here in Python. Exits 77 (CTest: skipped) when parallel is not installed.

    python3 tests/programs/parallel_wordcount.py --skua build/release/skua
"""

import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIPPED = 77


def main():
    ap = argparse.ArgumentParser(description='Word count across parallel --pipe workers.')
    ap.add_argument('--skua', required=True)
    ap.add_argument('--lines', type=int, default=20000)
    opts = ap.parse_args()
    skua = os.path.abspath(opts.skua)
    if shutil.which('parallel') is None:
        print('skip parallel_wordcount: needs GNU parallel, which is not installed')
        return SKIPPED
    mapper = os.path.join(SOURCE_ROOT, 'examples', 'wc-map.skua')
    reducer = os.path.join(SOURCE_ROOT, 'examples', 'wc-reduce.skua')

    rng = random.Random(27)
    vocabulary = ['the', 'The', 'fox', 'dog', 'cat', 'river', 'Hill', 'over', 'and', 'a', 'quick',
                  'lazy', 'brown', 'jumps', 'sleeps', 'watches', 'runs', 'said'] + \
                 [''.join(rng.choice('abcdefghij') for _ in range(rng.randint(2, 6))) for _ in range(300)]
    lines = []
    for _ in range(opts.lines):
        words = [rng.choice(vocabulary) for _ in range(rng.randint(0, 12))]
        lines.append(' '.join(w + rng.choice(['', '', ',', '.', ' --', '!']) for w in words) + '\n')
    text = ''.join(lines).encode()
    counts = collections.Counter(w for w in re.findall(r'[a-z]+', text.decode().lower()))
    expected = ''.join(f'{w}\t{counts[w]}\n' for w in sorted(counts)).encode()

    with tempfile.TemporaryDirectory(prefix='skua-parallel') as scratch:
        env = {'PATH': '/usr/local/bin:/usr/bin:/bin', 'HOME': scratch, 'TMP': scratch, 'SKUASJIS': '0'}
        for name in ('SKUAWIDE', 'ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
            if name in os.environ:
                env[name] = os.environ[name]
        source = os.path.join(scratch, 'text.txt')
        with open(source, 'wb') as f:
            f.write(text)

        def run(command):
            done = subprocess.run(['/bin/sh', '-c', command], cwd=scratch, env=env,
                                  capture_output=True, timeout=300)
            if done.returncode != 0 or done.stderr:
                print(f'FAIL: {command}: status {done.returncode}, stderr {done.stderr[-400:]!r}')
                return None
            return done.stdout

        q = lambda path: "'" + path.replace("'", "'\\''") + "'"
        env['LC_ALL'] = 'C'  # sort(1) in byte order, the order of the expected counts
        single = run(f'{q(skua)} {q(mapper)} < text.txt | sort | {q(skua)} {q(reducer)}')
        split = run(f'parallel --will-cite --pipe --block 64k -j 4 {q(skua)} {q(mapper)} < text.txt'
                    f' | sort | {q(skua)} {q(reducer)}')
        # the reducer also adds up partial totals: map, sort and reduce each
        # worker's block, then sort and reduce the partial results
        twice = run(f'parallel --will-cite --pipe --block 64k -j 4 "{q(skua)} {q(mapper)} | sort | {q(skua)} {q(reducer)}"'
                    f' < text.txt | sort | {q(skua)} {q(reducer)}')
    failed = 0
    for name, got in (('single process', single), ('parallel --pipe mappers', split),
                      ('parallel --pipe mappers and reducers', twice)):
        if got is None:
            failed += 1
        elif got != expected:
            failed += 1
            print(f'FAIL {name}: {len(got.splitlines())} counts, expected {len(expected.splitlines())}')
    blocks = len(text) // (64 * 1024) + 1
    print(f'word count of {len(text)} bytes in about {blocks} blocks')
    print(f'{3 - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
