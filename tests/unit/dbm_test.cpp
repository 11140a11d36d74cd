// dbm_test.cpp: the DBM file store through its own entry points: the page
// layout of a small store worked out by hand, the pair limit, insert and
// replace, deletion, enumeration over many pages, splits that go many
// levels deep at once, the split limit and its message, a replace that
// fails without losing the old value, read-only handles, and damaged files
// (every damaged page gives an error, never a read outside the page).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbm/dbm.h"
#include "platform/platform.h"

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

long file_size(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

int word_at(const std::string& bytes, std::size_t at) {
  int v = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
  return v >= 0x8000 ? v - 0x10000 : v;
}

void put_word(std::string& page, std::size_t i, int v) {
  page[2 * i] = static_cast<char>(v & 0xff);
  page[2 * i + 1] = static_cast<char>((v >> 8) & 0xff);
}

// A page laid out from its pairs as the format describes: the pairs
// stacked downwards from the end, each key above its value.
std::string build_page(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string page(1024, '\0');
  int at = 1024;
  std::size_t n = 0;
  for (const auto& [key, value] : pairs) {
    at -= static_cast<int>(key.size());
    page.replace(static_cast<std::size_t>(at), key.size(), key);
    put_word(page, ++n, at);
    at -= static_cast<int>(value.size());
    page.replace(static_cast<std::size_t>(at), value.size(), value);
    put_word(page, ++n, at);
  }
  put_word(page, 0, static_cast<int>(n));
  return page;
}

std::uint32_t hash_of(const std::string& key) { return dbm_hash(key.data(), static_cast<StrLen>(key.size())); }

// Keys "<prefix><number>" whose hashes agree with `target` on the bits of
// `mask`, from number `*next` on.
std::string key_matching(const std::string& prefix, std::uint32_t target, std::uint32_t mask, int* next) {
  for (;; ++*next) {
    std::string key = prefix + std::to_string(*next);
    if ((hash_of(key) & mask) == (target & mask)) {
      ++*next;
      return key;
    }
  }
}

class Dbm : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/skua-dbm-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;
    base_ = dir_ + "/db";
    plat_set_error(0);
  }

  void TearDown() override {
    for (DbmFile* db : open_) dbm_close(db);
    std::string remove = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(remove.c_str()));
  }

  DbmFile* open(int flags = O_RDWR | O_CREAT) {
    DbmFile* db = dbm_open(base_.c_str(), flags, 0644);
    if (db) open_.push_back(db);
    return db;
  }

  void close(DbmFile* db) {
    std::erase(open_, db);
    dbm_close(db);
  }

  static int store(DbmFile* db, const std::string& key, const std::string& value, int mode = kDbmReplace) {
    return dbm_store(db, key.data(), static_cast<StrLen>(key.size()), value.data(), static_cast<StrLen>(value.size()),
                     mode);
  }

  // The value, or "<none>".
  static std::string fetch(DbmFile* db, const std::string& key) {
    const char* value = nullptr;
    StrLen length = 0;
    if (!dbm_fetch(db, key.data(), static_cast<StrLen>(key.size()), &value, &length)) return "<none>";
    return std::string(value, length);
  }

  static int remove(DbmFile* db, const std::string& key) {
    return dbm_delete(db, key.data(), static_cast<StrLen>(key.size()));
  }

  static std::vector<std::string> all_keys(DbmFile* db) {
    std::vector<std::string> keys;
    const char* key = nullptr;
    StrLen length = 0;
    for (bool more = dbm_first_key(db, &key, &length); more; more = dbm_next_key(db, &key, &length))
      keys.emplace_back(key, length);
    return keys;
  }

  std::string pag() const { return base_ + ".pag"; }
  std::string dir() const { return base_ + ".dir"; }

  std::string dir_;
  std::string base_;
  std::vector<DbmFile*> open_;
};

