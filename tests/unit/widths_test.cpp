// tests/unit/widths_test.cpp: the two width modes - the start-up setting,
// the count conversions and wraps of each mode, the allocation limit, and
// what wide mode changes in arrays, hashes, the temporaries and regex
// programs (and what it leaves as the default mode has it).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "regex/regex.h"
#include "test_support.h"
#include "values/values.h"

namespace {

// Runs a test in the mode it names and puts the default mode back after.
class Widths : public ::testing::Test {
 protected:
  void TearDown() override { width_set_wide(false); }
};

std::string g_fatal;

[[noreturn]] void capture_unwind(const char* message, std::size_t length) {
  g_fatal.assign(message, length);
  throw EvalUnwind{0};
}

// The fatal message compiling the pattern raises, or "" when it compiles.
std::string compile_error(std::string pattern) {
  g_fatal.clear();
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = capture_unwind;
  try {
    regex_free(regex_compile(pattern.data(), pattern.data() + pattern.size(), false));
  } catch (const EvalUnwind&) {
  }
  g_diag.in_eval = 0;
  return g_fatal;
}

// An alternation of n words: word0|word1|...
std::string word_list(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) {
    if (i) p += '|';
    p += "word" + std::to_string(i);
  }
  return p;
}

bool matches(RegexProgram* r, const std::string& subject) {
  return regex_exec(r, subject.data(), subject.data() + subject.size(), subject.data(), 0, nullptr, true, -1);
}

}  // namespace

TEST_F(Widths, SettingIsOneOrOn) {
  EXPECT_TRUE(width_setting_is_wide("1"));
  EXPECT_TRUE(width_setting_is_wide("on"));
  for (const char* other : {"0", "off", "ON", "yes", "2", "", " 1"}) EXPECT_FALSE(width_setting_is_wide(other)) << other;
  EXPECT_FALSE(width_setting_is_wide(nullptr));
  width_set_wide(true);
  EXPECT_TRUE(width_is_wide());
  EXPECT_EQ(std::uint64_t{1} << 31, g_width.allocation_limit);
  width_set_wide(false);
  EXPECT_FALSE(width_is_wide());
  EXPECT_EQ(65536u, g_width.allocation_limit);
  EXPECT_EQ(300, g_width.parser_stack_limit);
  EXPECT_EQ(32766, g_width.regex_program_limit);
}

TEST_F(Widths, CountsWrapAtTheModesWidth) {
  struct Case {
    double number;
    Count narrow;  // the default mode: the low 16 bits, signed
    Count wide;    // wide mode: the low 32 bits, signed
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {65536, 0, 65536},           {65537, 1, 65537},          {40000, -25536, 40000},
      {4294967296.0, 0, 0},        {4294967297.0, 1, 1},       {3e9, 24064, -1294967296},
      {-1, -1, -1},                {-70000.7, -4464, -70000},  {nan, 0, 0},
      {inf, 0, 0},                 {-inf, 0, 0},               {2.9, 2, 2},
  };
  for (const Case& c : cases) {
    width_set_wide(false);
    EXPECT_EQ(c.narrow, double_to_count(c.number)) << c.number;
    width_set_wide(true);
    EXPECT_EQ(c.wide, double_to_count(c.number)) << c.number;
  }
  width_set_wide(false);
  EXPECT_EQ(-32766, count_of(std::int64_t{32760} + 10));
  EXPECT_EQ(32767, double_to_count_saturated(40000));
  EXPECT_EQ(-32768, double_to_count_saturated(-1e10));
  EXPECT_EQ(32767, clamp_count(1 << 20));
  width_set_wide(true);
  EXPECT_EQ(32770, count_of(std::int64_t{32760} + 10));
  EXPECT_EQ(5, count_of((std::int64_t{1} << 32) + 5));
  EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), double_to_count_saturated(3e9));
  EXPECT_EQ(0, double_to_count_saturated(nan));
  EXPECT_EQ(1 << 20, clamp_count(1 << 20));
  // fields that are 16 bits in both modes
  EXPECT_EQ(-25536, double_to_i16_wrapped(40000));
}

TEST_F(Widths, AllocationLimitOfWideMode) {
  width_set_wide(true);
  mem_free(mem_alloc(65536));
  mem_free(mem_alloc_slots(16384));
  mem_free(mem_realloc(mem_alloc(8), 70000));
  EXPECT_EXIT(mem_alloc(std::uint64_t{1} << 31), ::testing::ExitedWithCode(1), "^Allocation too large: 80000000\n$");
  EXPECT_EXIT(mem_realloc(mem_alloc(8), std::uint64_t{5} << 30), ::testing::ExitedWithCode(1),
              "^Reallocation too large: 140000000\n$");
  // slots count four bytes each in wide mode too
  EXPECT_EXIT(mem_alloc_slots(std::uint64_t{1} << 29), ::testing::ExitedWithCode(1),
              "^Allocation too large: 80000000\n$");
  // a scalar may hold more than 65,535 bytes
  ScalarValue* s = scalar_make("ab", 2);
  scalar_repeat(s, 100000);
  EXPECT_EQ(200000, scalar_length(s));
  scalar_free(s);
}

