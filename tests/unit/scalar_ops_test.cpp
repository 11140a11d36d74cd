// scalar_ops_test.cpp: the scalar operators run through the evaluator on
// trees the lexer and the grammar build from script text. Operands are
// variables, so that nothing is computed by constant folding. Arithmetic is
// checked against python3 (each case names its oracle expression; numbers
// are shown as "%.16g" shows them, with exponents of at least three
// digits); the 32-bit integer rules, division and modulus by zero with the
// script position, the == warning, bit strings when vec is used, substr
// assignment through its LvalueString, searches that never start inside a
// double-byte character, and time conversion in a zone taken from the
// environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

// A fatal error inside the evaluation, caught as eval would catch it.
struct CaughtFatal {
  std::string message;
};

void throw_fatal(const char* message, std::size_t length) { throw CaughtFatal{std::string(message, length)}; }

// The last statement's values, comma-separated ("undef" for an undefined
// one), or the fatal error that stopped the script.
struct Outcome {
  std::string values;
  std::string fatal;
};

std::string shown(ScalarValue* s) {
  if (!s) return "<null>";
  if (!(s->string_flags & string_flag::kValid) && !s->number_valid) return "undef";
  return std::string(scalar_view(s));
}

ScalarValue* variable(const char* name) { return symbol_lookup(name, lookup_flag::kCreate)->scalar_slot; }

class ScalarOps : public ::testing::Test {
 public:
  void SetUp() override {
    if (!g_symbols.main_table) symbol_init();
    g_symbols.current_package = g_symbols.main_table;
    symbol_lookup("[", lookup_flag::kCreate);
    symbol_make_magic("[");
    saved_diag_ = g_diag;
    g_diag.warnings = 0;
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = throw_fatal;
    g_magic.last_read = nullptr;
    g_magic.array_base = 0;
    g_lex.vec_seen = false;
    buffer_ = scalar_new(80);
  }
  void TearDown() override {
    g_diag = saved_diag_;
    g_magic.array_base = 0;
    g_lex.vec_seen = false;
    g_lex.in_eval = false;
    g_parser.current = &g_parser.compiling;
    scalar_free(buffer_);
  }

  // Compiles the text as an eval string; the statements in order.
  Command* compile(const std::string& text) {
    g_parser.current = &g_parser.compiling;
    g_parser.error_count = 0;
    g_parser.compiling.file = symbol_file("ops.qz");
    lex_start_string(buffer_, text);
    ParseResult parsed = parse_eval_text();
    EXPECT_EQ(0, parsed.status) << text;
    EXPECT_EQ(0, parsed.errors) << text;
    g_lex.in_eval = false;
    return parsed.root;
  }

  // An expression statement's tree (the grammar leaves it as the condition).
  static ExprNode* expression_of(Command* c) { return c->part2.expr ? c->part2.expr : c->condition; }

  // Evaluates one statement's expression; its values as text. A lone
  // variable is a short-cut holding the symbol instead of a tree.
  static std::string evaluate_statement(Command* c, Context context) {
    g_parser.current = c;
    if (!expression_of(c) && stmt_shortcut(c) == shortcut::FAST_SCALAR && c->shortcut_symbol)
      return shown(c->shortcut_symbol->scalar_slot);
    EXPECT_NE(nullptr, expression_of(c));
    const Count base = 0;
    std::int32_t mark = g_values.temporaries_top;
    Count top = evaluate(expression_of(c), context, base);
    std::string text;
    for (Count i = base + 1; i <= top; ++i) {
      if (i > base + 1) text += ',';
      text += shown(stack_get(i));
    }
    scalar_free_temporaries(mark);
    return text;
  }

  // Runs every statement in scalar context, the last one in `context`.
  Outcome run(const std::string& text, Context context = Context::Scalar) {
    Outcome out;
    Command* list = compile(text);
    try {
      for (Command* c = list; c; c = c->next)
        out.values = evaluate_statement(c, c->next ? Context::Scalar : context);
    } catch (const CaughtFatal& e) {
      out.fatal = e.message;
    }
    release(list);
    return out;
  }

