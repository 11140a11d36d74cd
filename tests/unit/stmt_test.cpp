// stmt_test.cpp: statement nodes: the short-cut chosen for each kind of
// condition, statement forms of && and ||, flip-flop halves, jump tables for
// runs of tests on one variable (and the runs that stay ordinary), if/elsif
// folding, closing loops into circles with their hidden last statement, the
// read short-cuts of loops, the pending statement line, the debugger's hook
// statements, and subroutine definition.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "lexer/format.h"
#include "parser/parser.h"
#include "regex/regex.h"
#include "values/values.h"
#include "test_support.h"

namespace {

using namespace stmt_flag;
using namespace shortcut;

// Lookup with kCreate makes the symbol on its first mention and finds the same one afterwards, so
// two calls with "x" refer to one variable. The mention itself is an effect: naming `$*` this way
// changes what block_finish does in the anchored-run test.
Symbol* var(const char* name) { return symbol_lookup(name, lookup_flag::kCreate); }
ExprNode* stab(const char* name) { return build_item(ArgKind::STAB, var(name)); }
// The text goes through save_text first, so the node is built on a heap copy and not on the string
// literal.
ExprNode* konst(const char* text) { return build_const(save_text(text)); }
ExprNode* print_node() { return build_op(Op::PRINT, 2, build_item(ArgKind::WORD, nullptr), stab("_")); }

// Builds a pattern by hand instead of compiling one. A null constant stands for a pattern like
// /a.c/ with no fixed text to look for, and leaves the field null. The usefulness of 100 is a mark
// that a later test looks for once the constant has gone into a short-cut.
PatternOp* pattern(const char* constant, std::uint16_t flags) {
  // The memory is raw, so the assignment of an empty PatternOp has to come before any single field
  // is set.
  auto* p = static_cast<PatternOp*>(mem_alloc(sizeof(PatternOp)));
  *p = PatternOp{};
  if (constant) {
    p->constant = scalar_make(constant, static_cast<std::uint32_t>(std::strlen(constant)));
    p->constant->usefulness = 100;
  }
  p->flags = flags;
  return p;
}

// These two flags together describe a pattern that is nothing but its constant, found anywhere in
// the target, and lead to FAST_SCAN. Flags of 0 stand for text tied to the start with more pattern
// possibly behind it, and lead to FAST_ANCHORED.
constexpr std::uint16_t kScanAll = pattern_flag::kScanFirst | pattern_flag::kAll;

ExprNode* match(const char* target, PatternOp* p) { return build_match(Op::MATCH, stab(target), p); }

// `print if COND`, or COND alone as a statement.
Command* modifier(ExprNode* cond) { return stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, print_node()), cond); }
// The expression sits in the condition slot and there is no separate expression to run. That is
// why a plain `print;` is dumped as cond=PRINT, while the form with a modifier shows expr=PRINT.
Command* bare(ExprNode* cond) { return stmt_simple(StmtKind::S_EXPR, nullptr, cond, nullptr); }
Command* print_stmt() { return bare(print_node()); }

// Has to outlive the string_view that test_file returns, hence a global and not a local string.
std::string g_file_name = "t.qz";
std::string_view test_file() { return g_file_name; }
// Reads the line when a message is made, not when the reporter is installed. A test can therefore
// set compiling.line at any point and see that number in the warning text.
LineNumber test_line() { return g_parser.compiling.line; }

// Tests share the global lexer, parser, driver and message state, so the fixture puts these into a
// known condition before each test and again after it.
class Statements : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy is taken before reset_message_state changes g_diag; in the other order TearDown
    // would restore the test's own reporter functions.
    saved_ = g_diag;
    reset_message_state(test_line, test_file);
    symbol_init();
    // With no pending line, new statements take their number from compiling.line. A leftover value
    // would be used up by the first statement a test builds.
    g_lex.pending_line = kNoPendingLine;
    g_parser.compiling.line = 0;
    g_parser.compiling.file = nullptr;
    // With the debugger on and a source array in place, statements get hook statements in front of
    // them, which would shift the numbering in the expected dumps.
    g_driver.debugger = false;
  }
  // GoogleTest runs this even when an ASSERT has ended the test early, so a test that turns the
  // debugger or warnings on need not turn them off itself.
  void TearDown() override {
    g_diag = saved_;
    g_driver.debugger = false;
    g_lex.pending_line = kNoPendingLine;
    g_parser.compiling.line = 0;
    g_parser.compiling.file = nullptr;
  }
  DiagState saved_;
};

// ---------------------------------------------------------------------------
// The short-cut chosen for a condition.

struct ConditionCase {
  // Only a label for failure messages; nothing parses it. The tree is put together by the build
  // function next to it.
  const char* source;
  // A function and not a ready statement, so each tree is built just before it is analysed and can
  // be freed before the next one starts.
  std::function<Command*()> build;
  const char* expected;
};

