// interp_test.cpp: interpolated strings: the template and expression text a
// text compiles to (names, subscripts taken or left, "@" that stays literal,
// braces, the pattern stoppers, repetition counts, the weighing of
// bracketed subscripts), the run-time walk with the case-escape regions, the
// package a text is compiled in, the list parser's contract with the
// grammar, and the fatal errors.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "lexer/interp.h"
#include "platform/platform.h"
#include "values/values.h"
#include "test_support.h"

namespace {

using lookup_flag::kCreate;

std::string view_of(const ScalarValue* s) { return std::string(s->buffer ? s->buffer : "", s->length); }

struct Compiled {
  std::string tmpl;
  std::string expr;
};

Compiled compile_text(std::string_view text) {
  ScalarValue* tmpl = scalar_new(0);
  ScalarValue* expr = scalar_new(0);
  try {
    interp_compile_text(text.data(), static_cast<StrLen>(text.size()), tmpl, expr);
  } catch (...) {
    scalar_free(tmpl);
    scalar_free(expr);
    throw;
  }
  Compiled out{view_of(tmpl), view_of(expr)};
  scalar_free(tmpl);
  scalar_free(expr);
  return out;
}

std::string fill(std::string_view tmpl, const std::vector<std::string>& values) {
  std::vector<ScalarValue*> items;
  for (const std::string& v : values) items.push_back(scalar_make(v.data(), static_cast<std::uint32_t>(v.size())));
  ScalarValue* d = scalar_new(0);
  interp_fill(d, tmpl.data(), static_cast<StrLen>(tmpl.size()), InterpValues{items.data(), static_cast<Count>(items.size())});
  std::string out = view_of(d);
  scalar_free(d);
  for (ScalarValue* s : items) scalar_free(s);
  return out;
}

// Fatal errors are caught as an eval would catch them: the message comes
// back as a thrown text, and the in-eval count at the moment of the raise
// is kept.
int g_in_eval_at_raise = -1;

[[noreturn]] void throw_message(const char* message, std::size_t length) {
  g_in_eval_at_raise = g_diag.in_eval;
  throw std::string(message, length);
}

template <typename F>
std::string fatal_message_of(F run) {
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = throw_message;
  std::string message;
  try {
    run();
  } catch (const std::string& m) {
    message = m;
  }
  g_diag.in_eval = 0;
  return message;
}

bool g_symbols_ready = false;

class Interp : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_diag_ = g_diag;
    reset_message_state();
    plat_set_error(0);
    // One symbol table for all the cases here: a fresh table per test would
    // leave the old ones behind for the leak checker of the death tests.
    if (!g_symbols_ready) {
      symbol_init();
      g_symbols_ready = true;
    }
    save_stack_init();
    sjis_set_enabled(true);
    g_interp = InterpState{};
    // The symbols the decisions look at: arrays a, arr, list; hashes h, x;
    // the scalar i.
    symbol_array(symbol_lookup("a", kCreate));
    symbol_array(symbol_lookup("arr", kCreate));
    symbol_array(symbol_lookup("list", kCreate));
    symbol_hash(symbol_lookup("h", kCreate));
    symbol_hash(symbol_lookup("x", kCreate));
    symbol_lookup("i", kCreate);
  }
  void TearDown() override {
    g_interp = InterpState{};
    g_diag = saved_diag_;
  }
  DiagState saved_diag_;
};

struct CompileCase {
  std::string_view text;
  std::string_view tmpl;
  std::string_view expr;
};

