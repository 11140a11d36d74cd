// arith_test.cpp: the arithmetic that constant folding and the run-time
// operators share: the signed remainder by an unsigned divisor, shifts by
// the low 8 bits of the count, the 16-bit count conversion, ord, int, <=>
// and repetition in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string_view>

#include "values/values.h"

namespace {

TEST(Arith, IntegerWork) {
  struct Case {
    std::int32_t left;
    std::uint32_t right;
    std::uint32_t remainder;
  };
  static const Case cases[] = {{-7, 3, 2}, {7, 4294967293u, 7}, {-7, 4294967293u, 4294967286u},
                               {INT32_MIN, 3, 1}, {INT32_MIN, 1, 0}, {-1, 4294967295u, 4294967294u}};
  for (const Case& c : cases)
    EXPECT_EQ(c.remainder, arith_modulo(static_cast<std::uint32_t>(c.left), c.right)) << c.left << " % " << c.right;
  EXPECT_EQ(2147483648u, arith_shift_left(1, 31));
  EXPECT_EQ(1u, arith_shift_left(1, 256));
  EXPECT_EQ(0u, arith_shift_left(1, 255));
  EXPECT_EQ(15u, arith_shift_right(0xFFFFFFFFu, 28));
  EXPECT_EQ(0u, arith_shift_right(0xFFFFFFFFu, 32));
  // zeros enter at the top: -8 is 0xFFFFFFF8
  EXPECT_EQ(0x7FFFFFFCu, arith_shift_right(0xFFFFFFF8u, 1));
  EXPECT_EQ(0u, arith_shift_right(0xFFFFFFF8u, 40));
  EXPECT_EQ(1, double_to_count(65537));
  EXPECT_EQ(-25536, double_to_count(40000));
  EXPECT_EQ(0, double_to_count(1e30));
}

TEST(Arith, OrdIntAndCompare) {
  EXPECT_EQ(224.0, arith_ord("\xe0"));
  EXPECT_EQ(130.0, arith_ord("\x82\xa0"));
  EXPECT_EQ(0.0, arith_ord(std::string_view("\0x", 2)));
  EXPECT_EQ(0.0, arith_ord(""));
  EXPECT_EQ(-2.0, arith_int(-2.5));
  EXPECT_FALSE(std::signbit(arith_int(-0.5)));
  EXPECT_EQ(-1.0, arith_ncmp(2, 3));
  EXPECT_EQ(0.0, arith_ncmp(3, 3));
  EXPECT_EQ(1.0, arith_ncmp(4, 3));
}

TEST(Arith, RepeatInPlace) {
  ScalarValue* s = scalar_make("ab", 2);
  scalar_repeat(s, 3);
  EXPECT_EQ("ababab", scalar_view(s));
  scalar_repeat(s, 0);
  EXPECT_EQ("", scalar_view(s));
  scalar_set_number(s, 12);
  scalar_repeat(s, 2);
  EXPECT_EQ("1212", scalar_view(s));
  EXPECT_EQ(1212.0, scalar_number(s));  // the number is the new text's
  scalar_repeat(s, -1);
  EXPECT_EQ("", scalar_view(s));
  scalar_free(s);
}

}  // namespace
