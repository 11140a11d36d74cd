// support_test.cpp: the random-number generator and the password hash.
//
// The expected random values were worked out in python3 from the
// generator's description (a table of 63 words filled by x * 1103515245 +
// 12345 mod 2^32, front and rear indices, 630 discards), not from this
// code. The expected hashes come from the system's libcrypt (python3,
// ctypes on libcrypt.so.1); tests/crypt_diff compares thousands more.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

std::vector<std::uint32_t> draws(RandomGenerator& g, int n) {
  std::vector<std::uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(random_next(g));
  return v;
}

std::vector<std::uint32_t> seeded(std::uint32_t seed, int n) {
  RandomGenerator g;
  random_seed(g, seed);
  return draws(g, n);
}

const std::vector<std::uint32_t> kAfterSeed1 = {1046848476, 153675469, 8489329, 1788666074, 1643366126,
                                                1288122950, 283001526, 1902735953};
const std::vector<std::uint32_t> kAfterSeed42 = {1108736646, 1985160973, 2102917612, 1207504927, 698891578};

TEST(Random, FirstValuesAfterSeeding) {
  EXPECT_EQ(kAfterSeed1, seeded(1, 8));
  EXPECT_EQ(kAfterSeed42, seeded(42, 5));
  EXPECT_EQ((std::vector<std::uint32_t>{1516737858, 2099355789, 324049262}), seeded(0, 3));
  EXPECT_EQ((std::vector<std::uint32_t>{84117160, 928668237, 371370347}), seeded(65535, 3));
}

TEST(Random, NeverSeededStartsAsSeedOne) {
  RandomGenerator g;
  EXPECT_EQ(kAfterSeed1, draws(g, 8));
  EXPECT_TRUE(g.seeded);
}

TEST(Random, OnlyTheLowSixteenBitsOfTheSeedCount) {
  EXPECT_EQ(kAfterSeed42, seeded(65536 + 42, 5));
  EXPECT_EQ(kAfterSeed42, seeded(0x7FFF0000u + 42, 5));
  EXPECT_EQ(seeded(1, 8), seeded(65537, 8));
  EXPECT_EQ(seeded(0, 3), seeded(65536, 3));
}

TEST(Random, ReseedingResumesItsOwnArea) {
  RandomGenerator g;
  random_seed(g, 42);
  draws(g, 3);
  random_seed(g, 1);
  EXPECT_EQ(kAfterSeed1, draws(g, 8));
  EXPECT_EQ(g.own_area, g.area);
  // setstate recorded the position before srandom: type 4, rear index 3
  EXPECT_EQ(4u + 5u * 3u, g.own_area[0]);
  random_seed(g, 3);
  EXPECT_EQ(4u + 5u * 8u, g.own_area[0]);
}

TEST(Random, EveryResultIsThirtyOneBits) {
  RandomGenerator g;
  random_seed(g, 12345);
  std::uint32_t highest = 0;
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t v = random_next(g);
    ASSERT_LE(v, 2147483647u);
    if (v > highest) highest = v;
  }
  EXPECT_GT(highest, 2147000000u);
}

TEST(Random, AreaSizeChoosesTheType) {
  struct Case {
    std::size_t bytes;
    int type, degree, separation;
  };
  static const Case cases[] = {{8, 0, 0, 0},   {31, 0, 0, 0},  {32, 1, 7, 3},  {63, 1, 7, 3},  {64, 2, 15, 1},
                               {127, 2, 15, 1}, {128, 3, 31, 3}, {255, 3, 31, 3}, {256, 4, 63, 1}, {1000, 4, 63, 1}};
  for (const Case& c : cases) {
    RandomGenerator g;
    std::vector<std::uint32_t> area(c.bytes / 4 + 1);
    EXPECT_EQ(nullptr, random_initstate(g, 1, area.data(), c.bytes));
    EXPECT_EQ(c.type, g.type) << c.bytes;
    EXPECT_EQ(c.degree, g.degree) << c.bytes;
    EXPECT_EQ(c.separation, g.separation) << c.bytes;
    EXPECT_EQ(area.data(), g.area);
  }
}

TEST(Random, SmallerTypesFollowTheirRecurrence) {
  // type 0: one word, (x * 1103515245 + 12345) & 0x7FFFFFFF
  RandomGenerator g;
  std::uint32_t small[2] = {};
  random_initstate(g, 7, small, sizeof small);
  EXPECT_EQ((std::vector<std::uint32_t>{1282168116, 642666333, 712265938}),
            (std::vector<std::uint32_t>{random_draw(g), random_draw(g), random_draw(g)}));
  EXPECT_EQ(0u, small[0]);
  // type 3: degree 31, separation 3, 310 discards
  std::uint32_t wide[32] = {};
  random_initstate(g, 3, wide, sizeof wide);
  EXPECT_EQ((std::vector<std::uint32_t>{108476610, 824189436, 125050442}),
            (std::vector<std::uint32_t>{random_draw(g), random_draw(g), random_draw(g)}));
}