// Double-quoted texts (no stoppers).
constexpr CompileCase kStringCases[] = {
    {"a$b c", "a$a c", "($b,$$);"},
    {"total: $n items of @list\n", "total: $a items of $a\n", "($n,join($\",@list),$$);"},
    // "@" names an array only when one exists
    {"x@y", "x@y", ""},
    {"x@arr", "x$a", "(join($\",@arr),$$);"},
    {"x@", "x@", ""},
    {"@q{1}", "@q{1}", ""},
    // subscripts only on an existing array or hash
    {"$a[1]", "$a", "($a[1],$$);"},
    {"$q[1]", "$a[1]", "($q,$$);"},
    {"$h{key}", "$a", "($h{key},$$);"},
    {"$q{key}", "$a{key}", "($q,$$);"},
    {"$x{2}", "$a", "($x{2},$$);"},
    {"@a[1,2]", "$a", "(join($\",@a[1,2]),$$);"},
    {"@h{'k','l'}", "$a", "(join($\",@h{'k','l'}),$$);"},
    // quoted keys, nested brackets, "]" right after "$"
    {"$h{'a}'}z", "$az", "($h{'a}'},$$);"},
    {"$h{\"x\\\"}\"}", "$a", "($h{\"x\\\"}\"},$$);"},
    {"$h{$a[1]}.", "$a.", "($h{$a[1]},$$);"},
    {"$a[$]]!", "$a!", "($a[$]],$$);"},
    // last index, braces, package-qualified names
    {"$#a", "$a", "($#a,$$);"},
    {"$# x", "$a x", "($#,$$);"},
    {"${name}s", "$as", "($name,$$);"},
    {"@{arr}", "$a", "(join($\",@arr),$$);"},
    {"${h}{key}", "$a{key}", "($h,$$);"},
    {"${a[1]}", "$a", "($a[1],$$);"},
    {"$x's", "$a", "($x's,$$);"},
    {"a$)", "a$a", "($),$$);"},
    // escapes kept by the quote scanner
    {"a\\$b", "a$b$b", ""},
    {"a\\@b", "a$b@b", ""},
    {"\\\\$x", "$b\\$a", "($x,$$);"},
    {"\\[\\{", "$b[$b{", ""},
    // case escapes; "$cE" closes every text that used one other than \E
    {"\\Uab\\Ecd", "$cUab$cEcd$cE", ""},
    {"\\Eab", "$cEab", ""},
    {"\\u\\L$n", "$cu$cL$a$cE", "($n,$$);"},
    // a literal "$" is always a marker, also before the final "$cE"
    {"cost $", "cost $b$", ""},
    {"\\Ucost in $", "$cUcost in $b$$cE", ""},
    // Shift-JIS: a second byte "$" is no sigil, a second byte "\" escapes
    // nothing, and a quoted key may end in such a byte
    {"\x81$ab", "\x81$ab", ""},
    {"\x95\\$x", "\x95\\$a", "($x,$$);"},
    {"\x95\\@arr", "\x95\\$a", "(join($\",@arr),$$);"},
    {"$h{'\x95\\'}", "$a", "($h{'\x95\\'},$$);"},
};

TEST_F(Interp, StringTemplatesAndExpressionTexts) {
  for (const CompileCase& c : kStringCases) {
    Compiled got = compile_text(c.text);
    EXPECT_EQ(c.tmpl, got.tmpl) << c.text;
    EXPECT_EQ(c.expr, got.expr) << c.text;
  }
}

// Run-time patterns: "$|" and "$)" are anchors, counts and character
// classes stay in the pattern.
constexpr CompileCase kPatternCases[] = {
    {"a$|b", "a$b$|b", ""},
    {"(a$)", "(a$b$)", ""},
    {"a$", "a$b$", ""},
    {"$x|y", "$a|y", "($x,$$);"},
    {"a\\$", "a\\$b$", ""},
    {"a\\$b", "a$b$b", ""},
    {"a\\$|b", "a\\$b$|b", ""},
    {"a\\@b", "a$b@b", ""},
    {"\\[x\\]", "\\$b[x\\$b]", ""},
    {"\\\\d", "\\$b\\d", ""},
    // repetition counts against hash subscripts (%x and %h exist)
    {"$x{2}", "$a{2}", "($x,$$);"},
    {"$x{2,3}", "$a{2,3}", "($x,$$);"},
    {"$x{12,3}", "$a", "($x{12,3},$$);"},
    {"$h{ab}", "$a", "($h{ab},$$);"},
    // character classes against element subscripts (@a exists)
    {"$a[^x]", "$a[^x]", "($a,$$);"},
    {"$a[a-z]", "$a[a-z]", "($a,$$);"},
    {"$a[$i]", "$a", "($a[$i],$$);"},
    {"$a[12]", "$a", "($a[12],$$);"},
    {"$a[print]", "$a", "($a[print],$$);"},
    {"$a[abc]", "$a[abc]", "($a,$$);"},
    // a class taken back is scanned again: its variables interpolate
    {"$a[$i-z]", "$a", "($a[$i-z],$$);"},
    {"$a[\\d$i]", "$a[\\d$a]", "($a,$i,$$);"},
};

