// values/hash.cpp: HashTable, the chained associative array behind hash
// variables and package symbol tables, optionally a write-through cache in
// front of a DBM file.
//
// Iteration order is visible to scripts (keys, values, each), so the hash
// function, the bucket count and the way a split moves entries are the
// system's own: 16-bit wrapping arithmetic over signed key bytes, new entries
// at the head of their chain, a doubling when the count of non-empty buckets
// passes 80% of the buckets, moved entries arriving in reverse order, never
// more than 4,096 buckets in the default mode. Wide mode keeps doubling
// (so only a large hash's order differs between the modes): past 4,096
// buckets every entry carries a check value, a second hash of its key that
// spares most key comparisons, and past the 65,536 buckets a 16-bit hash
// value can tell apart the check value gives the bucket index its higher
// bits. Symbol tables keep 128 buckets for good.
//
// The table owns its entries, their key copies and their values. The one
// iterator survives the deletion of its current entry: it then resumes at
// that entry's successor (or the next bucket), so `each` with `delete` sees
// every other key once.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "dbm/dbm.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

// The coefficients of the ordinary hash: these sixteen, repeated eight times
// over the 128 key bytes that are read.
constexpr std::int32_t kCoefficientCycle[16] = {61, 59, 53, 47, 43, 41, 37, 31, 29, 23, 17, 13, 11, 7, 3, 1};
constexpr std::int32_t kCoefficientCount = 128;

// Key byte i as a signed byte; bytes outside the key count as 0.
std::int32_t key_byte(const char* key, StrLen length, std::int32_t i) {
  if (i < 0 || i >= length) return 0;
  return static_cast<std::int8_t>(static_cast<unsigned char>(key[i]));
}


// The check value of a key: FNV-1a over its bytes, folded to 16 bits.
std::uint16_t key_check(const char* key, StrLen length) {
  std::uint32_t x = 2166136261u;
  for (StrLen i = 0; i < length; ++i) x = (x ^ static_cast<unsigned char>(key[i])) * 16777619u;
  return static_cast<std::uint16_t>((x >> 16) ^ (x & 0xFFFFu));
}

// What a lookup compares: the key, its hash and, in a checked table, its
// check value.
struct Probe {
  const char* key;
  StrLen length;
  std::int16_t hash;
  bool checked;
  std::uint16_t check;
  Probe(const HashTable* t, const char* k, StrLen n, std::int16_t h)
      : key(k), length(n), hash(h), checked(t->checked), check(t->checked ? key_check(k, n) : 0) {}
};

bool same_key(const HashEntry* e, const Probe& p) {
  return e->hash == p.hash && (!p.checked || e->check == p.check) && e->key_length == p.length &&
         (p.length == 0 || std::memcmp(e->key, p.key, static_cast<std::size_t>(p.length)) == 0);
}

HashEntry* find_entry(HashEntry* e, const Probe& p) {
  for (; e; e = e->next)
    if (same_key(e, p)) return e;
  return nullptr;
}

// The bucket of a hash value: the value masked by max. Past the 65,536
// buckets a 16-bit value can reach (wide mode only), the check value gives
// the bits above it.
Count bucket_of(const HashTable* t, std::int16_t hash, std::uint16_t check) {
  if (t->max <= 0xFFFF) return static_cast<Count>(hash & t->max);
  const std::uint32_t wide = (std::uint32_t{check} << 16) | static_cast<std::uint16_t>(hash);
  return static_cast<Count>(wide & static_cast<std::uint32_t>(t->max));
}
Count bucket_of(const HashTable* t, const Probe& p) { return bucket_of(t, p.hash, p.check); }
Count bucket_of(const HashTable* t, const HashEntry* e) { return bucket_of(t, e->hash, e->check); }

// Past the default mode's 4,096 buckets the table keeps check values:
// every entry gets its own now, and each new one as it comes.
constexpr std::int32_t kUncheckedBuckets = 4096;