TEST_F(Dbm, AFreshStoreKeepsItsFirstPairsOnPageZeroAndNoDirectory) {
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  EXPECT_EQ(0, store(db, "ab", "xyz"));
  EXPECT_EQ(0, store(db, "c", ""));
  EXPECT_EQ(0, store(db, "", "v"));
  // Worked by hand: "ab" at 1022, "xyz" below it at 1019; "c" at 1018 with
  // an empty value also at 1018; the empty key at 1018, "v" at 1017.
  std::string page = file_bytes(pag());
  ASSERT_EQ(1024u, page.size());
  EXPECT_EQ(6, word_at(page, 0));
  std::vector<int> offsets = {1022, 1019, 1018, 1018, 1018, 1017};
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], word_at(page, 2 * (i + 1))) << i;
  EXPECT_EQ("vcxyzab", page.substr(1017));
  EXPECT_EQ(std::string(1024 - 14 - 7, '\0'), page.substr(14, 1024 - 14 - 7));
  EXPECT_EQ(0, file_size(dir()));
  EXPECT_EQ("xyz", fetch(db, "ab"));
  EXPECT_EQ("", fetch(db, "c"));
  EXPECT_EQ("v", fetch(db, ""));
  EXPECT_EQ("<none>", fetch(db, "a"));
}

TEST_F(Dbm, TheHashIsTheFormatsOwn) {
  // h = h x 65587 + byte, modulo 2^32, bytes unsigned
  EXPECT_EQ(0u, hash_of(""));
  EXPECT_EQ(97u, hash_of("a"));
  EXPECT_EQ(97u * 65587u + 98u, hash_of("ab"));
  EXPECT_EQ(255u * 65587u * 65587u + 0u * 65587u + 1u, hash_of(std::string("\xff\x00\x01", 3)));
}

TEST_F(Dbm, PairsUpToTheLimitFitAnEmptyPageAndLargerOnesAreRefused) {
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  std::string key(8, 'k');
  EXPECT_EQ(0, store(db, key, std::string(1000, 'v')));
  EXPECT_EQ(std::string(1000, 'v'), fetch(db, key));
  plat_set_error(0);
  EXPECT_EQ(-1, store(db, "other", std::string(1004, 'w')));
  EXPECT_EQ(EINVAL, plat_error());
  EXPECT_FALSE(dbm_has_error(db));  // an argument error, not a failed file operation
  EXPECT_EQ("<none>", fetch(db, "other"));
  // A length beyond the signed 16-bit datum is an invalid argument too.
  std::string huge(40000, 'h');
  const char* value = nullptr;
  StrLen length = 0;
  plat_set_error(0);
  EXPECT_FALSE(dbm_fetch(db, huge.data(), static_cast<StrLen>(huge.size()), &value, &length));
  EXPECT_EQ(EINVAL, plat_error());
  EXPECT_EQ(-1, store(db, huge, ""));
}

TEST_F(Dbm, InsertLeavesAnExistingKeyAndReplaceOverwritesIt) {
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  EXPECT_EQ(0, store(db, "k", "first", kDbmInsert));
  EXPECT_EQ(1, store(db, "k", "second", kDbmInsert));
  EXPECT_EQ("first", fetch(db, "k"));
  EXPECT_EQ(0, store(db, "k", "third", kDbmReplace));
  EXPECT_EQ("third", fetch(db, "k"));
  EXPECT_EQ(0, store(db, "j", "other"));
  EXPECT_EQ((std::vector<std::string>{"k", "j"}), all_keys(db));
  // a replaced pair goes to the end of its page
  EXPECT_EQ(0, store(db, "k", "fourth"));
  EXPECT_EQ((std::vector<std::string>{"j", "k"}), all_keys(db));
}

TEST_F(Dbm, DeletingTheOnlyPairLeavesAnEmptyPage) {
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  EXPECT_EQ(0, store(db, "only", "pair"));
  EXPECT_EQ(0, remove(db, "only"));
  std::string page = file_bytes(pag());
  EXPECT_EQ(0, word_at(page, 0));
  EXPECT_EQ("<none>", fetch(db, "only"));
  // A missing key: -1, and no failed file operation.
  EXPECT_EQ(-1, remove(db, "only"));
  EXPECT_FALSE(dbm_has_error(db));
  EXPECT_TRUE(all_keys(db).empty());
}