  // Frees a compiled script; messages no longer point into it.
  static void release(Command* list) {
    g_parser.current = &g_parser.compiling;
    stmt_list_free(list);
  }

  // The value of the last statement, which must not fail.
  std::string value_of(const std::string& text, Context context = Context::Scalar) {
    Outcome out = run(text, context);
    EXPECT_EQ("", out.fatal) << text;
    return out.values;
  }

  DiagState saved_diag_;
  ScalarValue* buffer_ = nullptr;
};

struct Case {
  const char* script;
  const char* expected;
};

template <std::size_t N>
void expect_values(ScalarOps* t, const Case (&cases)[N], Context context = Context::Scalar) {
  for (const Case& c : cases) {
    g_magic.array_base = 0;
    EXPECT_EQ(c.expected, t->value_of(c.script, context)) << c.script;
  }
}

// A script's value and what it warns under -w.
struct WarnCase {
  const char* script;
  const char* result;
  const char* warning;
};

template <std::size_t N>
void expect_warnings(ScalarOps* t, const WarnCase (&cases)[N]) {
  for (const WarnCase& c : cases) {
    g_diag.warnings = 1;
    testing::internal::CaptureStderr();
    std::string got = t->value_of(c.script);
    std::string warning = testing::internal::GetCapturedStderr();
    g_diag.warnings = 0;
    EXPECT_EQ(c.result, got) << c.script;
    EXPECT_EQ(c.warning, warning) << c.script;
  }
}

}  // namespace

