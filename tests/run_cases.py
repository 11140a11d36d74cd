#!/usr/bin/env python3
"""End-to-end case runner: reads tables of cases from *.t files, runs each one
in a fresh scratch directory and compares stdout, stderr, exit status and the
files left behind.  Everything is handled as bytes; case files carry Shift-JIS
text and carriage returns.  The file format is described in tests/README.md.

    python3 tests/run_cases.py --skua build/skua tests/cases/io/print.t ...
"""

import argparse
import dataclasses
import difflib
import os
import pty
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# The source tree: `--- copy` sections name files relative to it.
SOURCE_ROOT = os.fsencode(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SANITIZER_SETTINGS = (b'ASAN_OPTIONS', b'UBSAN_OPTIONS', b'LSAN_OPTIONS')
BASE_PATH = b'/usr/local/bin:/usr/bin:/bin'


def caller_locale():
    """LANG and the LC_* variables as the runner was started with them.

    Python itself sets LC_CTYPE when it starts under the C locale (locale
    coercion), so its os.environ is not the caller's locale; the environment
    the process began with is read where Linux keeps it."""
    try:
        with open('/proc/self/environ', 'rb') as f:
            pairs = [item.partition(b'=') for item in f.read().split(b'\0') if item]
        start = {name: value for name, _, value in pairs}
    except OSError:
        start = dict(os.environb)
    return {name: value for name, value in start.items() if name == b'LANG' or name.startswith(b'LC_')}


CALLER_LOCALE = caller_locale()

# Section kind -> modifiers it accepts.
MODIFIERS = {
    'args': (), 'stdin': ('noeol', 'escaped'), 'stdin-tty': (),
    'file': ('noeol', 'escaped'), 'copy': (), 'dir': (), 'chmod': (),
    'symlink': (), 'fifo': (), 'socket': (),
    'env': (), 'env-unset': (),
    'stdout': ('noeol', 'escaped', 'regex', 'from-oracle'), 'stderr': ('noeol', 'escaped', 'regex'),
    'status': (), 'file-after': ('noeol', 'escaped'), 'absent-after': (),
    'program': (), 'oracle': (), 'keep-temp': (),
    'stdout-to': (), 'signal': ('close-stdin',), 'requires': (), 'mode': (), 'timeout': (),
}
PARAM_COUNT = {'file': 1, 'copy': 1, 'dir': 1, 'chmod': 2, 'symlink': 2, 'fifo': 1, 'socket': 1, 'file-after': 1,
               'absent-after': 1, 'program': 1, 'stdout-to': 1, 'signal': 1, 'mode': 1, 'timeout': 1}
EMPTY_KINDS = {'stdin-tty', 'dir', 'chmod', 'symlink', 'fifo', 'socket', 'absent-after', 'program', 'keep-temp',
               'stdout-to', 'signal', 'mode', 'timeout'}
ONCE_KINDS = {'args', 'stdin', 'stdin-tty', 'env', 'env-unset', 'stdout', 'stderr',
              'status', 'program', 'oracle', 'keep-temp', 'stdout-to', 'signal', 'requires', 'mode', 'timeout'}
# The width modes skua runs in: the default (the 16-bit limits) and wide
# (SKUAWIDE=1). A case marked "--- mode NAME" runs in that mode only.
MODES = ('default', 'wide')
# How long the runner waits, once the program has said it is ready, before it
# sends the signal of "--- signal" (so that the program is inside the call
# that follows), and before it then closes standard input (close-stdin).
SIGNAL_PAUSE = 0.3
SIMPLE_ESCAPES = {b'n': b'\n', b'r': b'\r', b't': b'\t', b'0': b'\0', b'\\': b'\\'}


@dataclasses.dataclass
class Expect:
    content: bytes
    regex: bool = False


@dataclasses.dataclass
class Case:
    name: str
    path: str
    line: int
    error: str = None
    args: list = dataclasses.field(default_factory=list)
    stdin: bytes = None
    tty: bool = False
    files: list = dataclasses.field(default_factory=list)    # (name, content)
    dirs: list = dataclasses.field(default_factory=list)
    chmods: list = dataclasses.field(default_factory=list)   # (name, mode)
    nodes: list = dataclasses.field(default_factory=list)    # (kind, name, symlink target or None)
    env: list = dataclasses.field(default_factory=list)      # (name, value)
    unset: list = dataclasses.field(default_factory=list)
    stdout: Expect = None
    stdout_from_oracle: bool = False
    stderr: Expect = None
    status: int = 0
    after: list = dataclasses.field(default_factory=list)    # (name, content)
    absent: list = dataclasses.field(default_factory=list)
    program: bytes = None
    oracle: bytes = None
    keep_temp: bool = False
    stdout_to: bytes = None    # a path, or b'closed'
    signal: int = None         # the signal of "--- signal"
    close_stdin: bool = False
    requires: list = dataclasses.field(default_factory=list)  # programs that must be on PATH
    mode: str = None           # "--- mode": the one width mode the case runs in
    timeout: float = None      # "--- timeout": seconds this case may take (at least --timeout)
    seen: set = dataclasses.field(default_factory=set)


class ParseError(Exception):
    def __init__(self, line, message):
        super().__init__(message)
        self.line = line
        self.message = message


# ---------------------------------------------------------------- parsing

def split_lines(data):
    """Split on b'\\n' only, keeping each line's newline (bytes.splitlines
    would also split on a lone carriage return)."""
    parts = data.split(b'\n')
    lines = [part + b'\n' for part in parts[:-1]]
    if parts[-1]:
        lines.append(parts[-1])
    return lines


def is_marker(line, mark):
    text = line.rstrip(b'\r\n')
    return text == mark or text.startswith(mark + b' ')


def unescape(data, line):
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] != 0x5C:
            out.append(data[i])
            i += 1
            continue
        code = data[i + 1:i + 2]
        hexdigits = data[i + 2:i + 4]
        if code in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[code]
            i += 2
        elif code == b'x' and re.fullmatch(rb'[0-9A-Fa-f]{2}', hexdigits):
            out.append(int(hexdigits, 16))
            i += 4
        else:
            raise ParseError(line + data[:i].count(b'\n'),
                             f'bad escape {bytes(data[i:i + 4])!r}')
    return bytes(out)