TEST_F(Interp, PatternTemplatesAndExpressionTexts) {
  g_interp.stoppers = kPatternStoppers;
  for (const CompileCase& c : kPatternCases) {
    Compiled got = compile_text(c.text);
    EXPECT_EQ(c.tmpl, got.tmpl) << c.text;
    EXPECT_EQ(c.expr, got.expr) << c.text;
  }
}

struct WeighCase {
  std::string_view bracket;  // "[" ... "]"
  int weight;
};

// Worked by hand from the weighing rules (start 2; first-byte bonuses;
// per-byte rules; a byte one above the previous +5; repeated bytes cost
// their count).
constexpr WeighCase kWeighCases[] = {
    {"[^x]", 152},       // +150 for "^"
    {"[a-z]", 62},       // a range a..z: +30 +30
    {"[0-9]", 62},
    {"[-1]", 32},        // "-" first: no previous byte +30
    {"[$i]", -101},      // -3 first "$", -100 existing $i
    {"[$nosuch]", -11},  // -3, -10 for a name that does not exist
    {"[&i]", -98},       // "&" and an existing name
    {"[$(]", -11},       // "$(" at the end: -3, -10
    {"[1]", -98},        // a lone digit
    {"[12]", -3},        // two digits -10, "2" after "1" +5
    {"[123]", 12},       // no first-byte rule; "2" and "3" +5 each
    {"[\\d]", 102},      // \d +100
    {"[\\n]", 42},       // \n +40
    {"[\"\\n]", 3},      // after a quote an escape counts only +1
    {"[\\12]", 42},      // \ and digits +40, the digits skipped
    {"[\\]", 102},       // a final backslash +100
    {"[...]", -1},       // a byte seen before costs its count: -1, -2
    {"[abc]", 2},        // a word that is no keyword
    {"[print]", -148},   // a keyword -150
    {"[tr]", -148},      // a word that starts a scanner
};

TEST_F(Interp, WeighingBracketedSubscripts) {
  for (const WeighCase& c : kWeighCases) {
    EXPECT_EQ(c.weight, interp_weigh_subscript(c.bracket.data(), static_cast<StrLen>(c.bracket.size()), 0,
                                               static_cast<std::int32_t>(c.bracket.size()) - 1))
        << c.bracket;
  }
}

TEST_F(Interp, WeighingRunsNoKeywordActions) {
  // "format" and "study" as words in a class must not act on the lexer
  g_lex.format_pending = false;
  std::int32_t study = g_lex.study_count;
  constexpr std::string_view kText = "[format study sub]";
  EXPECT_GT(0, interp_weigh_subscript(kText.data(), static_cast<StrLen>(kText.size()), 0,
                                      static_cast<std::int32_t>(kText.size()) - 1));
  EXPECT_FALSE(g_lex.format_pending);
  EXPECT_EQ(study, g_lex.study_count);
}

struct FillCase {
  std::string_view tmpl;
  std::vector<std::string> values;
  std::string_view result;
};

