#!/usr/bin/env python3
"""The device link against a real peer: skua drives one side of a
pseudo-terminal pair (the line, named by SKUAVEXA) while a small modem
played here answers on the other side: "AT" and "ATH" give "OK", "ATDT..."
gives "CONNECT 9600" after a delay, anything else silence, plus a few test
commands. For the console (the keyboard and the screen of the receive
loop) skua runs on a second pseudo-terminal, its controlling terminal,
through a forked child.

What is checked:
- vexa_init: "1" with SKUAVEXA naming the line, "" unset, empty, with a
  speed the line cannot take, or when another run holds the line;
- vexa_send: the bytes the modem reads;
- vexa_recv: it stops at the first byte of its terminator and leaves the
  rest for the next call; it ends after one second of silence with what
  came, the second counted again after every batch; it keeps at most 4,096
  bytes while the log gets them all;
- the log file holds the session (and examples/dial.skua dials and logs);
- vexa_getcd: a pseudo-terminal has no carrier line; "present" means the
  other side is still there, and it goes away when the modem hangs up;
- the line's settings are put back after a normal end, after die, exit,
  dump and exec, and when TERM or HUP ends the run during a receive (by the
  signal);
- on the console: what the script printed before a receive shown before
  the received bytes, received control bytes shown as ^X, typed keys sent to
  the line, the command key (Ctrl-\\) with a command line and with "q"
  (a carriage return to the line and status 0) and with "!" (the command
  interpreter on the console), the console's settings put
  back afterwards.

The silence rule is measured from the modem's last write to skua's exit,
on the monotonic clock: at least 0.95 s, and far below the 20 s limit; the
modem's gaps that must not end a receive are 0.25 s, a quarter of the
window, so a loaded machine has a wide margin.

    device_link.py --skua build/release/skua --examples examples

Exit status 0 only when every check passes.
"""
import argparse
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

FAILURES = []
LIMIT = 20.0  # seconds any one run may take


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL: " + what, flush=True)
    return condition


class Modem:
    """The peer on the master side of a pseudo-terminal pair. The line's
    slave side stays open here too, so its settings can be read after skua
    has gone."""

    def __init__(self, connect_delay=0.3):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.original = termios.tcgetattr(self.slave)
        self.connect_delay = connect_delay
        self.received = bytearray()
        self.commands = []
        self.handlers = {}
        self.pending = []  # (when, bytes)
        self.last_write = None
        self.hung_up = False
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def later(self, delay, data):
        with self.lock:
            self.pending.append((time.monotonic() + delay, data))

    def answer(self, command):
        self.commands.append(command)
        word = command.strip().upper()
        if word in self.handlers:
            self.handlers[word](self)
        elif word in (b"AT", b"ATH"):
            self.later(0, b"\r\nOK\r\n")
        elif word.startswith(b"ATDT"):
            self.later(self.connect_delay, b"\r\nCONNECT 9600\r\n")

    def hang_up(self):
        with self.lock:
            self.hung_up = True
            os.close(self.master)

    def run(self):
        line = b""
        while not self.stopping.is_set():
            with self.lock:
                if self.hung_up:
                    return
                now = time.monotonic()
                due = [p for p in self.pending if p[0] <= now]
                self.pending = [p for p in self.pending if p[0] > now]
            for _, data in due:
                view = memoryview(data)
                while len(view):
                    n = os.write(self.master, view)
                    view = view[n:]
                self.last_write = time.monotonic()
            try:
                ready, _, _ = select.select([self.master], [], [], 0.02)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            self.received += data
            line += data
            while b"\r" in line:
                command, line = line.split(b"\r", 1)
                self.answer(command)

    def close(self):
        self.stopping.set()
        self.thread.join(5)
        for fd in ([] if self.hung_up else [self.master]) + [self.slave]:
            try:
                os.close(fd)
            except OSError:
                pass


