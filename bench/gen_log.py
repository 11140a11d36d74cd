#!/usr/bin/env python3
"""Writes a deterministic web-server-like log: lines of about 100 bytes.

    bench/gen_log.py SIZE_MB > log.txt

A line reads

    10.0.23.41 - - [20/Dec/2026:13:03:15] "GET /api/users277 HTTP/1.1" 200 15111 0.347 "curl/8.1"

Split at white space, field 6 (counting from 1) is the request path (six
kinds of path times a thousand numbers: 6,000 distinct values), field 9 the
response size (0-49999) and field 10 the response time in seconds.

The same size always gives the same bytes: a fixed 64-bit linear
congruential generator whose high bits drive every choice, so nothing
depends on Python's random module or on the platform.
"""
import sys

METHODS = [b"GET", b"GET", b"POST", b"PUT", b"DELETE", b"HEAD"]
PATHS = [b"/api/users", b"/api/orders", b"/static/app.js", b"/index.html", b"/api/items", b"/login"]
AGENTS = [b"curl/8.1", b"Mozilla/5.0 (X11)", b"probe/2.0", b"fetch/1.4"]
STATUSES = (200, 200, 200, 304, 404, 500)

MASK64 = (1 << 64) - 1


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 50.0
    limit = int(megabytes * 1024 * 1024)
    state = 0x2545F4914F6CDD1D
    out = sys.stdout.buffer
    written = 0
    chunk = []
    while written < limit:
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK64
        a = state >> 32
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK64
        b = state >> 32
        method = METHODS[a % 6]
        path = PATHS[(a >> 3) % 6]
        ident = (a >> 6) % 1000
        status = STATUSES[(a >> 16) % 6]
        agent = AGENTS[(a >> 19) % 4]
        hour, minute, second = (a >> 21) % 24, (a >> 26) % 60, b % 60
        size = (b >> 6) % 50000
        millis = (b >> 22) % 3000
        line = b"10.0.%d.%d - - [20/Dec/2026:%02d:%02d:%02d] \"%s %s%d HTTP/1.1\" %d %d %d.%03d \"%s\"\n" % (
            (a >> 8) % 256, (b >> 8) % 256, hour, minute, second, method, path, ident, status, size,
            millis // 1000, millis % 1000, agent)
        chunk.append(line)
        written += len(line)
        if len(chunk) >= 4096:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))


if __name__ == "__main__":
    main()
