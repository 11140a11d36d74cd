"""A model of the DBM file store, written from the description of its files,
independent of the interpreter's code: the byte images of the ".pag" and
".dir" files that a run of stores and deletes must leave, and a reader of
such files.

The page file is a run of 1,024-byte pages. A page begins with n, the count
of 16-bit little-endian signed offset words that follow; pair k (from 1) has
its key offset in word 2k - 1 and its value offset in word 2k. A key runs from
its offset up to the value offset of the pair before (1024 for the first
pair), its value from its value offset up to its key offset. The directory
file is a bitmap, bit b being bit b % 8 of byte b // 8, written in whole
4,096-byte blocks; a set bit means its node's page has been split. The hash
is h = h * 65587 + byte, modulo 2^32.
"""

PAGE = 1024
BLOCK = 4096
BITS_PER_BLOCK = BLOCK * 8
LARGEST_PAIR = 1008
SPLIT_LIMIT = 10
SPLIT_MESSAGE = b"sdbm: cannot insert after SPLTMAX attempts.\n"


def dbm_hash(key):
    h = 0
    for b in key:
        h = (h * 65587 + b) & 0xFFFFFFFF
    return h


def word(page, i):
    v = page[2 * i] | (page[2 * i + 1] << 8)
    return v - 0x10000 if v >= 0x8000 else v


def set_word(page, i, v):
    page[2 * i] = v & 0xFF
    page[2 * i + 1] = (v >> 8) & 0xFF


def pairs(page):
    """The (key, value) pairs of a page in stored order."""
    out = []
    bound = PAGE
    n = word(page, 0)
    for i in range(1, n, 2):
        k, v = word(page, i), word(page, i + 1)
        out.append((bytes(page[k:bound]), bytes(page[v:k])))
        bound = v
    return out


def lowest(page):
    n = word(page, 0)
    return word(page, n) if n > 0 else PAGE


def fits(page, need):
    return lowest(page) - 2 * (word(page, 0) + 1) >= need + 4


def append_pair(page, key, value):
    n = word(page, 0)
    at = lowest(page) - len(key)
    page[at:at + len(key)] = key
    set_word(page, n + 1, at)
    at -= len(value)
    page[at:at + len(value)] = value
    set_word(page, n + 2, at)
    set_word(page, 0, n + 2)


def find(page, key):
    """The key offset word of the key's pair, or 0."""
    bound = PAGE
    n = word(page, 0)
    for i in range(1, n, 2):
        k = word(page, i)
        if bytes(page[k:bound]) == key:
            return i
        bound = word(page, i + 1)
    return 0


def delete_at(page, i):
    """Removes pair i: the later pairs' bytes move up over it, their offset
    words two places down, raised by the removed size; n drops by 2. What is
    left below the data is not cleared."""
    n = word(page, 0)
    if i < n - 1:
        top = PAGE if i == 1 else word(page, i - 1)
        below = word(page, i + 1)
        size = top - below
        low = word(page, n)
        moved = bytes(page[low:below])
        page[low + size:below + size] = moved
        for j in range(i, n - 1):
            set_word(page, j, word(page, j + 2) + size)
    set_word(page, 0, n - 2)


class Store:
    """The two files as byte strings, changed as the store's operations
    change them."""

    def __init__(self, pag=b"", dir=b""):
        self.pag = bytearray(pag)
        self.dir = bytearray(dir)
        self.highest = len(dir) * 8
        self.messages = b""

    # the files
    def read_page(self, p):
        page = bytearray(PAGE)
        chunk = self.pag[p * PAGE:(p + 1) * PAGE]
        page[:len(chunk)] = chunk
        return page

    def write_page(self, p, page):
        end = (p + 1) * PAGE
        if len(self.pag) < end:
            self.pag.extend(bytes(end - len(self.pag)))
        self.pag[p * PAGE:end] = page

    def bit(self, b):
        if b >= self.highest:
            return False
        byte = b // 8
        return byte < len(self.dir) and (self.dir[byte] >> (b % 8)) & 1 == 1

    def set_bit(self, b):
        block = b // BITS_PER_BLOCK
        end = (block + 1) * BLOCK
        if len(self.dir) < end:
            self.dir.extend(bytes(end - len(self.dir)))
        self.dir[b // 8] |= 1 << (b % 8)
        self.highest = max(self.highest, (block + 1) * BITS_PER_BLOCK)

    def locate(self, h):
        d = depth = 0
        while self.bit(d):
            d = 2 * d + (2 if (h >> depth) & 1 else 1)
            depth += 1
        mask = (1 << depth) - 1
        return d, mask, h & mask

    # the operations
    def fetch(self, key):
        _, _, p = self.locate(dbm_hash(key))
        page = self.read_page(p)
        i = find(page, key)
        if not i:
            return None
        return bytes(page[word(page, i + 1):word(page, i)])

    def store(self, key, value, replace=True):
        """0 stored, 1 present (insert), -1 failed."""
        need = len(key) + len(value)
        if need > LARGEST_PAIR:
            return -1
        h = dbm_hash(key)
        bit, mask, p = self.locate(h)
        page = self.read_page(p)
        i = find(page, key)
        if i:
            if not replace:
                return 1
            delete_at(page, i)
        if not fits(page, need):
            for _ in range(SPLIT_LIMIT):
                stay, move = bytearray(PAGE), bytearray(PAGE)
                for k, v in pairs(page):
                    append_pair(move if dbm_hash(k) & (mask + 1) else stay, k, v)
                new = (h & mask) | (mask + 1)
                while new * PAGE > len(self.pag):
                    self.pag.extend(bytes(PAGE))
                if h & (mask + 1):
                    self.write_page(p, stay)
                    page, p = move, new
                else:
                    self.write_page(new, move)
                    page = stay
                self.set_bit(bit)
                if fits(page, need):
                    break
                bit = 2 * bit + (2 if h & (mask + 1) else 1)
                mask |= mask + 1
                self.write_page(p, page)
            else:
                self.messages += SPLIT_MESSAGE
                return -1
        append_pair(page, key, value)
        self.write_page(p, page)
        return 0

    def delete(self, key):
        _, _, p = self.locate(dbm_hash(key))
        page = self.read_page(p)
        i = find(page, key)
        if not i:
            return -1
        delete_at(page, i)
        self.write_page(p, page)
        return 0

    def keys(self):
        """Every key, page by page and in stored order within a page."""
        out = []
        for p in range(max(1, (len(self.pag) + PAGE - 1) // PAGE)):
            out.extend(k for k, _ in pairs(self.read_page(p)))
        return out

    def reachable(self):
        """{key: value} of every pair a lookup finds."""
        found = {}
        for p in range(max(1, (len(self.pag) + PAGE - 1) // PAGE)):
            if self.pag[p * PAGE:p * PAGE + 2] in (b"", b"\0\0", b"\0"):
                continue  # an empty page
            for k, v in pairs(self.read_page(p)):
                if self.locate(dbm_hash(k))[2] == p:
                    found[k] = v
        return found