void start_checking(HashTable* t) {
  t->checked = true;
  for (std::int32_t i = 0; i <= t->max; ++i)
    for (HashEntry* e = t->buckets[i]; e; e = e->next) e->check = key_check(e->key, e->key_length);
}

char* copy_key(const char* key, StrLen length) {
  auto* copy = static_cast<char*>(mem_alloc(static_cast<std::uint64_t>(length) + 1));
  if (length > 0) std::memcpy(copy, key, length);
  copy[length] = '\0';
  return copy;
}

void free_entry(HashEntry* e) {
  scalar_free(e->value);
  mem_free(e->key);
  mem_free(e);
}

void ensure_buckets(HashTable* t) {
  if (t->buckets) return;
  std::uint32_t heads = static_cast<std::uint32_t>(t->max) + 1;
  t->buckets = static_cast<HashEntry**>(mem_alloc_slots(heads));
  std::memset(t->buckets, 0, heads * sizeof(HashEntry*));
}

// Doubles the bucket run. Each entry either stays in bucket i or moves to
// i + old; moved entries are pushed on the head of their new chain. The
// run stops growing where four bytes a bucket pass the mode's count range.
void split(HashTable* t) {
  std::int32_t old_count = std::int32_t{t->max} + 1;
  std::int32_t new_count = 2 * old_count;
  if (std::int64_t{new_count} * 4 > g_width.count_max) return;
  // the bits a bucket index takes beyond 16 come from the check values
  if (!t->checked && new_count > kUncheckedBuckets) start_checking(t);
  t->buckets = static_cast<HashEntry**>(mem_realloc_slots(t->buckets, static_cast<std::uint32_t>(new_count)));
  std::memset(t->buckets + old_count, 0, static_cast<std::size_t>(old_count) * sizeof(HashEntry*));
  t->max = static_cast<Count>(new_count - 1);
  t->split_threshold = static_cast<Count>(std::int32_t{t->max} * 80 / 100);
  for (std::int32_t i = 0; i < old_count; ++i) {
    if (!t->buckets[i]) continue;  // not counted in fill, nothing to move
    HashEntry** link = &t->buckets[i];
    while (HashEntry* e = *link) {
      if (bucket_of(t, e) == i) {
        link = &e->next;
        continue;
      }
      *link = e->next;
      HashEntry** target = &t->buckets[i + old_count];
      if (!*target) t->fill = static_cast<Count>(t->fill + 1);
      e->next = *target;
      *target = e;
    }
    if (!t->buckets[i]) t->fill = static_cast<Count>(t->fill - 1);
  }
}

// An entry is leaving its chain: an iterator standing on it, or about to
// resume at it, moves on to its successor.
void iterator_forget(HashTable* t, const HashEntry* e) {
  if (t->iteration_entry == e) {
    t->iteration_entry = nullptr;
    t->iteration_resume = true;
    t->iteration_successor = e->next;
  } else if (t->iteration_resume && t->iteration_successor == e) {
    t->iteration_successor = e->next;
  }
}

// Deletes every key of the file. Deleting while enumerating can make the
// file skip keys, so the passes repeat until the first key comes back empty.
// The last key of a pass is deleted too, or a single key would never go; a
// pass that deletes nothing (a read-only file) ends the work.
void empty_dbm_file(DbmFile* db) {
  const char* key = nullptr;
  StrLen length = 0;
  while (dbm_first_key(db, &key, &length)) {
    bool deleted = false;
    char* previous = copy_key(key, length);
    StrLen previous_length = length;
    for (;;) {
      // The next key lives in the file's buffer only until the delete, so
      // it is copied first.
      bool more = dbm_next_key(db, &key, &length);
      char* next = more ? copy_key(key, length) : nullptr;
      StrLen next_length = length;
      if (dbm_delete(db, previous, previous_length) == 0) deleted = true;
      mem_free(previous);
      if (!more) break;
      previous = next;
      previous_length = next_length;
    }
    if (!deleted) return;
  }
}

