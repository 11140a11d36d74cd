#!/usr/bin/env python3
"""Writes seed inputs for the lexer, compile and run targets from the case
files: each script file of a case (a `--- file NAME` section whose name ends
in .qz) behind a first byte 0x01 (read as a script), and each -e text of an
`--- args` line behind 0x00 (an eval string). Inputs are named by a hash of
their bytes, so running it twice writes the same files.

    python3 fuzz/make_seeds.py OUTDIR [CASEDIR ...]   (default: tests/cases)
"""
import hashlib
import os
import shlex
import sys


def sections(path):
    """(kind line, content bytes) of every section of a case file."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    header, body = None, []
    for line in lines:
        if line.startswith(b'--- ') or line.startswith(b'=== '):
            if header is not None:
                yield header, b'\n'.join(body) + b'\n'
            header, body = (line if line.startswith(b'--- ') else None), []
        elif header is not None:
            body.append(line)
    if header is not None:
        yield header, b'\n'.join(body)


def inputs(path):
    for header, content in sections(path):
        words = header[4:].split()
        if not words:
            continue
        if words[0] == b'file' and len(words) > 1 and words[1].endswith(b'.qz') and b'escaped' not in words:
            yield b'\x01' + content
        elif words[0] == b'args':
            try:
                argv = shlex.split(content.split(b'\n')[0].decode('latin-1'))
            except ValueError:
                continue
            for i, arg in enumerate(argv[:-1]):
                if arg == '-e':
                    yield b'\x00' + argv[i + 1].encode('latin-1')


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    roots = sys.argv[2:] or [os.path.join(os.path.dirname(__file__), '..', 'tests', 'cases')]
    os.makedirs(out, exist_ok=True)
    count = 0
    for root in roots:
        for directory, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith('.t'):
                    continue
                for data in inputs(os.path.join(directory, name)):
                    if len(data) > 2000:
                        continue
                    digest = hashlib.sha1(data).hexdigest()
                    with open(os.path.join(out, digest), 'wb') as f:
                        f.write(data)
                    count += 1
    print(f'{count} seeds written to {out}')


if __name__ == '__main__':
    main()