TEST_F(Interp, RunTimeWalkAndCaseEscapes) {
  const FillCase cases[] = {
      {"a$b$b$b@c", {}, "a$b@c"},
      {"$a-$a-$a", {"1", "2", "3"}, "1-2-3"},
      {"ab$", {}, "ab$"},
      // \Uab\Ecd and \LAB\uCD
      {"$cUab$cEcd$cE", {}, "ABcd"},
      {"$cLAB$cuCD$cE", {}, "abCd"},
      // a pending \u survives an empty region, in either order with \L
      {"$cu$cL$a$cE", {"hELLO"}, "Hello"},
      {"$cL$cu$a$cE", {"hELLO"}, "Hello"},
      {"$cl$cUABC$cE", {}, "aBC"},
      {"$cla$cUbc$cE", {}, "aBC"},
      // \u acts on the region's first character, whatever follows
      {"x$cu$a y$a$cE", {"ab", "cd"}, "xAb ycd"},
      // an unknown letter closes the region but keeps the switches
      {"$cUab$cxcd$cE", {}, "ABCD"},
      {"$cUcost in $b$$cE", {}, "COST IN $"},
      // values are data: a marker in a value is just text
      {"$cU$a$cE$a", {"x$cE", "y$a"}, "X$CEy$a"},
      // Shift-JIS: pairs are copied whole and never changed
      {"\x81$z", {}, "\x81$z"},
      {"$cU\x82\x61" "b$cE", {}, "\x82\x61" "B"},
      {"$cu\x82\xa0" "b$cE", {}, "\x82\xa0" "b"},
  };
  for (const FillCase& c : cases) EXPECT_EQ(c.result, fill(c.tmpl, c.values)) << c.tmpl;
}

TEST_F(Interp, UnknownMarkerPanics) {
  EXPECT_EXIT(fill("ab$zc", {}), ::testing::ExitedWithCode(255), "^panic: unknown interp cookie\n$");
}

struct FatalCase {
  std::string_view text;
  std::string_view message;
};

TEST_F(Interp, UnclosedSubscriptsAreFatal) {
  const FatalCase cases[] = {
      {"$h{'a}", "Unterminated string.\n"},
      {"$a[\"x]", "Unterminated string.\n"},
      {"$h{a", "Unmatched brackets in string.\n"},
      {"$a[$h{1]", "Unmatched brackets in string.\n"},
  };
  for (const FatalCase& c : cases) {
    EXPECT_EQ(c.message, fatal_message_of([&] { compile_text(c.text); })) << c.text;
  }
}

TEST_F(Interp, TextWithoutVariablesCompilesOnceAndInterpolates) {
  ScalarValue* source = scalar_make_view("a\\$b\\Ucost in $");
  ScalarValue* d = scalar_new(0);
  ASSERT_EQ(d, interpolate(d, source, 0));
  EXPECT_EQ("a$bCOST IN $", view_of(d));
  EXPECT_TRUE(source->string_flags & string_flag::kInterpolation);
  EXPECT_EQ(nullptr, source->carrier);
  EXPECT_EQ("a$b$b$cUcost in $b$$cE", interp_dump(source));
  // compiled once: the template is walked again as it stands
  ASSERT_EQ(d, interpolate(d, source, 0));
  EXPECT_EQ("a$bCOST IN $", view_of(d));
  EXPECT_EQ(nullptr, interpolate(&undefined_scalar, source, 0));
  scalar_free(d);
  scalar_free(source);
}

TEST_F(Interp, VariablesWaitForTheListParser) {
  ScalarValue* source = scalar_make_view("a$b");
  ScalarValue* d = scalar_make_view("old");
  EXPECT_EQ(nullptr, interpolate(d, source, 0));
  EXPECT_EQ("old", view_of(d));
  EXPECT_EQ("a$b", view_of(source));
  EXPECT_FALSE(source->string_flags & string_flag::kInterpolation);
  scalar_free(d);
  scalar_free(source);
}