TEST_F(Dbm, ThousandsOfKeysReadBackAfterReopeningAndEnumerateOnce) {
  std::map<std::string, std::string> expected;
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  for (int i = 0; i < 3000; ++i) {
    std::string key = "key" + std::to_string(i);
    std::string value = std::string(static_cast<std::size_t>(i % 97), 'a' + static_cast<char>(i % 26)) + "!";
    ASSERT_EQ(0, store(db, key, value)) << key;
    expected[key] = value;
  }
  for (int i = 0; i < 3000; i += 3) {
    std::string key = "key" + std::to_string(i);
    ASSERT_EQ(0, remove(db, key)) << key;
    expected.erase(key);
  }
  for (int i = 1; i < 3000; i += 5) {
    std::string key = "key" + std::to_string(i);
    if (!expected.count(key)) continue;
    ASSERT_EQ(0, store(db, key, "replaced")) << key;
    expected[key] = "replaced";
  }
  close(db);
  db = open(O_RDONLY);
  ASSERT_NE(nullptr, db);
  for (const auto& [key, value] : expected) ASSERT_EQ(value, fetch(db, key)) << key;
  EXPECT_EQ("<none>", fetch(db, "key0"));
  std::vector<std::string> keys = all_keys(db);
  std::set<std::string> unique(keys.begin(), keys.end());
  EXPECT_EQ(expected.size(), keys.size());
  EXPECT_EQ(expected.size(), unique.size());
  // the end of the enumeration counts as a failed read, as the format's
  // own tools have it; the error number is left alone
  EXPECT_TRUE(dbm_has_error(db));
  dbm_clear_error(db);
  EXPECT_FALSE(dbm_has_error(db));
  EXPECT_GT(file_size(dir()), 0);
}

TEST_F(Dbm, EnumerationGoesOnRightAfterFetchesFromOtherPages) {
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(0, store(db, "k" + std::to_string(i), std::string(40, 'v')));
  std::multiset<std::string> seen;
  const char* key = nullptr;
  StrLen length = 0;
  int step = 0;
  for (bool more = dbm_first_key(db, &key, &length); more; more = dbm_next_key(db, &key, &length)) {
    std::string k(key, length);
    seen.insert(k);
    // a fetch of the key just returned, with the key still in the buffer
    const char* value = nullptr;
    StrLen value_length = 0;
    EXPECT_TRUE(dbm_fetch(db, key, length, &value, &value_length)) << k;
    // and one from somewhere else, which loads another page
    EXPECT_EQ(std::string(40, 'v'), fetch(db, "k" + std::to_string((step++ * 7919) % 400)));
  }
  EXPECT_EQ(400u, seen.size());
  for (const std::string& k : seen) EXPECT_EQ(1u, seen.count(k)) << k;
}

TEST_F(Dbm, SplitsManyLevelsDeepStayVisibleWithoutReopening) {
  // Two big pairs whose hashes agree on their low 17 bits share a page
  // until the directory is 18 levels deep: bits far beyond the first
  // directory block are set by one store.
  int next = 0;
  std::string a = key_matching("a", 0x5a5a5, 0x1ffff, &next);
  std::uint32_t other = hash_of(a) ^ 0x20000;
  std::string b = key_matching("b", other, 0x3ffff, &next);
  std::string big(520, 'x');
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  ASSERT_EQ(0, store(db, a, big));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(-1, store(db, b, big));  // ten splits are not enough
  EXPECT_EQ("sdbm: cannot insert after SPLTMAX attempts.\n", ::testing::internal::GetCapturedStderr());
  EXPECT_TRUE(dbm_has_error(db));
  EXPECT_EQ(0, store(db, b, big));  // ten more are
  EXPECT_EQ(big, fetch(db, a));
  EXPECT_EQ(big, fetch(db, b));
  EXPECT_GT(file_size(dir()), 2 * 4096);
  close(db);
  db = open();
  EXPECT_EQ(big, fetch(db, a));
  EXPECT_EQ(big, fetch(db, b));
}