class Runner:
    def __init__(self, skua, scratch):
        self.skua = os.path.abspath(skua)
        self.scratch = scratch

    def env(self, line=None):
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.scratch, "TMP": self.scratch, "LANG": "C"}
        if line is not None:
            env["SKUAVEXA"] = line
        return env

    def script(self, name, text):
        path = os.path.join(self.scratch, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run(self, text, line=None, args=(), name="t.skua"):
        """Runs a script without a controlling terminal (no console)."""
        path = self.script(name, text)
        started = time.monotonic()
        p = subprocess.run([self.skua, path, *args], env=self.env(line), cwd=self.scratch, capture_output=True,
                           start_new_session=True, timeout=LIMIT)
        p.elapsed = time.monotonic() - started
        p.ended = time.monotonic()
        return p


def test_init(r):
    m = Modem()
    try:
        text = 'print "[", vexa_init, "]\\n";'
        for line, want, what in [(None, "[]", "unset"), ("", "[]", "empty"), (m.path, "[1]", "the line"),
                                 (m.path + ":115200", "[1]", "the line at 115200"),
                                 (m.path + ":raw", "[1]", "the line shown raw"),
                                 (m.path + ":19200:raw", "[1]", "the line at 19200 shown raw"),
                                 (m.path + ":12345", "[]", "a speed the line cannot take"),
                                 (m.path + ":fast", "[]", "a speed that is no number"),
                                 ("/nonexistent/tty", "[]", "a device that is not there"),
                                 ("/dev/null", "[]", "a device that is no terminal")]:
            p = r.run(text, line)
            check(p.stdout.decode() == want + "\n" and p.returncode == 0,
                  "vexa_init with SKUAVEXA %s: %r status %d" % (what, p.stdout, p.returncode))
        # Without a link the others do nothing: the receive is undef.
        p = r.run('$x = "old"; $x = vexa_recv("OK"); print defined($x) ? "def" : "undef", "[", vexa_getcd, "]\\n";'
                  'vexa_send("AT\\r");')
        check(p.stdout == b"undef[]\n", "vexa_recv and vexa_getcd without a link: %r" % p.stdout)
        # Another run holds the line: the second one finds no driver.
        holder = r.script("hold.skua", 'vexa_init || die "no line\\n"; vexa_send("HELD\\r"); sleep 30;')
        h = subprocess.Popen([r.skua, holder], env=r.env(m.path), cwd=r.scratch, start_new_session=True)
        deadline = time.monotonic() + LIMIT
        while b"HELD" not in m.commands and time.monotonic() < deadline and h.poll() is None:
            time.sleep(0.02)
        p = r.run(text, m.path)
        check(p.stdout == b"[]\n" and h.poll() is None, "vexa_init while another run holds the line: %r"
              % p.stdout)
        h.terminate()
        h.wait(LIMIT)
    finally:
        m.close()


def test_send_and_receive(r):
    m = Modem()
    try:
        p = r.run('vexa_init || die "no line\\n"; vexa_send("AT", "\\r"); $r = vexa_recv("OK");'
                  '$r =~ tr/\\r\\n/RN/; print "$r\\n"; $s = vexa_recv(); $s =~ tr/\\r\\n/RN/; print "$s\\n";'
                  '$n = 12; vexa_send("X", $n, "\\r");', m.path)
        check(m.commands[:1] == [b"AT"], "vexa_send: the modem read %r" % bytes(m.received))
        # "\r\nOK\r\n": the first receive ends at the "O", the rest of the
        # batch is the next one's, up to its "\n".
        check(p.stdout == b"RNO\nKRN\n", "vexa_recv at the terminator's first byte: %r %r"
              % (p.stdout, p.stderr))
        time.sleep(0.1)
        check(b"X12\r" in bytes(m.received), "vexa_send of a number: %r" % bytes(m.received))
    finally:
        m.close()


def test_silence(r):
    m = Modem()

    def drip(modem):
        for i in range(5):
            modem.later(0.25 * i, b"part%d " % i)

    m.handlers[b"DRIP"] = drip
    try:
        p = r.run('vexa_init || die "no line\\n"; vexa_send("DRIP\\r"); $r = vexa_recv("\\n"); print "[$r]\\n";', m.path)
        check(p.stdout == b"[part0 part1 part2 part3 part4 ]\n", "vexa_recv over gaps shorter than a second: %r %r"
              % (p.stdout, p.stderr))
        if m.last_write is not None:
            quiet = p.ended - m.last_write
            check(0.95 <= quiet < LIMIT - 5, "vexa_recv ended %.2f s after the last byte" % quiet)
        # Silence from the start: an empty text after about a second.
        p = r.run('vexa_init || die "no line\\n"; $r = vexa_recv("\\n"); print "[$r]\\n";', m.path)
        check(p.stdout == b"[]\n" and p.elapsed >= 0.95, "vexa_recv with no answer: %r in %.2f s" % (p.stdout, p.elapsed))
    finally:
        m.close()


def test_limit_and_log(r):
    m = Modem()
    m.handlers[b"BIG"] = lambda modem: modem.later(0, b"x" * 5000 + b"\n")
    try:
        log = os.path.join(r.scratch, "big.log")
        p = r.run('vexa_init || die "no line\\n"; open(LOG, ">$ARGV[0]") || die; print vexa_log(LOG), "\\n";'
                  'vexa_send("BIG\\r"); $r = vexa_recv("\\n"); print length($r), " ", ($r =~ /^x+$/ ? "x" : "?"), "\\n";',
                  m.path, args=[log])
        check(p.stdout == b"1\n4096 x\n", "vexa_recv keeps 4,096 bytes: %r %r" % (p.stdout, p.stderr))
        with open(log, "rb") as f:
            data = f.read()
        check(data == b"x" * 5000 + b"\n", "the log holds every byte: %d bytes" % len(data))
        # The log handle closed in between: nothing is written, no failure.
        log2 = os.path.join(r.scratch, "closed.log")
        p = r.run('vexa_init || die; open(LOG, ">$ARGV[0]"); vexa_log(LOG); close(LOG);'
                  'vexa_send("AT\\r"); $r = vexa_recv("K"); print "[", length($r), "]\\n";', m.path, args=[log2])
        check(p.stdout == b"[4]\n" and os.path.getsize(log2) == 0 and p.stderr == b"",
              "a closed log handle: %r %r" % (p.stdout, p.stderr))
        # An unopened handle: the warning with -w and error number 9.
        p = r.run('print "[", vexa_log(NOPE), "]", $! + 0, "\\n";', m.path)
        check(p.stdout == b"[]9\n", "vexa_log on an unopened handle: %r" % p.stdout)
        path = r.script("w.skua", 'vexa_log(NOPE);')
        q = subprocess.run([r.skua, "-w", path], env=r.env(), capture_output=True, start_new_session=True,
                           timeout=LIMIT)
        check(b"vexa_log() on unopened file at " in q.stderr, "the vexa_log warning: %r" % q.stderr)
    finally:
        m.close()


def test_log_failure(r):
    if not os.path.exists("/dev/full"):
        return
    m = Modem()
    m.handlers[b"BIG"] = lambda modem: modem.later(0, b"y" * 9000 + b"\n")
    try:
        p = r.run('vexa_init || die; open(LOG, ">/dev/full") || die; vexa_log(LOG); vexa_send("BIG\\r");'
                  '$r = vexa_recv("\\n"); print length($r), "\\n"; $ok = print LOG "z"; print $ok ? "open\\n" : "closed\\n";', m.path)
        check(p.stdout == b"4096\nclosed\n" and p.stderr.count(b"vexa_recv: write log failure") == 1,
              "a log write failure warns once and stops logging: %r %r" % (p.stdout, p.stderr))
    finally:
        m.close()


def test_carrier(r):
    m = Modem()
    m.handlers[b"HANGUP"] = lambda modem: modem.hang_up()
    try:
        p = r.run('vexa_init || die; print "[", vexa_getcd, "]"; vexa_send("HANGUP\\r"); sleep 1;'
                  'print "[", vexa_getcd, "]"; vexa_send("AT\\r"); $r = vexa_recv(); print "[$r]\\n";', m.path)
        check(p.stdout == b"[1][][]\n" and p.returncode == 0, "carrier on a pseudo-terminal: %r %r status %d"
              % (p.stdout, p.stderr, p.returncode))
    finally:
        m.close()


def test_settings_restored(r):
    for what, text, status in [
            ("a normal end", 'vexa_init || die; vexa_send("AT\\r"); vexa_recv();', 0),
            ("die", 'vexa_init || die; vexa_send("AT\\r"); vexa_recv(); die "stop\\n";', None),
            ("exit", 'vexa_init || die; exit 3;', 3),
            ("dump", 'vexa_init || die; dump;', 3),
            ("exec", 'vexa_init || die; exec "/bin/true"; die "no exec\\n";', 0)]:
        m = Modem()
        try:
            p = r.run(text, m.path)
            now = termios.tcgetattr(m.slave)
            check(status is None and p.returncode != 0 or p.returncode == status,
                  "%s: status %d %r" % (what, p.returncode, p.stderr))
            check(now == m.original, "the line's settings after %s: %r, were %r" % (what, now, m.original))
        finally:
            m.close()
    # TERM or HUP during a receive: the settings back, then the end by the
    # signal.
    for number in (signal.SIGTERM, signal.SIGHUP):
        m = Modem()
        try:
            path = r.script("term.skua", 'vexa_init || die; vexa_send("WAIT\\r"); while (1) { vexa_recv(); }')
            h = subprocess.Popen([r.skua, path], env=r.env(m.path), cwd=r.scratch, start_new_session=True)
            deadline = time.monotonic() + LIMIT
            while b"WAIT" not in m.commands and time.monotonic() < deadline:
                time.sleep(0.02)
            raw = termios.tcgetattr(m.slave)
            time.sleep(0.2)
            h.send_signal(number)
            h.wait(LIMIT)
            check(raw != m.original, "the line is raw during the run")
            check(h.returncode == -number, "signal %d during a receive: status %d" % (number, h.returncode))
            check(termios.tcgetattr(m.slave) == m.original, "the line's settings after signal %d" % number)
        finally:
            m.close()


def test_children(r):
    # A child run from the script does not inherit the line.
    m = Modem()
    try:
        p = r.run('vexa_init || die; system("ls -l /proc/self/fd/ > fds.txt"); print "ok\\n";', m.path)
        with open(os.path.join(r.scratch, "fds.txt")) as f:
            fds = f.read()
        check(p.stdout == b"ok\n" and m.path not in fds, "a child holds the line: %s" % fds)
    finally:
        m.close()


def test_example(r, examples):
    m = Modem()
    try:
        example = os.path.join(examples, "dial.skua")
        log = os.path.join(r.scratch, "session.log")
        p = subprocess.run([r.skua, example, "5551234", log], env=r.env(m.path), cwd=r.scratch,
                           capture_output=True, start_new_session=True, timeout=LIMIT)
        check(p.returncode == 0 and p.stdout == ("Dialling 5551234\nConnected, carrier present\nSession logged in %s\n"
                                                   % log).encode(), "dial.skua: %r %r" % (p.stdout, p.stderr))
        with open(log, "rb") as f:
            data = f.read()
        check(data == b"\r\nOK\r\n\r\nCONNECT 9600\r\n\r\nOK\r\n", "the session log: %r" % data)
        check(m.commands == [b"AT", b"ATDT5551234", b"ATH"], "the modem's commands: %r" % m.commands)
        p = subprocess.run([r.skua, example], env=r.env(), cwd=r.scratch, capture_output=True,
                           start_new_session=True, timeout=LIMIT)
        check(p.returncode != 0 and b"No modem line" in p.stderr, "dial.skua without a line: %r" % p.stderr)
    finally:
        m.close()


class Console:
    """skua on a pseudo-terminal of its own (its controlling terminal)."""

    def __init__(self, r, path, line):
        self.output = bytearray()
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(r.skua, [r.skua, path], r.env(line))
        self.pid, self.fd = pid, fd
        self.original = termios.tcgetattr(fd)
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while True:
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def wait_for(self, what, seconds=LIMIT):
        deadline = time.monotonic() + seconds
        while what not in self.output and time.monotonic() < deadline:
            time.sleep(0.02)
        return what in self.output

    def type(self, data):
        os.write(self.fd, data)

    def finish(self):
        deadline = time.monotonic() + LIMIT
        status = None
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            time.sleep(0.02)
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        now = termios.tcgetattr(self.fd)
        self.thread.join(1)
        os.close(self.fd)
        return status, now


def wait_until(condition, seconds=LIMIT):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.02)
    return condition()