def check_name(name, line):
    parts = name.split(b'/')
    if not name or name.startswith(b'/') or b'..' in parts:
        raise ParseError(line, f'file name {name!r} must be relative and stay inside the scratch dir')
    return name


def add_section(case, header, line, content):
    try:
        words = shlex.split(header.rstrip(b'\r\n')[3:].decode('latin-1'))
    except ValueError as err:
        raise ParseError(line, f'bad section line: {err}')
    if not words:
        raise ParseError(line, 'section line without a kind')
    kind, rest = words[0], words[1:]
    if kind not in MODIFIERS:
        raise ParseError(line, f'unknown section kind {kind!r}')
    count = PARAM_COUNT.get(kind, 0)
    if len(rest) < count:
        raise ParseError(line, f'"--- {kind}" needs {count} argument(s)')
    params = [word.encode('latin-1') for word in rest[:count]]
    mods = rest[count:]
    for mod in mods:
        if mod not in MODIFIERS[kind]:
            raise ParseError(line, f'"{mod}" is not allowed on "--- {kind}"')
    if kind in ONCE_KINDS and kind in case.seen:
        raise ParseError(line, f'second "--- {kind}" section')
    case.seen.add(kind)
    if kind in EMPTY_KINDS and content.strip():
        raise ParseError(line, f'"--- {kind}" takes no content')
    if 'noeol' in mods and content.endswith(b'\n'):
        content = content[:-1]
    if 'escaped' in mods:
        content = unescape(content, line + 1)

    if kind == 'args':
        lines = [text for text in split_lines(content) if text.strip()]
        if len(lines) > 1:
            raise ParseError(line, '"--- args" must be a single line')
        try:
            words = shlex.split(lines[0].decode('latin-1')) if lines else []
        except ValueError as err:
            raise ParseError(line + 1, f'bad args: {err}')
        case.args = [word.encode('latin-1') for word in words]
    elif kind == 'stdin':
        case.stdin = content
    elif kind == 'stdin-tty':
        case.tty = True
    elif kind == 'file':
        name = check_name(params[0], line)
        if name in [n for n, _ in case.files]:
            raise ParseError(line, f'file {name!r} given twice')
        case.files.append((name, content))
    elif kind == 'copy':
        # The file comes from the source tree: the content is its path there.
        name = check_name(params[0], line)
        if name in [n for n, _ in case.files]:
            raise ParseError(line, f'file {name!r} given twice')
        source = os.path.join(SOURCE_ROOT, content.strip())
        try:
            with open(source, 'rb') as f:
                case.files.append((name, f.read()))
        except OSError as err:
            raise ParseError(line, f'cannot copy {content.strip()!r}: {err.strerror}')
    elif kind == 'dir':
        case.dirs.append(check_name(params[0], line))
    elif kind == 'chmod':
        if not re.fullmatch(rb'[0-7]{1,4}', params[1]):
            raise ParseError(line, f'bad octal mode {params[1]!r}')
        case.chmods.append((check_name(params[0], line), int(params[1], 8)))
    elif kind in ('symlink', 'fifo', 'socket'):
        name = check_name(params[0], line)
        # a link may point anywhere, or nowhere (a dangling link)
        case.nodes.append((kind, name, params[1] if kind == 'symlink' else None))
    elif kind == 'env':
        for number, text in enumerate(split_lines(content), line + 1):
            text = text.rstrip(b'\n')
            if not text.strip():
                continue
            name, sep, value = text.partition(b'=')
            if not sep or not name:
                raise ParseError(number, f'env line {text!r} is not NAME=value')
            case.env.append((name, value))
    elif kind == 'env-unset':
        case.unset = content.split()
    elif kind in ('stdout', 'stderr'):
        if 'from-oracle' in mods:
            if content.strip() or len(mods) > 1:
                raise ParseError(line, '"--- stdout from-oracle" takes no content and no other modifier')
            case.stdout_from_oracle = True
        setattr(case, kind, Expect(content, 'regex' in mods))
    elif kind == 'status':
        text = content.strip()
        if not re.fullmatch(rb'-?[0-9]+', text):
            raise ParseError(line + 1, f'bad status "{text.decode("latin-1")}"')
        case.status = int(text)
    elif kind == 'file-after':
        case.after.append((check_name(params[0], line), content))
    elif kind == 'absent-after':
        case.absent.append(check_name(params[0], line))
    elif kind == 'program':
        case.program = params[0]
    elif kind == 'oracle':
        case.oracle = content
    elif kind == 'requires':
        case.requires = content.split()
    elif kind == 'keep-temp':
        case.keep_temp = True
    elif kind == 'stdout-to':
        if params[0] != b'closed' and not params[0].startswith((b'/', b'{SCRATCH}/')):
            raise ParseError(line, '"--- stdout-to" takes an absolute path or "closed"')
        case.stdout_to = params[0]
    elif kind == 'timeout':
        try:
            case.timeout = float(params[0])
        except ValueError:
            raise ParseError(line, f'bad timeout {params[0]!r}')
        if not case.timeout > 0:
            raise ParseError(line, f'bad timeout {params[0]!r}')
    elif kind == 'mode':
        name = params[0].decode('latin-1')
        if name not in MODES:
            raise ParseError(line, f'unknown mode {name!r} (default or wide)')
        case.mode = name
    elif kind == 'signal':
        name = params[0].decode('latin-1').upper()
        try:
            case.signal = signal.Signals['SIG' + name if not name.startswith('SIG') else name]
        except KeyError:
            raise ParseError(line, f'unknown signal {params[0]!r}')
        case.close_stdin = 'close-stdin' in mods


