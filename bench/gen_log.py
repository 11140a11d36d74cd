#!/usr/bin/env python3
"""Writes a deterministic web-server-like log: lines of about 100 bytes.

    bench/gen_log.py SIZE_MB > log.txt

The same size always gives the same bytes (a fixed linear congruential
generator, no dependence on Python's random module or the platform).
"""
import sys

METHODS = [b"GET", b"POST", b"PUT", b"DELETE", b"HEAD"]
PATHS = [b"/api/users", b"/api/orders", b"/static/app.js", b"/index.html", b"/api/items", b"/login"]
AGENTS = [b"curl/8.1", b"Mozilla/5.0", b"probe/2.0", b"fetch/1.4"]


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 50.0
    limit = int(megabytes * 1024 * 1024)
    state = 12345
    out = sys.stdout.buffer
    written = 0
    chunk = []
    while written < limit:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        n = state
        method = METHODS[n % 5]
        path = PATHS[(n >> 3) % 6]
        ident = (n >> 7) % 1000
        status = (200, 200, 200, 304, 404, 500)[(n >> 11) % 6]
        size = (n >> 5) % 50000
        agent = AGENTS[(n >> 13) % 4]
        hour, minute, second = (n >> 2) % 24, (n >> 4) % 60, (n >> 6) % 60
        line = b"10.0.%d.%d - - [20/Dec/2026:%02d:%02d:%02d] \"%s %s%d HTTP/1.1\" %d %d \"%s\"\n" % (
            (n >> 9) % 256, (n >> 17) % 256, hour, minute, second, method, path, ident, status, size, agent)
        chunk.append(line)
        written += len(line)
        if len(chunk) >= 4096:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))


if __name__ == "__main__":
    main()
