// scalar_test.cpp: the scalar value record: lazy conversions both ways,
// truth, ordering, the magic increment, appending and inserting, the offset
// state, the free list, temporaries and line input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

using namespace std::string_view_literals;

// An empty view may carry a null data(), as a default-constructed one does, so the literal "" goes
// in instead. Passing the size keeps embedded zero bytes, which the "a\0b" rows of the comparison
// table depend on. The caller gets a new scalar and has to release it.
ScalarValue* text_scalar(std::string_view text) {
  return text.empty() ? scalar_make("", 0) : scalar_make(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Reading through scalar_view may convert a number and mark the string valid, so a test that
// checks the flags looks at them before calling this. The result is a copy and outlives later
// changes to the scalar.
std::string text_of(ScalarValue* s) { return std::string(scalar_view(s)); }

// An operand for the comparison and increment tables.
enum class Kind { Null, Undefined, Empty, Text, Number };
// Describes a scalar without creating it, so a table can be written down first and each row builds
// its own operand when its turn comes. The text counts only for Kind::Text and the number only for
// Kind::Number; otherwise they stay "" and 0 and merely show up in failure messages.
struct Operand {
  Kind kind;
  std::string_view text = {};
  double number = 0;
};
Operand text(std::string_view t) { return {Kind::Text, t}; }
Operand number(double d) { return {Kind::Number, {}, d}; }
constexpr Operand kNull{Kind::Null};
constexpr Operand kUndefined{Kind::Undefined};  // the shared undefined scalar
constexpr Operand kEmpty{Kind::Empty};          // a fresh scalar that never held a value

// Two kinds give nothing newly made: Null is a null pointer and Undefined the address of the
// shared scalar. The tables still pass each result to scalar_free, so that call has to accept both
// of them as well as fresh scalars.
ScalarValue* make_operand(const Operand& o) {
  switch (o.kind) {
    case Kind::Null:
      return nullptr;
    case Kind::Undefined:
      return &undefined_scalar;
    case Kind::Empty:
      return scalar_new(0);
    case Kind::Text:
      return text_scalar(o.text);
    case Kind::Number:
      return scalar_make_number(o.number);
  }
  return nullptr;
}

// Runs a statement the way the interpreter's main does, so that an exit
// thrown as ProgramExit ends the death-test child with its status.
template <typename F>
void run_as_program(F f) {
  // If f returns without exiting, control simply falls out of here and the enclosing EXPECT_EXIT
  // fails, because its child did not end by an exit.
  try {
    f();
  } catch (const ProgramExit& e) {
    std::exit(e.status);
  }
}

// The set-up is static and runs once per suite, not once per test, so the free list and the
// temporaries stack carry over from one test to the next. Tests therefore measure the stack
// against a mark taken at their start instead of assuming it is empty.
class Scalar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scalar_init();
    // The set-up runs again for ScalarDeathTest and ScalarReadLine when they share the process;
    // the null check keeps a later suite from setting up the streams a second time.
    if (g_io.standard_error == nullptr) io_init_standard_streams();
  }
};
using ScalarDeathTest = Scalar;

// ---------------------------------------------------------------------------
// Conversions