TEST_F(Widths, ArraysIndexPastSixteenBitsInWideMode) {
  width_set_wide(true);
  ArrayValue* a = array_new(nullptr);
  array_store(a, 70000, scalar_make("far", 3));
  array_store(a, 4464, scalar_make("near", 4));
  EXPECT_EQ(70000, array_last_index(a));
  EXPECT_EQ("far", std::string(scalar_view(array_fetch(a, 70000, false))));
  EXPECT_EQ("near", std::string(scalar_view(array_fetch(a, 4464, false))));
  array_unshift(a, 40000);
  EXPECT_EQ(110000, array_last_index(a));
  EXPECT_EQ("far", std::string(scalar_view(array_fetch(a, 110000, false))));
  array_free(a);
}

TEST_F(Widths, TemporariesMeetTheLimitAtTheSixteenBitSize) {
  // whatever steps the room grows by, the default mode refuses the run of
  // 16,384 slots (0x10000 bytes), as 128-slot steps met it
  EXPECT_EXIT(
      {
        for (int i = 0; i < 20000; ++i) scalar_make_mortal(scalar_new(0));
      },
      ::testing::ExitedWithCode(1), "^Reallocation too large: 10000\n$");
  width_set_wide(true);
  std::int32_t mark = g_values.temporaries_top;
  for (int i = 0; i < 100000; ++i) scalar_make_mortal(scalar_new(0));
  EXPECT_EQ(mark + 100000, g_values.temporaries_top);
  scalar_free_temporaries(mark);
}

TEST_F(Widths, HashesGrowPastTheDefaultStopInWideModeOnly) {
  auto fill = [](HashTable* t, int n) {
    for (int i = 0; i < n; ++i) {
      std::string key = "key" + std::to_string(i);
      hash_store(t, key.data(), static_cast<StrLen>(key.size()), scalar_make_number(i), 0);
    }
  };
  auto order = [](HashTable* t) {
    std::vector<std::string> keys;
    hash_iter_init(t);
    while (HashEntry* e = hash_iter_next(t)) {
      StrLen n = 0;
      const char* k = hash_iter_key(e, &n);
      keys.emplace_back(k, static_cast<std::size_t>(n));
    }
    return keys;
  };
  // below the default's 4,096 buckets both modes keep the same order
  HashTable* narrow = hash_new(128);
  fill(narrow, 3000);
  width_set_wide(true);
  HashTable* wide = hash_new(128);
  fill(wide, 3000);
  EXPECT_EQ(order(narrow), order(wide));
  EXPECT_EQ(narrow->max, wide->max);
  hash_free(wide, false);
  // past it the default stops at 4,096 buckets; wide mode goes on, past
  // the 65,536 a 16-bit hash value reaches
  width_set_wide(false);
  fill(narrow, 20000);
  EXPECT_EQ(4095, narrow->max);
  hash_free(narrow, false);
  width_set_wide(true);
  wide = hash_new(128);
  fill(wide, 200000);
  EXPECT_EQ(131071, wide->max);
  std::vector<std::string> keys = order(wide);
  EXPECT_EQ(200000u, keys.size());
  EXPECT_EQ(200000u, std::set<std::string>(keys.begin(), keys.end()).size());
  for (int i : {0, 65536, 199999}) {
    std::string key = "key" + std::to_string(i);
    EXPECT_EQ(i, scalar_number(hash_fetch(wide, key.data(), static_cast<StrLen>(key.size()), false))) << key;
  }
  for (int i = 0; i < 200000; i += 2) {
    std::string key = "key" + std::to_string(i);
    EXPECT_NE(nullptr, hash_delete(wide, key.data(), static_cast<StrLen>(key.size()))) << key;
  }
  EXPECT_EQ(100000u, order(wide).size());
  EXPECT_EQ(&undefined_scalar, hash_fetch(wide, "key0", 4, false));
  EXPECT_EQ(1, scalar_number(hash_fetch(wide, "key1", 4, false)));
  scalar_free_temporaries(-1);
  hash_free(wide, false);
}

TEST_F(Widths, RegexProgramsPastTheDefaultLimitInWideMode) {
  reset_message_state();
  const std::string words = word_list(10000);
  EXPECT_EQ("/" + words + "/: regexp too big.\n", compile_error(words));
  width_set_wide(true);
  EXPECT_EQ("", compile_error(words));
  std::string text = "(" + words + ")+x";
  RegexProgram* r = regex_compile(text.data(), text.data() + text.size(), false);
  EXPECT_GT(r->program_size, 32766);
  EXPECT_GT(r->long_link_count, 0);
  const std::string subject = "a word1word9999word5000x";
  EXPECT_TRUE(matches(r, subject));
  EXPECT_EQ(std::string("word5000"), std::string(r->group_starts[1], r->group_ends[1]));
  EXPECT_FALSE(matches(r, "word10000"));
  EXPECT_FALSE(matches(r, "word5000"));
  regex_free(r);
  // a small program is the default mode's byte for byte: no long links
  std::string small = "(ab|cd)+e";
  r = regex_compile(small.data(), small.data() + small.size(), false);
  width_set_wide(false);
  RegexProgram* narrow = regex_compile(small.data(), small.data() + small.size(), false);
  EXPECT_EQ(regex_dump(narrow), regex_dump(r));
  EXPECT_EQ(0, r->long_link_count);
  regex_free(narrow);
  regex_free(r);
}