TEST_F(ScalarOps, FloatingArithmetic) {
  static const Case cases[] = {
      {"$a = 7; $b = 2; $a ** $b;", "49"},                     // 7**2
      {"$a = 2; $b = 0.5; $a ** $b;", "1.414213562373095"},    // '%.16g' % 2**0.5
      {"$a = 2; $b = -2; $a ** $b;", "0.25"},                  // 2**-2
      {"$a = 3; $b = 40; $a ** $b;", "12157665459056930000"},  // '%.15e' % 3**40: 16 digits, then zeros
      {"$a = 10; $b = 25; $a ** $b;", "1e+025"},               // '%.16g' % 1e25, three-digit exponent
      {"$a = 1.5; $b = -4; $a * $b;", "-6"},                   // 1.5*-4
      {"$a = 10; $b = 4; $a / $b;", "2.5"},                    // 10/4: no truncation
      {"$a = 1; $b = 3; $a / $b;", "0.3333333333333333"},      // '%.16g' % (1/3)
      {"$a = -7; $b = 2; $a / $b;", "-3.5"},                   // -7/2
      {"$a = 0.1; $b = 0.2; $a + $b;", "0.3"},                 // '%.16g' % (0.1+0.2)
      {"$a = 5; $b = 7.25; $a - $b;", "-2.25"},                // 5-7.25
      {"$a = '3abc'; $b = 4; $a + $b;", "7"},                  // the number at the start of the text
      {"$a = 2.5; -$a;", "-2.5"},
      {"$a = 1; $a += 2; $a *= 5; $a -= 1; $a /= 2; $a;", "7"},  // ((1+2)*5-1)/2
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, ModulusOnThirtyTwoBits) {
  static const Case cases[] = {
      {"$a = -7; $b = 3; $a % $b;", "2"},                   // (-7) % 3 (floor modulus)
      {"$a = 7; $b = -3; $a % $b;", "7"},                   // 7 % (2**32-3)
      {"$a = -7; $b = -3; $a % $b;", "4294967286"},         // (2**32-3) - ((7-1) % (2**32-3)) - 1
      {"$a = 13.9; $b = 5; $a % $b;", "3"},                 // 13 % 5
      {"$a = 2147483648; $b = 10; $a % $b;", "2"},          // (-2147483648) % 10: the bits read as signed
      {"$a = 4294967295; $b = 7; $a % $b;", "6"},           // (-1) % 7
      {"$a = -2147483648; $b = -1; $a % $b;", "2147483647"},  // (2**32-1) - ((2**31-1) % (2**32-1)) - 1, no trap
      {"$a = 17; $a %= 5; $a;", "2"},
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, ShiftsAndBits) {
  static const Case cases[] = {
      {"$a = 1; $a << 31;", "2147483648"},         // 1<<31, unsigned
      {"$m = -1; $m >> 28;", "15"},                // 0xffffffff >> 28, zeros enter at the top
      {"$a = 1; $a << 32;", "0"},
      {"$a = 1; $a << 256;", "1"},                 // only the low 8 bits of the count
      {"$a = 1; $a << 257;", "2"},
      {"$m = -1; $m << 4;", "4294967280"},         // ((2**32-1) << 4) & 0xffffffff
      {"$a = 12; $a & 10;", "8"},
      {"$a = 12; $a | 3;", "15"},
      {"$a = 12; $a ^ 10;", "6"},
      {"$m = -1; $m & 255;", "255"},
      {"$m = -1; $m | 0;", "4294967295"},
      {"$z = 0; ~$z;", "4294967295"},
      {"$m = -1; ~$m;", "0"},
      {"$a = '3'; $a & '5';", "1"},                // strings are numbers while vec is not used
      {"$a = 6; $a <<= 2; $a >>= 1; $a;", "12"},
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, BitStringsWhenVecIsUsed) {
  struct BitCase {
    const char* script;
    std::string expected;
  };
  const BitCase cases[] = {
      {"$s = 'AB'; $s | '  ';", "ab"},
      {"$s = 'ab'; $s ^ '  ';", "AB"},
      {"$s = 'AB'; $s & 'a';", "A"},      // bytes(0x41 & 0x61): AND stops at the shorter
      {"$s = 'a'; $s | 'BCD';", "cCD"},   // 0x61|0x42, then the rest of the longer
      {"$s = 'AB'; $s |= '  '; $s;", "ab"},
      {"$s = 'a'; ~$s;", "\x9e"},         // 0xff ^ 0x61
      {"$x = 3; $x | 12;", "15"},         // a number keeps the numeric form
      {"$x = 3; $x + 0; $x ^ '5';", "6"},  // $x has its number now
  };
  for (const BitCase& c : cases) {
    Command* list = compile(c.script);
    g_lex.vec_seen = true;
    std::string got;
    for (Command* s = list; s; s = s->next) got = evaluate_statement(s, Context::Scalar);
    EXPECT_EQ(c.expected, got) << c.script;
    release(list);
  }
}

TEST_F(ScalarOps, ComparisonsGiveNumbers) {
  static const Case cases[] = {
      {"$a = 1; $a < 2;", "1"},     {"$a = 1; $a > 2;", "0"},    {"$a = 2; $a <= 2;", "1"},
      {"$a = 2; $a >= 3;", "0"},    {"$a = 1; $a == 1.0;", "1"}, {"$a = 1; $a == 2;", "0"},
      {"$a = 1; $a != 2;", "1"},    {"$a = 1; $a <=> 2;", "-1"}, {"$a = 3; $a <=> 2;", "1"},
      {"$a = 2; $a <=> 2;", "0"},   {"$a = 1; !$a;", "0"},       {"$z = 0; !$z;", "1"},
      {"$e = ''; !$e;", "1"},       {"$s = '0.0'; !$s;", "0"},
      {"$s = 'abc'; $s lt 'abd';", "1"},  {"$s = 'b'; $s gt 'abc';", "1"}, {"$s = 'a'; $s le 'a';", "1"},
      {"$s = 'a'; $s ge 'b';", "0"},      {"$s = 'abc'; $s eq 'abc';", "1"}, {"$s = 'abc'; $s eq 'ab';", "0"},
      {"$s = 'abc'; $s ne 'abc';", "0"},  {"$s = 'a'; $s cmp 'b';", "-1"}, {"$s = 'b'; $s cmp 'a';", "1"},
      {"$s = 'a'; $s cmp 'a';", "0"},     {"$s = '10'; $s lt '9';", "1"},  {"$s = 'ab'; $s cmp 'abc';", "-1"},
      {"$n = 3; $n /= 2; $n eq '1.5';", "1"},  // the number's text
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, StringComparisonIsUnsigned) {
  scalar_set_bytes(variable("h"), "\x81", 1);
  EXPECT_EQ("1", value_of("$h gt 'z';"));
  EXPECT_EQ("1", value_of("$h cmp 'a';"));
}

TEST_F(ScalarOps, EqualityWarnsOnStrings) {
  static const WarnCase cases[] = {
      {"$s = 'abc'; $s == 0;", "1", "Possible use of == on string value at ops.qz line 1.\n"},
      {"$s = 'abc';\n0 == $s;", "1", "Possible use of == on string value at ops.qz line 2.\n"},
      {"$s = ' 12 '; $s == 12;", "1", ""},  // looks like a number
      {"$s = '1e3'; $s == 1000;", "1", ""},
      {"$s = 'abc'; $s + 0; $s == 0;", "1", ""},  // it has its number by now
  };
  expect_warnings(this, cases);
}

TEST_F(ScalarOps, ConcatenationAndRepetition) {
  static const Case cases[] = {
      {"$s = 'ab'; $s . 'cd';", "abcd"},
      {"$s = 'ab'; $s .= 'cd'; $s;", "abcd"},
      {"$s = 'ab'; $s .= $s; $s;", "abab"},
      {"$s = 'x'; $s = 'a' . $s; $s;", "ax"},
      {"$n = 1.5; $n . $n;", "1.51.5"},
      {"$s = 'abc'; $c = 2; $s x $c;", "abcabc"},
      {"$s = 'abc'; $c = 0; $s x $c;", ""},
      {"$s = 'abc'; $c = -1; $s x $c;", ""},
      {"$s = 'ab'; $c = 65538; $s x $c;", "abab"},  // 65538 & 0xffff: the 16-bit count
      {"$s = 'ab'; $s x= 3; $s;", "ababab"},
      {"$s = '-'; $c = 5; $s x $c;", "-----"},
      {"$n = 12; $c = 2; ($n x $c) + 1;", "1213"},   // the repeated text is a string again
      {"$c = 2; ('a', 'b') x $c;", "bb"},            // scalar context: the last item
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, ListRepetition) {
  static const Case cases[] = {
      {"$c = 2; (1, 2) x $c;", "1,2,1,2"},
      {"$c = 0; (1, 2) x $c;", ""},
      {"$c = -1; (1, 2) x $c;", ""},
      {"$c = 3; ('a') x $c;", "a,a,a"},
  };
  expect_values(this, cases, Context::List);
}

TEST_F(ScalarOps, ListRepetitionSharesItemsWithoutTheirTemporaryMark) {
  Command* list = compile("$i = 5; $c = 3; ($i++, 'b') x $c;");
  evaluate_statement(list, Context::Scalar);
  evaluate_statement(list->next, Context::Scalar);
  g_parser.current = list->next->next;
  std::int32_t mark = g_values.temporaries_top;
  Count top = evaluate(expression_of(list->next->next), Context::List, 0);
  ASSERT_EQ(6, top);
  EXPECT_EQ("5", shown(stack_get(1)));
  EXPECT_EQ("6", shown(variable("i")));
  for (Count i = 3; i <= top; i += 2) EXPECT_EQ(stack_get(1), stack_get(i));
  EXPECT_EQ(0, stack_get(1)->string_flags & string_flag::kTemporary);
  scalar_free_temporaries(mark);
  release(list);
}

TEST_F(ScalarOps, RepetitionPastTheBufferLimitIsRefused) {
  EXPECT_EXIT(
      {
        g_diag.in_eval = 0;
        value_of("$s = 'abcd'; $c = 16384; $s x $c;");
      },
      testing::ExitedWithCode(1), "Allocation too large: 10001");
}

TEST_F(ScalarOps, LengthAndSubstrings) {
  static const Case cases[] = {
      {"$s = 'hello'; length($s . '!');", "6"},
      {"$_ = 'abcd'; length;", "4"},
      {"length($h{'none'});", "0"},
      {"$s = 'abcdef'; substr($s, -2);", "ef"},
      {"$t = 'abc'; substr($t, 3);", ""},
      {"$t = 'abc'; substr($t, 4);", ""},
      {"$t = 'abc'; substr($t, 1, -1);", ""},
      {"$s = 'abcdef'; substr($s, 1, 3);", "bcd"},
      {"$s = 'abcdef'; substr($s, 2, 100);", "cdef"},
      {"$s = 'abcdef'; substr($s, -10);", ""},
      {"$s = 'abcdef'; substr($s, -3, 2);", "de"},
      {"$s = 'abcdef'; $p = 65537; substr($s, $p, 2);", "bc"},  // 65537 & 0xffff
      {"$[ = 1; $s = 'abcdef'; substr($s, 1, 2);", "ab"},
      {"$[ = 1; $s = 'abcdef'; substr($s, -2);", "ef"},  // 'abcdef'[-2:]
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, SubstrAssignmentReplacesTheBytesOfItsSource) {
  static const Case cases[] = {
      {"$s = 'abcdef'; substr($s, 1, 2) = 'XYZ'; $s;", "aXYZdef"},
      {"$s = 'abcdef'; substr($s, -1) = '!'; $s;", "abcde!"},
      {"$s = 'abcdef'; substr($s, 0, 0) = '>'; $s;", ">abcdef"},
      {"$s = 'abcdef'; substr($s, 2, 3) = ''; $s;", "abf"},
      {"$s = 'abcdef'; substr($s, 10, 1) = 'x'; $s;", "abcdef"},  // out of range: nothing linked
      {"$s = 'abcdef'; substr($s, 0, 1) .= 'Q'; $s;", "aQbcdef"},
      {"$s = 'abcdef'; substr($s, 1, 2) = 'XY';", "XY"},  // the assignment's value is the target
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, SubstrTargetRecordsItsPartAndDropsItsLink) {
  Command* list = compile("$s = 'abcdef'; $i = 2; substr($s, $i, 3) = 'Z';");
  Command* assign = list->next->next;
  ExprNode* part = node_arg(expression_of(assign), 1).payload.node;
  ASSERT_EQ(Op::SUBSTR, node_op(part));
  auto* target = reinterpret_cast<LvalueString*>(node_result(part));
  evaluate_statement(list, Context::Scalar);
  evaluate_statement(list->next, Context::Scalar);
  evaluate_statement(assign, Context::Scalar);
  EXPECT_EQ("abZf", shown(variable("s")));
  EXPECT_EQ(2, target->offset);
  EXPECT_EQ(3, target->length);
  EXPECT_EQ(nullptr, target->value.magic);  // the store consumed the link
  // The same node again with an out-of-range position changes nothing.
  scalar_set_number(variable("i"), 10);
  evaluate_statement(assign, Context::Scalar);
  EXPECT_EQ("abZf", shown(variable("s")));
  EXPECT_EQ(nullptr, target->value.magic);
  release(list);
}

TEST_F(ScalarOps, IndexAndRindex) {
  // python3: s.find(t, start) with start clamped to 0..len(s); for rindex
  // s.rfind(t, 0, end) with end = the bound plus len(t), clamped.
  static const Case cases[] = {
      {"$s = 'abcabc'; index($s, 'c', 3);", "5"},
      {"$s = 'abc'; index($s, 'x');", "-1"},
      {"$s = 'abcabc'; rindex($s, 'c');", "5"},
      {"$s = 'abcabc'; rindex($s, 'c', 4);", "2"},
      {"$s = 'abcabc'; index($s, 'bc');", "1"},
      {"$s = 'abcabc'; index($s, '');", "0"},
      {"$s = 'abcabc'; index($s, '', 2);", "2"},
      {"$s = 'abcabc'; index($s, 'c', -5);", "2"},
      {"$s = 'abcabc'; index($s, 'c', 100);", "-1"},
      {"$s = 'abcabc'; rindex($s, '');", "6"},
      {"$s = 'abcabc'; rindex($s, 'a', 0);", "0"},
      {"$s = 'abcabc'; rindex($s, 'bc', 3);", "1"},
      {"$s = 'abcabc'; rindex($s, 'abcabcx');", "-1"},
      {"$[ = 1; $s = 'abc'; index($s, 'c');", "3"},
      {"$[ = 1; $s = 'abc'; index($s, 'x');", "0"},
      {"$[ = 1; $s = 'abcabc'; index($s, 'c', 4);", "6"},
      {"$[ = 1; $s = 'abcabc'; rindex($s, 'c', 3);", "3"},
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, SearchesNeverStartOnASecondByte) {
  struct SearchCase {
    const char* subject;
    std::size_t length;
    const char* script;
    bool sjis;
    const char* expected;
  };
  static const SearchCase cases[] = {
      {"\x95\x5C\x5C", 3, "index($j, $k);", true, "2"},
      {"\x95\x5C\x5C", 3, "index($j, $k, 1);", true, "2"},
      {"\x95\x5C", 2, "index($j, $k);", true, "-1"},
      {"\x95\x5C", 2, "index($j, $k, 1);", true, "-1"},  // judged from the subject's start
      {"\x95\x5C", 2, "rindex($j, $k);", true, "-1"},
      {"\x95\x5C\x5C", 3, "rindex($j, $k);", true, "2"},
      {"\x95\x5C\x5C", 3, "rindex($j, $k, 1);", true, "-1"},
      {"\x81\x81\x5C", 3, "index($j, $k);", true, "2"},        // the pair 81 81, then 5C alone
      {"\x81\x81\x95\x5C", 4, "index($j, $k);", true, "-1"},  // the pairs 81 81 and 95 5C
      {"\x95\x5C", 2, "index($j, $k);", false, "1"},      // every byte a character
  };
  for (const SearchCase& c : cases) {
    scalar_set_bytes(variable("j"), c.subject, static_cast<std::uint32_t>(c.length));
    scalar_set_bytes(variable("k"), "\x5C", 1);
    sjis_set_enabled(c.sjis);
    EXPECT_EQ(c.expected, value_of(c.script)) << c.script << " sjis " << c.sjis;
    sjis_set_enabled(true);
  }
}

TEST_F(ScalarOps, CharacterAndNumberConversions) {
  static const Case cases[] = {
      {"$e = ''; ord($e);", "0"},
      {"$s = 'A'; ord($s);", "65"},
      {"$_ = 'z'; ord;", "122"},
      {"$s = '0x1f'; oct($s);", "31"},
      {"$s = '  017'; oct($s);", "15"},
      {"$s = '755'; oct($s);", "493"},           // int('755', 8)
      {"$s = '789'; oct($s);", "7"},             // stops at 8
      {"$s = 'x1f'; oct($s);", "31"},
      {"$s = '0'; oct($s);", "0"},
      {"$s = 'ff'; hex($s);", "255"},
      {"$s = '0x1F'; hex($s);", "31"},           // "x" counts as a digit of value 0
      {"$s = 'ffffffff'; hex($s);", "4294967295"},
      {"$s = '1ffffffff'; hex($s);", "4294967295"},  // 0x1ffffffff & 0xffffffff
      {"$s = 'ffz'; hex($s);", "255"},
      {"$_ = '10'; hex;", "16"},
      {"$a = -2.5; int($a);", "-2"},
      {"$a = 2.9; int($a);", "2"},
      {"$a = -0.5; int($a);", "0"},
      {"$_ = 7.7; int;", "7"},
  };
  expect_values(this, cases);
  scalar_set_bytes(variable("h"), "\x81" "abc", 4);
  EXPECT_EQ("129", value_of("ord($h);"));
  scalar_set_bytes(variable("h"), "\xe0", 1);
  EXPECT_EQ("224", value_of("ord($h);"));
}

TEST_F(ScalarOps, MathematicalFunctions) {
  static const Case cases[] = {
      {"$a = 1; $b = 1; atan2($a, $b);", "0.7853981633974483"},    // '%.16g' % math.atan2(1,1)
      {"$a = -1; $b = -1; atan2($a, $b);", "-2.356194490192345"},  // math.atan2(-1,-1)
      {"$a = 1; sin($a);", "0.8414709848078965"},                  // math.sin(1)
      {"$a = 0; cos($a);", "1"},
      {"$a = 1; exp($a);", "2.718281828459045"},                   // math.exp(1)
      {"$a = -1; exp($a);", "0.3678794411714423"},                 // math.exp(-1)
      {"$a = 10; log($a);", "2.302585092994046"},                  // math.log(10)
      {"$a = 2; sqrt($a);", "1.414213562373095"},                  // math.sqrt(2)
      {"$a = 0; sqrt($a);", "0"},
      {"$_ = 4; sqrt;", "2"},
      {"$_ = 1; log;", "0"},
  };
  expect_values(this, cases);
}

// python3: the generator's first values after srandom(1) and srandom(42)
// (support_test.cpp) times 2**-31 and the limit, shown with '%.16g'.
TEST_F(ScalarOps, RandomNumbersFollowTheSeed) {
  static const Case cases[] = {
      {"$s = 1; srand($s);", "1"},
      {"$s = 1; srand($s); rand;", "0.487476808950305"},                          // 1046848476 / 2**31
      {"$s = 1; srand($s); rand; $m = 1000; rand($m);", "71.56071672216058"},     // 153675469 / 2**31 * 1000
      {"$s = 1; srand($s); rand; rand; $m = -10; rand($m);", "-0.03953151870518923"},
      {"$s = 1; srand($s); $z = 0; rand($z);", "0.487476808950305"},  // rand(0) is rand(1)
      {"$s = 42; srand($s); $m = 6; rand($m);", "3.097774403169751"},  // 1108736646 / 2**31 * 6
      // the 16-bit conversion: wraps, truncates
      {"$s = 65578; srand($s); $m = 6; rand($m);", "3.097774403169751"},
      {"$s = -65494; srand($s); $m = 6; rand($m);", "3.097774403169751"},
      {"$s = 42.9; srand($s); $m = 6; rand($m);", "3.097774403169751"},
  };
  expect_values(this, cases);
}

// python3: crypt by libcrypt.so.1 (ctypes).
TEST_F(ScalarOps, CryptHashesTheFirstValueWithTheSecond) {
  static const Case cases[] = {
      {"$k = 'pw'; $s = 'ab'; crypt($k, $s);", "abzlUXK5ed5rs"},
      {"$k = 'pw'; crypt($k, $k);", "pwq.h9rQXQSU6"},
      {"$k = 'pw'; $s = 'ab'; $k = crypt($k, $s); $k;", "abzlUXK5ed5rs"},
      {"$s = 'ab'; $e = ''; crypt($e, $s);", "abmF1QH4PEr.E"},
      {"$k = 'pw'; $s = 'a'; crypt($k, $s);", "a.hXJwB2XNXxE"},  // crypt(b'pw', b'a.')
  };
  expect_values(this, cases);
}

TEST_F(ScalarOps, CryptWarnsOfAShortSalt) {
  static const WarnCase cases[] = {
      {"$k = 'pw'; $s = 'a'; crypt($k, $s);", "a.hXJwB2XNXxE", "Short salt in crypt padded with \".\" at ops.qz line 1.\n"},
      {"$k = 'pw'; $s = '';\ncrypt($k, $s);", "..BM9atuun6Gs", "Short salt in crypt padded with \".\" at ops.qz line 2.\n"},
      {"$k = 'pw'; $s = 'ab'; crypt($k, $s);", "abzlUXK5ed5rs", ""},
  };
  expect_warnings(this, cases);
  testing::internal::CaptureStderr();
  EXPECT_EQ("a.hXJwB2XNXxE", value_of("$k = 'pw'; $s = 'a'; crypt($k, $s);"));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());  // only under -w
}

TEST_F(ScalarOps, FatalErrorsCarryTheirExactText) {
  static const Case cases[] = {
      {"$a = 1; $z = 0; $a / $z;", "Illegal division by zero at ops.qz line 1.\n"},
      {"$a = 1;\n$z = 0;\n$a / $z;", "Illegal division by zero at ops.qz line 3.\n"},
      {"$a = 1; $z = -0.0; $a / $z;", "Illegal division by zero at ops.qz line 1.\n"},
      {"$a = 1; $z = 0; $a % $z;", "Illegal modulus zero at ops.qz line 1.\n"},
      {"$a = 1; $h = 0.5; $a % $h;", "Illegal modulus zero at ops.qz line 1.\n"},       // 32-bit 0
      {"$a = 1; $h = 4294967296; $a % $h;", "Illegal modulus zero at ops.qz line 1.\n"},  // 2**32 & 0xffffffff
      {"$z = 0; log($z);", "Can't take log of 0\n"},
      {"$m = -1; log($m);", "Can't take log of -1\n"},
      {"$m = -0.5; log($m);", "Can't take log of -0.5\n"},
      {"$m = -1; sqrt($m);", "Can't take sqrt of -1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, run(c.script).fatal) << c.script;
}

TEST_F(ScalarOps, FailingOperatorLeavesItsTargetAlone) {
  EXPECT_NE("", run("$q = 5; $z = 0; $q /= $z;").fatal);
  EXPECT_EQ("5", shown(variable("q")));
  EXPECT_NE("", run("$q = 9; $z = 0; $q %= $z;").fatal);
  EXPECT_EQ("9", shown(variable("q")));
}

TEST_F(ScalarOps, TimeConversionInTheZoneOfTheEnvironment) {
  // python3: time.gmtime(t [+ offset]) as (sec, min, hour, mday, mon-1,
  // year-1900, (wday+1)%7, yday-1, 0).
  struct TimeCase {
    const char* zone;
    const char* script;
    const char* expected;
  };
  static const TimeCase cases[] = {
      {"UTC", "$t = 0; localtime($t);", "0,0,0,1,0,70,4,0,0"},
      {"UTC", "$t = 1000000000; localtime($t);", "40,46,1,9,8,101,0,251,0"},
      {"UTC", "$t = 1234567890; gmtime($t);", "30,31,23,13,1,109,5,43,0"},
      {"UTC", "$t = -1; localtime($t);", "59,59,23,31,11,69,3,364,0"},
      {"UTC", "$t = 4294967356; gmtime($t);", "0,1,0,1,0,70,4,0,0"},         // 2**32 + 60: the 32-bit conversion
      {"UTC", "$t = 2147483648; gmtime($t);", "52,45,20,13,11,1,5,346,0"},  // read as -2**31
      {"XYZ-3", "$t = 1000000000; localtime($t);", "40,46,4,9,8,101,0,251,0"},   // gmtime(t + 3*3600)
      {"ABC5", "$t = 1000000000; localtime($t);", "40,46,20,8,8,101,6,250,0"},   // gmtime(t - 5*3600)
      {"ABC5", "$t = 1000000000; gmtime($t);", "40,46,1,9,8,101,0,251,0"},
  };
  const char* zone = std::getenv("TZ");
  std::string saved_zone = zone ? zone : "";
  for (const TimeCase& c : cases) {
    ASSERT_TRUE(env_set("TZ", c.zone, std::strlen(c.zone)));
    EXPECT_EQ(c.expected, value_of(c.script, Context::List)) << c.zone << ": " << c.script;
  }
  ASSERT_TRUE(env_set("TZ", "UTC", 3));
  std::string now = value_of("localtime;", Context::List);
  EXPECT_EQ(8, std::count(now.begin(), now.end(), ',')) << now;  // nine numbers for the current time
  EXPECT_EQ("undef", value_of("$t = 0; localtime($t);"));
  EXPECT_EQ("undef", value_of("$t = 0; gmtime($t);"));
  if (zone) {
    env_set("TZ", saved_zone.data(), saved_zone.size());
  } else {
    env_set("TZ", nullptr, 0);
  }
}

TEST_F(ScalarOps, ClockAndSleep) {
  std::time_t before = std::time(nullptr);
  double now = std::stod(value_of("time;"));
  std::time_t after = std::time(nullptr);
  EXPECT_LE(static_cast<double>(before), now);
  EXPECT_GE(static_cast<double>(after), now);
  EXPECT_EQ("", value_of("times;", Context::List));
  EXPECT_EQ("undef", value_of("times;"));
  EXPECT_EQ("0", value_of("$z = 0; sleep($z);"));
  EXPECT_EQ("0", value_of("$s = '-5'; sleep($s);"));     // a negative time waits for nothing
  EXPECT_EQ("0", value_of("$s = ' 0junk'; sleep($s);"));  // read as a decimal integer
  EXPECT_EQ("1", value_of("$s = 1; sleep($s);"));
}
