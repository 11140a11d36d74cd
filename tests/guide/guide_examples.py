#!/usr/bin/env python3
"""Runs the examples of a guide written in Markdown (docs/guide.md) as cases.

An example begins with an HTML comment line

    <!-- example NAME [status=N] [mode=default|wide] [requires=PROG,PROG] -->

and takes every fenced block after it up to the next example or heading:

    ```skua file=NAME     a file written into the scratch directory; with
                          from=PATH after it, the block must be the file PATH
                          of the source tree, as it is
    ```text stdin         the bytes on standard input
    ```console            "$ [VAR=value ...] skua ARGS [< FILE]": the run, then
                          the lines it prints on standard output; each later
                          "$ cat FILE" line is followed by the file's content
                          after the run
    ```text stderr        what the run prints on standard error

(any language word may stand before file=, stdin or stderr). Other fenced
blocks are illustrations and are not run. The examples are turned into one
case file for tests/run_cases.py and run in both width modes; a failing case
is named after its line in the guide.

    python3 tests/guide/guide_examples.py --skua build/release/skua docs/guide.md
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(os.path.dirname(HERE), 'run_cases.py')
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLE = re.compile(r'^<!--\s*example\s+([A-Za-z0-9_.-]+)((?:\s+[a-z]+=\S+)*)\s*-->\s*$')
FENCE = re.compile(r'^(```+)\s*(.*)$')
ASSIGNMENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*=')


class GuideError(Exception):
    pass


def blocks_of(lines):
    """Yields (line number, info words, content lines) for each fenced block
    and ('example', line number, match) for each example comment, and
    ('heading', line number) for each heading outside a block."""
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = FENCE.match(line)
        if fence:
            start = i + 1
            ticks = fence.group(1)
            j = start
            while j < len(lines) and not lines[j].startswith(ticks):
                j += 1
            if j == len(lines):
                raise GuideError(f'line {start}: the block is never closed')
            yield ('block', start, fence.group(2).split(), lines[start:j])
            i = j + 1
            continue
        example = EXAMPLE.match(line)
        if example:
            yield ('example', i + 1, example)
        elif line.startswith('#'):
            yield ('heading', i + 1)
        i += 1


def attributes(text, line):
    found = {}
    for word in text.split():
        key, _, value = word.partition('=')
        if key not in ('status', 'mode', 'requires'):
            raise GuideError(f'line {line}: unknown example attribute {key!r}')
        found[key] = value
    return found


def parse_console(content, line):
    """The run and the expected outputs of a console block."""
    run = None
    stdout = []
    after = []  # (file name, lines)
    target = None
    for offset, text in enumerate(content):
        if text.startswith('$ '):
            words = shlex.split(text[2:])
            if run is None:
                env = []
                while words and ASSIGNMENT.match(words[0]):
                    env.append(words.pop(0))
                if not words or words[0] != 'skua':
                    raise GuideError(f'line {line + offset}: the first command of a console block runs skua')
                args = words[1:]
                stdin = None
                if len(args) >= 2 and args[-2] == '<':
                    stdin = args[-1]
                    args = args[:-2]
                run = {'env': env, 'args': args, 'stdin': stdin}
                target = stdout
            elif len(words) == 2 and words[0] == 'cat':
                after.append((words[1], []))
                target = after[-1][1]
            else:
                raise GuideError(f'line {line + offset}: after the run a console block only shows "cat FILE"')
        elif target is None:
            raise GuideError(f'line {line + offset}: a console block begins with "$ skua ..."')
        else:
            target.append(text)
    if run is None:
        raise GuideError(f'line {line}: empty console block')
    return run, stdout, after


def parse_guide(text):
    lines = text.split('\n')
    examples = []
    current = None
    for item in blocks_of(lines):
        if item[0] == 'example':
            _, line, match = item
            current = {'name': match.group(1), 'line': line, 'attrs': attributes(match.group(2), line),
                       'files': [], 'stdin': None, 'stderr': None, 'run': None}
            examples.append(current)
            continue
        if item[0] == 'heading':
            current = None
            continue
        _, line, info, content = item
        if current is None:
            continue
        words = info[1:] if info and '=' not in info[0] and info[0] not in ('stdin', 'stderr') else info
        if info and info[0] == 'console':
            if current['run'] is not None:
                raise GuideError(f'line {line}: example {current["name"]} has a second console block')
            current['run'] = parse_console(content, line)
        elif words and words[0].startswith('file='):
            if len(words) > 1 and words[1].startswith('from='):
                # the block shows a file of the source tree, which must match it
                source = os.path.join(SOURCE_ROOT, words[1][5:])
                try:
                    with open(source, encoding='utf-8') as f:
                        same = f.read() == ''.join(text + '\n' for text in content)
                except OSError as err:
                    raise GuideError(f'line {line}: {words[1][5:]}: {err.strerror}')
                if not same:
                    raise GuideError(f'line {line}: the block differs from {words[1][5:]}')
            current['files'].append((words[0][5:], content))
        elif words and words[0] == 'stdin':
            current['stdin'] = content
        elif words and words[0] == 'stderr':
            current['stderr'] = content
    for example in examples:
        if example['run'] is None:
            raise GuideError(f'line {example["line"]}: example {example["name"]} has no console block')
    return examples


def section(kind, content_lines):
    """A case-file section; content that could be read as a marker is escaped."""
    body = ''.join(text + '\n' for text in content_lines)
    if any(text.startswith(('--- ', '=== ')) for text in content_lines):
        escaped = []
        for text in content_lines:
            text = text.replace('\\', '\\\\')
            if text.startswith(('--- ', '=== ')):
                text = ('\\x2d' if text[0] == '-' else '\\x3d') + text[1:]
            escaped.append(text + '\n')
        return f'--- {kind} escaped\n' + ''.join(escaped)
    return f'--- {kind}\n' + body


def case_file(examples):
    out = ['Generated from the guide: each case is one example, named after its line.\n']
    for ex in examples:
        run, stdout, after = ex['run']
        out.append(f'=== line{ex["line"]}_{ex["name"]}\n')
        files = dict(ex['files'])
        for name, content in ex['files']:
            out.append(section(f'file {name}', content))
        out.append('--- args\n' + shlex.join(run['args']) + '\n')
        if run['env']:
            out.append('--- env\n' + ''.join(e + '\n' for e in run['env']))
        stdin = ex['stdin']
        if run['stdin'] is not None:
            if run['stdin'] not in files:
                raise GuideError(f'line {ex["line"]}: standard input {run["stdin"]} is not a file of the example')
            stdin = files[run['stdin']]
        if stdin is not None:
            out.append(section('stdin', stdin))
        if stdout:
            out.append(section('stdout', stdout))
        if ex['stderr'] is not None:
            out.append(section('stderr', ex['stderr']))
        if 'status' in ex['attrs']:
            out.append(f'--- status\n{ex["attrs"]["status"]}\n')
        if 'mode' in ex['attrs']:
            out.append(f'--- mode {ex["attrs"]["mode"]}\n')
        if 'requires' in ex['attrs']:
            out.append('--- requires\n' + ' '.join(ex['attrs']['requires'].split(',')) + '\n')
        for name, content in after:
            out.append(section(f'file-after {name}', content))
    return ''.join(out)


def main():
    ap = argparse.ArgumentParser(description='Run the examples of the guide.')
    ap.add_argument('--skua', required=True, help='path of the skua executable')
    ap.add_argument('--print', action='store_true', help='print the generated case file and stop')
    ap.add_argument('guide', help='the guide (Markdown)')
    opts = ap.parse_args()
    with open(opts.guide, encoding='utf-8') as f:
        text = f.read()
    try:
        examples = parse_guide(text)
        cases = case_file(examples)
    except GuideError as err:
        print(f'FAIL {opts.guide}: {err}')
        print('0 passed, 1 failed')
        return 1
    if opts.print:
        sys.stdout.write(cases)
        return 0
    if not examples:
        print(f'FAIL {opts.guide}: no examples')
        print('0 passed, 1 failed')
        return 1
    status = 0
    with tempfile.TemporaryDirectory(prefix='guide') as scratch:
        path = os.path.join(scratch, 'guide.t')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(cases)
        for mode in ('default', 'wide'):
            print(f'{mode} mode:', flush=True)
            done = subprocess.run([sys.executable, RUNNER, '--skua', opts.skua, '--mode', mode, path])
            status = status or done.returncode
    return status


if __name__ == '__main__':
    sys.exit(main())
