// dbm/dbm.cpp: the DBM file store, an extendible-hashing database in two
// files. Other programs read these files, so the layout is fixed byte for
// byte:
//
// - "<name>.pag" is a run of 1,024-byte pages. A page starts with n, the
//   count of offset words that follow (two a pair: key offset, value
//   offset); the pairs' bytes are stacked downwards from the end of the page
//   in the order they were added, each key directly above its value. All
//   words are 16-bit little-endian, encoded byte by byte.
// - "<name>.dir" is a bitmap, read and written in 4,096-byte blocks: bit d
//   set means the page of directory node d has been split. Node d at depth
//   h has the children 2d + 1 and 2d + 2, chosen by bit h of the key's hash;
//   a key lives on page (hash AND 2^h - 1) of the node where the walk stops.
//
// Pages come from outside (another program, a damaged disk), so each one is
// checked when it is read and a page that fails is never used: its
// operation fails as an input/output error. A split writes the new page
// first, then the directory bit, then the old page, so that a writer killed
// at any point leaves every pair it had stored reachable; a replace keeps
// the old pair on the page until the new one is written in the same write.
#include "dbm/dbm.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "platform/platform.h"

namespace {

constexpr std::int32_t kPageSize = 1024;
constexpr std::int32_t kBlockSize = 4096;
constexpr std::uint32_t kBitsPerBlock = kBlockSize * 8;
constexpr int kSplitLimit = 10;
constexpr std::int32_t kMostOffsets = 512;
// A datum's length is a signed 16-bit number of the file format, in both
// width modes.
constexpr StrLen kLongestDatum = 32767;
// Page numbers stay below 2^31: a page 31 levels deep is not split again.
constexpr int kDeepest = 31;
constexpr std::uint32_t kDeepestMask = 0x7fffffffu;
constexpr std::uint32_t kMostBits = 0xffffffffu;

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kIoError = 0x02;

constexpr char kSplitMessage[] = "sdbm: cannot insert after SPLTMAX attempts.\n";

using Page = unsigned char[kPageSize];

}  // namespace

struct DbmFile {
  int dir_fd = -1;
  int pag_fd = -1;
  std::uint8_t flags = 0;
  std::uint32_t highest_bit = 0;  // bits at or above it read as clear
  std::uint32_t current_bit = 0;  // directory node of the page last located
  std::uint32_t hash_mask = 0;    // 2^depth - 1 of that page
  std::uint32_t iteration_page = 0;
  std::int32_t iteration_index = 0;  // pair of the iteration page returned last
  std::uint32_t iteration_mask = 0;  // how the iteration page's pairs are placed
  bool iteration_reached = true;     // whether lookups reach the iteration page
  std::int64_t buffered_page = -1;   // -1: the buffer holds no page
  std::int64_t buffered_block = -1;  // -1: the directory buffer holds no block
  Page page = {};
  unsigned char dir[kBlockSize] = {};
};

