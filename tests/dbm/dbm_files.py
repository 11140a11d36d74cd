#!/usr/bin/env python3
"""DBM files written and read by skua, checked against an independent model
of the file format (dbm_model.py) and across processes:

- page images: a small store, one that splits many times and one that hits
  the split limit, compared byte for byte with the model's files, and the
  order of `keys` with the model's enumeration;
- persistence: thousands of keys stored, replaced and deleted by one
  process, read back by fetch and by `each` in another, in both width
  modes, the files of the two modes identical;
- damaged page files (offsets out of range, counts too large, a file cut
  short): an error, never a crash;
- a writer killed with SIGKILL at random points, many times over: after
  each kill, every store it had completed is in the files, and `keys`
  shows every key once;
- a read-only binding (run as an ordinary user when this runs as root).

    dbm_files.py --skua build/release/skua [--seed N] [--kills N]

Exit status 0 only when every check passes.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbm_model  # noqa: E402

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def quote(data):
    """A double-quoted skua string holding the bytes."""
    out = []
    for b in data:
        c = chr(b)
        out.append(c if (c.isascii() and c.isalnum()) or c in " _-.,:" else "\\x%02x" % b)
    return '"' + "".join(out) + '"'


class Runner:
    def __init__(self, skua):
        self.skua = os.path.abspath(skua)

    def env(self, scratch, extra=None):
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": scratch, "TMP": os.path.join(scratch, "tmp"),
               "SKUASJIS": "0"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(extra or {})
        return env

    def run(self, scratch, script, args=(), extra_env=None, name="t.skua", timeout=60, user=None):
        path = os.path.join(scratch, name)
        with open(path, "w") as f:
            f.write(script)
        os.makedirs(os.path.join(scratch, "tmp"), exist_ok=True)
        preexec = None
        if user is not None:
            def preexec():
                os.setgid(user)
                os.setuid(user)
        return subprocess.run([self.skua, name] + list(args), cwd=scratch, env=self.env(scratch, extra_env),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec)

    def start(self, scratch, script, args=(), name="t.skua"):
        path = os.path.join(scratch, name)
        with open(path, "w") as f:
            f.write(script)
        os.makedirs(os.path.join(scratch, "tmp"), exist_ok=True)
        return subprocess.Popen([self.skua, name] + list(args), cwd=scratch, env=self.env(scratch),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def read_files(scratch, base="db"):
    """The bytes of the page and directory files (empty when missing: a
    writer killed before it opened them)."""
    out = []
    for suffix in (".pag", ".dir"):
        try:
            with open(os.path.join(scratch, base + suffix), "rb") as f:
                out.append(f.read())
        except FileNotFoundError:
            out.append(b"")
    return tuple(out)


def parse_counted(out):
    """Items printed as LENGTH ":" BYTES "\\n"."""
    items = []
    at = 0
    while at < len(out):
        colon = out.index(b":", at)
        n = int(out[at:colon])
        items.append(out[colon + 1:colon + 1 + n])
        at = colon + 1 + n + 1
    return items


PRINT_KEYS = 'foreach $k (keys %h) { print length($k), ":", $k, "\\n"; }\n'


# ---------------------------------------------------------------------------
# Page images.

def image_script(ops):
    lines = ['dbmopen(%h, "db", 0644) || die "dbmopen: $!\\n";']
    for op in ops:
        if op[0] == "store":
            lines.append("$h{%s} = %s;" % (quote(op[1]), quote(op[2])))
        else:
            lines.append("delete $h{%s};" % quote(op[1]))
    lines.append(PRINT_KEYS + "dbmclose(%h);")
    return "\n".join(lines) + "\n"


def compare_images(runner, name, ops, expect_split_failures=0):
    model = dbm_model.Store()
    for op in ops:
        if op[0] == "store":
            model.store(op[1], op[2])
        else:
            model.delete(op[1])
    scratch = tempfile.mkdtemp(prefix="skua-dbm-")
    try:
        r = runner.run(scratch, image_script(ops))
        pag, dir_ = read_files(scratch)
        check(r.returncode == 0, "%s: status %d" % (name, r.returncode))
        check(pag == bytes(model.pag), "%s: .pag differs from the model (%d bytes against %d)" %
              (name, len(pag), len(model.pag)) + first_difference(pag, bytes(model.pag)))
        check(dir_ == bytes(model.dir), "%s: .dir differs from the model (%d bytes against %d)" %
              (name, len(dir_), len(model.dir)))
        check(parse_counted(r.stdout) == model.keys(), "%s: keys in another order than the model's" % name)
        errors = r.stderr.decode("latin-1")
        messages = errors.count(dbm_model.SPLIT_MESSAGE.decode())
        check(messages == expect_split_failures == model.messages.count(dbm_model.SPLIT_MESSAGE),
              "%s: %d split-limit messages, expected %d: %r" % (name, messages, expect_split_failures, errors))
        if expect_split_failures:
            check(re.fullmatch(r'(sdbm: cannot insert after SPLTMAX attempts\.\ndbm store returned -1, errno \d+, '
                               r'key "[^"]*" at t\.skua line \d+\.\n)+', errors) is not None,
                  "%s: stderr %r" % (name, errors))
        else:
            check(errors == "", "%s: stderr %r" % (name, errors))
        return model
    finally:
        shutil.rmtree(scratch)


def first_difference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return "; first at byte %d (page %d, byte %d)" % (i, i // 1024, i % 1024)
    return ""


def keys_agreeing(prefix, target, mask, count):
    """Keys whose hashes agree with `target` on the bits of `mask`."""
    out = []
    n = 0
    while len(out) < count:
        key = (prefix + str(n)).encode()
        if dbm_model.dbm_hash(key) & mask == target & mask:
            out.append(key)
        n += 1
    return out


def test_page_images(runner, rng):
    # One page: stores, an empty key and an empty value, bytes of every
    # kind, a replace (the pair moves to the end) and deletes, which leave
    # the bytes they vacate in place.
    small = [
        ("store", b"apple", b"red"),
        ("store", b"banana", b"yellow"),
        ("store", b"cherry", b""),
        ("store", b"", b"empty key"),
        ("store", b"a\x00b", b"\xff\xfe\x81\x40"),
        ("store", b"banana", b"green"),
        ("delete", b"apple"),
        ("delete", b"missing"),
        ("store", b"date", b"brown"),
        ("delete", b"date"),
    ]
    compare_images(runner, "one page", small)

    # Many splits: values of many lengths, replaces that grow and shrink,
    # deletes, and keys added after the splits.
    ops = []
    for i in range(120):
        ops.append(("store", b"key%d" % i, bytes([97 + i % 26]) * rng.randrange(0, 140)))
        if i % 7 == 3:
            ops.append(("store", b"key%d" % rng.randrange(i + 1), b"R" * rng.randrange(0, 200)))
        if i % 11 == 5:
            ops.append(("delete", b"key%d" % rng.randrange(i + 1)))
    model = compare_images(runner, "many splits", ops)
    check(len(model.dir) > 0 and len(model.pag) > 8 * 1024, "many splits: the store did not split")

    # The split limit: three big pairs whose hashes agree on their low 12
    # bits cannot be parted by ten splits; the files are what the failed
    # splits left.
    a, b, c = keys_agreeing("c", 0x3A5, 0xFFF, 3)
    limit = [("store", a, b"A" * 400), ("store", b, b"B" * 400), ("store", c, b"C" * 400),
             ("store", b"after", b"small")]
    compare_images(runner, "split limit", limit, expect_split_failures=1)


# ---------------------------------------------------------------------------
# Persistence, both modes.

PERSIST_N = 4000


def persist_expected():
    expected = {}
    for i in range(PERSIST_N):
        expected[b"k%d" % i] = b"v%d" % i + b"x" * (i % 50)
    for i in range(0, PERSIST_N, 7):
        expected[b"k%d" % i] = b"r%d" % i
    for i in range(3, PERSIST_N, 11):
        expected.pop(b"k%d" % i, None)
    return expected


PERSIST_WRITER = """dbmopen(%%h, "db", 0644) || die "dbmopen: $!\\n";
for ($i = 0; $i < %(n)d; $i++) { $h{"k$i"} = "v$i" . ("x" x ($i %% 50)); }
for ($i = 0; $i < %(n)d; $i += 7) { $h{"k$i"} = "r$i"; }
for ($i = 3; $i < %(n)d; $i += 11) { delete $h{"k$i"}; }
dbmclose(%%h);
""" % {"n": PERSIST_N}

PERSIST_READER = """dbmopen(%%h, "db", undef) || die "dbmopen: $!\\n";
for ($i = 0; $i < %(n)d; $i++) {
  $v = $h{"k$i"};
  print defined($v) ? length($v) . ":" . $v : "-", "\\n";
}
print "each\\n";
while (($k, $v) = each %%h) { print length($k), ":", $k, "\\n", length($v), ":", $v, "\\n"; }
""" % {"n": PERSIST_N}


def check_reader_output(name, out, expected):
    head, sep, tail = out.partition(b"each\n")
    if not check(sep == b"each\n", name + ": the reader stopped early"):
        return
    lines = head.split(b"\n")[:-1]
    fetched = {}
    for i, line in enumerate(lines):
        if line != b"-":
            fetched[b"k%d" % i] = line.split(b":", 1)[1]
    check(len(lines) == PERSIST_N, "%s: %d fetches printed" % (name, len(lines)))
    check(fetched == expected, "%s: fetched values differ (%d keys against %d)" % (name, len(fetched), len(expected)))
    items = parse_counted(tail)
    keys = items[0::2]
    pairs = dict(zip(items[0::2], items[1::2]))
    check(len(keys) == len(set(keys)), name + ": each returned a key twice")
    check(pairs == expected, "%s: each gave other pairs (%d against %d)" % (name, len(pairs), len(expected)))


def test_persistence(runner):
    expected = persist_expected()
    files = {}
    for mode in ("default", "wide"):
        scratch = tempfile.mkdtemp(prefix="skua-dbm-")
        try:
            env = {"SKUAWIDE": "1"} if mode == "wide" else {}
            r = runner.run(scratch, PERSIST_WRITER, extra_env=env)
            check(r.returncode == 0 and r.stderr == b"", "persistence %s: writer %d %r" % (mode, r.returncode,
                                                                                           r.stderr[:300]))
            files[mode] = read_files(scratch)
            model = dbm_model.Store(*files[mode])
            check(model.reachable() == expected, "persistence %s: the model reads other pairs" % mode)
            keys = model.keys()
            check(len(keys) == len(set(keys)) == len(expected), "persistence %s: the files hold %d pairs for %d keys"
                  % (mode, len(keys), len(expected)))
            # read back in the other mode
            other = {} if mode == "wide" else {"SKUAWIDE": "1"}
            r = runner.run(scratch, PERSIST_READER, extra_env=other, name="u.skua")
            check(r.returncode == 0 and r.stderr == b"", "persistence %s: reader %d %r" % (mode, r.returncode,
                                                                                           r.stderr[:300]))
            check_reader_output("persistence %s" % mode, r.stdout, expected)
        finally:
            shutil.rmtree(scratch)
    check(files["default"] == files["wide"], "persistence: the two modes wrote different files")


# ---------------------------------------------------------------------------
# Damaged files.

DAMAGE_READER = """dbmopen(%h, "db", undef) || die "dbmopen: $!\\n";
$v = $h{"target"};
print defined($v) ? "found\\n" : "undefined: $!\\n";
$h{"target"} = "new";
@k = keys %h;
print "end\\n";
"""


def page_bytes(pairs):
    page = bytearray(1024)
    for k, v in pairs:
        dbm_model.append_pair(page, k, v)
    return page


def test_damaged_files(runner):
    # "target" hashes to page 0 of an unsplit store
    good = page_bytes([(b"target", b"old value"), (b"other", b"x" * 30)])
    damages = []

    def damaged(name, change=None, cut=None):
        page = bytearray(good)
        if change:
            change(page)
        data = bytes(page)
        if cut is not None:
            data = data[:cut]
        damages.append((name, data))

    damaged("count of 513", lambda p: dbm_model.set_word(p, 0, 513))
    damaged("count of 512", lambda p: dbm_model.set_word(p, 0, 512))
    damaged("odd count", lambda p: dbm_model.set_word(p, 0, 3))
    damaged("negative count", lambda p: dbm_model.set_word(p, 0, -4))
    damaged("key offset past the page", lambda p: dbm_model.set_word(p, 1, 2000))
    damaged("negative key offset", lambda p: dbm_model.set_word(p, 1, -100))
    damaged("value offset into the offset words", lambda p: dbm_model.set_word(p, 4, 2))
    damaged("offsets out of order", lambda p: dbm_model.set_word(p, 3, 1020))
    damaged("file cut inside the data", cut=700)
    damaged("file cut inside the offset words", cut=5)
    for name, data in damages:
        scratch = tempfile.mkdtemp(prefix="skua-dbm-")
        try:
            with open(os.path.join(scratch, "db.pag"), "wb") as f:
                f.write(data)
            open(os.path.join(scratch, "db.dir"), "wb").close()
            r = runner.run(scratch, DAMAGE_READER)
            what = "damaged (%s)" % name
            check(r.returncode == 0, "%s: status %d, stderr %r" % (what, r.returncode, r.stderr[:500]))
            check(r.stdout == b"undefined: Input/output error\nend\n", "%s: stdout %r" % (what, r.stdout))
            check(r.stderr == b'dbm store returned -1, errno 5, key "target" at t.skua line 4.\n',
                  "%s: stderr %r" % (what, r.stderr[:500]))
            with open(os.path.join(scratch, "db.pag"), "rb") as f:
                check(f.read() == data, what + ": the damaged page was written")
        finally:
            shutil.rmtree(scratch)


# ---------------------------------------------------------------------------
# A writer killed at random points.

# Operation i works on one of KILL_KEYS keys, so that the store stays small
# however long the writers run: mostly a store (of a new key, or once the
# keys come round again a replace with a value of another length); every
# tenth a delete of a key stored a little before, every tenth (offset 4)
# another replace.
KILL_KEYS = 3000
KILL_WRITER = """$| = 1;
dbmopen(%%h, "db", 0644) || die "dbmopen: $!\\n";
for ($i = $ARGV[0]; $i < $ARGV[1]; $i++) {
  $r = $i %% 10;
  if ($r == 9) {
    delete $h{"k" . (($i - 5) %% %(keys)d)};
  } elsif ($r == 4) {
    $h{"k" . (($i - 3) %% %(keys)d)} = "R$i" . ("z" x (($i * 13) %% 400));
  } else {
    $h{"k" . ($i %% %(keys)d)} = "v$i" . ("y" x (($i * 37) %% 300));
  }
  print "$i\\n";
}
""" % {"keys": KILL_KEYS}


def kill_op(i):
    """(key, value or None for a delete) of operation i."""
    r = i % 10
    if r == 9:
        return b"k%d" % ((i - 5) % KILL_KEYS), None
    if r == 4:
        return b"k%d" % ((i - 3) % KILL_KEYS), b"R%d" % i + b"z" * ((i * 13) % 400)
    return b"k%d" % (i % KILL_KEYS), b"v%d" % i + b"y" * ((i * 37) % 300)


def apply_op(state, i):
    key, value = kill_op(i)
    if value is None:
        state.pop(key, None)
    else:
        state[key] = value


def test_kills(runner, rng, rounds):
    """Epochs of four writers on fresh files: the first ones are killed
    while the store grows and splits its pages, the later ones while
    replaces and deletes reshape it."""
    kills = 0
    operations = 0
    for epoch in range(0, rounds, 4):
        scratch = tempfile.mkdtemp(prefix="skua-dbm-")
        try:
            state = {}
            done = 0  # operations completed
            for round_number in range(epoch, min(epoch + 4, rounds)):
                writer = runner.start(scratch, KILL_WRITER, [str(done), str(10 ** 6)])
                # the kill lands some time after the first operation is done,
                # however long the start took
                first = b""
                while b"\n" not in first:
                    chunk = os.read(writer.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    first += chunk
                time.sleep(rng.uniform(0.0, 0.015))
                writer.send_signal(signal.SIGKILL)
                out, err = writer.communicate()
                out = first + out
                killed = writer.returncode == -signal.SIGKILL
                if not check(killed or writer.returncode == 0, "kill %d: writer status %d %r" %
                             (round_number, writer.returncode, err[:300])):
                    return
                kills += killed
                acked = [int(x) for x in out.split()]
                check(acked == list(range(done, done + len(acked))), "kill %d: the writer's lines are out of order"
                      % round_number)
                for i in acked:
                    apply_op(state, i)
                done += len(acked)
                if not check_after_kill(runner, scratch, round_number, state, done, round_number % 4 == 3):
                    return
            operations += done
        finally:
            shutil.rmtree(scratch)
    check(kills > rounds // 2, "only %d of %d writers were killed before they finished" % (kills, rounds))
    print("kills: %d writers killed, %d operations done" % (kills, operations), flush=True)


def check_after_kill(runner, scratch, round_number, state, done, with_reader):
    """Every completed operation is in the files; the one under way when the
    kill came may or may not be."""
    pending_key, _ = kill_op(done)
    alternative = dict(state)
    apply_op(alternative, done)
    found = dbm_model.Store(*read_files(scratch)).reachable()
    lost = [k for k in state if k != pending_key and found.get(k) != state[k]]
    extra = [k for k in found if k not in state and k != pending_key]
    ok = check(not lost, "kill %d after %d operations: %d completed stores lost or changed, e.g. %r" %
               (round_number, done, len(lost), lost[:3]))
    ok &= check(not extra, "kill %d: %d deleted keys came back, e.g. %r" % (round_number, len(extra), extra[:3]))
    ok &= check(found.get(pending_key) in (state.get(pending_key), alternative.get(pending_key)),
                "kill %d: the key of the interrupted operation has a third value" % round_number)
    if with_reader:
        # the interpreter's own reading: every key once
        r = runner.run(scratch, 'dbmopen(%h, "db", undef) || die "dbmopen: $!\\n";\n' + PRINT_KEYS, name="u.skua")
        keys = parse_counted(r.stdout)
        ok &= check(r.returncode == 0 and r.stderr == b"", "kill %d: reader %d %r" % (round_number, r.returncode,
                                                                                     r.stderr[:300]))
        ok &= check(len(keys) == len(set(keys)), "kill %d: keys returned a key twice" % round_number)
        ok &= check(set(keys) == set(found), "kill %d: keys and the files disagree" % round_number)
    return ok


# ---------------------------------------------------------------------------
# A read-only binding.

def test_read_only(runner):
    scratch = tempfile.mkdtemp(prefix="skua-dbm-")
    try:
        r = runner.run(scratch, 'dbmopen(%h, "db", 0644) || die; $h{"a"} = 1; dbmclose(%h);\n')
        check(r.returncode == 0, "read-only: writer status %d" % r.returncode)
        for name in ("db.pag", "db.dir"):
            os.chmod(os.path.join(scratch, name), 0o444)
        os.chmod(scratch, 0o755)
        os.makedirs(os.path.join(scratch, "tmp"), exist_ok=True)
        os.chmod(os.path.join(scratch, "tmp"), 0o777)
        # root writes whatever the modes say: the binding is tried as nobody
        user = None
        if os.geteuid() == 0:
            user = 65534
        script = ('print dbmopen(%h, "db", 0644), "\\n";\n'
                  'print join(",", %h), "\\n";\n'
                  'delete $h{"a"};\n'
                  '$h{"b"} = 2;\n'
                  'print "not reached\\n";\n')
        path = os.path.join(scratch, "t.skua")
        r = runner.run(scratch, script, user=user)
        check(r.stdout == b"1\na,1\n", "read-only: stdout %r" % r.stdout)
        check(r.stderr == b"No write permission to dbm file at t.skua line 4.\n", "read-only: stderr %r" % r.stderr)
        check(r.returncode == 1, "read-only: status %d (EPERM)" % r.returncode)
        check(dbm_model.Store(*read_files(scratch)).reachable() == {b"a": b"1"},
              "read-only: the files changed")
        del path
    finally:
        shutil.rmtree(scratch)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skua", required=True)
    parser.add_argument("--seed", type=int, default=23)
    parser.add_argument("--kills", type=int, default=120)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    runner = Runner(args.skua)
    for test in (lambda: test_page_images(runner, rng), lambda: test_persistence(runner),
                 lambda: test_damaged_files(runner), lambda: test_read_only(runner),
                 lambda: test_kills(runner, rng, args.kills)):
        test()
    if FAILURES:
        print("%d checks failed" % len(FAILURES))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