// The key as the file store takes it: bytes at an address, also when empty.
const char* file_key(const char* key) { return key ? key : ""; }

// Frees every entry (and, on request, empties the bound file); the buckets
// are left holding stale heads for the caller to zero or free.
void release_entries(HashTable* t, bool clear_file) {
  if (!t || !t->buckets) return;
  if (t->dbm && clear_file) empty_dbm_file(t->dbm);
  hash_iter_init(t);
  for (std::int32_t i = 0; i <= t->max; ++i) {
    HashEntry* e = t->buckets[i];
    while (e) {
      HashEntry* next = e->next;
      free_entry(e);
      e = next;
    }
  }
}

}  // namespace

std::int16_t hash_compute(const HashTable* t, const char* key, StrLen key_length) {
  if (t->coefficient_count == 0) {
    // symbol tables: the first, second and last bytes of the name
    std::int32_t h = (key_byte(key, key_length, 1) + key_byte(key, key_length, std::int32_t{key_length} - 1)) * 128 +
                     key_byte(key, key_length, 0);
    return wrap_i16(h);
  }
  std::int32_t n = t->coefficient_count;
  if (n > kCoefficientCount) n = kCoefficientCount;
  if (n > key_length) n = key_length;
  // Every step wraps to 16 bits; sums and products agree modulo 2^16 with
  // those of a wider register, so the wrap is taken once, at the end.
  std::uint32_t h = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto byte = static_cast<std::int32_t>(static_cast<std::int8_t>(static_cast<unsigned char>(key[i])));
    h = (h + static_cast<std::uint32_t>(kCoefficientCycle[i % 16] * byte)) * 5u;
  }
  return wrap_i16(static_cast<std::int32_t>(h & 0xFFFFu));
}

HashTable* hash_new(int coefficient_count) {
  auto* t = static_cast<HashTable*>(mem_alloc(sizeof(HashTable)));
  *t = HashTable{};
  if (coefficient_count > 0) {
    t->coefficient_count = static_cast<std::uint8_t>(coefficient_count > 255 ? 255 : coefficient_count);
    t->max = 7;
    t->split_threshold = 5;
  } else {
    // a symbol table: fill can never pass the threshold, so it never splits
    t->max = 127;
    t->split_threshold = 128;
  }
  hash_iter_init(t);
  return t;
}

namespace {

// Puts a new entry for a key the table does not hold (the probe of the
// lookup that found none) at the head of its chain; false (as hash_store
// answers for a new key).
bool insert_new(HashTable* t, const Probe& p, ScalarValue* value) {
  HashEntry** head = &t->buckets[bucket_of(t, p)];
  HashEntry* old_head = *head;
  auto* e = static_cast<HashEntry*>(mem_alloc(sizeof(HashEntry)));
  *e = HashEntry{};
  e->next = old_head;
  e->key = copy_key(p.key, p.length);
  e->value = value;
  e->hash = p.hash;
  e->check = p.check;
  e->key_length = p.length;
  *head = e;
  if (!old_head) {
    t->fill = static_cast<Count>(t->fill + 1);
    if (t->dbm && t->max >= 63) return false;  // a DBM cache stays at 64 buckets
    if (t->fill > t->split_threshold) split(t);
  } else if (t->dbm) {
    // a DBM cache keeps one entry a bucket; a caller may still hold the
    // values let go, so they live to the end of the statement
    e->next = nullptr;
    while (old_head) {
      HashEntry* next = old_head->next;
      if (old_head->value) scalar_make_mortal(old_head->value);
      mem_free(old_head->key);
      mem_free(old_head);
      old_head = next;
    }
  }
  return false;
}

}  // namespace