def parse_case(case, lines, begin, end):
    i = begin
    while i < end and not is_marker(lines[i], b'---'):
        if not (lines[i].startswith(b'#') or not lines[i].strip()):
            raise ParseError(i + 1, 'text before the first section')
        i += 1
    while i < end:
        header = i
        i += 1
        while i < end and not is_marker(lines[i], b'---'):
            i += 1
        add_section(case, lines[header], header + 1, b''.join(lines[header + 1:i]))
    if case.tty and case.stdin is not None:
        raise ParseError(case.line, '"--- stdin" and "--- stdin-tty" exclude each other')
    if case.stdout_to is not None and 'stdout' in case.seen:
        raise ParseError(case.line, '"--- stdout" and "--- stdout-to" exclude each other')
    if case.signal is not None and case.tty:
        raise ParseError(case.line, '"--- signal" and "--- stdin-tty" exclude each other')
    if case.stdout_from_oracle and case.oracle is None:
        raise ParseError(case.line, '"--- stdout from-oracle" needs an "--- oracle"')


def parse_file(path, data):
    lines = split_lines(data)
    cases = []
    names = set()
    i = 0
    while i < len(lines) and not is_marker(lines[i], b'==='):
        i += 1
    while i < len(lines):
        start = i
        i += 1
        while i < len(lines) and not is_marker(lines[i], b'==='):
            i += 1
        name = lines[start].rstrip(b'\r\n')[3:].strip().decode('utf-8', 'backslashreplace')
        case = Case(name=name or '(unnamed)', path=path, line=start + 1)
        try:
            if not name:
                raise ParseError(start + 1, 'case without a name')
            if name in names:
                raise ParseError(start + 1, f'second case named {name!r}')
            parse_case(case, lines, start + 1, i)
        except ParseError as err:
            case.error = f'{path}:{err.line}: {err.message}'
        names.add(name)
        cases.append(case)
    return cases