TEST_F(Scalar, NumberReadsAsSixteenDigitsWithThreeDigitExponents) {
  // Sixteen digits hide the last binary error: 0.1 + 0.2 is 0.30000000000000004 at seventeen
  // digits but reads as 0.3 here. 123456789012345678 rounds to the digits 1234567890123457 and is
  // filled up with two zeros.
  struct Case {
    double value;
    const char* text;
  };
  // digits: python3 '%.15e'; layout: %.20g (fixed for exponents -4 to 19)
  const Case cases[] = {
      {3, "3"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.3"},
      {1e21, "1e+021"},
      {1e20, "1e+020"},
      {1e19, "10000000000000000000"},
      {1e-4, "0.0001"},
      {1e-5, "1e-005"},
      {123456789012345678.0, "123456789012345700"},
      {1e15 + 0.3, "1000000000000000"},
      {-0.5, "-0.5"},
      {-1.5e-300, "-1.5e-300"},
      {1e100, "1e+100"},
      {9007199254740992.0, "9007199254740992"},
      {123.456, "123.456"},
      {0, "0"},
      {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const Case& c : cases) {
    ScalarValue* s = scalar_make_number(c.value);
    EXPECT_STREQ(c.text, scalar_string(s)) << c.text;
    // EXPECT_STREQ stops at the first zero byte; comparing the length as well catches a stored
    // length that disagrees with the text.
    EXPECT_EQ(std::string_view(c.text).size(), scalar_length(s));
    EXPECT_NE(0, s->number_valid) << "the number stays valid";
    scalar_free(s);
  }
}

// The number is the longest decimal prefix after leading white space, and 0 if there is none. "
// -.5e1x" gives -0.5 times 10, or -5, and stops at the x. An exponent without digits is dropped,
// so "1e+" is 1. Unlike strtod, the conversion knows neither hexadecimal nor names: "0x1A" ends
// after its 0, and "inf" is 0.
TEST_F(Scalar, StringReadsAsDecimalNumberOnly) {
  struct Case {
    std::string_view text;
    double value;
  };
  const Case cases[] = {
      {"12", 12},         {"  12", 12},    {" \t\n12", 12},   {"+5", 5},        {"-5", -5},
      {"1e3", 1000},      {"1.5e-2", 0.015}, {"2E+2", 200},  {"12abc", 12},    {" -.5e1x", -5},
      {".5", 0.5},        {"5.", 5},       {"-", 0},          {"+.e3", 0},      {"1e", 1},
      {"1e+", 1},         {"0x1A", 0},     {"inf", 0},        {"nan", 0},       {"infinity", 0},
      {"abc", 0},         {"", 0},         {"1 2", 1},
  };
  for (const Case& c : cases) {
    ScalarValue* s = text_scalar(c.text);
    // The comparison is exact, without tolerance: "1.5e-2" has to produce the very double the
    // compiler makes of 0.015.
    EXPECT_EQ(c.value, scalar_number(s)) << '"' << c.text << '"';
    scalar_free(s);
  }
}

// A scalar can hold a string and a number that are both valid. Reading the missing form adds it
// and leaves the other valid, while setting either form invalidates the other, so a stale
// conversion is never read back.
TEST_F(Scalar, ConversionsAreCachedUntilTheValueIsSet) {
  ScalarValue* s = text_scalar("42");
  EXPECT_EQ(42, scalar_number(s));
  EXPECT_TRUE(s->string_flags & string_flag::kValid);
  EXPECT_NE(0, s->number_valid);
  EXPECT_EQ("42", text_of(s));

  scalar_set_string(s, "7");
  EXPECT_EQ(0, s->number_valid);
  EXPECT_EQ(7, scalar_number(s));

  // Setting a number clears the string flags at once, but the text is made only when it is next
  // read. That is why the flags are 0 here and kValid after text_of.
  scalar_set_number(s, 2.5);
  EXPECT_EQ(0, s->string_flags);
  EXPECT_EQ("2.5", text_of(s));
  EXPECT_TRUE(s->string_flags & string_flag::kValid);
  EXPECT_EQ(2.5, scalar_number(s));

  // appending drops the number
  scalar_set_number(s, 3);
  // The number 3 first has to become the text "3" before the x can follow it. Afterwards the
  // cached 3 no longer stands for the whole value and must be marked invalid.
  scalar_cat_string(s, "x");
  EXPECT_EQ("3x", text_of(s));
  EXPECT_EQ(0, s->number_valid);
  scalar_free(s);
}

TEST_F(Scalar, UndefinedReadsQuietlyWhereAFreshScalarWarns) {
  // The switch is global and is turned off again at the end of the test; otherwise later tests
  // that read fresh scalars would print warnings too.
  g_diag.warnings = true;
  ::testing::internal::CaptureStderr();
  EXPECT_STREQ("", scalar_string(&undefined_scalar));
  EXPECT_EQ(0, scalar_number(&undefined_scalar));
  EXPECT_STREQ("", scalar_string(nullptr));
  EXPECT_EQ(0, scalar_number(nullptr));
  EXPECT_EQ(0, scalar_length(nullptr));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());

  // Each of the two reads gets a scalar of its own, so neither conversion can find a value that
  // the other one left behind. The expected output then holds one warning per read.
  ScalarValue* a = scalar_new(0);
  ScalarValue* b = scalar_new(0);
  ::testing::internal::CaptureStderr();
  EXPECT_STREQ("", scalar_string(a));
  EXPECT_EQ(0, scalar_number(b));
  EXPECT_EQ("Use of uninitialized variable.\nUse of uninitialized variable.\n",
            ::testing::internal::GetCapturedStderr());
  g_diag.warnings = false;
  scalar_free(a);
  scalar_free(b);
}

TEST_F(Scalar, UndefinedScalarIsNeverChanged) {
  using Operation = void (*)();
  // The lambdas capture nothing, so they convert to plain function pointers. The fields are
  // checked after each call rather than once at the end, so the index in a failure message names
  // the operation that wrote to the shared scalar.
  const Operation operations[] = {
      [] { scalar_set_string(&undefined_scalar, "x"); },
      [] { scalar_set_bytes(&undefined_scalar, "xy", 2); },
      [] { scalar_set_number(&undefined_scalar, 5); },
      [] { scalar_cat_string(&undefined_scalar, "x"); },
      [] { scalar_cat_bytes(&undefined_scalar, "x", 1); },
      [] { scalar_copy(&undefined_scalar, &true_scalar); },
      [] { str_insert(&undefined_scalar, 0, 0, "x", 1); },
      [] { scalar_increment(&undefined_scalar); },
      [] { scalar_decrement(&undefined_scalar); },
      [] { scalar_attach_magic(&undefined_scalar, nullptr, 'x', "n", 1); },
      [] { EXPECT_EQ(&undefined_scalar, scalar_make_mortal(&undefined_scalar)); },
      [] { scalar_free(&undefined_scalar); },
      [] {
        const char* source = "ab";
        EXPECT_EQ(nullptr, scalar_append_till(&undefined_scalar, source, source + 2, '/', nullptr));
      },
  };
  // scalar_make_mortal must hand the shared scalar back without pushing it, or a later release of
  // temporaries would reach it. The unchanged top after the loop shows that nothing was pushed.
  const std::int32_t top = g_values.temporaries_top;
  for (std::size_t i = 0; i < std::size(operations); ++i) {
    operations[i]();
    EXPECT_EQ(0, undefined_scalar.string_flags) << "operation " << i;
    EXPECT_EQ(0, undefined_scalar.number_valid) << "operation " << i;
    EXPECT_EQ(nullptr, undefined_scalar.magic) << "operation " << i;
    EXPECT_EQ(0, undefined_scalar.state) << "operation " << i;
  }
  EXPECT_EQ(top, g_values.temporaries_top);
  EXPECT_STREQ("", scalar_string(&undefined_scalar));
}

// ---------------------------------------------------------------------------
// Truth and ordering

TEST_F(Scalar, OnlyEmptyAndZeroStringsAndZeroNumberAreFalse) {
  // For strings the test is on the text, not on its numeric value: "0.0" and "-0" are true
  // although both read as zero. A single zero byte is true as well, because the length decides and
  // not the first byte. A number is compared with zero, so -0.0 is false.
  struct Case {
    Operand value;
    bool truth;
  };
  const Case cases[] = {
      {text("0"), false},    {text(""), false},     {text("00"), true},  {text("0.0"), true},
      {text(" "), true},     {text("\0"sv), true},  {text("-0"), true},  {text("\x80"), true},
      {text("a"), true},     {number(0.0), false},  {number(-0.0), false}, {number(0.5), true},
      {number(-1), true},    {kUndefined, false},   {kEmpty, false},
  };
  for (const Case& c : cases) {
    ScalarValue* s = make_operand(c.value);
    EXPECT_EQ(c.truth, scalar_true(s)) << '"' << c.value.text << "\" " << c.value.number;
    scalar_free(s);
  }
}

// Both functions run on the same rows, so they cannot drift apart: equal has to be true exactly
// where compare gives 0. Undefined counts as "" and not as "0", hence it sorts before the number
// 0.
TEST_F(Scalar, CompareAndEqualAreByteOrderWithUndefinedAsEmpty) {
  struct Case {
    Operand a;
    Operand b;
    int compare;
    bool equal;
  };
  const Case cases[] = {
      {text("abc"), text("abcd"), -1, false},
      {text("b"), text("abcd"), 1, false},
      {text("abc"), text("abc"), 0, true},
      {text("\x80"), text("a"), 1, false},  // bytes compare unsigned
      {text("a\0b"sv), text("a\0c"sv), -1, false},
      {text("a\0"sv), text("a"), 1, false},
      {kUndefined, text(""), 0, true},
      {text(""), kUndefined, 0, true},
      {kUndefined, text("a"), -1, false},
      {text("a"), kUndefined, 1, false},
      {kNull, kNull, 0, true},
      {kNull, kUndefined, 0, true},
      {kUndefined, kNull, 0, true},
      {kNull, text("x"), -1, false},
      {text("x"), kNull, 1, false},
      {kNull, text(""), 0, true},
      {number(10), text("9"), -1, false},  // as strings: "10" before "9"
      {number(1), text("1.0"), -1, false},
      {number(1.5), text("1.5"), 0, true},
      {kUndefined, number(0), -1, false},
  };
  for (const Case& c : cases) {
    ScalarValue* a = make_operand(c.a);
    ScalarValue* b = make_operand(c.b);
    // The result is compared with exactly -1, 0 or 1, so returning a byte difference with the
    // right sign would fail.
    EXPECT_EQ(c.compare, scalar_compare(a, b)) << '"' << c.a.text << "\" vs \"" << c.b.text << '"';
    EXPECT_EQ(c.equal, scalar_equal(a, b)) << '"' << c.a.text << "\" vs \"" << c.b.text << '"';
    scalar_free(a);
    scalar_free(b);
  }
}

// ---------------------------------------------------------------------------
// Increment and decrement

TEST_F(Scalar, IncrementCountsLettersThenDigitsAsAString) {
  // A string of letters followed by digits, either part optional but not both, counts up from the
  // right with a carry that stays within each character's class. In "zZ9" the 9 becomes 0, Z
  // becomes A, z becomes a, and the last carry puts another a in front: "aaA0". Anything else is
  // read as a number first: "9a" has its digits before its letter, so it reads as 9 and becomes
  // 10.
  struct Case {
    Operand value;
    bool as_string;       // the result is a string ...
    const char* text;     // ... reading like this
    double number;        // else a number
  };
  const Case cases[] = {
      {text("az"), true, "ba", 0},     {text("Az"), true, "Ba", 0},     {text("Zz"), true, "AAa", 0},
      {text("zz"), true, "aaa", 0},    {text("a9"), true, "b0", 0},     {text("9"), true, "10", 0},
      {text("99"), true, "100", 0},    {text("09"), true, "10", 0},     {text("A99"), true, "B00", 0},
      {text("zZ9"), true, "aaA0", 0},  {text("a"), true, "b", 0},
      {text("a-1"), false, "1", 1},    {text("1.5"), false, "2.5", 2.5}, {text("9a"), false, "10", 10},
      {text("\xE0"), false, "1", 1},   {text(""), false, "1", 1},        {kEmpty, false, "1", 1},
      {number(1.5), false, "2.5", 2.5}, {number(-1), false, "0", 0},
  };
  for (const Case& c : cases) {
    ScalarValue* s = make_operand(c.value);
    scalar_increment(s);
    if (c.as_string) {
      // The flag is tested before text_of runs, since converting a number to text would set it and
      // hide a numeric result. The number_valid check in the other branch precedes scalar_number
      // for the same reason.
      EXPECT_TRUE(s->string_flags & string_flag::kValid) << c.value.text;
    } else {
      EXPECT_NE(0, s->number_valid) << c.value.text;
      EXPECT_EQ(c.number, scalar_number(s)) << c.value.text;
    }
    EXPECT_EQ(c.text, text_of(s)) << '"' << c.value.text << "\" " << c.value.number;
    scalar_free(s);
  }
}

// There is no counterpart to the letter carry: "ab" is read as the number 0 and becomes -1, not
// "aa".
TEST_F(Scalar, DecrementIsAlwaysNumeric) {
  struct Case {
    Operand value;
    double number;
    const char* text;
  };
  const Case cases[] = {
      {text("aa"), -1, "-1"}, {text("ab"), -1, "-1"}, {text("10"), 9, "9"},
      {text(""), -1, "-1"},   {number(5), 4, "4"},    {kEmpty, -1, "-1"},
  };
  for (const Case& c : cases) {
    ScalarValue* s = make_operand(c.value);
    scalar_decrement(s);
    EXPECT_NE(0, s->number_valid) << c.value.text;
    EXPECT_EQ(c.number, scalar_number(s)) << c.value.text;
    EXPECT_EQ(c.text, text_of(s)) << c.value.text;
    scalar_free(s);
  }
}

// ---------------------------------------------------------------------------
// Appending, inserting, cutting from the front

TEST_F(Scalar, AppendTillStopsAtUnescapedDelimiterOutsidePairs) {
  // With a null keep list, a backslash is dropped only before the delimiter or another backslash,
  // so \n stays as two characters. With a list, it is dropped before whatever the list does not
  // name. The zero byte that ends the list is not a member of it, so a backslash before a zero
  // byte goes too.
  struct Case {
    std::string_view source;
    int delimiter;
    const char* keep;
    std::string_view appended;
    int reached;  // index into the source
    bool sjis = true;
  };
  const Case cases[] = {
      {"abc/def", '/', nullptr, "abc", 3},
      {"a\\/b/c", '/', nullptr, "a/b", 4},
      {"a\\\\b/", '/', nullptr, "a\\b", 4},
      {"a\\nb/", '/', nullptr, "a\\nb", 4},
      {"a\\nb/", '/', "n", "a\\nb", 4},
      {"a\\/b/", '/', "n", "a/b", 4},
      {"a\\\\b/", '/', "n", "a\\b", 4},
      {"a\\\\b/", '/', "\\", "a\\\\b", 4},
      {"a\\\0b/"sv, '/', "n", "a\0b"sv, 4},
      {"ab\\cd", '\\', nullptr, "ab", 2},  // no escapes when the delimiter is a backslash
      {"abc", '/', nullptr, "abc", 3},
      {"ab\\", '/', nullptr, "ab\\", 3},
      {"ab\x95", '/', nullptr, "ab\x95", 3},  // a lead byte with nothing after it
      // a double-byte character whose second byte is a backslash or the
      // delimiter is copied whole
      {"\x95\x5C/x/", '/', nullptr, "\x95\x5C", 2},
      {"\x95//", '/', nullptr, "\x95/", 2},
      {"\x95\x5C/x/", '/', nullptr, "\x95/x", 4, false},
      // an escaped double-byte character stays whole too: its second byte
      // does not escape the delimiter after it
      {"a\\\x95\x5C/x", '/', nullptr, "a\\\x95\x5C", 4},
      {"a\\\x95\x5C/x", '/', "n", "a\x95\x5C", 4},
  };
  for (const Case& c : cases) {
    // The switch is global, so it is set for this one call and turned on again before the checks.
    // With it off, the 5C after 95 is an ordinary backslash: it escapes the slash, and the scan
    // runs on to index 4 instead of stopping at 2.
    sjis_set_enabled(c.sjis);
    ScalarValue* s = text_scalar("7");
    // Reading the number caches 7, which lets the check below show that appending really
    // invalidates it.
    EXPECT_EQ(7, scalar_number(s));
    const char* from = c.source.data();
    const char* reached = scalar_append_till(s, from, from + c.source.size(), c.delimiter, c.keep);
    sjis_set_enabled(true);
    // The returned pointer is at the delimiter itself, not behind it, or at the end of the source
    // if no delimiter was found. A caller that wants to go on must step over the delimiter.
    EXPECT_EQ(c.reached, reached - from) << c.source;
    EXPECT_EQ("7" + std::string(c.appended), text_of(s)) << c.source;
    EXPECT_EQ(0, s->number_valid) << c.source;
    scalar_free(s);
  }
  ScalarValue* s = text_scalar("x");
  EXPECT_EQ(nullptr, scalar_append_till(s, nullptr, nullptr, '/', nullptr));
  scalar_free(s);
}

TEST_F(Scalar, StrInsertReplacesAStretch) {
  struct Case {
    std::string_view initial;
    std::uint32_t offset;
    std::uint32_t length;
    std::string_view bytes;
    std::string_view result;
  };
  // The shrinking rows vary how much text lies on either side of the stretch. Cutting 2 bytes at 5
  // out of "abcdefgh" leaves five in front and one behind; cutting 4 at 1 leaves one and three,
  // and 4 at 2 leaves two on each side.
  const Case cases[] = {
      {"abcdef", 2, 1, "XYZ", "abXYZdef"},  // grows
      {"abcdef", 6, 0, "XY", "abcdefXY"},
      {"abcdef", 0, 0, "XY", "XYabcdef"},
      {"abcdef", 2, 2, "XY", "abXYef"},        // same length
      {"abcdefgh", 5, 2, "X", "abcdeXh"},      // shrinks, longer part in front
      {"abcdefgh", 1, 4, "X", "aXfgh"},        // shrinks, shorter part in front
      {"abcdefgh", 2, 4, "XY", "abXYgh"},      // shrinks, equal parts
      {"abcdefgh", 0, 3, "", "defgh"},         // nothing in front
      {"abcdef", 4, 2, "", "abcd"},
      {"abcdef", 0, 6, "", ""},
  };
  for (const Case& c : cases) {
    ScalarValue* s = text_scalar(c.initial);
    // Called only for its side effect: the cached number has to exist so that the check after the
    // insertion can see it dropped.
    scalar_number(s);
    str_insert(s, c.offset, c.length, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
    EXPECT_EQ(c.result, text_of(s)) << c.initial << " at " << c.offset;
    EXPECT_EQ(c.result.size(), s->length);
    EXPECT_EQ(0, s->number_valid);
    EXPECT_EQ(string_flag::kValid, s->string_flags);
    // the buffer stays sound for further growth
    scalar_cat_string(s, "0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(c.result) + "0123456789012345678901234567890123456789", text_of(s));
    scalar_free(s);
  }
}

TEST_F(ScalarDeathTest, StrInsertPanicsWhenTheStretchRunsPastTheEnd) {
  struct Case {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t n;
  };
  // The text "abc" has 3 bytes, so offset 2 with length 2 ends at 4, one past the end. The three
  // values of n repeat this for growing, equal and shrinking replacements. The last row starts
  // beyond the end with nothing to replace.
  const Case cases[] = {{2, 2, 3}, {2, 2, 2}, {2, 2, 1}, {4, 0, 1}};
  for (const Case& c : cases) {
    // The Eq matcher compares the child's entire standard error, whereas a plain string would be
    // searched for as a regular expression. Output before or after the panic message therefore
    // fails the case.
    EXPECT_EXIT(run_as_program([&] {
                  // no error number and no child status: the exit is 255
                  plat_set_error(0);
                  g_diag.child_status = 0;
                  ScalarValue* s = text_scalar("abc");
                  str_insert(s, c.offset, c.length, "XYZ", c.n);
                }),
                ::testing::ExitedWithCode(255), ::testing::Eq(std::string("panic: str_insert.\n")))
        << c.offset << "," << c.length << "," << c.n;
  }
}

TEST_F(ScalarDeathTest, GrowthToSixtyFourKiloBytesIsRefused) {
  // The size in the message is hexadecimal: 65536 is 10000.
  EXPECT_EXIT(run_as_program([] { scalar_grow(text_scalar("x"), 65536); }), ::testing::ExitedWithCode(1),
              ::testing::Eq(std::string("Allocation too large: 10000\n")));
  EXPECT_EXIT(run_as_program([] {
                ScalarValue* s = scalar_new(0);
                // The null source stands for bytes whose content does not matter here; only the
                // length does. The append then needs 65534 + 1 bytes and one for the terminator,
                // which is 65536, or 10000 in hexadecimal.
                scalar_set_bytes(s, nullptr, 65534);
                scalar_cat_bytes(s, "y", 1);
              }),
              ::testing::ExitedWithCode(1), ::testing::Eq(std::string("Allocation too large: 10000\n")));
  // the size is a 32-bit sum, so the 16-bit length cannot wrap
  EXPECT_EXIT(run_as_program([] {
                ScalarValue* s = scalar_new(0);
                scalar_set_bytes(s, nullptr, 65000);
                std::string more(1000, 'm');
                // 65000 + 1000 + 1 for the terminator is 66001, or 101d1 in hexadecimal. Cut down
                // to 16 bits it would be 465, which would seem to fit the existing buffer, and the
                // copy would run past its end.
                scalar_cat_bytes(s, more.data(), 1000);
              }),
              ::testing::ExitedWithCode(1), ::testing::Eq(std::string("Allocation too large: 101d1\n")));
}

TEST_F(Scalar, LargestBufferIsAccepted) {
  // This is the accepted side of the limit: 65534 bytes and the terminator make 65535, the largest
  // value 16 bits can hold.
  ScalarValue* s = scalar_new(0);
  std::string big(65534, 'b');
  scalar_set_bytes(s, big.data(), 65534);
  EXPECT_EQ(65534, scalar_length(s));
  EXPECT_EQ(65535, s->capacity);
  scalar_free(s);
}

TEST_F(Scalar, ChopFrontKeepsTheTextThroughLaterGrowth) {
  ScalarValue* s = text_scalar("hello world");
  // The second argument is a pointer into the scalar's own buffer, to the first byte that stays.
  // Six bytes in, that is the w of "world".
  scalar_chop_front(s, s->buffer + 6);
  EXPECT_EQ("world", text_of(s));
  EXPECT_EQ(static_cast<std::uint8_t>(ScalarState::Offset), s->state);
  scalar_cat_string(s, "!");
  EXPECT_EQ("world!", text_of(s));

  // The pointer is formed from s->buffer afresh, since cutting or appending may have moved it. The
  // cut takes two bytes off "world!" and leaves "rld!".
  scalar_chop_front(s, s->buffer + 2);
  EXPECT_EQ("rld!", text_of(s));
  const std::string tail(300, 't');
  scalar_cat_string(s, tail.c_str());
  EXPECT_EQ("rld!" + tail, text_of(s));
  // After 300 more bytes the offset state is gone, so growth has undone the offset on its way and
  // still kept the four bytes that were left.
  EXPECT_EQ(0, s->state);

  // A null pointer cuts nothing and leaves the text as it is.
  scalar_chop_front(s, nullptr);
  EXPECT_EQ("rld!" + tail, text_of(s));
  scalar_free(s);
}

TEST_F(Scalar, ChopFrontDropsTheCachedNumber) {
  ScalarValue* s = text_scalar("12 34");
  // The 12 is cached on purpose. After the cut the text is "34", and a number that stayed valid
  // would still answer 12.
  EXPECT_EQ(12, scalar_number(s));
  scalar_chop_front(s, s->buffer + 3);
  EXPECT_EQ(0, s->number_valid);
  EXPECT_EQ(34, scalar_number(s));
  EXPECT_EQ(0, s->state);  // reading the number leaves the offset state
  EXPECT_EQ("34", text_of(s));

  // Cutting once more puts the scalar back into the offset state, so that setting a number is
  // tested from there: it has to clear the offset as well as the string.
  scalar_chop_front(s, s->buffer + 1);
  scalar_set_number(s, 5);
  EXPECT_EQ(0, s->state);
  EXPECT_EQ(0, s->string_flags);
  EXPECT_EQ("5", text_of(s));
  scalar_free(s);
}

// ---------------------------------------------------------------------------
// Copies, the free list and temporaries

TEST_F(Scalar, CopyAssignsValueAndValidity) {
  ScalarValue* d = text_scalar("old");
  ScalarValue* s = text_scalar("new");
  scalar_copy(d, s);
  EXPECT_EQ("new", text_of(d));
  // The source is no temporary, so its text is copied. Sharing one buffer would release it twice
  // when both scalars are freed.
  EXPECT_NE(d->buffer, s->buffer);
  EXPECT_EQ("new", text_of(s));

  scalar_set_string(s, "7");
  scalar_number(s);
  scalar_copy(d, s);
  EXPECT_EQ("7", text_of(d));
  EXPECT_NE(0, d->number_valid);
  // The field is read directly, because scalar_number could convert the text "7" and so hide a
  // number that was not copied.
  EXPECT_EQ(7, d->number);

  scalar_set_number(s, 2.5);
  scalar_copy(d, s);
  // The source now holds only a number, so the "7" left in the destination must lose its validity
  // along with the assignment.
  EXPECT_EQ(0, d->string_flags);
  EXPECT_EQ(2.5, scalar_number(d));

  scalar_copy(d, d);
  EXPECT_EQ(2.5, scalar_number(d));

  // A null source copies as undefined: neither form is valid afterwards.
  scalar_copy(d, nullptr);
  EXPECT_EQ(0, d->string_flags);
  EXPECT_EQ(0, d->number_valid);
  scalar_free(d);
  scalar_free(s);
}

TEST_F(Scalar, CopyingATemporaryStealsItsBuffer) {
  const std::int32_t mark = g_values.temporaries_top;
  ScalarValue* source = text_scalar("hello");
  ScalarValue* t = scalar_mortal(source);
  // The pointers are noted before the copy, because the test is about which record owns which
  // block afterwards. The two buffers change places, so each still has exactly one owner when the
  // temporary, the source and the destination are released.
  char* stolen = t->buffer;
  ScalarValue* d = text_scalar("x");
  char* given = d->buffer;
  const StrLen given_capacity = d->capacity;
  scalar_copy(d, t);
  EXPECT_EQ(stolen, d->buffer);
  EXPECT_EQ("hello", text_of(d));
  EXPECT_FALSE(d->string_flags & string_flag::kTemporary);
  // the temporary takes the old buffer in exchange, holding no text
  EXPECT_EQ(given, t->buffer);
  EXPECT_EQ(given_capacity, t->capacity);
  EXPECT_EQ(0, t->length);
  EXPECT_EQ(0, t->string_flags);
  scalar_free_temporaries(mark);
  scalar_free(source);
  scalar_free(d);
}

TEST_F(Scalar, MortalsLiveOnTheTemporariesStackUntilFreed) {
  const std::int32_t mark = g_values.temporaries_top;
  ScalarValue* source = text_scalar("abc");
  ScalarValue* t = scalar_mortal(source);
  EXPECT_NE(source, t);
  EXPECT_EQ("abc", text_of(t));
  EXPECT_TRUE(t->string_flags & string_flag::kTemporary);
  EXPECT_FALSE(source->string_flags & string_flag::kTemporary);
  // The top is the index of the last entry in use and not a count, so the first push after the
  // mark lands at mark + 1.
  EXPECT_EQ(mark + 1, g_values.temporaries_top);
  EXPECT_EQ(t, g_values.temporaries[mark + 1]);

  ScalarValue* n = scalar_make_number(5);
  ScalarValue* m = scalar_mortal(n);
  EXPECT_FALSE(m->string_flags & string_flag::kTemporary);  // no string to take over
  EXPECT_EQ(5, scalar_number(m));
  scalar_free(n);

  ScalarValue* own = text_scalar("own");
  // Unlike scalar_mortal, this pushes the given scalar itself and makes no copy. The stack owns it
  // from here on, so the test does not free it.
  EXPECT_EQ(own, scalar_make_mortal(own));
  EXPECT_TRUE(own->string_flags & string_flag::kTemporary);
  EXPECT_EQ(own, g_values.temporaries[g_values.temporaries_top]);

  // A temporary copy of the undefined scalar is a record of its own and takes a place on the
  // stack. Together with t, m and own it makes four entries above the mark.
  ScalarValue* u = scalar_mortal(&undefined_scalar);
  EXPECT_NE(&undefined_scalar, u);
  EXPECT_EQ(mark + 4, g_values.temporaries_top);

  // the stack grows past several allocation steps
  std::vector<ScalarValue*> pushed;
  for (int i = 0; i < 300; ++i) pushed.push_back(scalar_mortal(source));
  // The assertion ends the test at the first wrong entry, so one mistake in growing does not
  // produce hundreds of messages.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(pushed[i], g_values.temporaries[mark + 5 + i]) << i;
  EXPECT_EQ(mark + 304, g_values.temporaries_top);

  scalar_free_temporaries(mark);
  EXPECT_EQ(mark, g_values.temporaries_top);
  EXPECT_EQ("abc", text_of(source));
  scalar_free(source);
}

// A growth of the temporaries stack refused as too large ends the program,
// which a caller (the fuzz harness, a test) may catch: the stack must then
// be as it was, its top inside its block.
TEST_F(Scalar, RefusedGrowthLeavesTheTemporariesStackAsItWas) {
  const std::int32_t mark = g_values.temporaries_top;
  // The old setting is kept and put back before the first ASSERT, which could otherwise leave the
  // test with the global still changed.
  const bool catches = g_diag.main_catches_exit;
  g_diag.main_catches_exit = true;
  std::int32_t before = mark;
  bool refused = false;
  // The bound makes the loop end even if growth is never refused; the ASSERT below then reports
  // it. The top is noted before each push, since its value just ahead of the refused one is what
  // must survive.
  for (int i = 0; i < 20000 && !refused; ++i) {
    before = g_values.temporaries_top;
    ScalarValue* s = scalar_make_number(i);
    try {
      scalar_make_mortal(s);
    } catch (const ProgramExit&) {
      refused = true;
      // The refused push did not put the scalar on the stack, so releasing the temporaries would
      // not reach it and it has to be freed here.
      scalar_free(s);
    }
  }
  g_diag.main_catches_exit = catches;
  ASSERT_TRUE(refused);
  EXPECT_EQ(before, g_values.temporaries_top);
  EXPECT_LT(g_values.temporaries_top, g_values.temporaries_room);
  scalar_free_temporaries(mark);
  EXPECT_EQ(mark, g_values.temporaries_top);
}

TEST_F(Scalar, DuplicateCopiesTheBufferAndDropsTemporary) {
  const std::int32_t mark = g_values.temporaries_top;
  ScalarValue* s = scalar_make_mortal(text_scalar("hello world"));
  ScalarValue* d = scalar_duplicate(s);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ("hello world", text_of(d));
  EXPECT_NE(s->buffer, d->buffer);
  EXPECT_EQ(s->capacity, d->capacity);
  // The copy is not on the temporaries stack and belongs to the caller. If it kept the flag, the
  // next scalar_copy from it would take its buffer away.
  EXPECT_FALSE(d->string_flags & string_flag::kTemporary);
  scalar_free(d);

  // a source in the offset state is normalised first
  scalar_chop_front(s, s->buffer + 6);
  d = scalar_duplicate(s);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ("world", text_of(d));
  EXPECT_EQ(0, d->state);
  EXPECT_EQ("world", text_of(s));
  scalar_free(d);

  EXPECT_EQ(nullptr, scalar_duplicate(nullptr));
  // The source was made mortal, so this call releases it; only the duplicates are freed by hand.
  scalar_free_temporaries(mark);
}

TEST_F(Scalar, FreedRecordsAreReusedLastInFirstOut) {
#ifdef SKUA_NO_POOL
  GTEST_SKIP() << "freed records are really released in this build";
#endif
  ScalarValue* p = text_scalar("abc");
  scalar_attach_magic(p, nullptr, 'x', "nm", 2);
  // The magic attached to a scalar is a scalar record too: its kind is in rare and its name is its
  // text. The pointer is kept because the record should turn up again from the free list.
  ScalarValue* record = p->magic;
  ASSERT_NE(nullptr, record);
  EXPECT_EQ('x', record->rare);
  EXPECT_EQ("nm", text_of(record));
  // Reading p after this is possible only because a freed record stays in the pool, hence the skip
  // in builds that really release it. Its magic record is freed with it and goes on the list
  // first, so p lies on top.
  scalar_free(p);
  EXPECT_EQ(static_cast<std::uint8_t>(ScalarState::Free), p->state);
  EXPECT_EQ(0, p->string_flags);
  EXPECT_EQ(0, p->number_valid);

  // the record comes back first, then its magic record
  ScalarValue* q = scalar_new(0);
  EXPECT_EQ(p, q);
  EXPECT_EQ(0, q->state);
  EXPECT_EQ(nullptr, q->magic);
  EXPECT_NE(nullptr, q->buffer);  // a small buffer stays attached
  ScalarValue* r = scalar_new(0);
  EXPECT_EQ(record, r);
  EXPECT_EQ(0, r->state);
  EXPECT_EQ(nullptr, r->magic);

  // a buffer of 128 bytes or more is given back
  ScalarValue* big = text_scalar(std::string(200, 'b'));
  scalar_free(big);
  ScalarValue* again = scalar_new(0);
  // The same record returns, so the null buffer below is what scalar_free left in it and not the
  // state of a brand-new record.
  EXPECT_EQ(big, again);
  EXPECT_EQ(nullptr, again->buffer);
  EXPECT_EQ(0, again->capacity);
  scalar_free(q);
  scalar_free(r);
  scalar_free(again);
}

TEST_F(Scalar, DuplicatingAFreedRecordWarns) {
#ifdef SKUA_NO_POOL
  GTEST_SKIP() << "freed records are really released in this build";
#endif
  ScalarValue* p = text_scalar("x");
  scalar_free(p);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, scalar_duplicate(p));
  EXPECT_EQ("semi-panic: attempt to dup freed string.\n", ::testing::internal::GetCapturedStderr());
}

// ---------------------------------------------------------------------------
// Line input

IoStream* stream_over(const std::string& data) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  // Everything is written before anyone reads, so the data must fit into the pipe's own buffer or
  // the write would block for good. The longest input here is 101 + 6001 + 10 = 6112 bytes.
  ssize_t written = write(fds[1], data.data(), data.size());
  // The reader sees the end of the file only when no write end is open any more; without this
  // close the last read would wait forever.
  close(fds[1]);
  if (written != static_cast<ssize_t>(data.size())) return nullptr;
  return io_stream_from_fd(fds[0], true, false);
}

void close_stream(IoStream* f) {
  io_stream_close(f);
  io_stream_free(f);
}

// The tests point the global separator at buffers local to their own bodies. Saving and restoring
// it around each test keeps a dangling pointer from reaching the next one, also when an ASSERT
// leaves the body early.
class ScalarReadLine : public Scalar {
 protected:
  void SetUp() override {
    saved_ = {g_values.separator, g_values.separator_length, g_values.separator_last};
  }
  void TearDown() override {
    g_values.separator = saved_.text;
    g_values.separator_length = saved_.length;
    g_values.separator_last = saved_.last;
  }
  // Only the pointer is stored, so the text has to live as long as lines are read with it.
  void use_separator(char* text, StrLen length, std::int32_t last) {
    g_values.separator = text;
    g_values.separator_length = length;
    g_values.separator_last = last;
  }

 private:
  struct {
    char* text;
    StrLen length;
    std::int32_t last;
  } saved_{};
};

TEST_F(ScalarReadLine, RecordsEndWithTheSeparator) {
  struct Case {
    const char* name;
    std::string input;
    std::string separator;
    std::int32_t last;  // the separator's last byte, 511 for "none"
    std::vector<std::string> records;
    std::uint32_t minimum = 0;  // initial room in the scalar
  };
  // The 6000-byte line forces the scalar to grow while reading, once from no initial room and once
  // from 200 bytes.
  const std::string long_input = std::string(100, 'a') + "\n" + std::string(6000, 'b') + "\n" + "cccccccccc";
  const std::vector<std::string> long_records = {std::string(100, 'a') + "\n", std::string(6000, 'b') + "\n",
                                                 "cccccccccc"};
  // A record ends at the first full match. In "c\n\n\nd" the first two newlines end the record,
  // and the third opens the next one, "\nd". In "yxbab" the first b follows an x, so the last byte
  // matches but the separator does not, and reading goes on to "ab".
  const Case cases[] = {
      {"lines", "one\ntwo\n\nthree", "\n", '\n', {"one\n", "two\n", "\n", "three"}},
      {"paragraphs", "a\nb\n\nc\n\n\nd", "\n\n", '\n', {"a\nb\n\n", "c\n\n", "\nd"}},
      // undefined: the separator text is ignored, only its last byte counts
      {"whole file", "a\nb\n\nc", "\n", 511, {"a\nb\n\nc"}},
      {"colon", "a:b::c", ":", ':', {"a:", "b:", ":", "c"}},
      {"two bytes", "xaabyxbab", "ab", 'b', {"xaab", "yxbab"}},
      {"nothing", "", "\n", '\n', {}},
      {"long lines", long_input, "\n", '\n', long_records},
      {"long lines, small room", long_input, "\n", '\n', long_records, 200},
  };
  for (const Case& c : cases) {
    // The global takes a pointer to non-const characters, so the separator is copied into a string
    // that lives until the end of this round.
    std::string separator = c.separator;
    use_separator(separator.data(), static_cast<StrLen>(separator.size()), c.last);
    IoStream* f = stream_over(c.input);
    ASSERT_NE(nullptr, f);
    ScalarValue* s = scalar_new(c.minimum);
    // One scalar serves all records; reading at offset 0 replaces the previous record, even a
    // longer one.
    for (const std::string& record : c.records) {
      char* got = scalar_read_line(s, f, 0);
      ASSERT_NE(nullptr, got) << c.name;
      // Growth may move the buffer, so the returned pointer has to be the one the scalar holds
      // after reading.
      EXPECT_EQ(s->buffer, got) << c.name;
      EXPECT_EQ(record, text_of(s)) << c.name;
      EXPECT_EQ(string_flag::kValid, s->string_flags) << c.name;
    }
    EXPECT_EQ(nullptr, scalar_read_line(s, f, 0)) << c.name << ": end of file";
    scalar_free(s);
    close_stream(f);
  }
}

TEST_F(ScalarReadLine, AppendsBehindTheOffset) {
  char newline[] = "\n";
  use_separator(newline, 1, '\n');
  IoStream* f = stream_over("6\nrest");
  ASSERT_NE(nullptr, f);
  ScalarValue* s = text_scalar("5");
  EXPECT_EQ(5, scalar_number(s));
  // The offset says how many bytes of the old text stay: 1 keeps the "5", and the line "6\n" goes
  // behind it. The cached 5 must be dropped, as the text now reads as 56.
  EXPECT_NE(nullptr, scalar_read_line(s, f, 1));
  EXPECT_EQ("56\n", text_of(s));
  EXPECT_EQ(0, s->number_valid);
  EXPECT_EQ(56, scalar_number(s));
  // Passing the current length, here 3, keeps the whole text and appends the next line, which ends
  // with the input and not with a newline.
  EXPECT_NE(nullptr, scalar_read_line(s, f, s->length));
  EXPECT_EQ("56\nrest", text_of(s));
  EXPECT_EQ(nullptr, scalar_read_line(s, f, s->length));
  scalar_free(s);
  close_stream(f);
}

}  // namespace