TEST_F(Interp, NamesResolveInThePackageOfTheStatement) {
  symbol_lookup("pkg'dummy", kCreate);
  Command statement;
  statement.package = symbol_lookup("_pkg", 0)->hash_slot;
  Command* saved = g_parser.current;
  g_parser.current = &statement;
  // @list exists in main only: in package pkg the "@" is literal
  ScalarValue* source = scalar_make_view("a@list");
  ScalarValue* d = scalar_new(0);
  Count level = save_level();
  ASSERT_EQ(d, interpolate(d, source, 0));
  g_parser.current = saved;
  EXPECT_EQ("a@list", view_of(d));
  EXPECT_EQ(g_symbols.main_table, g_symbols.current_package);
  EXPECT_STREQ("main", g_symbols.current_package_name);
  EXPECT_EQ(level, save_level());
  scalar_free(d);
  scalar_free(source);
}

// A stand-in grammar and evaluator, so that parse_list's contract can be
// checked before the real ones exist: what the parse sees, and what is put
// back afterwards.
struct FakeServices {
  std::string lexer_text;
  int in_eval = 0;
  bool lex_in_eval = false;
  bool debugger = true;
  bool compiling_current = false;
  LineNumber line = 0;
  Command* root = nullptr;
  int status = 0;
  int errors = 0;
  bool fail_inside = false;       // raise a fatal error during the parse
  Count pushed = -1;
  Count popped = -1;
  std::vector<ScalarValue*> values;
};
FakeServices g_fake;

Command* expression_statement(ExprNode* expr) {
  auto* c = new (mem_alloc(sizeof(Command))) Command{};
  c->kind = StmtKind::S_EXPR;
  c->part2.expr = expr;
  return c;
}

ExprNode* list_of(int n) {
  ExprNode* list = node_new(n);
  node_set_op(list, Op::LIST);
  for (int k = 1; k <= n; ++k) {
    arg_set_kind(node_arg(list, k), ArgKind::STAB);
    node_arg(list, k).payload.symbol = symbol_lookup("x", kCreate);
  }
  return list;
}

int fake_parse() {
  g_fake.lexer_text.assign(g_lex.buffer->buffer + g_lex.position, static_cast<std::size_t>(g_lex.end - g_lex.position));
  g_fake.in_eval = g_diag.in_eval;
  g_fake.lex_in_eval = g_lex.in_eval;
  g_fake.debugger = g_driver.debugger;
  g_fake.compiling_current = g_parser.current == &g_parser.compiling;
  g_fake.line = g_parser.compiling.line;
  if (g_fake.fail_inside) {
    scalar_set_string(symbol_lookup("@", kCreate)->scalar_slot, "oops at x line 1.\n");
    throw EvalUnwind{g_fake.pushed};
  }
  g_parser.eval_root = g_fake.root;
  g_parser.error_count = g_fake.errors;
  return g_fake.status;
}

Count fake_push() { return g_fake.pushed = 3; }
void fake_pop(Count entry) { g_fake.popped = entry; }

InterpValues fake_evaluate(ExprNode*, Count) {
  return InterpValues{g_fake.values.data(), static_cast<Count>(g_fake.values.size())};
}

class ParseList : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    g_fake = FakeServices{};
    g_in_eval_at_raise = -1;
    g_interp.parse_list_hook = fake_parse;
    g_interp.evaluate_list_hook = fake_evaluate;
    g_interp.eval_entry_push = fake_push;
    g_interp.eval_entry_pop = fake_pop;
    // Earlier tests may have freed the buffer they lexed from while g_lex
    // still points at it: start from a buffer of our own.
    g_lex.buffer = scalar_new(0);
    scalar_set_string(g_lex.buffer, "lexer line\n");
    g_lex.position = 2;
    g_lex.end = 11;
    g_lex.in_eval = false;
    g_driver.debugger = true;
    statement_.line = 7;
    saved_current_ = g_parser.current;
    g_parser.current = &statement_;
  }
  void TearDown() override {
    g_parser.current = saved_current_;
    g_driver.debugger = false;
    for (ScalarValue* v : g_fake.values) scalar_free(v);
    Interp::TearDown();
  }
  // Runs parse_list inside a stand-in eval, returning the message of the
  // fatal error it raised ("" when none).
  std::string parse_in_eval(std::string_view text) {
    ScalarValue* t = scalar_make_view(text);
    std::string message = fatal_message_of([&] { parse_list(t); });
    scalar_free(t);
    return message;
  }
  Command statement_;
  Command* saved_current_ = nullptr;
};

