#!/usr/bin/env python3
"""Stores and fetches per second of a hash bound to a DBM file.

    bench/dbm_bench.py [--skua PATH] [--keys N] [--runs N] [--data DIR]

Runs skua scripts in a scratch directory: one stores N keys into a freshly
bound hash (new files each run), one fetches every key back in a new
process, and one walks the keys with `each`. The store and fetch jobs are
also run on a hash that is not bound, and the difference of the two medians
is the time the DBM files cost; the rates are N divided by the whole time
and N divided by that difference. Not a test: the figures depend on the machine. See bench/README.md.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# %(bind)s binds the hash or does nothing; values are 20 to 60 bytes.
STORE = """%(bind)s
for ($i = 0; $i < %(n)d; $i++) { $h{"key$i"} = "value $i " . ("x" x ($i %% 41)); }
"""
FETCH = """%(bind)s
for ($i = 0; $i < %(n)d; $i++) { $n++ if defined $h{"key$i"}; }
print "$n\\n";
"""
# Without a file, the fetch job has nothing to find: it fills the hash first,
# and that time is taken off by running the fill alone.
FILL = """for ($i = 0; $i < %(n)d; $i++) { $h{"key$i"} = "value $i " . ("x" x ($i %% 41)); }
"""
EACH = """%(bind)s
while (($k, $v) = each %%h) { $n++; }
print "$n\\n";
"""
BIND = 'dbmopen(%h, "bench", 0644) || die "dbmopen: $!\\n";'


def run(skua, directory, script, env):
    path = os.path.join(directory, "job.skua")
    with open(path, "w") as f:
        f.write(script)
    start = time.perf_counter()
    r = subprocess.run([skua, path], cwd=directory, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if r.returncode != 0 or r.stderr:
        sys.exit("dbm_bench: skua failed (%d): %s" % (r.returncode, r.stderr.decode(errors="replace")[:500]))
    return elapsed, r.stdout


def remove_files(directory):
    for suffix in (".pag", ".dir"):
        try:
            os.unlink(os.path.join(directory, "bench" + suffix))
        except FileNotFoundError:
            pass


def median_time(skua, directory, script, env, runs, before=None):
    times = []
    for _ in range(runs):
        if before:
            before()
        elapsed, _ = run(skua, directory, script, env)
        times.append(elapsed)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--skua", default=os.path.join(TOP, "build", "release", "skua"))
    parser.add_argument("--keys", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", help="scratch directory (default: a new one under $TMPDIR)")
    args = parser.parse_args()
    if not os.path.exists(args.skua):
        sys.exit("dbm_bench: no skua at %s (build it, or give --skua)" % args.skua)
    directory = args.data or tempfile.mkdtemp(prefix="skua-dbm-bench-")
    os.makedirs(directory, exist_ok=True)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "TMP": directory}
    n = args.keys
    try:
        values = {"n": n}
        store = median_time(args.skua, directory, STORE % dict(values, bind=BIND), env, args.runs,
                            before=lambda: remove_files(directory))
        store_base = median_time(args.skua, directory, STORE % dict(values, bind=""), env, args.runs)
        # the files of the last store run serve the fetch and each jobs
        _, out = run(args.skua, directory, FETCH % dict(values, bind=BIND), env)
        if int(out) != n:
            sys.exit("dbm_bench: %s keys fetched back of %d" % (out.decode().strip(), n))
        fetch = median_time(args.skua, directory, FETCH % dict(values, bind=BIND), env, args.runs)
        fetch_base = (median_time(args.skua, directory, FILL % values + FETCH % dict(values, bind=""), env, args.runs)
                      - median_time(args.skua, directory, FILL % values, env, args.runs))
        each = median_time(args.skua, directory, EACH % dict(values, bind=BIND), env, args.runs)
        sizes = [os.path.getsize(os.path.join(directory, "bench" + s)) for s in (".pag", ".dir")]
        print("%d keys; .pag %d bytes, .dir %d bytes; medians of %d runs" % (n, sizes[0], sizes[1], args.runs))
        print("%-7s %9s %9s %12s %14s" % ("job", "whole s", "DBM s", "per second", "DBM per second"))
        for name, whole, base in (("store", store, store_base), ("fetch", fetch, fetch_base)):
            extra = max(whole - base, 1e-6)
            print("%-7s %9.3f %9.3f %12.0f %14.0f" % (name, whole, extra, n / whole, n / extra))
        print("%-7s %9.3f %9s %12.0f %14s" % ("each", each, "-", n / each, "-"))
    finally:
        if not args.data:
            shutil.rmtree(directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
