// number_test.cpp: text to number. Every result must be the double nearest
// the decimal text, bit for bit (sign of zero included), whichever way the
// conversion goes: short mantissas with small exponents are converted
// exactly in one step, everything else by the C library.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "values/values.h"

namespace {

TEST(ParseNumber, GivesTheNearestDoubleAndTheLengthRead) {
  struct Case {
    std::string_view text;
    std::size_t used;
    double value;  // python3: float.hex(float(text read))
  };
  const Case cases[] = {
      {"0.1", 3, 0x1.999999999999ap-4},
      {"0.3", 3, 0x1.3333333333333p-2},
      {"4.35", 4, 0x1.1666666666666p+2},
      {"123.456", 7, 0x1.edd2f1a9fbe77p+6},
      {"-0", 2, -0x0.0p+0},
      {"-0.0e5", 6, -0x0.0p+0},
      {"  +42abc", 5, 0x1.5p+5},
      {"7e-3x", 4, 0x1.cac083126e979p-8},
      {"8.5e15", 6, 0x1.e32b478974p+52},
      {"0000000000000000000000012", 25, 0x1.8p+3},
      // the largest exact mantissa, and just past it (ties to even)
      {"9007199254740992", 16, 0x1p+53},
      {"9007199254740993", 16, 0x1p+53},
      {"9007199254740995", 16, 0x1.0000000000002p+53},
      // the largest exact power of ten, and the first inexact one
      {"1e22", 4, 0x1.0f0cf064dd592p+73},
      {"1e23", 4, 0x1.52d02c7e14af6p+76},
      {"1.5e-22", 7, 0x1.6aad80c11872cp-73},
      {"1.5e-23", 7, 0x1.22246700e05bdp-76},
      {"123456789012345e7", 17, 0x1.0bb448ec2f5eep+70},
      // more digits than an integer holds
      {"12345678901234567890", 20, 0x1.56a95319d63e1p+63},
      {"1.0000000000000000000000", 24, 0x1p+0},
      {"3.14159265358979323846", 22, 0x1.921fb54442d18p+1},
      {"2.2250738585072014e-308", 23, 0x1p-1022},
      {"1e-400", 6, 0x0.0p+0},
      {"1e400", 5, HUGE_VAL},
  };
  for (const Case& c : cases) {
    std::size_t used = 0;
    double d = parse_number(c.text.data(), c.text.size(), &used);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value), std::bit_cast<std::uint64_t>(d)) << '"' << c.text << '"';
    EXPECT_EQ(c.used, used) << '"' << c.text << '"';
  }
}

TEST(ParseNumber, ReadsOnlyTheGivenLength) {
  // the bytes after the length are never part of the number
  EXPECT_EQ(12, parse_number("1234", 2, nullptr));
  EXPECT_EQ(1.5, parse_number("1.5e3", 3, nullptr));
  std::size_t used = 9;
  EXPECT_EQ(0, parse_number("  x1", 4, &used));
  EXPECT_EQ(0u, used);
}

}  // namespace
