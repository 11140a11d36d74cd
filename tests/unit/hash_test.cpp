// hash_test.cpp: the hash functions, bucket placement and iteration order of
// HashTable (which scripts see through keys, values and each), splitting,
// deletion during iteration, and a table bound to a DBM file: the cache in
// front of the file, stores that fail, a file bound read-only.
//
// Working the orders out by hand: a one-byte key b (b below 0x80) in an
// ordinary table hashes to (61 x b) x 5 = 305 x b, wrapped to 16 bits. The
// wrap keeps the low bits, so its bucket is 305 x b mod the bucket count:
// b mod 8 with 8 buckets (305 = 38 x 8 + 1), b mod 16 with 16 buckets
// (305 = 19 x 16 + 1), and 17 x b mod 32 with 32 buckets (305 = 9 x 32 + 17).
// Chains are read from the head, and a new key goes to the head.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dbm/dbm.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

StrLen length_of(const std::string& key) { return static_cast<StrLen>(key.size()); }

void put(HashTable* t, const std::string& key) {
  hash_store(t, key.data(), length_of(key), scalar_make(key.data(), length_of(key)), 0);
}

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::string word;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return out;
}

std::string key_of(const HashEntry* e) {
  StrLen length = 0;
  const char* key = hash_iter_key(e, &length);
  return std::string(key, length);
}

// The keys in iteration order, separated by blanks.
std::string order(HashTable* t) {
  std::string out;
  hash_iter_init(t);
  while (HashEntry* e = hash_iter_next(t)) {
    if (!out.empty()) out += ' ';
    out += key_of(e);
  }
  return out;
}

class Hash : public ::testing::Test {
 protected:
  void SetUp() override { scalar_init(); }
};

TEST_F(Hash, ComputedHashes) {
  struct Case {
    const char* what;
    int coefficient_count;
    std::string key;
    std::int16_t hash;
  };
  const Case cases[] = {
      {"empty key", 128, "", 0},
      // 61 x 97 = 5917; x 5 = 29585
      {"a", 128, "a", 29585},
      // 61 x 98 = 5978; x 5 = 29890
      {"b", 128, "b", 29890},
      // (29585 + 59 x 98) x 5 = 176835 = 2 x 65536 + 45763; 45763 - 65536
      {"ab", 128, "ab", -19773},
      // 0x81 is -127: (61 x -127) x 5 = -38735; + 65536 = 26801 = 0x68B1
      {"byte 0x81 counts negative", 128, "\x81", 0x68B1},
      // 0xFF is -1: 61 x -1 x 5
      {"byte 0xFF", 128, "\xff", -305},
      // symbol tables: (k[1] + k[last]) x 128 + k[0], missing bytes 0
      {"empty name", 0, "", 0},
      {"one-byte name", 0, "a", (0 + 97) * 128 + 97},
      {"two-byte name", 0, "ab", (98 + 98) * 128 + 97},
      {"package symbol", 0, "_main", (109 + 110) * 128 + 95},
      // (-128 + -128) x 128 - 128 = -32896; + 65536
      {"name wrapping to 16 bits", 0, "\x80\x80", 32640},
  };
  for (const Case& c : cases) {
    HashTable* t = hash_new(c.coefficient_count);
    EXPECT_EQ(c.hash, hash_compute(t, c.key.data(), length_of(c.key))) << c.what;
    hash_free(t, false);
  }
}

TEST_F(Hash, SymbolTableBucketIsTheFirstByte) {
  HashTable* t = hash_new(0);
  EXPECT_EQ(127, t->max);
  // 28127 AND 127 = 95: every "_" name shares bucket 95
  for (const char* name : {"_main", "_x", "_"})
    EXPECT_EQ(95, hash_compute(t, name, static_cast<StrLen>(std::strlen(name))) & t->max) << name;
  hash_free(t, false);
}