namespace {

// ---------------------------------------------------------------------------
// Pages.

std::int32_t word(const unsigned char* p, std::int32_t i) {
  std::int32_t u = p[2 * i] | (p[2 * i + 1] << 8);
  return u >= 0x8000 ? u - 0x10000 : u;
}

void set_word(unsigned char* p, std::int32_t i, std::int32_t v) {
  p[2 * i] = static_cast<unsigned char>(v & 0xff);
  p[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

std::int32_t offset_count(const unsigned char* p) { return word(p, 0); }

// The upper end of the key of the pair whose key offset is word i.
std::int32_t key_bound(const unsigned char* p, std::int32_t i) { return i == 1 ? kPageSize : word(p, i - 1); }

std::int32_t lowest_offset(const unsigned char* p) {
  std::int32_t n = offset_count(p);
  return n > 0 ? word(p, n) : kPageSize;
}

// `got` is the count of bytes the read returned; the rest of the page is
// zero. Beyond the checks of the format itself: n is even and every offset
// lies above the offset words, so nothing is read outside the page; a page
// cut short by the end of the file is damaged unless it is empty.
bool page_valid(const unsigned char* p, long got) {
  std::int32_t n = offset_count(p);
  if (n < 0 || n > kMostOffsets || n % 2 != 0) return false;
  std::int32_t floor = 2 * (n + 1);
  if (floor > kPageSize) return false;
  std::int32_t bound = kPageSize;
  for (std::int32_t i = 1; i < n; i += 2) {
    std::int32_t key = word(p, i);
    std::int32_t value = word(p, i + 1);
    if (key > bound || value > key || value < floor) return false;
    bound = value;
  }
  if (got < kPageSize && n > 0 && (floor > got || bound < kPageSize)) return false;
  return true;
}

// The key offset word of the pair holding the key, or 0.
std::int32_t find_pair(const unsigned char* p, const unsigned char* key, std::int32_t length) {
  std::int32_t n = offset_count(p);
  for (std::int32_t i = 1; i < n; i += 2) {
    std::int32_t at = word(p, i);
    if (key_bound(p, i) - at == length && (length == 0 || std::memcmp(p + at, key, static_cast<std::size_t>(length)) == 0))
      return i;
  }
  return 0;
}

// Whether a pair of `need` key and value bytes fits, counting `freed` bytes
// more (a pair that is to go) as free.
bool fits(const unsigned char* p, std::int32_t need, std::int32_t freed) {
  return lowest_offset(p) - 2 * (offset_count(p) + 1) + freed >= need + 4;
}

void append_pair(unsigned char* p, const unsigned char* key, std::int32_t key_length, const unsigned char* value,
                 std::int32_t value_length) {
  std::int32_t n = offset_count(p);
  std::int32_t at = lowest_offset(p) - key_length;
  if (key_length > 0) std::memcpy(p + at, key, static_cast<std::size_t>(key_length));
  set_word(p, n + 1, at);
  at -= value_length;
  if (value_length > 0) std::memcpy(p + at, value, static_cast<std::size_t>(value_length));
  set_word(p, n + 2, at);
  set_word(p, 0, n + 2);
}

// Removes the pair whose key offset is word i: the later pairs' bytes move
// up over it and their offset words two places down. The bytes and words
// left behind below the data are not cleared.
void remove_pair(unsigned char* p, std::int32_t i) {
  std::int32_t n = offset_count(p);
  if (i < n - 1) {
    std::int32_t top = key_bound(p, i);
    std::int32_t below = word(p, i + 1);
    std::int32_t size = top - below;
    std::int32_t low = word(p, n);
    std::memmove(p + low + size, p + low, static_cast<std::size_t>(below - low));
    for (std::int32_t j = i; j < n - 1; ++j) set_word(p, j, word(p, j + 2) + size);
  }
  set_word(p, 0, n - 2);
}

std::uint32_t pair_hash(const unsigned char* p, std::int32_t i) {
  std::int32_t key = word(p, i);
  return dbm_hash(reinterpret_cast<const char*>(p + key), static_cast<StrLen>(key_bound(p, i) - key));
}

// Deals the pairs of `from` (page `number`, placed by `mask`), in their
// order, to `stay` or `move` by bit mask + 1 of their key's hash; both start
// empty. A pair that does not belong on the page at all (a copy left by a
// writer killed in the middle of a split) is dropped: no lookup reaches it.
void split_page(const unsigned char* from, std::uint32_t number, std::uint32_t mask, unsigned char* stay,
                unsigned char* move) {
  std::memset(stay, 0, kPageSize);
  std::memset(move, 0, kPageSize);
  std::int32_t n = offset_count(from);
  for (std::int32_t i = 1; i < n; i += 2) {
    std::uint32_t h = pair_hash(from, i);
    if ((h & mask) != number) continue;
    std::int32_t key = word(from, i);
    std::int32_t value = word(from, i + 1);
    append_pair((h & (mask + 1)) ? move : stay, from + key, key_bound(from, i) - key, from + value, key - value);
  }
}

// Rebuilds a page without the pair of word i, as if the pairs had been
// added to an empty page.
void rebuild_without(unsigned char* p, std::int32_t skip) {
  Page copy;
  std::memcpy(copy, p, kPageSize);
  std::memset(p, 0, kPageSize);
  std::int32_t n = offset_count(copy);
  for (std::int32_t i = 1; i < n; i += 2) {
    if (i == skip) continue;
    std::int32_t key = word(copy, i);
    std::int32_t value = word(copy, i + 1);
    append_pair(p, copy + key, key_bound(copy, i) - key, copy + value, key - value);
  }
}

// ---------------------------------------------------------------------------
// The files.

std::int64_t page_offset(std::int64_t page) { return page * kPageSize; }

int fail(DbmFile* db) {
  db->flags |= kIoError;
  return -1;
}

// Reads page `number` into the buffer; false (and no page buffered) when the
// read fails or the page is not valid.
bool read_page(DbmFile* db, std::uint32_t number, long* got_out = nullptr) {
  std::memset(db->page, 0, kPageSize);
  db->buffered_page = -1;
  long got = plat_read_at(db->pag_fd, db->page, kPageSize, page_offset(number));
  if (got_out) *got_out = got;
  if (got < 0) return false;
  if (!page_valid(db->page, got)) {
    plat_set_error(EIO);
    return false;
  }
  db->buffered_page = number;
  return true;
}

bool write_page(DbmFile* db, const unsigned char* p, std::int64_t number) {
  return plat_write_at(db->pag_fd, p, kPageSize, page_offset(number)) == kPageSize;
}

bool load_block(DbmFile* db, std::uint32_t block) {
  if (db->buffered_block == block) return true;
  std::memset(db->dir, 0, kBlockSize);
  db->buffered_block = -1;
  // a missing part of the file reads as clear bits
  if (plat_read_at(db->dir_fd, db->dir, kBlockSize, std::int64_t{block} * kBlockSize) < 0) return false;
  db->buffered_block = block;
  return true;
}

// Whether directory bit `bit` is set; false in *ok when its block could not
// be read.
bool directory_bit(DbmFile* db, std::uint32_t bit, bool* ok) {
  *ok = true;
  if (bit >= db->highest_bit) return false;
  if (!load_block(db, bit / kBitsPerBlock)) {
    *ok = false;
    return false;
  }
  std::uint32_t in = bit % kBitsPerBlock;
  return (db->dir[in / 8] >> (in % 8)) & 1;
}

bool set_directory_bit(DbmFile* db, std::uint32_t bit) {
  std::uint32_t block = bit / kBitsPerBlock;
  if (!load_block(db, block)) return false;
  std::uint32_t in = bit % kBitsPerBlock;
  db->dir[in / 8] = static_cast<unsigned char>(db->dir[in / 8] | (1u << (in % 8)));
  // every bit of the block is now read, however far beyond the old end
  std::uint64_t reach = (std::uint64_t{block} + 1) * kBitsPerBlock;
  if (reach > db->highest_bit) db->highest_bit = reach > kMostBits ? kMostBits : static_cast<std::uint32_t>(reach);
  if (plat_write_at(db->dir_fd, db->dir, kBlockSize, std::int64_t{block} * kBlockSize) != kBlockSize) {
    db->buffered_block = -1;  // the buffer no longer matches the file
    return false;
  }
  return true;
}

// Walks the directory for a hash: the node where the walk stops and the
// mask of its page.
bool walk(DbmFile* db, std::uint32_t hash, std::uint32_t* node, std::uint32_t* mask) {
  std::uint32_t d = 0;
  int depth = 0;
  while (depth < kDeepest) {
    bool ok = true;
    bool split = directory_bit(db, d, &ok);
    if (!ok) return false;
    if (!split) break;
    d = 2 * d + (((hash >> depth) & 1) ? 2 : 1);
    ++depth;
  }
  *node = d;
  *mask = (std::uint32_t{1} << depth) - 1;
  return true;
}

// Finds the page of a hash and makes it the buffered page.
bool locate(DbmFile* db, std::uint32_t hash) {
  if (!walk(db, hash, &db->current_bit, &db->hash_mask)) return false;
  std::uint32_t number = hash & db->hash_mask;
  if (db->buffered_page == number) return true;
  return read_page(db, number);
}

// Makes the page file long enough to hold pages below `number`, as if pages
// of zeros were appended; the file grows as a hole, not as written zeros.
bool cover_page(DbmFile* db, std::uint32_t number) {
  struct stat status {};
  if (plat_fstat(db->pag_fd, &status) < 0) return false;
  std::int64_t length = status.st_size;
  std::int64_t want = page_offset(number);
  if (want <= length) return true;
  std::int64_t pages = (want - length + kPageSize - 1) / kPageSize;
  return plat_ftruncate(db->pag_fd, length + pages * kPageSize) == 0;
}

void write_split_message() {
  int saved = plat_error();
  plat_write(2, kSplitMessage, sizeof kSplitMessage - 1);
  plat_set_error(saved);
}

// Splits the buffered page until a pair of `need` bytes fits (`freed` bytes
// of it are a pair that is to go), at most kSplitLimit times. The buffered
// page ends as the page the key belongs to. False on failure.
bool make_room(DbmFile* db, std::uint32_t hash, std::int32_t need, std::int32_t freed) {
  Page copy;
  Page twin;
  for (int splits = 0; splits < kSplitLimit; ++splits) {
    if (db->hash_mask == kDeepestMask) {
      plat_set_error(EFBIG);
      return false;
    }
    std::uint32_t bit = db->hash_mask + 1;
    auto own = static_cast<std::uint32_t>(db->buffered_page);
    std::uint32_t new_page = (hash & db->hash_mask) | bit;
    std::memcpy(copy, db->page, kPageSize);
    split_page(copy, own, db->hash_mask, db->page, twin);
    if (!cover_page(db, new_page)) return false;
    // The new page, then the directory bit, then the old page: a pair is
    // reachable through the directory at every moment.
    if (!write_page(db, twin, new_page)) return false;
    if (!set_directory_bit(db, db->current_bit)) return false;
    bool moves = (hash & bit) != 0;
    if (moves) {
      if (!write_page(db, db->page, own)) return false;
      std::memcpy(db->page, twin, kPageSize);
      db->buffered_page = new_page;
    }
    if (fits(db->page, need, freed)) return true;
    db->current_bit = 2 * db->current_bit + (moves ? 2 : 1);
    db->hash_mask |= bit;
    if (!write_page(db, db->page, db->buffered_page)) return false;
  }
  write_split_message();
  return false;
}

// A datum the caller passed may point into the page buffer, which a read
// replaces: such bytes are copied first.
const unsigned char* steady(const DbmFile* db, const char* bytes, std::int32_t length, unsigned char* keep) {
  auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::less_equal<const unsigned char*> at_or_before;
  if (length > 0 && at_or_before(db->page, p) && at_or_before(p, db->page + kPageSize)) {
    std::memcpy(keep, p, static_cast<std::size_t>(length));
    return keep;
  }
  return p;
}

bool bad_datum(const char* bytes, StrLen length) { return !bytes || length > kLongestDatum; }

int invalid_argument() {
  plat_set_error(EINVAL);
  return -1;
}

}  // namespace

std::uint32_t dbm_hash(const char* key, StrLen key_length) {
  std::uint32_t h = 0;
  for (StrLen i = 0; i < key_length; ++i) h = h * 65587u + static_cast<unsigned char>(key[i]);
  return h;
}

DbmFile* dbm_open(const char* base_name, int flags, int mode) {
  if (!base_name || !*base_name) {
    plat_set_error(EINVAL);
    return nullptr;
  }
  if ((flags & O_ACCMODE) == O_WRONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
  std::string pag_name = std::string(base_name) + ".pag";
  std::string dir_name = std::string(base_name) + ".dir";
  auto* db = new (std::nothrow) DbmFile;
  if (!db) {
    plat_set_error(ENOMEM);
    return nullptr;
  }
  struct stat status {};
  db->pag_fd = plat_open(pag_name.c_str(), flags, mode);
  if (db->pag_fd >= 0) db->dir_fd = plat_open(dir_name.c_str(), flags, mode);
  if (db->dir_fd < 0 || plat_fstat(db->dir_fd, &status) < 0) {
    // the error of the failing call stays for the caller
    int saved = plat_error();
    if (db->dir_fd >= 0) plat_close(db->dir_fd);
    if (db->pag_fd >= 0) plat_close(db->pag_fd);
    plat_set_error(saved);
    delete db;
    return nullptr;
  }
  std::uint64_t bits = static_cast<std::uint64_t>(status.st_size) * 8;
  db->highest_bit = bits > kMostBits ? kMostBits : static_cast<std::uint32_t>(bits);
  // an empty directory file is one block of clear bits, already read
  db->buffered_block = status.st_size == 0 ? 0 : -1;
  db->buffered_page = -1;
  if ((flags & O_ACCMODE) == O_RDONLY) db->flags |= kReadOnly;
  return db;
}

void dbm_close(DbmFile* db) {
  if (!db) {
    plat_set_error(EINVAL);
    return;
  }
  plat_close(db->dir_fd);
  plat_close(db->pag_fd);
  delete db;
}

bool dbm_fetch(DbmFile* db, const char* key, StrLen key_length, const char** value, StrLen* value_length) {
  *value = nullptr;
  *value_length = 0;
  if (!db || bad_datum(key, key_length)) {
    invalid_argument();
    return false;
  }
  Page keep;
  const unsigned char* k = steady(db, key, key_length, keep);
  if (!locate(db, dbm_hash(reinterpret_cast<const char*>(k), key_length))) {
    fail(db);
    return false;
  }
  std::int32_t i = find_pair(db->page, k, key_length);
  if (i == 0) return false;
  std::int32_t at = word(db->page, i + 1);
  *value = reinterpret_cast<const char*>(db->page + at);
  *value_length = static_cast<StrLen>(word(db->page, i) - at);
  return true;
}

int dbm_store(DbmFile* db, const char* key, StrLen key_length, const char* value, StrLen value_length, int mode) {
  if (!db || bad_datum(key, key_length)) return invalid_argument();
  if (db->flags & kReadOnly) {
    plat_set_error(EPERM);
    return -1;
  }
  if ((!value && value_length > 0) || value_length > kLongestDatum ||
      std::int32_t{key_length} + value_length > kDbmLargestPair)
    return invalid_argument();
  std::int32_t need = std::int32_t{key_length} + value_length;
  Page keep_key;
  Page keep_value;
  const unsigned char* k = steady(db, key, key_length, keep_key);
  const unsigned char* v = value ? steady(db, value, value_length, keep_value) : k;
  std::uint32_t hash = dbm_hash(reinterpret_cast<const char*>(k), key_length);
  if (!locate(db, hash)) return fail(db);
  std::int32_t old = find_pair(db->page, k, key_length);
  if (old && mode != kDbmReplace) return 1;
  // A replaced pair stays until the new one is written: its room counts as
  // free while the page is split.
  std::int32_t freed = old ? key_bound(db->page, old) - word(db->page, old + 1) + 4 : 0;
  bool split = false;
  if (!fits(db->page, need, freed)) {
    split = true;
    if (!make_room(db, hash, need, freed)) {
      db->buffered_page = -1;  // the buffer may differ from the file now
      return fail(db);
    }
  }
  // the old pair went with its key to the page the key now belongs to
  if (old && split) old = find_pair(db->page, k, key_length);
  if (old) {
    // split pages are built afresh; an unsplit page closes the gap in place
    if (split)
      rebuild_without(db->page, old);
    else
      remove_pair(db->page, old);
  }
  append_pair(db->page, k, key_length, v, value_length);
  if (!write_page(db, db->page, db->buffered_page)) {
    db->buffered_page = -1;
    return fail(db);
  }
  return 0;
}

int dbm_delete(DbmFile* db, const char* key, StrLen key_length) {
  if (!db || bad_datum(key, key_length)) return invalid_argument();
  if (db->flags & kReadOnly) {
    plat_set_error(EPERM);
    return -1;
  }
  Page keep;
  const unsigned char* k = steady(db, key, key_length, keep);
  if (!locate(db, dbm_hash(reinterpret_cast<const char*>(k), key_length))) return fail(db);
  std::int32_t i = find_pair(db->page, k, key_length);
  if (i == 0) return -1;
  remove_pair(db->page, i);
  if (!write_page(db, db->page, db->buffered_page)) {
    db->buffered_page = -1;
    return fail(db);
  }
  return 0;
}

namespace {

// The mask the iteration page's pairs are placed with, and whether a lookup
// reaches the page at all (it does unless a writer was killed between
// writing a new page and its directory bit).
bool iteration_placement(DbmFile* db) {
  std::uint32_t node = 0;
  if (!walk(db, db->iteration_page, &node, &db->iteration_mask)) return false;
  db->iteration_reached = (db->iteration_page & db->iteration_mask) == db->iteration_page;
  return true;
}

// Steps the enumeration to the next key. The iteration page is read again
// when another call left a different page in the buffer. Only the pairs a
// lookup finds are returned, so that a copy left by a killed writer shows no
// key twice.
bool next_key(DbmFile* db, const char** key, StrLen* key_length) {
  *key = nullptr;
  *key_length = 0;
  for (;;) {
    if (db->buffered_page != db->iteration_page && !read_page(db, db->iteration_page)) break;
    db->iteration_index += 1;
    std::int32_t i = 2 * db->iteration_index - 1;
    if (i < offset_count(db->page)) {
      if (!db->iteration_reached || (pair_hash(db->page, i) & db->iteration_mask) != db->iteration_page) continue;
      std::int32_t at = word(db->page, i);
      *key = reinterpret_cast<const char*>(db->page + at);
      *key_length = static_cast<StrLen>(key_bound(db->page, i) - at);
      return true;
    }
    db->iteration_index = 0;
    db->iteration_page += 1;
    long got = 0;
    if (!read_page(db, db->iteration_page, &got) || got == 0 || !iteration_placement(db)) {
      db->buffered_page = -1;
      break;
    }
  }
  fail(db);
  return false;
}

}  // namespace

bool dbm_first_key(DbmFile* db, const char** key, StrLen* key_length) {
  *key = nullptr;
  *key_length = 0;
  if (!db) {
    invalid_argument();
    return false;
  }
  db->iteration_page = 0;
  db->iteration_index = 0;
  if (!read_page(db, 0) || !iteration_placement(db)) {
    fail(db);
    return false;
  }
  return next_key(db, key, key_length);
}

bool dbm_next_key(DbmFile* db, const char** key, StrLen* key_length) {
  if (!db) {
    *key = nullptr;
    *key_length = 0;
    invalid_argument();
    return false;
  }
  return next_key(db, key, key_length);
}

bool dbm_has_error(const DbmFile* db) { return db && (db->flags & kIoError); }

void dbm_clear_error(DbmFile* db) {
  if (db) db->flags = static_cast<std::uint8_t>(db->flags & ~kIoError);
}