// SURE_IF_MATCH and SURE_IF_NO_MATCH say which outcome of the quick test settles the whole
// condition. They speak of the raw test, before FIRST_NEGATED is applied: for `$x gt "m"` the raw
// test is equality, and only a hit decides anything, namely that the condition is false. With
// neither flag on a match or comparison, the short-cut is dropped for FAST_EVAL.
TEST_F(Statements, ConditionShortcuts) {
  // Two details in the dumps matter. A string comparison counts one more than its text, so "ab"
  // gives len=3, while the pattern constant "ab" gives len=2. Negations cancel in pairs: `unless
  // !!$x` has three of them, two from the operators and one from unless, and ends up with a single
  // INVERTED on plain $x.
  const ConditionCase cases[] = {
      {"print if /x/", [] { return modifier(match("_", pattern("x", kScanAll))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCAN sym=_ val=\"x\" len=1 pat cond=MATCH expr=PRINT\n"},
      {"print if /^ab/", [] { return modifier(match("_", pattern("ab", 0))); },
       "#1 S_EXPR SURE_IF_NO_MATCH HAS_COND FAST_ANCHORED sym=_ val=\"ab\" len=2 pat cond=MATCH expr=PRINT\n"},
      {"print if ?x?", [] { return modifier(match("_", pattern("x", kScanAll | pattern_flag::kOnce))); },
       "#1 S_EXPR SURE_IF_NO_MATCH HAS_COND FAST_SCAN sym=_ val=\"x\" len=1 pat cond=MATCH expr=PRINT\n"},
      {"print if $x !~ /x/", [] { return modifier(build_match(Op::NMATCH, stab("x"), pattern("x", kScanAll))); },
       "#1 S_EXPR FIRST_NEGATED SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCAN sym=x val=\"x\" len=1 pat cond=NMATCH "
       "expr=PRINT\n"},
      {"print if s/x/y/", [] { return modifier(build_match(Op::SUBST, stab("_"), pattern("x", kScanAll))); },
       "#1 S_EXPR SURE_IF_NO_MATCH HAS_COND FAST_SCAN sym=_ val=\"x\" len=1 pat cond=SUBST expr=PRINT\n"},
      {"print if /x/g", [] { return modifier(match("_", pattern("x", kScanAll | pattern_flag::kGlobal))); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=MATCH expr=PRINT\n"},
      {"print if /a.c/ (no constant)", [] { return modifier(match("_", pattern(nullptr, 0))); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=MATCH expr=PRINT\n"},
      {"print if $x == 1", [] { return modifier(build_op(Op::EQ, 2, stab("x"), konst("1"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_NUM_CMP sym=x val=1 op=EQ cond=EQ expr=PRINT\n"},
      {"print if $x < 1.5", [] { return modifier(build_op(Op::LT, 2, stab("x"), konst("1.5"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_NUM_CMP sym=x val=1.5 op=LT cond=LT expr=PRINT\n"},
      {"print if $x eq \"a\"", [] { return modifier(build_op(Op::SEQ, 2, stab("x"), konst("a"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_STRING_CMP sym=x val=\"a\" len=2 cond=SEQ expr=PRINT\n"},
      {"print if $x ne \"ab\"", [] { return modifier(build_op(Op::SNE, 2, stab("x"), konst("ab"))); },
       "#1 S_EXPR FIRST_NEGATED SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_STRING_CMP sym=x val=\"ab\" len=3 cond=SNE "
       "expr=PRINT\n"},
      {"print if $x gt \"m\"", [] { return modifier(build_op(Op::SGT, 2, stab("x"), konst("m"))); },
       "#1 S_EXPR FIRST_NEGATED SURE_IF_MATCH HAS_COND FAST_STRING_CMP sym=x val=\"m\" len=2 cond=SGT expr=PRINT\n"},
      {"print if $x eq $y", [] { return modifier(build_op(Op::SEQ, 2, stab("x"), stab("y"))); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=SEQ expr=PRINT\n"},
      {"print if $x", [] { return modifier(stab("x")); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=x expr=PRINT\n"},
      {"print if 1", [] { return modifier(konst("1")); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_TRUE val=\"1\" expr=PRINT\n"},
      {"print if 0", [] { return modifier(konst("0")); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_FALSE val=\"0\" expr=PRINT\n"},
      {"print unless $x", [] { return stmt_invert(modifier(stab("x"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND INVERTED FAST_SCALAR sym=x expr=PRINT\n"},
      {"print if !$x", [] { return modifier(build_op(Op::NOT, 1, stab("x"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND INVERTED FAST_SCALAR sym=x expr=PRINT\n"},
      {"print unless !!$x", [] { return stmt_invert(modifier(build_op(Op::NOT, 1, build_op(Op::NOT, 1, stab("x"))))); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND INVERTED FAST_SCALAR sym=x expr=PRINT\n"},
      {"print unless $x ne \"a\"", [] { return stmt_invert(modifier(build_op(Op::SNE, 2, stab("x"), konst("a")))); },
       "#1 S_EXPR FIRST_NEGATED SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND INVERTED FAST_STRING_CMP sym=x val=\"a\" len=2 "
       "cond=SNE expr=PRINT\n"},
      // Under && a false left side is decisive; under || a true one.
      {"print if $x && /abc/", [] { return modifier(build_op(Op::AND, 2, stab("x"), match("_", pattern("abc", kScanAll)))); },
       "#1 S_EXPR SURE_IF_NO_MATCH HAS_COND FAST_SCALAR sym=x cond=AND expr=PRINT\n"},
      {"print if /abc/ && $x", [] { return modifier(build_op(Op::AND, 2, match("_", pattern("abc", kScanAll)), stab("x"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH HAS_COND FAST_SCAN sym=_ val=\"abc\" len=3 pat cond=AND expr=PRINT\n"},
      {"print if $x !~ /abc/ && $y",
       [] { return modifier(build_op(Op::AND, 2, build_match(Op::NMATCH, stab("x"), pattern("abc", kScanAll)), stab("y"))); },
       "#1 S_EXPR FIRST_NEGATED SURE_IF_MATCH HAS_COND FAST_SCAN sym=x val=\"abc\" len=3 pat cond=AND expr=PRINT\n"},
      {"print if $x || /abc/", [] { return modifier(build_op(Op::OR, 2, stab("x"), match("_", pattern("abc", kScanAll)))); },
       "#1 S_EXPR SURE_IF_MATCH HAS_COND FAST_SCALAR sym=x cond=OR expr=PRINT\n"},
      {"print if /abc/ || $x", [] { return modifier(build_op(Op::OR, 2, match("_", pattern("abc", kScanAll)), stab("x"))); },
       "#1 S_EXPR SURE_IF_MATCH HAS_COND FAST_SCAN sym=_ val=\"abc\" len=3 pat cond=OR expr=PRINT\n"},
      {"print if /^abc/ || $x (nothing sure)",
       [] { return modifier(build_op(Op::OR, 2, match("_", pattern("abc", 0)), stab("x"))); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=OR expr=PRINT\n"},
      {"print if $x == 2 && $y", [] { return modifier(build_op(Op::AND, 2, build_op(Op::EQ, 2, stab("x"), konst("2")), stab("y"))); },
       "#1 S_EXPR SURE_IF_NO_MATCH HAS_COND FAST_NUM_CMP sym=x val=2 op=EQ cond=AND expr=PRINT\n"},
      {"print if $x && $y || $z",
       [] { return modifier(build_op(Op::OR, 2, build_op(Op::AND, 2, stab("x"), stab("y")), stab("z"))); },
       "#1 S_EXPR HAS_COND cond=OR expr=PRINT\n"},
      {"print if chop", [] { return modifier(to_lvalue(build_op(Op::CHOP, 1, stab("_")))); },
       "#1 S_EXPR HAS_COND FAST_CHOP sym=_ expr=PRINT\n"},
      // Under && the chop must still run with the rest of the condition.
      {"print if chop && $y", [] { return modifier(build_op(Op::AND, 2, to_lvalue(build_op(Op::CHOP, 1, stab("_"))), stab("y"))); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=AND expr=PRINT\n"},
      {"print if $_ = <FH>",
       [] { return modifier(to_lvalue(build_op(Op::ASSIGN, 2, stab("_"), build_item(ArgKind::READ, var("FH"))))); },
       "#1 S_EXPR HAS_COND FAST_READ sym=FH expr=PRINT\n"},
      {"print if $x++",
       [] { return modifier(add_arg_flags(1, arg_flag::kPostIncrement | arg_flag::kIncrement, to_lvalue(build_op(Op::ITEM, 1, stab("x"))))); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=ITEM expr=PRINT\n"},
      {"print if time", [] { return modifier(build_op(Op::TIME, 0)); },
       "#1 S_EXPR HAS_COND FAST_EVAL cond=TIME expr=PRINT\n"},
      // Statement forms of && and ||: the right side runs under the left.
      {"$x && print;", [] { return bare(build_op(Op::AND, 2, stab("x"), print_node())); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=x expr=PRINT\n"},
      {"$x || print;", [] { return bare(build_op(Op::OR, 2, stab("x"), print_node())); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND INVERTED FAST_SCALAR sym=x expr=PRINT\n"},
      {"print;", [] { return print_stmt(); }, "#1 S_EXPR HAS_COND FAST_EVAL cond=PRINT\n"},
      {"$x;", [] { return bare(stab("x")); }, "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=x\n"},
  };
  for (const auto& c : cases) {
    Command* s = c.build();
    // Called directly because building a statement does not analyse its condition. Going through
    // block_finish would also analyse it, but would add VALUE_WANTED to the last statement and so
    // to each dump here.
    analyse_condition(s, 1, s->kind == StmtKind::S_EXPR);
    EXPECT_EQ(c.expected, stmt_dump(s)) << c.source;
    stmt_list_free(s);
  }
}

TEST_F(Statements, PatternConstantMovesIntoTheShortcut) {
  // The test is made once, by the short-cut: a match gives its constant up;
  // a substitution keeps it; without a short-cut nothing moves.
  struct Case {
    const char* source;
    Op op;
    std::uint16_t flags;
    // Whether the pattern still holds its constant after the analysis.
    bool kept;
  } cases[] = {
      {"/x/", Op::MATCH, kScanAll, false},
      {"$x !~ /x/", Op::NMATCH, kScanAll, false},
      {"s/x/y/", Op::SUBST, kScanAll, true},
      {"/x/g", Op::MATCH, kScanAll | pattern_flag::kGlobal, true},
  };
  for (const auto& c : cases) {
    // The pointer is kept outside the tree so the constant can be looked at after the analysis. It
    // has to be read before stmt_list_free, since the pattern belongs to the statement by then.
    PatternOp* p = pattern("x", c.flags);
    Command* s = modifier(build_match(c.op, stab("_"), p));
    analyse_condition(s, 1, true);
    EXPECT_EQ(c.kept, p->constant != nullptr) << c.source;
    // /x/g gets no short-cut value, so there is nothing to look at in that case.
    if (s->shortcut_value) {
      // The count of 100 given by pattern() has to survive, whether the constant was moved out of
      // a match or also stays with a substitution.
      EXPECT_EQ(100u, s->shortcut_value->usefulness) << c.source;
    }
    stmt_list_free(s);
  }
}

// The rewrite is allowed only where nobody looks at the old value. In `print if $x++` the old
// value is the condition: with $x at 0 the post-increment gives 0 and does not print, while a
// pre-increment would give 1 and print.
TEST_F(Statements, PostIncrementAsStatementBecomesPreIncrement) {
  struct Case {
    bool bare;
    bool value_wanted;
    std::uint16_t expected;
  } cases[] = {
      {true, false, arg_flag::kPreIncrement | arg_flag::kIncrement},
      {true, true, arg_flag::kPostIncrement | arg_flag::kIncrement},  // the value is the block's value
      {false, false, arg_flag::kPostIncrement | arg_flag::kIncrement},
  };
  for (const auto& c : cases) {
    // The flags are set on argument 1, the variable inside the ITEM node, and that is also where
    // the result is checked below.
    ExprNode* inc = add_arg_flags(1, arg_flag::kPostIncrement | arg_flag::kIncrement, to_lvalue(build_op(Op::ITEM, 1, stab("x"))));
    Command* s = c.bare ? bare(inc) : modifier(inc);
    // Set before the analysis, which consults it to decide on the rewrite; set afterwards it would
    // come too late.
    if (c.value_wanted) s->flags |= VALUE_WANTED;
    analyse_condition(s, 1, true);
    EXPECT_EQ(FAST_EVAL, stmt_shortcut(s));
    // The mask leaves out whatever other flags the argument carries, such as those added when it
    // was made an lvalue.
    EXPECT_EQ(c.expected, node_arg(inc, 1).flags & (arg_flag::kPreIncrement | arg_flag::kPostIncrement | arg_flag::kIncrement));
    stmt_list_free(s);
  }
}

// The check is on the constant's text: "abc" is not a number, while " 1.5e3", with its leading
// blank and exponent, passes as one.
TEST_F(Statements, NumericCompareWithAStringWarns) {
  g_diag.warnings = true;
  g_parser.compiling.line = 4;
  struct Case {
    const char* constant;
    const char* warning;
  } cases[] = {
      {"abc", "Possible use of == on string value at t.qz line 4.\n"},
      {"12", ""},
      {" 1.5e3", ""},
  };
  for (const auto& c : cases) {
    // Capturing starts before the statement is built, so a warning is caught whether it comes from
    // building the comparison or from analysing it.
    testing::internal::CaptureStderr();
    Command* s = modifier(build_op(Op::EQ, 2, stab("x"), konst(c.constant)));
    analyse_condition(s, 1, true);
    EXPECT_EQ(c.warning, testing::internal::GetCapturedStderr()) << c.constant;
    // The warning is advice only: the comparison with "abc" still becomes a numeric short-cut.
    EXPECT_EQ(FAST_NUM_CMP, stmt_shortcut(s));
    stmt_list_free(s);
  }
}

// ---------------------------------------------------------------------------
// Flip-flops.

struct FlipCase {
  const char* source;
  std::function<ExprNode*()> left;
  std::function<ExprNode*()> right;
  // The statement as it stands after the analysis. In each case it equals the opening half,
  // because a flip-flop starts out waiting for its left side.
  const char* statement;
  const char* opening;
  // The half that waits for the right side. It has the same print and the same range as its
  // condition, but a short-cut made from the right operand.
  const char* closing;
};

// Analysing a range yields two copies of the statement, one to watch for the start and one for the
// end, stored as the third and fourth arguments of the range node. Switching between them lets
// each state have its own quick test, such as a scan for "a" and then a scan for "b".
TEST_F(Statements, FlipFlopHalves) {
  const FlipCase cases[] = {
      // The start match alone decides the start: its pattern is not needed.
      {"print if /a/../b/", [] { return match("_", pattern("a", kScanAll)); }, [] { return match("_", pattern("b", kScanAll)); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_SCAN sym=_ val=\"a\" len=1 cond=FLIP_OR_RANGE "
       "expr=PRINT\n",
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_SCAN sym=_ val=\"a\" len=1 cond=FLIP_OR_RANGE "
       "expr=PRINT\n",
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_SCAN sym=_ val=\"b\" len=1 pat cond=FLIP_OR_RANGE "
       "expr=PRINT\n"},
      {"print if $a..$b", [] { return stab("a"); }, [] { return stab("b"); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_SCALAR sym=a cond=FLIP_OR_RANGE expr=PRINT\n",
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_SCALAR sym=a cond=FLIP_OR_RANGE expr=PRINT\n",
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_SCALAR sym=b cond=FLIP_OR_RANGE expr=PRINT\n"},
      // Constant operands are compared with $. by the operator, never taken
      // for their truth.
      {"print if 5..7", [] { return konst("5"); }, [] { return konst("7"); },
       "#1 S_EXPR HAS_COND FLIP_FLOP FAST_EVAL cond=FLIP_OR_RANGE expr=PRINT\n",
       "#1 S_EXPR HAS_COND FLIP_FLOP FAST_EVAL cond=FLIP_OR_RANGE expr=PRINT\n",
       "#1 S_EXPR HAS_COND FLIP_FLOP FAST_UNFLIP cond=FLIP_OR_RANGE expr=PRINT\n"},
      {"print if $x == 1..$x == 3", [] { return build_op(Op::EQ, 2, stab("x"), konst("1")); },
       [] { return build_op(Op::EQ, 2, stab("x"), konst("3")); },
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_NUM_CMP sym=x val=1 op=EQ cond=FLIP_OR_RANGE "
       "expr=PRINT\n",
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_NUM_CMP sym=x val=1 op=EQ cond=FLIP_OR_RANGE "
       "expr=PRINT\n",
       "#1 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FLIP_FLOP FAST_NUM_CMP sym=x val=3 op=EQ cond=FLIP_OR_RANGE "
       "expr=PRINT\n"},
  };
  for (const auto& c : cases) {
    // The node is given four slots though the source has two operands; the two null ones are room
    // for the halves that the analysis adds.
    ExprNode* range = build_op(Op::FLIP_OR_RANGE, 4, c.left(), c.right(), nullptr, nullptr);
    Command* s = modifier(range);
    analyse_condition(s, 1, true);
    EXPECT_EQ(c.statement, stmt_dump(s)) << c.source;
    // The checks from here to the argument kinds are ASSERTs because the dumps below follow the
    // cmd pointers, which are valid only for arguments of kind CMD.
    ASSERT_EQ(s->condition, range) << c.source;
    // The count drops from 4 to 2 once the halves exist, so code that goes by the count sees only
    // the two operands. Slots 3 and 4 are still there but lie beyond it.
    ASSERT_EQ(2, node_count(range)) << c.source;
    ASSERT_EQ(ArgKind::CMD, arg_kind(node_arg(range, 3))) << c.source;
    ASSERT_EQ(ArgKind::CMD, arg_kind(node_arg(range, 4))) << c.source;
    EXPECT_EQ(c.opening, stmt_dump(node_arg(range, 3).payload.cmd)) << c.source;
    EXPECT_EQ(c.closing, stmt_dump(node_arg(range, 4).payload.cmd)) << c.source;
    stmt_list_free(s);  // the copies go with the condition
  }
}

TEST_F(Statements, FlipFlopThroughAndHasNoShortcut) {
  // The range's state is hidden inside the && : nothing is sure.
  ExprNode* range = build_op(Op::FLIP_OR_RANGE, 4, stab("a"), stab("b"), nullptr, nullptr);
  // The range is the left operand, where a plain $a would have given FAST_SCALAR.
  Command* s = modifier(build_op(Op::AND, 2, range, stab("x")));
  analyse_condition(s, 1, true);
  EXPECT_EQ("#1 S_EXPR HAS_COND FAST_EVAL cond=AND expr=PRINT\n", stmt_dump(s));
  // A count still at 4 shows that no halves were made: the analysis did not treat the buried range
  // as the statement's own flip-flop.
  EXPECT_EQ(4, node_count(range));
  stmt_list_free(s);
}

// ---------------------------------------------------------------------------
// Jump tables.

Command* list_of(std::initializer_list<Command*> statements) {
  // Starting from null works because stmt_append accepts null on either side. For the same reason
  // a null entry in the list is simply skipped, which the subroutine test uses for its missing
  // return.
  Command* last = nullptr;
  for (Command* s : statements) last = stmt_append(last, s);
  // Gives the last statement, not the first: this is the end that stmt_append and block_finish
  // expect, and the first is reached through its head pointer.
  return last;
}

// The variable is fixed to $n, since only neighbouring tests on one variable can form a run.
Command* num_test(Op op, const char* value) { return modifier(build_op(op, 2, stab("n"), konst(value))); }

struct SwitchCase {
  const char* source;
  std::function<Command*()> build;
  const char* expected;
};

// A run of at least three tests gets a switch statement in front of it. The tests themselves stay
// in the list, so the switch only picks where to enter; it takes number 1 in the dump and pushes
// the tests to 2, 3 and 4.
TEST_F(Statements, NumericRunsBecomeJumpTables) {
  // The statement after the run is where values go that no test accepts. Being last in the block,
  // it is also the one marked VALUE_WANTED.
  const char* kTail = "#5 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n";
  auto line = [](int id, const char* value, const char* op) {
    return "#" + std::to_string(id) + " S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_NUM_CMP sym=n val=" + value +
           " op=" + op + " cond=" + op + " expr=PRINT\n";
  };
  const SwitchCase cases[] = {
      {"== 1, 2, 3",
       [] { return list_of({num_test(Op::EQ, "1"), num_test(Op::EQ, "2"), num_test(Op::EQ, "3"), print_stmt()}); },
       nullptr},
      {"> 2, == 1, == 0",
       [] { return list_of({num_test(Op::GT, "2"), num_test(Op::EQ, "1"), num_test(Op::EQ, "0"), print_stmt()}); },
       nullptr},
      {"<= 1, == 3, >= 5",
       [] { return list_of({num_test(Op::LE, "1"), num_test(Op::EQ, "3"), num_test(Op::GE, "5"), print_stmt()}); },
       nullptr},
  };
  // Slot i stands for offset + i, with the first slot also taking everything below and the last
  // everything above. For `<= 1, == 3, >= 5` the offset is 1: slot 0 covers 1 and less and leads
  // to #2, 2 goes on to #5, 3 leads to #3, 4 goes on to #5, and slot 4 covers 5 and more and leads
  // to #4.
  const std::string expected[] = {
      "#1 S_NUM_SWITCH sym=n offset=0 table=#5,#2,#3,#4,#5\n" + line(2, "1", "EQ") + line(3, "2", "EQ") +
          line(4, "3", "EQ") + kTail,
      // slot i stands for -1 + i: 2 and below 0 go on, 3 and above take > 2
      "#1 S_NUM_SWITCH sym=n offset=-1 table=#5,#4,#3,#5,#2\n" + line(2, "2", "GT") + line(3, "1", "EQ") +
          line(4, "0", "EQ") + kTail,
      "#1 S_NUM_SWITCH sym=n offset=1 table=#2,#5,#3,#5,#4\n" + line(2, "1", "LE") + line(3, "3", "EQ") +
          line(4, "5", "GE") + kTail,
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Command* head = block_finish(cases[i].build());
    // block_finish returns the switch, which has to be its own head like the first statement of an
    // ordinary list.
    EXPECT_EQ(expected[i], stmt_dump(head)) << cases[i].source;
    // The switch keeps its place at the head of the list.
    EXPECT_EQ(head, head->head) << cases[i].source;
    // The tests behind the switch must have been pointed at the new head too, or a walk that
    // starts from one of them would miss the switch.
    EXPECT_EQ(head, head->next->head) << cases[i].source;
    stmt_list_free(head);
  }
}

// A table needs three neighbouring tests on one variable, whole 16-bit numbers and a reasonable
// density. With 1, 5 and 1000 the range alone would need about a thousand slots for three tests.
// The != case splits into runs of one and two tests, each too short by itself.
TEST_F(Statements, RunsThatStayOrdinary) {
  const SwitchCase cases[] = {
      {"== 1, 5, 1000 (too sparse)",
       [] { return list_of({num_test(Op::EQ, "1"), num_test(Op::EQ, "5"), num_test(Op::EQ, "1000")}); }, nullptr},
      {"== 1, 1.5, 2 (not whole)",
       [] { return list_of({num_test(Op::EQ, "1"), num_test(Op::EQ, "1.5"), num_test(Op::EQ, "2")}); }, nullptr},
      {"== 1, 2, 40000 (not 16-bit)",
       [] { return list_of({num_test(Op::EQ, "1"), num_test(Op::EQ, "2"), num_test(Op::EQ, "40000")}); }, nullptr},
      {"== 1, != 2, == 3, == 4 (!= breaks the run)",
       [] { return list_of({num_test(Op::EQ, "1"), num_test(Op::NE, "2"), num_test(Op::EQ, "3"), num_test(Op::EQ, "4")}); },
       nullptr},
      {"two tests", [] { return list_of({num_test(Op::EQ, "1"), num_test(Op::EQ, "2")}); }, nullptr},
      {"three tests on two variables",
       [] {
         return list_of({num_test(Op::EQ, "1"), modifier(build_op(Op::EQ, 2, stab("m"), konst("2"))), num_test(Op::EQ, "3")});
       },
       nullptr},
      {"unless $x eq ...",
       [] {
         // Inverted tests succeed for nearly all values, so no single slot would belong to each of
         // them.
         return list_of({stmt_invert(modifier(build_op(Op::SEQ, 2, stab("x"), konst("a")))),
                         stmt_invert(modifier(build_op(Op::SEQ, 2, stab("x"), konst("b")))),
                         stmt_invert(modifier(build_op(Op::SEQ, 2, stab("x"), konst("c"))))});
       },
       nullptr},
  };
  for (const auto& c : cases) {
    Command* head = block_finish(c.build());
    // The whole list is walked, not just its head, because a switch could also be placed in front
    // of a later run.
    for (Command* s = head; s; s = s->next) {
      EXPECT_NE(StmtKind::S_NUM_SWITCH, s->kind) << c.source;
      EXPECT_NE(StmtKind::S_CHAR_SWITCH, s->kind) << c.source;
    }
    stmt_list_free(head);
  }
}

// Shows that the folding of an elsif chain into a flat list comes first and the search for runs
// second, so that the three comparisons become neighbours and qualify.
TEST_F(Statements, ElsifChainOnOneVariableBecomesCharacterSwitch) {
  auto seq = [](const char* value) { return build_op(Op::SEQ, 2, stab("x"), konst(value)); };
  // Built from the inside out: each elsif takes the rest of the chain as its alternative, so the
  // last test has to exist before the one ahead of it.
  Command* e2 = stmt_compound(StmtKind::S_ELSIF, seq("c"), nullptr, nullptr);
  Command* e1 = stmt_compound(StmtKind::S_ELSIF, seq("b"), nullptr, e2);
  Command* chain = stmt_if_chain(StmtKind::S_IF, seq("a"), nullptr, e1);
  Command* head = block_finish(stmt_append(chain, print_stmt()));
  auto line = [](int id, const char* value) {
    return "#" + std::to_string(id) +
           " S_IF SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_STRING_CMP sym=x val=\"" + value +
           "\" len=2 cond=SEQ to=#5\n";
  };
  // The character codes of a, b and c are 97 to 99, and the offset is 96, so "b" goes to slot 2
  // and from there to #3. Slot 0 and slot 4 catch the first characters outside that range and lead
  // to #5, where the tests also continue.
  EXPECT_EQ("#1 S_CHAR_SWITCH sym=x offset=96 table=#5,#2,#3,#4,#5\n" + line(2, "a") + line(3, "b") + line(4, "c") +
                "#5 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n",
            stmt_dump(head));
  stmt_list_free(head);

  // Two tests stay ordinary.
  Command* f1 = stmt_compound(StmtKind::S_ELSIF, seq("b"), nullptr, nullptr);
  head = block_finish(stmt_if_chain(StmtKind::S_IF, seq("a"), nullptr, f1));
  EXPECT_EQ(StmtKind::S_IF, head->kind);
  EXPECT_EQ(StmtKind::S_IF, head->next->kind);
  stmt_list_free(head);
}

TEST_F(Statements, AnchoredRunsNeedMultiLineMatchingUnmentioned) {
  // A function because the list is needed twice: the first is freed with its switch, and the
  // second has to be finished after `$*` has been named.
  auto build = [] {
    return list_of({modifier(build_match(Op::MATCH, stab("x"), pattern("ab", 0))),
                    modifier(build_match(Op::MATCH, stab("x"), pattern("cd", 0))),
                    modifier(build_match(Op::MATCH, stab("x"), pattern("ef", 0)))});
  };
  Command* head = block_finish(build());
  // The switch is marked as built from anchored patterns: it must fall
  // through while $* is on.
  std::string dump = stmt_dump(head);
  // Only the switch's own line is compared. With offset 96, a is slot 1, c is slot 3 and e is slot
  // 5; the gaps and both ends show "-" because no statement follows the run.
  EXPECT_EQ("#1 S_CHAR_SWITCH FAST_ANCHORED sym=x offset=96 table=-,#2,-,#3,-,#4,-\n",
            dump.substr(0, dump.find('\n') + 1));
  stmt_list_free(head);

  var("*");  // $* named anywhere in the script
  head = block_finish(build());
  // Creating the symbol is enough to prevent the switch, even though `$*` is given no value. The
  // statements keep their own anchored short-cuts.
  EXPECT_EQ(StmtKind::S_EXPR, head->kind);
  EXPECT_EQ(FAST_ANCHORED, stmt_shortcut(head));
  stmt_list_free(head);
}

// ---------------------------------------------------------------------------
// If chains, lists and labels.

Command* small_block() { return block_finish(print_stmt()); }

TEST_F(Statements, IfChainFolding) {
  // if ($x) {A} elsif ($y) {B} else {C}
  Command* elsif = stmt_compound(StmtKind::S_ELSIF, stab("y"), small_block(), small_block());
  // Flattens the nested elsif into one list of neighbours and returns its last statement, here the
  // S_ELSE made from the final block. The dump below starts at #1 all the same, as stmt_dump goes
  // back to the head.
  Command* last = stmt_if_chain(StmtKind::S_IF, stab("x"), small_block(), elsif);
  ASSERT_EQ(StmtKind::S_ELSE, last->kind);
  Command* head = last->head;
  EXPECT_EQ(
      "#1 S_IF HAS_COND cond=ITEM to=#5\n"
      "  #2 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n"
      "#3 S_IF HAS_COND cond=ITEM to=#5\n"
      "  #4 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n"
      "#5 S_ELSE\n"
      "  #6 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n",
      stmt_dump(last));
  // Statements that came from nested parts must share the one head, just as if they had been
  // appended one by one.
  for (Command* s = head; s; s = s->next) EXPECT_EQ(head, s->head);
  // Finished: every test continues after the chain's target.
  EXPECT_EQ(head, block_finish(last));
  // Finishing changes three things: the conditions get their short-cuts, the targets move from the
  // else to whatever follows it, here nothing, and VALUE_WANTED appears on each arm because any of
  // them may supply the block's value.
  EXPECT_EQ(
      "#1 S_IF SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND VALUE_WANTED FAST_SCALAR sym=x to=-\n"
      "  #2 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n"
      "#3 S_IF SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND VALUE_WANTED FAST_SCALAR sym=y to=-\n"
      "  #4 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n"
      "#5 S_ELSE VALUE_WANTED\n"
      "  #6 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n",
      stmt_dump(head));
  stmt_list_free(head);

  // Without an else the last test is the target; what follows the chain is
  // where every test continues.
  Command* e = stmt_compound(StmtKind::S_ELSIF, stab("y"), nullptr, nullptr);
  last = stmt_if_chain(StmtKind::S_IF, stab("x"), nullptr, e);
  // No statement is added when there is no else: the elsif node itself ends the list, with its
  // kind changed to S_IF.
  EXPECT_EQ(e, last);
  EXPECT_EQ(StmtKind::S_IF, e->kind);
  // Before this the target is the second test, #2. Finishing moves it one statement on, to the
  // print at #3, so a taken branch skips the remaining test.
  head = block_finish(stmt_append(last, print_stmt()));
  EXPECT_EQ(
      "#1 S_IF SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=x to=#3\n"
      "#2 S_IF SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=y to=#3\n"
      "#3 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n",
      stmt_dump(head));
  stmt_list_free(head);
}

TEST_F(Statements, UnlessInvertsTheChainsFirstTest) {
  Command* e = stmt_compound(StmtKind::S_ELSIF, stab("y"), nullptr, nullptr);
  // The argument is the last statement of the chain, so the inversion has to go back through head
  // to reach the `unless` test. Inverting what it is given would negate the elsif instead.
  Command* last = stmt_invert(stmt_if_chain(StmtKind::S_IF, stab("x"), nullptr, e));
  EXPECT_TRUE(last->head->flags & INVERTED);
  EXPECT_FALSE(last->flags & INVERTED);
  stmt_list_free(block_finish(last));
}

TEST_F(Statements, AppendJoinsListsAndHeads) {
  Command* a = print_stmt();
  Command* b = print_stmt();
  Command* c = print_stmt();
  Command* d = print_stmt();
  Command* ab = stmt_append(a, b);
  EXPECT_EQ(b, ab);
  Command* cd = stmt_append(c, d);
  // Joins two lists of two. The heads of c and d, which pointed to c, must all be moved to a, and
  // the new end is d.
  Command* all = stmt_append(ab, cd);
  EXPECT_EQ(d, all);
  Command* expected[] = {a, b, c, d};
  Command* s = a;
  for (Command* e : expected) {
    ASSERT_EQ(e, s);
    EXPECT_EQ(a, s->head);
    s = s->next;
  }
  EXPECT_EQ(nullptr, s);
  // An empty side leaves the other list as it is, so callers need not check for empty statements.
  EXPECT_EQ(all, stmt_append(all, nullptr));
  EXPECT_EQ(all, stmt_append(nullptr, all));
  stmt_list_free(block_finish(all));
}

// A value is wanted from the last statement of a block, and also from a return or a nested block
// further up. The plain print in third place is the counterexample that must stay unmarked.
TEST_F(Statements, BlockFinishMarksValuesWanted) {
  Command* ret = stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, build_op(Op::RETURN, 1, stab("x"))), stab("y"));
  Command* block = bare(build_block_item(small_block()));
  Command* plain = print_stmt();
  Command* head = block_finish(list_of({ret, block, plain, print_stmt()}));
  EXPECT_TRUE(ret->flags & VALUE_WANTED);
  EXPECT_TRUE(block->flags & VALUE_WANTED);
  EXPECT_FALSE(plain->flags & VALUE_WANTED);
  EXPECT_TRUE(plain->next->flags & VALUE_WANTED);
  stmt_list_free(head);
}

TEST_F(Statements, PendingLineIsTakenOnce) {
  g_parser.compiling.line = 20;
  g_lex.pending_line = 12;
  // Takes the pending 12 in preference to the current 20 and clears it, so the next statement
  // falls back to 20.
  Command* a = print_stmt();
  EXPECT_EQ(12, a->line);
  EXPECT_EQ(kNoPendingLine, g_lex.pending_line);
  Command* b = print_stmt();
  EXPECT_EQ(20, b->line);
  // Lines beyond 16 bits are kept.
  g_lex.pending_line = 70000;
  Command* c = print_stmt();
  // 70000 does not fit in 16 bits; cut down to that size it would come back as 4464.
  EXPECT_EQ(70000, c->line);
  EXPECT_EQ(g_symbols.current_package, c->package);
  stmt_list_free(block_finish(list_of({a, b, c})));
}

// ---------------------------------------------------------------------------
// Loops.

TEST_F(Statements, LoopCloseMakesACircle) {
  // L: while ($x) { print; next if $y; next OTHER if $z; next L if $w } continue { print }
  Command* s2 = stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, build_op(Op::NEXT, 0)), stab("y"));
  // This label is not the loop's, so the statement must stay an ordinary one that runs NEXT,
  // leaving the label to be found at run time.
  Command* s3 = stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, build_op(Op::NEXT, 1, konst("OTHER"))), stab("z"));
  Command* s4 = stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, build_op(Op::NEXT, 1, konst("L"))), stab("w"));
  Command* body = block_finish(list_of({print_stmt(), s2, s3, s4}));
  Command* continuation = small_block();
  // The label has to be on the loop before it is closed: loop_close compares it with the name in
  // `next L` and hands it to the end statement.
  Command* loop = loop_close(stmt_set_label(save_text("L"), stmt_compound(StmtKind::S_WHILE, stab("x"), body, continuation)));
  // A `next` that concerns this loop becomes S_NEXT with a direct jump to #6, the continue part.
  // Statement #7 is the hidden end: it tests the loop's condition inverted and runs LAST when it
  // fails, otherwise control goes round to #2.
  EXPECT_EQ(
      "#1 S_WHILE SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=x label=L cont=#6\n"
      "  #2 S_EXPR HAS_COND FAST_EVAL cond=PRINT\n"
      "  #3 S_NEXT SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=y to=#6\n"
      "  #4 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND FAST_SCALAR sym=z expr=NEXT\n"
      "  #5 S_NEXT SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND VALUE_WANTED FAST_SCALAR sym=w to=#6\n"
      "  #6 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n"
      "  #7 S_EXPR SURE_IF_NO_MATCH SURE_IF_MATCH HAS_COND INVERTED FAST_SCALAR sym=x label=L expr=LAST\n"
      "  -> #2\n",
      stmt_dump(loop));
  Command* end = continuation->next;
  // The body's first statement follows the end, so the list has no null to stop at. Code that
  // walks it must stop when it is back at the start, and the free at the end of this test relies
  // on that too.
  EXPECT_EQ(body, end->next);
  EXPECT_EQ(loop->label, end->label);  // shared, freed once
  EXPECT_EQ(body, body->head);          // the goto search's end test
  stmt_list_free(loop);
}

// With no continue part, a `next` still needs somewhere to go; the end statement serves, because
// it repeats the loop's test.
TEST_F(Statements, LoopWithoutContinueGetsTheEndAsContinuePart) {
  // while ($n) { print if $n == 1; print if $n == 2; print if $n == 3 }
  Command* body = block_finish(list_of({num_test(Op::EQ, "1"), num_test(Op::EQ, "2"), num_test(Op::EQ, "3")}));
  Command* loop = loop_close(stmt_compound(StmtKind::S_WHILE, stab("n"), body, nullptr));
  // Finishing the body put the switch at its front, in the place the loop was given as its body.
  // ASSERT guards the table reads below, which make sense only for a switch.
  ASSERT_EQ(StmtKind::S_NUM_SWITCH, body->kind);
  Command* end = loop->part2.alternative;
  ASSERT_NE(nullptr, end);
  EXPECT_EQ(StmtKind::S_EXPR, end->kind);
  // The circle leads back to the switch and not to the first test, so the jump table is used on
  // each round.
  EXPECT_EQ(body, end->next);
  // The table's slots past the run lead to the end statement.
  EXPECT_EQ(end, body->part1.table[0]);
  // range.max is the index of the last slot, which takes values above the run, here 4 and more.
  // These slots had no target while the body stood alone and were filled in when the loop was
  // closed.
  EXPECT_EQ(end, body->part1.table[body->part2.range.max]);
  stmt_list_free(loop);

  // An empty body stays open.
  loop = loop_close(stmt_compound(StmtKind::S_WHILE, stab("n"), nullptr, nullptr));
  // With no statements there is nothing to form a circle from, so no hidden end is made.
  EXPECT_EQ(nullptr, loop->part2.alternative);
  stmt_list_free(loop);
}

TEST_F(Statements, LoopReadShortcuts) {
  Symbol* argv = var("ARGV");
  // Marks ARGV as the list of argument files that has yet to be started, the state in which a
  // first read through `<>` has extra work to do.
  symbol_io(argv)->io_flags = io_flag::kArgvList | io_flag::kArgvStart;
  struct Case {
    const char* source;
    std::function<ExprNode*()> test;
    const char* loop;
  } cases[] = {
      {"while (<FH>)", [] { return build_item(ArgKind::READ, var("FH")); },
       "#1 S_WHILE HAS_COND FAST_READ sym=FH cont=#3\n"},
      // The first read of <> may need the full evaluation.
      {"while (<>)", [] { return build_item(ArgKind::READ, var("ARGV")); },
       "#1 S_WHILE HAS_COND FAST_READ sym=ARGV cond=ASSIGN cont=#3\n"},
      {"while (<$fh>)", [] { return build_item(ArgKind::INDREAD, var("fh")); },
       "#1 S_WHILE HAS_COND FAST_INDIRECT_READ sym=fh cont=#3\n"},
      {"while ($_ = <FH>)",
       [] { return to_lvalue(build_op(Op::ASSIGN, 2, stab("_"), build_item(ArgKind::READ, var("FH")))); },
       "#1 S_WHILE HAS_COND FAST_READ sym=FH cont=#3\n"},
      // A file-name expansion is assigned to $_ and evaluated.
      {"while (<*.c>)", [] { return build_item(ArgKind::GLOB, scalar_make("*.c", 3)); },
       "#1 S_WHILE HAS_COND FAST_EVAL cond=ASSIGN cont=#3\n"},
  };
  for (const auto& c : cases) {
    Command* loop = loop_close(stmt_compound(StmtKind::S_WHILE, c.test(), small_block(), nullptr));
    std::string dump = stmt_dump(loop);
    // The cut keeps the loop's own line. In it cont=#3 is the hidden end, as the one-statement
    // body is #2 and there is no continue part.
    EXPECT_EQ(c.loop, dump.substr(0, dump.find('\n') + 1)) << c.source;
    // The end statement reads the next line: the same short-cut, inverted.
    Command* end = loop->part2.alternative;
    EXPECT_EQ(stmt_shortcut(loop), stmt_shortcut(end)) << c.source;
    EXPECT_EQ(loop->shortcut_symbol, end->shortcut_symbol) << c.source;
    EXPECT_TRUE(end->flags & INVERTED) << c.source;
    stmt_list_free(loop);
  }
}

// These dumps are taken straight after building, with no analysis, so most conditions still read
// cond=ITEM. The read short-cut is there already because stmt_add_loop itself chooses it. A
// missing HAS_COND is what lets the body run once before its first test.
TEST_F(Statements, ModifierLoops) {
  struct Case {
    const char* source;
    std::function<Command*()> build;
    const char* expected;
  } cases[] = {
      {"print while <FH>",
       [] { return stmt_add_loop(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, print_node()), build_item(ArgKind::READ, var("FH"))); },
       "#1 S_EXPR HAS_COND LOOPS FAST_READ sym=FH expr=PRINT\n"},
      // Inverted first: an until modifier never reads through the short-cut.
      {"print until <FH>",
       [] {
         // The inversion has to happen before the loop is added, as stmt_add_loop looks at it when
         // choosing the read short-cut.
         return stmt_add_loop(stmt_invert(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, print_node())),
                              build_item(ArgKind::READ, var("FH")));
       },
       "#1 S_EXPR HAS_COND LOOPS INVERTED cond=ITEM expr=PRINT\n"},
      // The block runs once before the first test.
      {"do {...} while $x",
       [] { return stmt_add_loop(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, build_block_item(small_block())), stab("x")); },
       "#1 S_EXPR LOOPS cond=ITEM expr=ITEM\n"},
      {"do f() while $x",
       [] {
         ExprNode* call = build_op(Op::SUBR, 2, build_item(ArgKind::WORD, var("f")), build_list(nullptr));
         // This flag is the only difference between `do f()` and `&f()` in the tree, and it
         // decides whether the body runs before the first test.
         call->header.flags |= node_flag::kDoSubr;
         return stmt_add_loop(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, call), stab("x"));
       },
       "#1 S_EXPR LOOPS cond=ITEM expr=SUBR\n"},
      {"&f() while $x",
       [] {
         ExprNode* call = build_op(Op::SUBR, 2, build_item(ArgKind::WORD, var("f")), build_list(nullptr));
         return stmt_add_loop(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, call), stab("x"));
       },
       "#1 S_EXPR HAS_COND LOOPS cond=ITEM expr=SUBR\n"},
  };
  for (const auto& c : cases) {
    Command* s = c.build();
    EXPECT_EQ(c.expected, stmt_dump(s)) << c.source;
    stmt_list_free(s);
  }
}

TEST_F(Statements, ForeachCountsFromMinusOne) {
  // stmt_foreach comes before loop_close so that the hidden end is copied from a statement that
  // already has the foreach short-cut and its counter.
  Command* loop = loop_close(stmt_foreach(
      var("i"), stmt_compound(StmtKind::S_WHILE, build_op(Op::ARRAY, 1, stab("a")), small_block(), nullptr)));
  EXPECT_EQ(
      "#1 S_WHILE HAS_COND FAST_FOREACH sym=i count=-1 cond=ARRAY cont=#3\n"
      "  #2 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL cond=PRINT\n"
      "  #3 S_EXPR HAS_COND INVERTED FAST_FOREACH sym=i count=-1 cond=ARRAY expr=LAST\n"
      "  -> #2\n",
      stmt_dump(loop));
  // The loop and its end statement step one counter.
  EXPECT_EQ(loop->shortcut_value, loop->part2.alternative->shortcut_value);
  stmt_list_free(loop);
}

// ---------------------------------------------------------------------------
// The debugger's hook statements.

TEST_F(Statements, DebuggerHooksOncePerLine) {
  g_driver.debugger = true;
  Symbol* file = var("_<t.qz");
  // Makes sure the symbol has an array, since array_store below uses its slot directly.
  symbol_array(file);
  ScalarValue* source = scalar_make("print;\n", 7);
  array_store(file->array_slot, 3, source);
  g_parser.compiling.file = file;
  g_parser.compiling.line = 3;
  Command* a = print_stmt();
  // A single new statement normally has no head; here it has one because the hook already stands
  // in front of it and the two form a list.
  ASSERT_NE(nullptr, a->head);
  Command* hook = a->head;
  EXPECT_EQ("#1 S_EXPR HAS_COND DEBUG_STMT FAST_DEBUG_OFF line=3 cond=SUBR\n"
            "#2 S_EXPR HAS_COND line=3 cond=PRINT\n",
            stmt_dump(a));
  EXPECT_EQ(a, hook->next);
  EXPECT_TRUE(source->number_valid);
  // The line's scalar keeps its text and gains a number equal to the line.
  EXPECT_EQ(3, source->number);
  ASSERT_NE(nullptr, source->magic);
  // This magic is what ties an assignment to the scalar to the breakpoint code tried out below.
  EXPECT_EQ('L', source->magic->rare);
  // A second statement on the line gets no hook; a line the debugger does
  // not keep gets none either.
  Command* b = print_stmt();
  // The number already stored in the line's scalar shows that the line has its hook.
  EXPECT_EQ(nullptr, b->head);
  g_parser.compiling.line = 4;
  Command* c = print_stmt();
  EXPECT_EQ(nullptr, c->head);
  // unless inverts the statement, not its hook.
  stmt_invert(a);
  EXPECT_TRUE(a->flags & INVERTED);
  // The inversion must apply to the statement given, not to the list's head as it does for an if
  // chain; otherwise the hook would be turned round instead of the print.
  EXPECT_FALSE(hook->flags & INVERTED);
  // Setting the line's scalar switches the breakpoint.
  ASSERT_NE(nullptr, g_magic.set_breakpoint);
  g_magic.set_breakpoint(source, true);
  // Only the short-cut changes, so a breakpoint is switched on an already built program without
  // touching the list.
  EXPECT_EQ(FAST_DEBUG_BREAK, stmt_shortcut(hook));
  g_magic.set_breakpoint(source, false);
  EXPECT_EQ(FAST_DEBUG_OFF, stmt_shortcut(hook));
  // Appending a brings its hook along, so one free covers the hook and the three statements.
  stmt_list_free(block_finish(list_of({a, b, c})));
}

// ---------------------------------------------------------------------------
// Subroutines and formats.

TEST_F(Statements, SubroutineWithReturnIsWrapped) {
  // Only a body containing a return needs the wrapper, a labelled block that gives the return
  // something to leave. A plain body is stored as it is, which spares each call the extra block.
  struct Case {
    const char* source;
    bool has_return;
  } cases[] = {{"sub f { return 1 if $x; 2 }", true}, {"sub g { 2 }", false}};
  for (const auto& c : cases) {
    Command* first =
        c.has_return ? stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, build_op(Op::RETURN, 1, konst("1"))), stab("x"))
                     : nullptr;
    // For the second case first is null, and list_of passes over it, leaving a body of one
    // statement.
    Command* body = block_finish(list_of({first, bare(konst("2"))}));
    const char* name = c.has_return ? "f" : "g";
    SubroutineDef* sub = define_sub(save_text(name), body);
    EXPECT_EQ(sub, var(name)->sub_slot) << c.source;
    ASSERT_NE(nullptr, sub->body) << c.source;
    if (c.has_return) {
      EXPECT_EQ(StmtKind::S_BLOCK, sub->body->kind) << c.source;
      ASSERT_NE(nullptr, sub->body->label) << c.source;
      EXPECT_STREQ("_SUB_", sub->body->label) << c.source;
      EXPECT_TRUE(sub->body->flags & VALUE_WANTED) << c.source;
      EXPECT_EQ(body, sub->body->part1.block) << c.source;
    } else {
      EXPECT_EQ(body, sub->body) << c.source;
    }
    // fill is the highest index, not a count, and slot 0 is set aside, so 0 means that nothing has
    // to be saved.
    EXPECT_EQ(0, sub->to_save->fill) << c.source;
  }
}

TEST_F(Statements, SubroutineCollectsResultsAroundCalls) {
  // sub f { $x * 2 + &g() }: the product waits on the stack while g runs.
  ExprNode* product = build_op(Op::MULTIPLY, 2, stab("x"), konst("2"));
  ExprNode* call = build_op(Op::SUBR, 2, build_item(ArgKind::WORD, var("g")), build_list(nullptr));
  ExprNode* sum = build_op(Op::ADD, 2, product, call);
  SubroutineDef* sub = define_sub(save_text("f"), block_finish(bare(sum)));
  // Just one result is at risk: the product is computed before the call and used after it, so a
  // recursive run of f would overwrite it. The sum is computed only when the call is over.
  ASSERT_EQ(1, sub->to_save->fill);
  EXPECT_EQ(nullptr, sub->to_save->items[0]);
  EXPECT_EQ(node_result(product), sub->to_save->items[1]);
  // The results belong to their nodes. An owning array would free them a second time when the
  // subroutine goes.
  EXPECT_FALSE(sub->to_save->flags & array_flag::kOwnsElements);
}

TEST_F(Statements, RecursiveForeachSavesItsCounter) {
  // sub f { foreach $i (1, 2) { &f() } }
  Symbol* hidden = symbol_array(symbol_generate());
  // Puts the loop's values into a hidden array, which the foreach then walks. A recursive call
  // would refill that same array while the outer loop is still using it.
  Command* assign = stmt_simple(
      StmtKind::S_EXPR, nullptr,
      to_lvalue(build_op(Op::ASSIGN, 2, as_list_if_listish(build_op(Op::ARRAY, 1, build_item(ArgKind::STAB, hidden))),
                         as_list_if_listish(build_list(build_op(Op::COMMA, 2, konst("1"), konst("2")))))),
      nullptr);
  ExprNode* call = build_op(Op::SUBR, 2, build_item(ArgKind::WORD, var("f")), build_list(nullptr));
  Command* loop = loop_close(stmt_foreach(
      var("i"), stmt_compound(StmtKind::S_WHILE, build_op(Op::ARRAY, 1, build_item(ArgKind::STAB, hidden)),
                              block_finish(bare(call)), nullptr)));
  SubroutineDef* sub = define_sub(save_text("f"), block_finish(stmt_append(assign, loop)));
  // define_sub marks the existing assignment as local, so each call gets its own contents of the
  // hidden array.
  EXPECT_TRUE(assign->condition->header.flags & node_flag::kLocal);
  bool counter_saved = false;
  // Starts at 1 because slot 0 holds no entry, and includes fill itself because that is the last
  // index. The place of the counter in the list is not part of the check.
  for (Count i = 1; i <= sub->to_save->fill; ++i) counter_saved |= sub->to_save->items[i] == loop->shortcut_value;
  EXPECT_TRUE(counter_saved);
}

TEST_F(Statements, RedefinitionWarnsAtTheBody) {
  g_diag.warnings = true;
  define_sub(save_text("h"), block_finish(bare(konst("1"))));
  g_parser.compiling.line = 7;
  Command* body = block_finish(bare(konst("2")));
  g_parser.compiling.line = 9;
  testing::internal::CaptureStderr();
  SubroutineDef* sub = define_sub(save_text("h"), body);
  EXPECT_EQ("Subroutine h redefined at t.qz line 7.\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(sub, var("h")->sub_slot);
  // The warning is made with the line moved to the body for a moment; it must be put back or later
  // statements would get wrong numbers.
  EXPECT_EQ(9, g_parser.compiling.line);
}

TEST_F(Statements, RedefiningARunningSubroutineDetachesIt) {
  SubroutineDef* old = define_sub(save_text("r"), block_finish(bare(konst("1"))));
  // Stands in for a call in progress, without running anything.
  old->depth = 1;
  SubroutineDef* sub = define_sub(save_text("r"), block_finish(bare(konst("2"))));
  EXPECT_EQ(sub, var("r")->sub_slot);
  EXPECT_TRUE(old->detached);
  ASSERT_NE(nullptr, old->body);  // still intact for the running call
  // The symbol no longer leads to the old definition, so the test has to free it. The depth goes
  // back to 0 first, as it would when the last running call returns.
  old->depth = 0;
  subroutine_free(old);
}

TEST_F(Statements, DebuggerRecordsSubroutineLines) {
  g_driver.debugger = true;
  Symbol* file = var("_<t.qz");
  // The recorded file name is taken from this scalar and not from the symbol's name, which has the
  // `_<` prefix.
  scalar_set_string(file->scalar_slot, "t.qz");
  g_parser.compiling.file = file;
  char* saved_name = g_lex.sub_name;
  LineNumber saved_start = g_lex.sub_start_line;
  // The record is keyed by this full name with its package, not by the plain "f" passed to
  // define_sub.
  g_lex.sub_name = save_text("main'f");
  g_lex.sub_start_line = 2;
  g_parser.compiling.line = 5;
  define_sub(save_text("f"), block_finish(bare(konst("1"))));
  // Looked up without kCreate, so finding it proves that define_sub made the table. The false in
  // the fetch below serves the same purpose for the entry.
  Symbol* table = symbol_lookup("DB'sub", 0);
  ASSERT_NE(nullptr, table);
  ASSERT_NE(nullptr, table->hash_slot);
  ScalarValue* entry = hash_fetch(table->hash_slot, "main'f", 6, false);
  ASSERT_NE(nullptr, entry);
  // Made of the file name, the start line kept by the lexer and the parser's current line at the
  // moment of definition, here 2 and 5.
  EXPECT_EQ("t.qz:2-5", std::string(scalar_view(entry)));
  mem_free(g_lex.sub_name);
  g_lex.sub_name = saved_name;
  g_lex.sub_start_line = saved_start;
}

TEST_F(Statements, FormatsAreBoundToTheirSymbol) {
  auto* lines = static_cast<FormatLine*>(mem_alloc(sizeof(FormatLine)));
  *lines = FormatLine{};
  format_define(var("STDOUT"), lines);
  ASSERT_NE(nullptr, var("STDOUT")->format_slot);
  // The format takes over the very lines it was given, not a copy, so the test does not free them.
  EXPECT_EQ(lines, var("STDOUT")->format_slot->lines);
  // a format without lines unbinds (and frees) the one bound
  format_define(var("STDOUT"), nullptr);
  EXPECT_EQ(nullptr, var("STDOUT")->format_slot);
}

}  // namespace
