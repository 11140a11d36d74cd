# The raw values of rand's generator, worked out from its description: a
# table of 63 words, separation 1, srandom(1) and then srandom(seed mod
# 65536), 630 values discarded after each. random_sequence.py SEED N prints
# the first N values after srand(SEED).
import sys
M = 2**32
def sequence(seed, n):
    t = [0] * 63
    def fill(x):
        t[0] = x
        for i in range(1, 63): t[i] = (t[i - 1] * 1103515245 + 12345) % M
    pos = [1, 0]
    def draw():
        f, r = pos
        t[f] = (t[f] + t[r]) % M
        pos[0], pos[1] = (f + 1) % 63, (r + 1) % 63
        return t[f] >> 1
    for x in (1, seed % 65536):
        fill(x); pos[0], pos[1] = 1, 0
        for _ in range(630): draw()
    return [draw() for _ in range(n)]
seed, n = int(sys.argv[1]), int(sys.argv[2])
for v in sequence(seed, n): print(v)
