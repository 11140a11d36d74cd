#!/usr/bin/env python3
"""The manual page, man/skua.1, against skua itself: every switch letter of
the usage text that `skua -v` prints has an entry under OPTIONS, every
environment variable of the README's table one under ENVIRONMENT, and
`groff -ww -z -man` (when groff is installed) reports nothing.

    python3 tests/programs/manpage_check.py --skua build/release/skua
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def sections(page):
    found = {}
    name = None
    for line in page.splitlines():
        if line.startswith('.SH '):
            name = line[4:].strip().strip('"')
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def main():
    ap = argparse.ArgumentParser(description='Check the manual page.')
    ap.add_argument('--skua', required=True)
    opts = ap.parse_args()
    page_path = os.path.join(SOURCE_ROOT, 'man', 'skua.1')
    with open(page_path, encoding='utf-8') as f:
        page = f.read()
    parts = sections(page)
    problems = []
    checks = 0

    usage = subprocess.run([opts.skua, '-v'], capture_output=True, stdin=subprocess.DEVNULL,
                           timeout=20).stdout.decode('latin-1')
    # "[-acdnpPsSvw]" names letters; "[-Dnumber]", "[-i[extension]]" ... one
    # letter with its operand; the lines "  -a  ..." one letter each
    groups = re.findall(r'\[-([A-Za-z0-9]+)', usage)
    if not groups:
        problems.append('skua -v printed no usage text')
        groups = ['']
    letters = set(groups[0])
    letters.update(group[0] for group in groups[1:])
    letters.update(re.findall(r'^\s+-([A-Za-z0-9])', usage, re.M))
    # entries: ".B \-a", ".BI \-i extension", ".BR \-l [...]"
    entries = set(re.findall(r'^\.(?:B|BI|BR) \\-([A-Za-z0-9])', '\n'.join(parts.get('OPTIONS', [])), re.M))
    for letter in sorted(letters):
        checks += 1
        if letter not in entries:
            problems.append(f'switch -{letter} (in the usage text) has no entry under OPTIONS')

    with open(os.path.join(SOURCE_ROOT, 'README.md'), encoding='utf-8') as f:
        readme = f.read()
    environment = '\n'.join(parts.get('ENVIRONMENT', []))
    for name in re.findall(r'^\| `([A-Z][A-Z0-9_]*)` \|', readme, re.M):
        checks += 1
        if not re.search(r'^\.B ' + name + r'$', environment, re.M):
            problems.append(f'environment variable {name} (in the README) has no entry under ENVIRONMENT')

    if shutil.which('groff'):
        checks += 1
        lint = subprocess.run(['groff', '-ww', '-z', '-man', page_path], capture_output=True, timeout=60)
        if lint.returncode != 0 or lint.stderr:
            problems.append('groff -ww -z -man: ' + lint.stderr.decode('utf-8', 'replace').strip())
    else:
        print('groff is not installed: the page is not linted')

    for problem in problems:
        print('FAIL ' + problem)
    print(f'{checks - len(problems)} passed, {len(problems)} failed')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