TEST(Random, PositionWordLetsSetstateResume) {
  RandomGenerator g;
  std::uint32_t seven[8] = {};  // type 1: degree 7, separation 3
  std::uint32_t big[kRandomAreaWords] = {};
  random_initstate(g, 5, seven, sizeof seven);
  EXPECT_EQ(1u, seven[0]);  // type 1, rear index 0 after 70 discards
  EXPECT_EQ(1631347370u, random_draw(g));
  EXPECT_EQ(1385856716u, random_draw(g));
  EXPECT_EQ(1660613083u, random_draw(g));
  EXPECT_EQ(2082726136u, random_draw(g));
  // Leaving the area records its rear index 4: 1 + 5 * 4.
  EXPECT_EQ(seven, random_initstate(g, 1, big, sizeof big));
  EXPECT_EQ(21u, seven[0]);
  EXPECT_EQ(kAfterSeed1[0], random_draw(g));
  EXPECT_EQ(big, random_setstate(g, seven));
  EXPECT_EQ(4u + 5u * 1u, big[0]);  // type 4, rear index 1 after one draw
  EXPECT_EQ(1, g.type);
  EXPECT_EQ(4, g.rear);
  EXPECT_EQ(0, g.front);
  EXPECT_EQ(540942397u, random_draw(g));
  // and back: the big area goes on with its second value
  EXPECT_EQ(seven, random_setstate(g, big));
  EXPECT_EQ(kAfterSeed1[1], random_draw(g));
}

TEST(Random, RefusalsSayWhy) {
  RandomGenerator g;
  std::uint32_t area[kRandomAreaWords] = {};
  random_initstate(g, 1, area, sizeof area);
  std::uint32_t tiny[1] = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, random_initstate(g, 9, tiny, 4));
  EXPECT_EQ("initstate: not enough state (4 bytes) with which to do jack; ignored.\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(area, g.area);
  EXPECT_EQ(kAfterSeed1[0], random_draw(g));

  // A negative word: the table moves, type and positions stay.
  std::uint32_t munged[kRandomAreaWords] = {};
  munged[0] = 0xFFFFFFFFu;
  testing::internal::CaptureStderr();
  EXPECT_EQ(area, random_setstate(g, munged));
  EXPECT_EQ("setstate: state info has been munged; not changed.\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(munged, g.area);
  EXPECT_EQ(4, g.type);
  EXPECT_EQ(1, g.rear);
  EXPECT_EQ(2, g.front);
}

TEST(Random, DamagedRearIndexStaysInTheTable) {
  RandomGenerator g;
  std::uint32_t area[kRandomAreaWords] = {};
  area[0] = 4 + 5 * 1000;  // rear index 1000 of a 63-word table
  random_setstate(g, area);
  EXPECT_EQ(1000 % 63, g.rear);
  EXPECT_EQ((1000 % 63 + 1) % 63, g.front);
}

TEST(Crypt, AgreesWithTheSystemHash) {
  struct Case {
    const char* key;
    const char* salt;
    const char* hash;
  };
  static const Case cases[] = {
      {"pw", "ab", "abzlUXK5ed5rs"},
      {"secret", "xy", "xy/gRonXQz8UE"},
      {"password", "ab", "abJnggxhB/yWI"},
      {"", "..", "..X8NBuQ4l6uQ"},
      // only the first eight characters count
      {"password1", "ab", "abJnggxhB/yWI"},
      {"passwordXYZ", "ab", "abJnggxhB/yWI"},
      // only the first two salt characters count
      {"pw", "abzlUXK5ed5rs", "abzlUXK5ed5rs"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.hash, crypt_password(c.key, c.salt)) << c.key << " " << c.salt;
}

TEST(Crypt, KeyBytesLoseTheirTopBit) {
  // (each result is copied before the next call overwrites it)
  std::string plain = crypt_password("abc", "Zz");
  EXPECT_EQ(plain, crypt_password("\xE1\xE2\xE3", "Zz"));
  // 0x80 shifted left is a zero byte, as the padding is
  std::string empty = crypt_password("", "Zz");
  EXPECT_EQ(empty, crypt_password("\x80\x80", "Zz"));
}

TEST(Crypt, SaltsOutsideTheAlphabetAreMapped) {
  // c - 46 below 58, c - 53 up to 90, c - 59 above; the low six bits give
  // the alphabet character whose salt bits it takes.
  struct Case {
    const char* salt;
    const char* same_bits;
  };
  static const Case cases[] = {
      {"*!", "wn"},        // 42 - 46 = -4 -> 60 "w"; 33 - 46 = -13 -> 51 "n"
      {":[", "3U"},        // 58 - 53 = 5 "3"; 91 - 59 = 32 "U"
      {"\x7F\xE0", "2Z"},  // 127 - 59 = 68 -> 4 "2"; 224 - 59 = 165 -> 37 "Z"
      {"\xFF\x80", "23"},  // 255 - 59 = 196 -> 4 "2"; 128 - 59 = 69 -> 5 "3"
  };
  for (const Case& c : cases) {
    std::string mapped = crypt_password("key", c.salt);
    std::string plain = crypt_password("key", c.same_bits);
    EXPECT_EQ(std::string(c.salt, 2), mapped.substr(0, 2));
    EXPECT_EQ(plain.substr(2), mapped.substr(2)) << c.same_bits;
  }
}

TEST(Crypt, ShortSaltsCountAsDotsAndNeverMatchTheEntry) {
  EXPECT_TRUE(crypt_salt_is_short(""));
  EXPECT_TRUE(crypt_salt_is_short("*"));
  EXPECT_FALSE(crypt_salt_is_short("ab"));
  EXPECT_STREQ("a.hXJwB2XNXxE", crypt_password("pw", "a"));
  EXPECT_STREQ("..BM9atuun6Gs", crypt_password("pw", ""));
  EXPECT_STREQ("..BM9atuun6Gs", crypt_password("pw", "\0ab"));
  for (const char* key : {"", "a", "pw", "*", "anything at all"}) {
    std::string locked = crypt_password(key, "*");
    EXPECT_EQ(13u, locked.size());
    EXPECT_EQ("*.", locked.substr(0, 2));
    EXPECT_NE("*", locked);
    // the result checks against itself
    EXPECT_EQ(locked, crypt_password(key, locked.c_str()));
  }
}

}  // namespace