TEST_F(Hash, IterationOrder) {
  struct Case {
    const char* what;
    const char* inserted;
    const char* deleted;
    const char* order;
    Count max;
    Count fill;
  };
  const Case cases[] = {
      // a (97) and i (105) share bucket 1; i came later, so it heads the chain
      {"later key heads its chain", "a i b c", "", "i a b c", 7, 3},
      {"five buckets do not split", "a b c d e", "", "a b c d e", 7, 5},
      // f fills the sixth bucket (6 > 5): 16 buckets, i moves to 105 mod 16 = 9
      {"sixth bucket splits", "a i b c d e f", "", "a b c d e f i", 15, 7},
      // bucket 1 holds y i a; y (121 mod 16 = 9) then i are pushed on bucket 9
      {"chain before the split", "a i y b c d e", "", "y i a b c d e", 7, 5},
      {"moved entries arrive reversed", "a i y b c d e f", "", "a b c d e f i y", 15, 7},
      // 48..59 fill buckets 0..11 of 16: 12 is not above 80% of 15
      {"twelve buckets of sixteen hold", "0 1 2 3 4 5 6 7 8 9 : ;", "", "0 1 2 3 4 5 6 7 8 9 : ;", 15, 12},
      // < (60) fills the 13th: 32 buckets, b lands in 17 x b mod 32:
      // odd keys 49..59 in 1..11, even keys 48..60 in 16..28
      {"thirteenth bucket splits again", "0 1 2 3 4 5 6 7 8 9 : ; <", "", "1 3 5 7 9 ; 0 2 4 6 8 : <", 31, 13},
      {"deleting a head leaves its bucket filled", "a i b c", "i", "a b c", 7, 3},
      {"deleting the last entry empties the bucket", "a i b c", "i a", "b c", 7, 2},
      {"deleting behind the head", "a i b c", "a", "i b c", 7, 3},
      {"deleting after a split", "a i b c d e f", "i", "a b c d e f", 15, 6},
      {"deleting a missing key", "a b", "z", "a b", 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HashTable* t = hash_new(128);
    for (const std::string& key : words(c.inserted)) put(t, key);
    for (const std::string& key : words(c.deleted)) {
      ScalarValue* gone = hash_delete(t, key.data(), length_of(key));
      if (key == "z") {
        EXPECT_EQ(nullptr, gone);
      } else {
        ASSERT_NE(nullptr, gone);
        EXPECT_EQ(key, scalar_string(gone));
      }
    }
    EXPECT_EQ(c.order, order(t));
    EXPECT_EQ(c.max, t->max);
    EXPECT_EQ(c.fill, hash_iter_init(t));
    hash_free(t, false);
  }
  scalar_free_temporaries(-1);
}

TEST_F(Hash, StoringAnExistingKeyReplacesInPlace) {
  HashTable* t = hash_new(128);
  for (const std::string& key : words("a i b")) put(t, key);
  ScalarValue* old = scalar_ref(hash_fetch(t, "a", 1, false));
  ScalarValue* fresh = scalar_make("new", 3);
  EXPECT_TRUE(hash_store(t, "a", 1, fresh, 0));
  EXPECT_EQ(0u, old->references);  // the old value was freed
  scalar_free(old);
  EXPECT_EQ(fresh, hash_fetch(t, "a", 1, false));
  EXPECT_EQ("i a b", order(t));
  EXPECT_EQ(2, t->fill);
  hash_free(t, false);
}

TEST_F(Hash, FetchCreatesOnlyForAssignment) {
  HashTable* t = hash_new(128);
  EXPECT_EQ(&undefined_scalar, hash_fetch(t, "k", 1, false));
  EXPECT_EQ(nullptr, t->buckets);  // buckets come with the first store
  EXPECT_EQ(nullptr, hash_delete(t, "k", 1));
  ScalarValue* s = hash_fetch(t, "k", 1, true);
  EXPECT_NE(&undefined_scalar, s);
  EXPECT_EQ(s, hash_fetch(t, "k", 1, false));
  EXPECT_EQ(1, t->fill);
  hash_free(t, false);

  // a missing table reads as empty and takes nothing
  ScalarValue* v = scalar_make("v", 1);
  EXPECT_EQ(&undefined_scalar, hash_fetch(nullptr, "k", 1, true));
  EXPECT_FALSE(hash_store(nullptr, "k", 1, v, 0));
  EXPECT_EQ(nullptr, hash_delete(nullptr, "k", 1));
  hash_clear(nullptr, true);
  hash_free(nullptr, true);
  EXPECT_EQ(0, hash_iter_init(nullptr));
  EXPECT_EQ(nullptr, hash_iter_next(nullptr));
  scalar_free(v);
}

TEST_F(Hash, KeysAreReadForTheirFirst128BytesOnly) {
  struct Case {
    const char* what;
    std::size_t differing_byte;
    bool same_hash;
  };
  const Case cases[] = {
      // the last byte read still counts: the hashes differ by 1 x 1 x 5
      {"128th byte differs", 127, false},
      {"129th byte differs", 128, true},
      {"last byte differs", 199, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HashTable* t = hash_new(128);
    std::string first(200, 'k');
    std::string second = first;
    second[c.differing_byte] = 'l';
    EXPECT_EQ(c.same_hash, hash_compute(t, first.data(), length_of(first)) ==
                               hash_compute(t, second.data(), length_of(second)));
    put(t, first);
    put(t, second);
    // same bucket or not, they are two keys with their own values
    EXPECT_EQ(first, scalar_string(hash_fetch(t, first.data(), length_of(first), false)));
    EXPECT_EQ(second, scalar_string(hash_fetch(t, second.data(), length_of(second), false)));
    std::size_t count = 0;
    hash_iter_init(t);
    while (hash_iter_next(t)) ++count;
    EXPECT_EQ(2u, count);
    if (c.same_hash) EXPECT_EQ(1, t->fill);
    hash_free(t, false);
  }
}

TEST_F(Hash, SymbolTableNeverSplits) {
  HashTable* t = hash_new(0);
  // 512 names, two for every first byte: all 128 buckets fill
  for (int i = 0; i < 512; ++i) {
    std::string name = {static_cast<char>(i & 0xff), static_cast<char>('a' + i / 256)};
    put(t, name);
  }
  EXPECT_EQ(127, t->max);
  EXPECT_EQ(128, t->fill);
  std::size_t count = 0;
  hash_iter_init(t);
  while (hash_iter_next(t)) ++count;
  EXPECT_EQ(512u, count);
  hash_free(t, false);
}

TEST_F(Hash, IterationEndStartsOver) {
  HashTable* t = hash_new(128);
  EXPECT_EQ(nullptr, hash_iter_next(t));  // an empty table ends at once
  for (const std::string& key : words("a i b")) put(t, key);
  hash_iter_init(t);
  std::string first = key_of(hash_iter_next(t));
  EXPECT_EQ("i", first);
  while (hash_iter_next(t)) {
  }
  EXPECT_EQ(-1, t->iteration_bucket);
  EXPECT_EQ(first, key_of(hash_iter_next(t)));
  hash_free(t, false);
}

TEST_F(Hash, DeletingDuringIterationVisitsTheRestOnce) {
  // Forty keys over 16 buckets, most chains longer than one entry.
  std::vector<std::string> keys;
  for (char a = 'a'; a < 'e'; ++a)
    for (char b = '0'; b <= '9'; ++b) keys.push_back(std::string{a, b});
  struct Case {
    const char* what;
    bool delete_current;
    bool delete_next;  // the key that would come next
    std::size_t stride;  // every how many keys of the plain order are seen
  };
  const Case cases[] = {
      {"current entry deleted", true, false, 1},
      {"next entry deleted", false, true, 2},
      {"current and next deleted", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HashTable* t = hash_new(128);
    for (const std::string& key : keys) put(t, key);
    std::vector<std::string> plain = words(order(t).c_str());
    ASSERT_EQ(keys.size(), plain.size());

    std::vector<std::string> seen;
    hash_iter_init(t);
    while (HashEntry* e = hash_iter_next(t)) {
      std::string key = key_of(e);
      seen.push_back(key);
      std::size_t at = 0;
      while (plain[at] != key) ++at;
      // the current entry goes first, so the next one is then the entry
      // the iterator means to resume at
      if (c.delete_current) hash_delete(t, key.data(), length_of(key));
      if (c.delete_next && at + 1 < plain.size())
        hash_delete(t, plain[at + 1].data(), length_of(plain[at + 1]));
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < plain.size(); i += c.stride) expected.push_back(plain[i]);
    EXPECT_EQ(expected, seen);
    if (c.delete_current) EXPECT_EQ(0, t->fill);
    hash_free(t, false);
    scalar_free_temporaries(-1);
  }
}

TEST_F(Hash, ClearKeepsTheBuckets) {
  HashTable* t = hash_new(128);
  for (const std::string& key : words("a i b c d e f")) put(t, key);
  ScalarValue* a = scalar_ref(hash_fetch(t, "a", 1, false));
  hash_clear(t, false);
  EXPECT_EQ(0u, a->references);  // freed by the clear
  scalar_free(a);
  EXPECT_EQ(15, t->max);
  EXPECT_EQ(0, hash_iter_init(t));
  EXPECT_EQ("", order(t));
  put(t, "q");
  EXPECT_EQ("q", order(t));
  hash_free(t, false);
}

TEST_F(Hash, DbmOpenFailsAndTheTableStaysUnbound) {
  HashTable* t = hash_new(128);
  put(t, "cached");
  plat_set_error(0);
  EXPECT_FALSE(hash_dbm_open(t, "/nonexistent/db", 0644));
  EXPECT_EQ(nullptr, t->dbm);
  EXPECT_EQ(ENOENT, plat_error());
  EXPECT_EQ("", order(t));  // the cache was emptied before the open
  ScalarValue* v = scalar_make("v", 1);
  EXPECT_FALSE(hash_dbm_store(t, "k", 1, v));
  scalar_free(v);

  g_diag.warnings = true;
  ::testing::internal::CaptureStderr();
  hash_dbm_close(t);
  EXPECT_EQ("Close on unopened dbm file.\n", ::testing::internal::GetCapturedStderr());
  g_diag.warnings = false;
  hash_free(t, false);
}


// A table bound to a DBM file in a scratch directory.
class BoundHash : public Hash {
 protected:
  void SetUp() override {
    Hash::SetUp();
    char pattern[] = "/tmp/skua-hash-dbm-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;
    base_ = dir_ + "/db";
  }
  void TearDown() override {
    std::string remove = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(remove.c_str()));
  }
  // Stores through the file, as an assignment to an element does.
  static void assign(HashTable* t, const std::string& key, const std::string& value) {
    ScalarValue* v = hash_fetch(t, key.data(), length_of(key), true);
    scalar_set_bytes(v, value.data(), length_of(value));
    EXPECT_TRUE(hash_dbm_store(t, key.data(), length_of(key), v)) << key;
  }
  std::string dir_;
  std::string base_;
};

TEST_F(BoundHash, TheCacheStaysSmallAndTheFileHoldsEveryKey) {
  HashTable* t = hash_new(128);
  ASSERT_TRUE(hash_dbm_open(t, base_.c_str(), 0644));
  for (int i = 0; i < 2000; ++i) assign(t, "k" + std::to_string(i), "v" + std::to_string(i));
  scalar_free_temporaries(-1);
  // 64 buckets at most, and a bucket that took a new entry keeps only it
  EXPECT_EQ(63, t->max);
  std::size_t cached = 0;
  for (int i = 0; i <= t->max; ++i)
    for (HashEntry* e = t->buckets[i]; e; e = e->next) ++cached;
  EXPECT_LE(cached, 64u);
  hash_dbm_close(t);
  hash_clear(t, false);
  ASSERT_TRUE(hash_dbm_open(t, base_.c_str(), -1));
  for (int i = 0; i < 2000; ++i) {
    std::string key = "k" + std::to_string(i);
    ASSERT_EQ("v" + std::to_string(i), std::string(scalar_view(hash_fetch(t, key.data(), length_of(key), false))));
  }
  std::set<std::string> keys;
  hash_iter_init(t);
  std::size_t steps = 0;
  while (HashEntry* e = hash_iter_next(t)) {
    keys.insert(key_of(e));
    ++steps;
  }
  EXPECT_EQ(2000u, steps);
  EXPECT_EQ(2000u, keys.size());
  // emptying with the file: every key goes from the file too
  hash_clear(t, true);
  EXPECT_EQ("", order(t));
  hash_free(t, false);  // closes the handle still bound
  scalar_free_temporaries(-1);
}

TEST_F(BoundHash, AStoreIntoAReadOnlyFileDies) {
  HashTable* t = hash_new(128);
  ASSERT_TRUE(hash_dbm_open(t, base_.c_str(), 0644));
  assign(t, "k", "v");
  hash_dbm_close(t);
  hash_clear(t, false);
  // Bound read-only as a dbmopen is when the files cannot be written.
  t->dbm = dbm_open(base_.c_str(), O_RDONLY, 0);
  ASSERT_NE(nullptr, t->dbm);
  ScalarValue* v = hash_fetch(t, "k", 1, true);
  EXPECT_EQ("v", std::string(scalar_view(v)));
  EXPECT_EXIT(hash_dbm_store(t, "k", 1, v), ::testing::ExitedWithCode(EPERM), "^No write permission to dbm file\\.\n$");
  hash_free(t, false);
}

TEST_F(BoundHash, AFailedStoreWarnsWithTheKeyUpToItsFirstZeroByte) {
  HashTable* t = hash_new(128);
  ASSERT_TRUE(hash_dbm_open(t, base_.c_str(), 0644));
  ScalarValue* v = scalar_make(std::string(1009, 'x').data(), 1009);
  ::testing::internal::CaptureStderr();
  plat_set_error(0);
  EXPECT_FALSE(hash_dbm_store(t, "a\0b", 3, v));
  EXPECT_EQ("dbm store returned -1, errno 22, key \"a\".\n", ::testing::internal::GetCapturedStderr());
  scalar_free(v);
  hash_free(t, false);
}

}  // namespace