ScalarValue* hash_fetch(HashTable* t, const char* key, StrLen key_length, bool for_assignment) {
  if (!t) return &undefined_scalar;
  if (!t->buckets) {
    if (!for_assignment) return &undefined_scalar;
    ensure_buckets(t);
  }
  const Probe probe(t, key, key_length, hash_compute(t, key, key_length));
  if (HashEntry* e = find_entry(t->buckets[bucket_of(t, probe)], probe)) return e->value;
  if (t->dbm) {
    const char* value = nullptr;
    StrLen value_length = 0;
    if (dbm_fetch(t->dbm, file_key(key), key_length, &value, &value_length)) {
      ScalarValue* s = scalar_new(0);
      scalar_set_bytes(s, value, value_length);
      insert_new(t, probe, s);
      return s;
    }
  }
  if (!for_assignment) return &undefined_scalar;
  // the key was looked for just now: the new entry goes in without a
  // second walk of its chain
  ScalarValue* s = scalar_new(0);
  insert_new(t, probe, s);
  return s;
}

ScalarValue* hash_fetch_memory(HashTable* t, const char* key, StrLen key_length) {
  if (!t || !t->buckets) return nullptr;
  const Probe probe(t, key, key_length, hash_compute(t, key, key_length));
  HashEntry* e = find_entry(t->buckets[bucket_of(t, probe)], probe);
  return e ? e->value : nullptr;
}

bool hash_store(HashTable* t, const char* key, StrLen key_length, ScalarValue* value, std::int16_t hash) {
  if (!t) return false;
  if (hash == 0) hash = hash_compute(t, key, key_length);
  ensure_buckets(t);
  const Probe probe(t, key, key_length, hash);
  if (HashEntry* e = find_entry(t->buckets[bucket_of(t, probe)], probe)) {
    if (e->value != value) scalar_free(e->value);
    e->value = value;
    return true;
  }
  return insert_new(t, probe, value);
}

ScalarValue* hash_delete(HashTable* t, const char* key, StrLen key_length) {
  if (!t || !t->buckets) return nullptr;
  const Probe probe(t, key, key_length, hash_compute(t, key, key_length));
  const Count bucket = bucket_of(t, probe);
  HashEntry** link = &t->buckets[bucket];
  ScalarValue* copy = nullptr;
  for (; *link; link = &(*link)->next) {
    HashEntry* e = *link;
    if (!same_key(e, probe)) continue;
    *link = e->next;
    iterator_forget(t, e);
    copy = scalar_mortal(e->value);
    free_entry(e);
    if (!t->buckets[bucket]) t->fill = static_cast<Count>(t->fill - 1);
    break;
  }
  if (t->dbm) dbm_delete(t->dbm, file_key(key), key_length);
  return copy;
}

void hash_clear(HashTable* t, bool clear_file) {
  if (!t) return;
  release_entries(t, clear_file);
  t->fill = 0;
  if (t->buckets) std::memset(t->buckets, 0, (static_cast<std::size_t>(t->max) + 1) * sizeof(HashEntry*));
}

void hash_free(HashTable* t, bool clear_file) {
  if (!t) return;
  release_entries(t, clear_file);
  // nothing could reach a handle still bound once its table is gone (a
  // dbmopen inside the scope of a local hash, a cleared symbol)
  if (t->dbm) dbm_close(t->dbm);
  mem_free(t->buckets);
  mem_free(t);
}

Count hash_iter_init(HashTable* t) {
  if (!t) return 0;  // a missing table iterates as empty
  if (t->dbm && t->iteration_entry) {
    // an unfinished walk of the file: its scratch entry goes
    scalar_free(t->iteration_entry->value);
    mem_free(t->iteration_entry);
  }
  t->iteration_bucket = -1;
  t->iteration_entry = nullptr;
  t->iteration_resume = false;
  t->iteration_successor = nullptr;
  return t->fill;
}