# ---------------------------------------------------------------- running

@dataclasses.dataclass
class Result:
    status: int = None
    stdout: bytes = b''
    stderr: bytes = b''
    timed_out: str = None    # what happened, when the time ran out
    error: str = None


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def close_standard_output():
    os.close(1)


def run_child(argv, cwd, env, stdin, tty, timeout, stdout_to=None, sig=None, close_stdin=False):
    """Run argv in its own process group; on time-out the whole group dies.
    stdout_to: a path standard output is written to, or b'closed'.  sig: a
    signal sent once the program has written a line to standard error (its
    standard input is then a pipe held open)."""
    master = slave = None
    if tty:
        master, slave = pty.openpty()
        stdin_arg = slave
    elif stdin is None and sig is None:
        stdin_arg = subprocess.DEVNULL
    else:
        stdin_arg = subprocess.PIPE
    stdout_arg = subprocess.PIPE
    stdout_fd = None    # the descriptor opened for stdout_to
    before_exec = None
    if stdout_to == b'closed':
        stdout_arg = None
        before_exec = close_standard_output
    elif stdout_to is not None:
        try:
            stdout_fd = stdout_arg = os.open(stdout_to, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        except OSError as err:
            return Result(error=f'cannot open {os.fsdecode(stdout_to)}: {err.strerror}')
    try:
        proc = subprocess.Popen(argv, cwd=cwd, env=env,
                                stdin=stdin_arg, stdout=stdout_arg,
                                stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=before_exec)
    except OSError as err:
        if master is not None:
            os.close(master)
        return Result(error=f'cannot run {os.fsdecode(argv[0])}: {err.strerror}')
    finally:
        if slave is not None:
            os.close(slave)
        if stdout_fd is not None:
            os.close(stdout_fd)
    if sig is not None:
        return signal_child(proc, stdin, timeout, sig, close_stdin)
    result = Result()
    try:
        result.stdout, result.stderr = proc.communicate(stdin, timeout=timeout)
        result.stdout = result.stdout or b''
    except subprocess.TimeoutExpired:
        result.timed_out = 'the program exited, but a process it started kept its output open' \
            if proc.poll() is not None else 'timed out'
        kill_group(proc.pid)
        try:
            result.stdout, result.stderr = proc.communicate(timeout=timeout)
            result.stdout = result.stdout or b''
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    kill_group(proc.pid)    # background processes the case left running
    if master is not None:
        os.close(master)
    result.status = proc.returncode
    return result


def signal_child(proc, stdin, timeout, sig, close_stdin):
    """The "--- signal" run: standard input stays open (after its content, if
    any); once the program has written a whole line to standard error, and a
    pause, it gets the signal; with close_stdin its input is closed a pause
    later.  Only the overall time-out bounds the run."""
    result = Result()
    collected = {'stdout': [], 'stderr': []}
    ready = threading.Event()

    def reader(stream, key):
        while True:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                break
            collected[key].append(chunk)
            if key == 'stderr' and b'\n' in chunk:
                ready.set()
        ready.set()

    threads = [threading.Thread(target=reader, args=(stream, key), daemon=True)
               for stream, key in ((proc.stdout, 'stdout'), (proc.stderr, 'stderr')) if stream]
    for thread in threads:
        thread.start()
    deadline = time.monotonic() + timeout
    try:
        if stdin:
            try:
                proc.stdin.write(stdin)
                proc.stdin.flush()
            except BrokenPipeError:
                pass
        if ready.wait(timeout) and proc.poll() is None:
            time.sleep(SIGNAL_PAUSE)
            if proc.poll() is None:
                os.kill(proc.pid, sig)
            if close_stdin:
                time.sleep(SIGNAL_PAUSE)
                try:
                    proc.stdin.close()
                except BrokenPipeError:
                    pass
        proc.wait(max(0.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        result.timed_out = 'timed out'
    kill_group(proc.pid)
    proc.wait()
    if not proc.stdin.closed:
        try:
            proc.stdin.close()
        except BrokenPipeError:
            pass
    for thread in threads:
        thread.join(timeout)
    result.stdout = b''.join(collected['stdout'])
    result.stderr = b''.join(collected['stderr'])
    result.status = proc.returncode
    return result


def substitute(data, places, regex=False):
    for key, value in places.items():
        data = data.replace(key, re.escape(value) if regex else value)
    return data


def show_lines(data):
    return [repr(line)[1:] for line in split_lines(data)]


def diff(want, got, want_label='expected', got_label='actual'):
    lines = difflib.unified_diff(show_lines(want), show_lines(got),
                                 want_label, got_label, lineterm='')
    return '\n'.join('      ' + line for line in lines)


def show_status(status):
    if status is not None and status < 0:
        try:
            return f'{status} (killed by signal {signal.Signals(-status).name})'
        except ValueError:
            return f'{status} (killed by signal {-status})'
    return str(status)


def show_arg(arg):
    """Quote an argument for display; odd bytes are shown as $'\\xHH'."""
    if re.fullmatch(rb'[\x20-\x7e]*', arg):
        return shlex.quote(arg.decode('ascii'))
    out = ''
    for byte in arg:
        if chr(byte) in '\'\\':
            out += '\\' + chr(byte)
        elif 0x20 <= byte <= 0x7E:
            out += chr(byte)
        else:
            out += f'\\x{byte:02x}'
    return "$'" + out + "'"


def check_output(label, expect, actual, places, problems):
    expect = expect or Expect(b'')
    if expect.regex:
        pattern = substitute(expect.content, places, regex=True)
        try:
            matched = re.fullmatch(pattern, actual, re.DOTALL) is not None
        except re.error as err:
            problems.append(f'{label}: bad regex: {err}')
            return
        if not matched:
            problems.append(f'{label} does not match the regex:\n'
                            + diff(pattern, actual, 'expected (regex)'))
    else:
        want = substitute(expect.content, places)
        if want != actual:
            problems.append(f'{label} differs:\n' + diff(want, actual))


def prepare_scratch(case, scratch):
    os.mkdir(os.path.join(scratch, b'tmp'))
    for name in case.dirs:
        os.makedirs(os.path.join(scratch, name), exist_ok=True)
    for name, content in case.files:
        path = os.path.join(scratch, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(content)
    for kind, name, target in case.nodes:
        path = os.path.join(scratch, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if kind == 'symlink':
            os.symlink(target, path)
        elif kind == 'fifo':
            os.mkfifo(path)
        else:
            # a socket file stays behind when its socket is closed
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
                sock.bind(path)
    for name, mode in case.chmods:
        os.chmod(os.path.join(scratch, name), mode)


def remove_tree(top):
    """rmtree, after giving back the permissions a case may have taken away."""
    os.chmod(top, 0o700)
    for root, dirs, _ in os.walk(top):
        for name in dirs:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, 0o700)
    shutil.rmtree(top, ignore_errors=True)


def check_after(case, scratch, problems):
    for name, content in case.after:
        shown = name.decode('utf-8', 'backslashreplace')
        try:
            with open(os.path.join(scratch, name), 'rb') as f:
                got = f.read()
        except OSError as err:
            problems.append(f'file-after {shown}: {err.strerror}')
            continue
        if got != content:
            problems.append(f'file-after {shown} differs:\n' + diff(content, got))
    for name in case.absent:
        if os.path.lexists(os.path.join(scratch, name)):
            problems.append(f'absent-after {name.decode("utf-8", "backslashreplace")}: it exists')
    tmp = os.path.join(scratch, b'tmp')
    if case.keep_temp:
        return
    try:
        left = sorted(os.listdir(tmp))
    except OSError:
        problems.append('the temporary directory $TMP was removed')
        return
    for name in left:
        problems.append(f'temporary file left behind: {name.decode("utf-8", "backslashreplace")}')


def run_case(case, opts):
    """Run one case; returns the list of problems (empty when it passed)."""
    timeout = max(opts.timeout, case.timeout or 0)
    scratch = os.fsencode(os.path.realpath(tempfile.mkdtemp(prefix='skua-case-')))
    tmp = os.path.join(scratch, b'tmp')
    places = {b'{SKUA}': opts.skua, b'{SKUADIR}': os.path.dirname(opts.skua),
              b'{SCRATCH}': scratch, b'{TMP}': tmp}
    problems = []
    try:
        prepare_scratch(case, scratch)
        env = {b'PATH': BASE_PATH, b'HOME': scratch, b'TMP': tmp}
        # A sanitizer build's settings reach the program under test.
        for name in SANITIZER_SETTINGS:
            if name in os.environb:
                env[name] = os.environb[name]
        if opts.check_oracles:
            # the independent tools read bytes as bytes
            env[b'LC_ALL'] = b'C'
        else:
            # skua's double-byte default follows the locale: the suite runs
            # under the caller's (see README.md)
            env.update(CALLER_LOCALE)
            if opts.mode == 'wide':
                env[b'SKUAWIDE'] = b'1'
        for name, value in case.env:
            env[name] = substitute(value, places)
        for name in case.unset:
            env.pop(name, None)

        if opts.check_oracles:
            argv = [b'/bin/sh', b'-c', substitute(case.oracle, places)]
        else:
            program = substitute(case.program, places) if case.program else opts.skua
            argv = [program] + [substitute(arg, places) for arg in case.args]
        command = ' '.join(show_arg(arg) for arg in argv)
        problems_header = [f'command: {command}'] if not opts.check_oracles else ['oracle run']
        if opts.verbose:
            print(f'  {case.name}: {command}')

        if opts.check_oracles:
            result = run_child(argv, scratch, env, case.stdin, case.tty, timeout)
        else:
            stdout_to = substitute(case.stdout_to, places) if case.stdout_to else None
            result = run_child(argv, scratch, env, case.stdin, case.tty, timeout,
                               stdout_to, case.signal, case.close_stdin)
        if result.error:
            problems.append(result.error)
        elif result.timed_out:
            problems.append(f'{result.timed_out} (after {timeout:g} s)')
        elif opts.check_oracles:
            check_output('oracle stdout', case.stdout, result.stdout, places, problems)
        else:
            expect = case.stdout
            if case.stdout_from_oracle:
                # values no fixed text can hold: the oracle reads the same
                # files in the same scratch dir, right after the program
                oracle = run_child([b'/bin/sh', b'-c', substitute(case.oracle, places)], scratch, env,
                                   case.stdin, case.tty, opts.timeout)
                if oracle.error or oracle.timed_out or oracle.status != 0 or not oracle.stdout:
                    problems.append(f'the oracle gave no expected stdout (status {oracle.status}): '
                                    + (oracle.error or oracle.timed_out or oracle.stderr.decode('utf-8', 'replace')))
                expect = Expect(oracle.stdout)
            check_output('stdout', expect, result.stdout, places, problems)
            check_output('stderr', case.stderr, result.stderr, places, problems)
            if result.status != case.status:
                problems.append(f'status: expected {case.status}, got {show_status(result.status)}')
            check_after(case, scratch, problems)
        if problems:
            problems = problems_header + problems
    except OSError as err:
        problems.append(f'cannot prepare the scratch dir: {err}')
    finally:
        if opts.keep:
            print(f'  {case.name}: scratch dir kept at {os.fsdecode(scratch)}')
        else:
            remove_tree(scratch)
    return problems


def collect_files(paths):
    files = []
    for path in paths:
        if os.path.isdir(path):
            for root, dirs, names in os.walk(path):
                dirs.sort()
                files += [os.path.join(root, n) for n in sorted(names) if n.endswith('.t')]
        else:
            files.append(path)
    return files


def main():
    ap = argparse.ArgumentParser(description='Run skua end-to-end cases (*.t files).')
    ap.add_argument('--skua', help='path of the skua executable')
    ap.add_argument('--filter', help='run only cases whose name contains this text')
    ap.add_argument('--verbose', action='store_true', help='show every case and its command')
    ap.add_argument('--timeout', type=float, default=5.0, help='seconds per case (default 5)')
    ap.add_argument('--keep', action='store_true', help='keep the scratch directories')
    ap.add_argument('--check-oracles', action='store_true',
                    help='run the "--- oracle" commands instead of skua and compare their stdout')
    ap.add_argument('--mode', choices=MODES, default='default',
                    help='the width mode skua runs in: default, or wide (SKUAWIDE=1); '
                         'cases marked for the other mode are skipped')
    ap.add_argument('paths', nargs='+', help='case files or directories of them')
    opts = ap.parse_args()
    if opts.skua is None and not opts.check_oracles:
        ap.error('--skua is required')
    skua = opts.skua or 'skua'
    # Cases run in their own scratch dir, so a relative path is made absolute.
    skua = os.path.abspath(skua) if '/' in skua else (shutil.which(skua) or skua)
    opts.skua = os.fsencode(skua)

    passed = failed = skipped = 0
    for path in collect_files(opts.paths):
        try:
            with open(path, 'rb') as f:
                cases = parse_file(path, f.read())
        except OSError as err:
            print(f'FAIL {path}: cannot read: {err.strerror}')
            failed += 1
            continue
        if not cases:
            print(f'FAIL {path}: no cases in this file')
            failed += 1
            continue
        for case in cases:
            if opts.filter and opts.filter not in case.name:
                continue
            if opts.check_oracles and (case.oracle is None or case.stdout_from_oracle) and case.error is None:
                continue
            if case.mode is not None and case.mode != opts.mode and not opts.check_oracles and case.error is None:
                continue
            where = f'{case.path}:{case.line}'
            missing = [p.decode('latin-1') for p in case.requires
                       if not shutil.which(p, path=BASE_PATH.decode())]
            if missing and not case.error:
                skipped += 1
                print(f'skip {case.name} ({where}): needs {", ".join(missing)}, which is not installed')
                continue
            problems = [f'parse error: {case.error}'] if case.error else run_case(case, opts)
            if problems:
                failed += 1
                print(f'FAIL {case.name} ({where})')
                for problem in problems:
                    print('    ' + problem)
            else:
                passed += 1
                if opts.verbose:
                    print(f'ok   {case.name}')
    print(f'{passed} passed, {failed} failed' + (f', {skipped} skipped' if skipped else ''))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