TEST_F(ParseList, CompilesTheListAndPutsTheLexerBack) {
  g_fake.root = expression_statement(list_of(2));
  g_fake.values.push_back(scalar_make_view("hELLO"));
  ScalarValue* source = scalar_make_view("\\u\\L$n");
  ScalarValue* d = scalar_new(0);
  ASSERT_EQ(d, interpolate(d, source, 0));
  EXPECT_EQ("Hello", view_of(d));

  // what the grammar saw
  EXPECT_EQ("($n,$$);", g_fake.lexer_text);
  EXPECT_EQ(1, g_fake.in_eval);
  EXPECT_TRUE(g_fake.lex_in_eval);
  EXPECT_FALSE(g_fake.debugger);
  EXPECT_TRUE(g_fake.compiling_current);
  EXPECT_EQ(7, g_fake.line);
  // what was put back
  EXPECT_EQ(0, g_diag.in_eval);
  EXPECT_FALSE(g_lex.in_eval);
  EXPECT_TRUE(g_driver.debugger);
  EXPECT_EQ(&statement_, g_parser.current);
  EXPECT_EQ(2, g_lex.position);
  EXPECT_EQ(11, g_lex.end);
  EXPECT_EQ(3, g_fake.popped);
  // the compiled text: its template, and the list without the "$$" filler
  EXPECT_EQ("$cu$cL$a$cE +list", interp_dump(source));
  auto* list = static_cast<ExprNode*>(source->carrier);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(Op::LIST, node_op(list));
  EXPECT_EQ(1, node_count(list));

  // a later interpolation only evaluates the list again
  g_fake.lexer_text.clear();
  scalar_set_string(g_fake.values[0], "wORLD");
  ASSERT_EQ(d, interpolate(d, source, 0));
  EXPECT_EQ("World", view_of(d));
  EXPECT_EQ("", g_fake.lexer_text);

  source->carrier = nullptr;
  tree_free(list);
  scalar_free(d);
  scalar_free(source);
}

TEST_F(ParseList, FailuresAreReportedAfterTheStateIsBack) {
  g_fake.status = 1;
  EXPECT_EQ("Invalid component in string or format.\n", parse_in_eval("(1,$$);"));
  EXPECT_EQ(1, g_in_eval_at_raise);

  g_fake.status = 0;
  g_fake.errors = 1;
  EXPECT_EQ("Invalid component in string or format.\n", parse_in_eval("(1,$$);"));

  g_fake.errors = 0;
  EXPECT_EQ("panic: error in parselist 0 0 -1.\n", parse_in_eval("(1,$$);"));

  ExprNode* item = node_new(0);
  node_set_op(item, Op::ITEM);
  g_fake.root = expression_statement(item);
  EXPECT_EQ("panic: error in parselist 5 0 " + std::to_string(static_cast<int>(Op::ITEM)) + ".\n",
            parse_in_eval("(1,$$);"));
  g_fake.root->part2.expr = nullptr;
  stmt_list_free(g_fake.root);
  tree_free(item);
}

TEST_F(ParseList, AFatalErrorDuringTheParseIsRaisedAgainUnchanged) {
  g_fake.fail_inside = true;
  EXPECT_EQ("oops at x line 1.\n", parse_in_eval("(1,$$);"));
  EXPECT_EQ(1, g_in_eval_at_raise);
  EXPECT_EQ(3, g_fake.popped);
  EXPECT_EQ(&statement_, g_parser.current);
  EXPECT_TRUE(g_driver.debugger);
}

TEST_F(ParseList, NothingIsParsedWithoutTheGrammar) {
  g_interp.parse_list_hook = nullptr;
  ScalarValue* t = scalar_make_view("($x,$$);");
  EXPECT_EQ(nullptr, parse_list(t));
  EXPECT_EQ(-1, g_fake.pushed);
  scalar_free(t);
}

}  // namespace