HashEntry* hash_iter_next(HashTable* t) {
  if (!t) return nullptr;
  if (t->dbm) {
    // One scratch entry carries each key of the file; its key points into
    // the file's buffer until the next step.
    const char* key = nullptr;
    StrLen length = 0;
    bool more;
    HashEntry* scratch = t->iteration_entry;
    if (!scratch) {
      scratch = static_cast<HashEntry*>(mem_alloc(sizeof(HashEntry)));
      *scratch = HashEntry{};
      t->iteration_entry = scratch;
      more = dbm_first_key(t->dbm, &key, &length);
    } else {
      more = dbm_next_key(t->dbm, &key, &length);
    }
    if (!more) {
      scalar_free(scratch->value);
      mem_free(scratch);
      t->iteration_entry = nullptr;
      return nullptr;
    }
    scratch->key = const_cast<char*>(key);  // read only, never freed
    scratch->key_length = length;
    return scratch;
  }
  ensure_buckets(t);
  HashEntry* e;
  if (t->iteration_resume) {
    e = t->iteration_successor;
    t->iteration_resume = false;
    t->iteration_successor = nullptr;
  } else {
    e = t->iteration_entry ? t->iteration_entry->next : nullptr;
  }
  while (!e) {
    t->iteration_bucket = static_cast<Count>(t->iteration_bucket + 1);
    if (t->iteration_bucket > t->max) {
      // the end: the next step starts over
      t->iteration_bucket = -1;
      t->iteration_entry = nullptr;
      return nullptr;
    }
    e = t->buckets[t->iteration_bucket];
  }
  t->iteration_entry = e;
  return e;
}

const char* hash_iter_key(const HashEntry* e, StrLen* key_length) {
  if (key_length) *key_length = e->key_length;
  return e->key;
}

ScalarValue* hash_iter_value(HashTable* t, HashEntry* e) {
  if (!t->dbm) return e->value;
  // one scalar on the scratch entry serves every step of the walk
  const char* value = nullptr;
  StrLen value_length = 0;
  if (!dbm_fetch(t->dbm, e->key, e->key_length, &value, &value_length)) {
    value = nullptr;
    value_length = 0;
  }
  if (!e->value) e->value = scalar_new(0);
  scalar_set_bytes(e->value, value, value_length);
  return e->value;
}

bool hash_dbm_open(HashTable* t, const char* name, int mode) {
  if (!t) return false;
  if (t->dbm) hash_dbm_close(t);
  // the cache starts empty; no file is touched
  hash_clear(t, false);
  DbmFile* db = nullptr;
  if (mode >= 0) db = dbm_open(name, O_RDWR | O_CREAT, mode);
  if (!db) db = dbm_open(name, O_RDWR, 0);
  if (!db) db = dbm_open(name, O_RDONLY, 0);
  t->dbm = db;
  if (db) ensure_buckets(t);
  return db != nullptr;
}

void hash_dbm_close(HashTable* t) {
  if (t && t->dbm) {
    hash_iter_init(t);
    dbm_close(t->dbm);
    t->dbm = nullptr;
    return;
  }
  if (g_diag.warnings) emit_warning("Close on unopened dbm file");
}

bool hash_dbm_store(HashTable* t, const char* key, StrLen key_length, ScalarValue* value) {
  if (!t || !t->dbm) return false;
  const char* bytes = scalar_string(value);
  StrLen length = scalar_length(value);
  int result = dbm_store(t->dbm, file_key(key), key_length, bytes, length, kDbmReplace);
  if (result == 0) return true;
  if (plat_error() == EPERM) fatal_error("No write permission to dbm file");
  // the key as text: up to its first zero byte
  auto shown = static_cast<int>(key ? strnlen(key, key_length) : 0);
  emit_warning("dbm store returned %d, errno %d, key \"%.*s\"", result, plat_error(), shown, file_key(key));
  dbm_clear_error(t->dbm);
  return false;
}
