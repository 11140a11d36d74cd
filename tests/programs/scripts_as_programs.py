#!/usr/bin/env python3
"""Scripts run as programs: executable script files whose "#!" line names
skua, started directly (the kernel runs skua with the rest of the "#!" line
as one argument). The "#!" lines name the skua under test by its path, or
reach it through /usr/bin/env and PATH.

    python3 tests/programs/scripts_as_programs.py --skua build/release/skua
"""

import argparse
import os
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser(description='Run executable skua scripts directly.')
    ap.add_argument('--skua', required=True)
    opts = ap.parse_args()
    skua = os.path.abspath(opts.skua)
    env = {'PATH': os.path.dirname(skua) + ':/usr/local/bin:/usr/bin:/bin', 'SKUASJIS': '0'}
    for name in ('SKUAWIDE', 'ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
        if name in os.environ:
            env[name] = os.environ[name]
    if not os.path.exists('/usr/bin/env'):
        print('scripts_as_programs: /usr/bin/env is missing')
        print('0 passed, 1 failed')
        return 1

    # name, "#!" line, script, arguments, stdin, stdout, stderr, status, files after
    cases = [
        ('env_finds_skua_on_path', '#!/usr/bin/env skua',
         'print "$0: @ARGV\\n"; print "read $_" while <STDIN>;\n',
         ['one', 'two words'], b'x\n', b'./prog: one two words\nread x\n', b'', 0, {}),
        ('w_and_n_in_one_argument', '#!{SKUA} -w -n',
         'print "$.:$_" if /a/;\n$once = 1;\n',
         ['in.txt'], None, b'1:apple 1\n3:banana 3\n',
         b'Possible typo: "once" at ./prog line 3.\n', 0, {}),
        ('l_a_n_in_one_argument', '#!{SKUA} -l -a -n',
         'print $F[1];\n',
         ['in.txt'], None, b'1\n2\n3\n', b'', 0, {}),
        ('inplace_and_p_in_one_argument', '#!{SKUA} -i.orig -p',
         's/an/AN/g;\n',
         ['in.txt'], None, b'', b'', 0,
         {'in.txt': b'apple 1\ncherry 2\nbANANa 3\n', 'in.txt.orig': b'apple 1\ncherry 2\nbanana 3\n'}),
        ('die_gives_the_status', '#!/usr/bin/env skua',
         'open(F, "missing.txt") || die "missing.txt: $!\\n";\n',
         [], None, b'', b'missing.txt: No such file or directory\n', 2, {}),
        ('exit_gives_the_status', '#!{SKUA}',
         'exit 7;\n', [], None, b'', b'', 7, {}),
    ]
    passed = failed = 0
    for name, hashbang, body, args, stdin, want_out, want_err, want_status, after in cases:
        with tempfile.TemporaryDirectory(prefix='skua-prog') as scratch:
            with open(os.path.join(scratch, 'in.txt'), 'wb') as f:
                f.write(b'apple 1\ncherry 2\nbanana 3\n')
            prog = os.path.join(scratch, 'prog')
            with open(prog, 'w') as f:
                f.write(hashbang.replace('{SKUA}', skua) + '\n' + body)
            os.chmod(prog, 0o755)
            env['TMP'] = scratch
            try:
                done = subprocess.run(['./prog'] + args, cwd=scratch, env=env, input=stdin,
                                      stdin=None if stdin is not None else subprocess.DEVNULL,
                                      capture_output=True, timeout=20)
            except (OSError, subprocess.TimeoutExpired) as err:
                failed += 1
                print(f'FAIL {name}: {err}')
                continue
            problems = []
            if done.stdout != want_out:
                problems.append(f'stdout {done.stdout!r}, expected {want_out!r}')
            if done.stderr != want_err:
                problems.append(f'stderr {done.stderr!r}, expected {want_err!r}')
            if done.returncode != want_status:
                problems.append(f'status {done.returncode}, expected {want_status}')
            for file_name, content in after.items():
                try:
                    with open(os.path.join(scratch, file_name), 'rb') as f:
                        got = f.read()
                except OSError as err:
                    got = f'<{err.strerror}>'.encode()
                if got != content:
                    problems.append(f'{file_name}: {got!r}, expected {content!r}')
            if problems:
                failed += 1
                print(f'FAIL {name} ({hashbang})')
                for problem in problems:
                    print('    ' + problem)
            else:
                passed += 1
    print(f'{passed} passed, {failed} failed')
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