def test_console(r):
    m = Modem()
    keep_alive = threading.Event()

    def ready(modem):
        modem.later(0, b"\x1b]0;title\x07\x1b[2Jhello\r\n")

        def tick():
            while not keep_alive.is_set():
                modem.later(0, b".")
                time.sleep(0.2)

        threading.Thread(target=tick, daemon=True).start()

    m.handlers[b"READY"] = ready
    marker = os.path.join(r.scratch, "marker")
    shell_marker = os.path.join(r.scratch, "shell_marker")
    try:
        path = r.script("console.skua", 'vexa_init || die "no line\\n"; print "before\\n"; vexa_send("READY\\r");'
                        'for ($i = 0; $i < 30; ++$i) { $r = vexa_recv("\\n"); } print "end\\n";')
        c = Console(r, path, m.path)
        check(c.wait_for(b"hello"), "the console shows received bytes: %r" % bytes(c.output))
        check(b"^[]0;title\x07^[[2Jhello" in c.output and b"\x1b" not in c.output,
              "control bytes shown as ^X: %r" % bytes(c.output))
        check(0 <= c.output.find(b"before") < c.output.find(b"hello"),
              "what the script printed comes first: %r" % bytes(c.output))
        time.sleep(0.3)
        c.type(b"ATZ")
        check(wait_until(lambda: b"ATZ" in m.received), "typed keys go to the line: %r" % bytes(m.received))
        c.type(b"\x1c")
        check(c.wait_for(b">"), "the command key shows the prompt: %r" % bytes(c.output))
        c.type(b"echo typed > " + marker.encode() + b"\n")
        check(wait_until(lambda: os.path.exists(marker)), "a command line from the prompt runs")
        time.sleep(0.3)
        # "!": the command interpreter (COMSPEC unset: /bin/sh) on the console.
        c.type(b"\x1c")
        check(c.wait_for(b">"), "the prompt for the command interpreter: %r" % bytes(c.output))
        c.type(b"!\n")
        time.sleep(0.3)
        c.type(b"echo shell > " + shell_marker.encode() + b"; exit\n")
        check(wait_until(lambda: os.path.exists(shell_marker)), "\"!\" starts the command interpreter")
        time.sleep(0.3)
        sent = len(m.received)
        c.output.clear()
        c.type(b"\x1c")
        check(c.wait_for(b">"), "the prompt again: %r" % bytes(c.output))
        c.type(b"q\n")
        status, now = c.finish()
        keep_alive.set()
        check(status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
              "\"q\" at the prompt ends with status 0: %r" % status)
        check(b"end" not in c.output, "\"q\" ends the script")
        check(wait_until(lambda: b"\r" in bytes(m.received[sent:]), 2), "\"q\" sends a carriage return: %r"
              % bytes(m.received[sent:]))
        check(now == c.original, "the console's settings after the run: %r, were %r" % (now, c.original))
        with open(marker) as f:
            check(f.read() == "typed\n", "the command's output")
    finally:
        keep_alive.set()
        m.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skua", required=True)
    parser.add_argument("--examples", required=True)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="device_link.")
    try:
        r = Runner(options.skua, scratch)
        for test in (test_init, test_send_and_receive, test_silence, test_limit_and_log, test_log_failure,
                     test_carrier, test_settings_restored, test_children):
            test(r)
        test_example(r, os.path.abspath(options.examples))
        test_console(r)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    print("device link: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