TEST_F(Dbm, AFarSplitPadsThePageFileWithEmptyPages) {
  // agreeing on 5 bits, differing in the sixth: the sixth split of the
  // second store separates them, onto pages 32 apart
  int next = 0;
  std::string a = key_matching("a", 0x11, 0x1f, &next);
  std::string b = key_matching("b", hash_of(a) ^ 0x20, 0x3f, &next);
  std::string big(520, 'x');
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  ASSERT_EQ(0, store(db, a, big));
  ASSERT_EQ(0, store(db, b, big));
  std::uint32_t far = (hash_of(a) | hash_of(b)) & 0x3f;
  EXPECT_EQ(static_cast<long>(far + 1) * 1024, file_size(pag()));
  EXPECT_EQ(4096, file_size(dir()));
  // every page between is empty and valid: the enumeration walks them all
  // and finds the two keys, then the end
  std::vector<std::string> keys = all_keys(db);
  EXPECT_EQ(2u, keys.size());
  EXPECT_EQ(big, fetch(db, a));
  EXPECT_EQ(big, fetch(db, b));
}

TEST_F(Dbm, AReplaceThatCannotBeDoneKeepsTheOldValue) {
  int next = 0;
  std::string a = key_matching("a", 0x123, 0xfff, &next);
  std::string b = key_matching("b", 0x123, 0xfff, &next);
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  ASSERT_EQ(0, store(db, a, std::string(600, 'a')));
  ASSERT_EQ(0, store(db, b, "small"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(-1, store(db, b, std::string(600, 'b')));
  EXPECT_EQ("sdbm: cannot insert after SPLTMAX attempts.\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ("small", fetch(db, b));
  close(db);
  db = open();
  EXPECT_EQ("small", fetch(db, b));
  EXPECT_EQ(std::string(600, 'a'), fetch(db, a));
  EXPECT_EQ(2u, all_keys(db).size());
}

TEST_F(Dbm, AReadOnlyHandleRefusesChangesWithEperm) {
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  ASSERT_EQ(0, store(db, "k", "v"));
  close(db);
  std::string before = file_bytes(pag());
  db = open(O_RDONLY);
  ASSERT_NE(nullptr, db);
  plat_set_error(0);
  EXPECT_EQ(-1, store(db, "k", "w"));
  EXPECT_EQ(EPERM, plat_error());
  plat_set_error(0);
  EXPECT_EQ(-1, remove(db, "k"));
  EXPECT_EQ(EPERM, plat_error());
  EXPECT_EQ("v", fetch(db, "k"));
  EXPECT_EQ(before, file_bytes(pag()));
}

TEST_F(Dbm, OpeningNeedsANameAndBothFiles) {
  plat_set_error(0);
  EXPECT_EQ(nullptr, dbm_open("", O_RDWR | O_CREAT, 0644));
  EXPECT_EQ(EINVAL, plat_error());
  EXPECT_EQ(nullptr, dbm_open(nullptr, O_RDWR, 0));
  EXPECT_EQ(nullptr, open(O_RDWR));  // no files and no O_CREAT
  EXPECT_EQ(ENOENT, plat_error());
  write_bytes(pag(), "");
  EXPECT_EQ(nullptr, open(O_RDWR));  // the directory file is missing
  EXPECT_EQ(ENOENT, plat_error());
  // write-only is taken as read-write: the store can read its pages
  DbmFile* db = open(O_WRONLY | O_CREAT);
  ASSERT_NE(nullptr, db);
  EXPECT_EQ(0, store(db, "k", "v"));
  EXPECT_EQ("v", fetch(db, "k"));
  plat_set_error(0);
  dbm_close(nullptr);
  EXPECT_EQ(EINVAL, plat_error());
}

TEST_F(Dbm, KeysTheDirectoryNeverReachesAreNotEnumerated) {
  // A writer killed between a split's directory bit and the rewrite of the
  // old page leaves copies of the moved pairs on the old page. Page 1 holds
  // the keys whose hash has bit 0 set; page 0 still holds every key.
  std::vector<std::pair<std::string, std::string>> all;
  std::vector<std::pair<std::string, std::string>> odd;
  for (const char* key : {"a", "b", "c", "d"}) {
    all.emplace_back(key, std::string("v") + key);
    if (hash_of(key) & 1) odd.emplace_back(key, std::string("v") + key);
  }
  ASSERT_FALSE(odd.empty());
  ASSERT_LT(odd.size(), all.size());
  write_bytes(pag(), build_page(all) + build_page(odd));
  std::string directory(4096, '\0');
  directory[0] = 1;
  write_bytes(dir(), directory);
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  std::vector<std::string> keys = all_keys(db);
  std::multiset<std::string> seen(keys.begin(), keys.end());
  EXPECT_EQ(all.size(), keys.size());
  for (const auto& [key, value] : all) {
    EXPECT_EQ(1u, seen.count(key)) << key;
    EXPECT_EQ(value, fetch(db, key)) << key;
  }
}

struct Damage {
  const char* name;
  int count;                          // word 0
  std::vector<int> offsets;           // words 1 ..
  long cut = 0;                       // the page file cut to this length (0: whole)
};

TEST_F(Dbm, DamagedPagesGiveAnErrorAndAreNeverUsed) {
  const Damage damages[] = {
      {"count above 512", 513, {1000, 990}},
      {"count 512", 512, {1000, 990}},
      {"odd count", 3, {1000, 990, 980}},
      {"negative count", -2, {1000, 990}},
      {"key offset beyond the page", 2, {1030, 990}},
      {"value above its key", 2, {990, 1000}},
      {"value inside the offset words", 2, {1000, 4}},
      {"negative value offset", 2, {1000, -20}},
      {"second pair above the first", 4, {1000, 990, 995, 980}},
      {"cut short with data", 2, {1000, 990}, 600},
      {"offset words cut short", 2, {1024, 1024}, 4},
  };
  for (const Damage& d : damages) {
    std::string page(1024, 'z');
    put_word(page, 0, d.count);
    for (std::size_t i = 0; i < d.offsets.size(); ++i) put_word(page, i + 1, d.offsets[i]);
    write_bytes(pag(), d.cut ? page.substr(0, static_cast<std::size_t>(d.cut)) : page);
    write_bytes(dir(), "");
    DbmFile* db = open();
    ASSERT_NE(nullptr, db) << d.name;
    plat_set_error(0);
    EXPECT_EQ("<none>", fetch(db, "zzzzzzzzzz")) << d.name;
    EXPECT_TRUE(dbm_has_error(db)) << d.name;
    EXPECT_EQ(EIO, plat_error()) << d.name;
    EXPECT_EQ(-1, store(db, "k", "v")) << d.name;
    EXPECT_EQ(-1, remove(db, "k")) << d.name;
    EXPECT_TRUE(all_keys(db).empty()) << d.name;
    close(db);
    EXPECT_EQ(d.cut ? d.cut : 1024, file_size(pag())) << d.name << ": the damaged file is not written";
  }
}

TEST_F(Dbm, ADamagedPageAmongGoodOnesEndsTheEnumerationThere) {
  std::string good = build_page({{"a", "1"}, {"b", "2"}});
  std::string bad = build_page({{"c", "3"}});
  put_word(bad, 0, 600);
  write_bytes(pag(), good + bad);
  write_bytes(dir(), "");
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), all_keys(db));
  EXPECT_TRUE(dbm_has_error(db));
  EXPECT_EQ("1", fetch(db, "a"));
}

TEST_F(Dbm, ADirectoryOfSetBitsSendsKeysToEmptyPagesNotOutside) {
  write_bytes(pag(), build_page({{"a", "1"}}));
  write_bytes(dir(), std::string(4096, '\xff'));
  DbmFile* db = open();
  ASSERT_NE(nullptr, db);
  EXPECT_EQ("<none>", fetch(db, "a"));  // its page is now far beyond the end
  EXPECT_EQ(0, store(db, "a", "2"));
  EXPECT_EQ("2", fetch(db, "a"));
  EXPECT_EQ(0, file_size(pag()) % 1024);
}

}  // namespace
