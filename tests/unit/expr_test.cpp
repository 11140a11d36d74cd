// expr_test.cpp: expression nodes on their printable form: hoisting and
// marks, constant folding with its errors and its cases left to the run
// time, assignable forms and their messages, list building, the implicit
// split limit and the split that stores into its array, the disjointness
// check, the op table, freeing (hidden foreach arrays, pattern lists) and
// the freeing of statement lists.
#include <gtest/gtest.h>

#include <string>

#include "lexer/lexer.h"
#include "parser/parser.h"
#include "regex/regex.h"
#include "values/values.h"
#include "test_support.h"

namespace {

// Set by the first SetUp and read by later ones, so the symbol tables are built once and shared by
// the tests of this file. Symbols made in one test are still there in the next.
bool g_symbols_ready = false;

// Creates the symbol on first use and finds the same one afterwards. The sharing checks rest on
// this: two calls of var("a") must lead to one symbol.
Symbol* sym(const char* name) { return symbol_lookup(name, lookup_flag::kCreate); }
ExprNode* num(double d) { return build_item(ArgKind::SINGLE, scalar_make_number(d)); }
ExprNode* str(const char* text) { return build_const(save_text(text)); }
ExprNode* var(const char* name) { return build_item(ArgKind::STAB, sym(name)); }
// Takes the symbol through symbol_array first, as an array or element operand needs it. The dump
// still names it plainly, as in "STAB/d x".
ExprNode* element_of(const char* name) { return build_item(ArgKind::STAB, symbol_array(sym(name))); }
ExprNode* array(const char* name) { return build_op(Op::ARRAY, 1, element_of(name)); }
ExprNode* op1(Op op, ExprNode* a) { return build_op(op, 1, a); }
ExprNode* op2(Op op, ExprNode* a, ExprNode* b) { return build_op(op, 2, a, b); }
ExprNode* comma(ExprNode* a, ExprNode* b) { return build_op(Op::COMMA, 2, a, b); }
// The negation folds as it is built, so the enclosing operator already sees a constant: neg(1)
// shows up as SINGLE "-1" in the dumps.
ExprNode* neg(double d) { return op1(Op::NEGATE, num(d)); }

// The assignment as the grammar builds it for `left = right`.
ExprNode* assign(ExprNode* left, ExprNode* right) {
  // A parenthesized single item such as ($x) is only flagged listish until here. Turning it into
  // LIST(STAB/l x) is what makes ($x) = ... a list assignment, while a bare $x stays scalar.
  left = as_list_if_listish(left);
  // local($x) arrives as an ASSIGN with a single operand. As an ITEM it is hoisted away by the
  // build_op below, so local($x) = 5 gives one ASSIGN around the list and not one inside another.
  // The count test keeps a real two-operand assignment from being taken for it.
  if (node_op(left) == Op::ASSIGN && node_count(left) == 1) node_set_op(left, Op::ITEM);
  // This must follow the conversion of the left side, whose operator it reads. The right side
  // becomes a list only for a LIST on the left.
  if (node_op(left) == Op::LIST) right = as_list_if_listish(right);
  // to_lvalue comes last because it needs both operands: it turns the left one into its assignable
  // kind and settles the common flag by comparing the two sides.
  return to_lvalue(build_op(Op::ASSIGN, 2, left, right));
}

// A pattern as the scanner leaves it: zero-filled, at the head of the
// current package's list.
PatternOp* new_pattern() {
  // The memory comes from mem_alloc because the pattern is later released by tree_free or
  // pattern_free along with the tree or alone, not by the test's own delete.
  auto* p = static_cast<PatternOp*>(mem_alloc(sizeof(PatternOp)));
  *p = PatternOp{};
  // The package that is current at this moment gets the pattern. The old head has to go into next
  // before the head is replaced, or the rest of the list would be lost.
  SymbolTable* package = g_symbols.current_package;
  p->next = package->pattern_list;
  package->pattern_list = p;
  return p;
}

// split(/,/, $s) as the grammar builds it.
ExprNode* split_of(const char* subject) {
  // The pattern is first built against $_, and bind_match then puts the real subject in its place,
  // which is why the dumps show STAB s. The null limit leaves room for an assignment to supply an
  // implicit one.
  ExprNode* pattern = build_match(Op::MATCH, var("_"), new_pattern());
  return bind_match(Op::MATCH, var(subject), build_split(sym("_"), pattern, nullptr));
}

// Takes over the node: the text is copied into a string first, then the tree is freed. The caller
// must not touch the node afterwards, nor any pattern that hangs on it.
std::string dumped(ExprNode* node) {
  std::string text = tree_dump(node);
  tree_free(node);
  return text;
}

// Gives each test the same starting point in the global parser, message and symbol state, which
// the node builders read and change as they go. The symbol tables themselves are kept between
// tests.
class Expr : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second condition rebuilds the tables if the main table is gone although the flag is set.
    // This has to come before the current package is set below, which copies the main table
    // pointer.
    if (!g_symbols_ready || !g_symbols.main_table) {
      symbol_init();
      g_symbols_ready = true;
    }
    // Saved before the reset, so that TearDown brings back what was there before the test and not
    // the cleared state.
    saved_ = g_diag;
    reset_message_state();
    g_parser.error_count = 0;
    // Patterns are filed under the current package, and one test switches it. Setting it here
    // keeps a test that stopped halfway from leaving a foreign package to the next.
    g_symbols.current_package = g_symbols.main_table;
  }
  void TearDown() override {
    // Undoes changes such as the warnings switch that EqualityWarnsOnStrings turns on.
    g_diag = saved_;
    g_parser.error_count = 0;
  }
  DiagState saved_;
};

// One row of a tree table. The builder is a function and not a finished node, because dumping
// frees the tree and because the symbols must exist before a node is built, which is not so when
// static data is set up.
struct TreeCase {
  const char* source;  // what the tree stands for
  ExprNode* (*build)();
  const char* dump;
};

// Builds, dumps and frees one tree per row. The error count is not cleared between rows, so after
// one counted error the later rows fail as well: look at the first failing row.
void expect_trees(const TreeCase* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const TreeCase& c = cases[i];
    EXPECT_EQ(c.dump, dumped(c.build())) << c.source;
    EXPECT_EQ(0, g_parser.error_count) << c.source;
  }
}

// Modulus takes the right operand as unsigned 32-bit and gives a result that is not negative. So
// -7 % 3 is 2, since -7 = -3 * 3 + 2. For 7 % -3 the divisor is 4294967293, which leaves 7, and -7
// % -3 gives 4294967293 - 7 = 4294967286.
TEST_F(Expr, ConstantsFold) {
  // A folded operator of two or three operands leaves an ITEM with an emptied second slot, shown
  // as A_NULL, while one of a single operand has no such slot. Shift counts go by their low byte:
  // 32 and 33 push out every bit and give 0, but 256 counts as 0 and leaves 1. The value shifted
  // is unsigned, so -8 >> 1 is 4294967288 / 2 = 2147483644.
  static const TreeCase cases[] = {
      {"2 + 3 * 4", [] { return op2(Op::ADD, num(2), op2(Op::MULTIPLY, num(3), num(4))); },
       "ITEM(SINGLE \"14\", A_NULL)"},
      {"\"a\" . \"b\"", [] { return op2(Op::CONCAT, str("a"), str("b")); }, "ITEM(SINGLE \"ab\", A_NULL)"},
      {"3 . 4", [] { return op2(Op::CONCAT, num(3), num(4)); }, "ITEM(SINGLE \"34\", A_NULL)"},
      {"10 / 4", [] { return op2(Op::DIVIDE, num(10), num(4)); }, "ITEM(SINGLE \"2.5\", A_NULL)"},
      {"2 ** 10", [] { return op2(Op::POW, num(2), num(10)); }, "ITEM(SINGLE \"1024\", A_NULL)"},
      {"-7 % 3", [] { return op2(Op::MODULO, neg(7), num(3)); }, "ITEM(SINGLE \"2\", A_NULL)"},
      {"7 % -3", [] { return op2(Op::MODULO, num(7), neg(3)); }, "ITEM(SINGLE \"7\", A_NULL)"},
      {"-7 % -3", [] { return op2(Op::MODULO, neg(7), neg(3)); }, "ITEM(SINGLE \"4294967286\", A_NULL)"},
      {"-2147483648 % 3", [] { return op2(Op::MODULO, neg(2147483648.0), num(3)); }, "ITEM(SINGLE \"1\", A_NULL)"},
      {"~0", [] { return op1(Op::COMPLEMENT, num(0)); }, "ITEM(SINGLE \"4294967295\")"},
      // shifts read back as unsigned, zeros entering, as at run time
      {"1 << 31", [] { return op2(Op::LEFT_SHIFT, num(1), num(31)); }, "ITEM(SINGLE \"2147483648\", A_NULL)"},
      {"1 << 32", [] { return op2(Op::LEFT_SHIFT, num(1), num(32)); }, "ITEM(SINGLE \"0\", A_NULL)"},
      {"1 << 33", [] { return op2(Op::LEFT_SHIFT, num(1), num(33)); }, "ITEM(SINGLE \"0\", A_NULL)"},
      {"1 << 256", [] { return op2(Op::LEFT_SHIFT, num(1), num(256)); }, "ITEM(SINGLE \"1\", A_NULL)"},
      {"-8 >> 1", [] { return op2(Op::RIGHT_SHIFT, neg(8), num(1)); }, "ITEM(SINGLE \"2147483644\", A_NULL)"},
      {"-8 >> 40", [] { return op2(Op::RIGHT_SHIFT, neg(8), num(40)); }, "ITEM(SINGLE \"0\", A_NULL)"},
      {"5 & 3", [] { return op2(Op::BIT_AND, num(5), num(3)); }, "ITEM(SINGLE \"1\", A_NULL)"},
      {"5 ^ 3", [] { return op2(Op::XOR, num(5), num(3)); }, "ITEM(SINGLE \"6\", A_NULL)"},
      {"3 | 4", [] { return op2(Op::BIT_OR, num(3), num(4)); }, "ITEM(SINGLE \"7\", A_NULL)"},
      // ord is 0 ... 255 as at run time
      {"ord \"\\x82\"", [] { return op1(Op::ORD, str("\x82")); }, "ITEM(SINGLE \"130\")"},
      {"ord \"\"", [] { return op1(Op::ORD, str("")); }, "ITEM(SINGLE \"0\")"},
      {"length \"abc\"", [] { return op1(Op::LENGTH, str("abc")); }, "ITEM(SINGLE \"3\")"},
      {"int -2.5", [] { return op1(Op::INT, neg(2.5)); }, "ITEM(SINGLE \"-2\")"},
      {"int -0.5", [] { return op1(Op::INT, neg(0.5)); }, "ITEM(SINGLE \"0\")"},
      {"sqrt 4", [] { return op1(Op::SQRT, num(4)); }, "ITEM(SINGLE \"2\")"},
      {"log 1", [] { return op1(Op::LOG, num(1)); }, "ITEM(SINGLE \"0\")"},
      {"!1", [] { return op1(Op::NOT, num(1)); }, "ITEM(SINGLE \"0\")"},
      {"!\"\"", [] { return op1(Op::NOT, str("")); }, "ITEM(SINGLE \"1\")"},
      {"\"10\" == 10", [] { return op2(Op::EQ, str("10"), num(10)); }, "ITEM(SINGLE \"1\", A_NULL)"},
      {"1 != 1", [] { return op2(Op::NE, num(1), num(1)); }, "ITEM(SINGLE \"0\", A_NULL)"},
      {"2 <=> 3", [] { return op2(Op::NCMP, num(2), num(3)); }, "ITEM(SINGLE \"-1\", A_NULL)"},
      {"\"a\" lt \"b\"", [] { return op2(Op::SLT, str("a"), str("b")); }, "ITEM(SINGLE \"1\", A_NULL)"},
      {"\"b\" cmp \"a\"", [] { return op2(Op::SCMP, str("b"), str("a")); }, "ITEM(SINGLE \"1\", A_NULL)"},
      {"\"a\" ne \"a\"", [] { return op2(Op::SNE, str("a"), str("a")); }, "ITEM(SINGLE \"0\", A_NULL)"},
      {"0 && \"x\"", [] { return op2(Op::AND, num(0), str("x")); }, "ITEM(SINGLE \"0\", A_NULL)"},
      {"1 && \"x\"", [] { return op2(Op::AND, num(1), str("x")); }, "ITEM(SINGLE \"x\", A_NULL)"},
      {"\"\" || \"y\"", [] { return op2(Op::OR, str(""), str("y")); }, "ITEM(SINGLE \"y\", A_NULL)"},
      {"1 ? \"a\" : \"b\"", [] { return build_op(Op::COND_EXPR, 3, num(1), str("a"), str("b")); },
       "ITEM(SINGLE \"a\", A_NULL)"},
      {"0 ? \"a\" : \"b\"", [] { return build_op(Op::COND_EXPR, 3, num(0), str("a"), str("b")); },
       "ITEM(SINGLE \"b\", A_NULL)"},
      // the count is 16-bit: 65537 repeats once, 40000 is negative
      {"\"ab\" x 3", [] { return op2(Op::REPEAT, str("ab"), num(3)); }, "ITEM(SINGLE/l \"ababab\", A_NULL)"},
      {"\"a\" x 65537", [] { return op2(Op::REPEAT, str("a"), num(65537)); }, "ITEM(SINGLE/l \"a\", A_NULL)"},
      {"\"ab\" x 40000", [] { return op2(Op::REPEAT, str("ab"), num(40000)); }, "ITEM(SINGLE/l \"\", A_NULL)"},
      {"\"ab\" x -1", [] { return op2(Op::REPEAT, str("ab"), neg(1)); }, "ITEM(SINGLE/l \"\", A_NULL)"},
  };
  // The row count is taken here, where the array type is still known; inside expect_trees the
  // table is just a pointer.
  expect_trees(cases, std::size(cases));
}

// Folding needs constant operands throughout: a constant condition does not drop the branch $x,
// and $x / 0 raises no error here. For "abc" x 30000 the count fits in 16 bits, so it is the size
// of the result, 3 * 30000 = 90000 bytes, that stops the fold.
TEST_F(Expr, WhatIsLeftToTheRunTime) {
  static const TreeCase cases[] = {
      {"1 ? \"a\" : $x", [] { return build_op(Op::COND_EXPR, 3, num(1), str("a"), var("x")); },
       "COND_EXPR(SINGLE \"1\", SINGLE/d \"a\", STAB/d x)"},
      {"$x / 0", [] { return op2(Op::DIVIDE, var("x"), num(0)); }, "DIVIDE(STAB x, SINGLE \"0\")"},
      {"1 && $x", [] { return op2(Op::AND, num(1), var("x")); }, "AND(SINGLE \"1\", STAB/d x)"},
      // strings may be bit strings at run time
      {"\"AB\" | \"  \"", [] { return op2(Op::BIT_OR, str("AB"), str("  ")); }, "BIT_OR(SINGLE \"AB\", SINGLE \"  \")"},
      {"~\"a\"", [] { return op1(Op::COMPLEMENT, str("a")); }, "COMPLEMENT(SINGLE \"a\")"},
      // the run time reports these
      {"log 0", [] { return op1(Op::LOG, num(0)); }, "LOG(SINGLE \"0\")"},
      {"sqrt -1", [] { return op1(Op::SQRT, neg(1)); }, "SQRT(SINGLE \"-1\")"},
      // a result the allocation limit refuses (90,000 bytes)
      {"\"abc\" x 30000", [] { return op2(Op::REPEAT, str("abc"), num(30000)); },
       "REPEAT(SINGLE/l \"abc\", SINGLE \"30000\")"},
      // a short salt, which the run time warns about
      {"crypt(\"pw\", \"a\")", [] { return op2(Op::CRYPT, str("pw"), str("a")); },
       "CRYPT(SINGLE \"pw\", SINGLE \"a\")"},
  };
  // The helper also demands an error count of 0, so declining to fold must not be counted as an
  // error.
  expect_trees(cases, std::size(cases));
}

// A constant index up to 32766 merges array and index into one ARYSTAB argument. From 32767 on,
// and for negative or computed indexes, AELEM stays. Eval splits three ways by its operand: a
// block gives TRY, a constant string EVALONCE, anything computed a plain EVAL.
TEST_F(Expr, SpecialOps) {
  static const TreeCase cases[] = {
      {"$x[3]", [] { return op2(Op::AELEM, element_of("x"), num(3)); }, "ITEM(ARYSTAB x[3])"},
      {"$x[32766]", [] { return op2(Op::AELEM, element_of("x"), num(32766)); }, "ITEM(ARYSTAB x[32766])"},
      {"$x[32767]", [] { return op2(Op::AELEM, element_of("x"), num(32767)); },
       "AELEM(STAB/d x, SINGLE \"32767\")"},
      {"$x[-1]", [] { return op2(Op::AELEM, element_of("x"), neg(1)); }, "AELEM(STAB/d x, SINGLE \"-1\")"},
      {"$x[40000]", [] { return op2(Op::AELEM, element_of("x"), num(40000)); },
       "AELEM(STAB/d x, SINGLE \"40000\")"},
      {"$x[$i]", [] { return op2(Op::AELEM, element_of("x"), var("i")); }, "AELEM(STAB/d x, STAB i)"},
      {"length $x", [] { return op1(Op::LENGTH, var("x")); }, "ITEM(LENSTAB x)"},
      {"eval {}", [] { return op1(Op::EVAL, build_block_item(nullptr)); }, "TRY(CMD/d {})"},
      {"eval \"1\"", [] { return op1(Op::EVAL, str("1")); }, "EVALONCE(SINGLE \"1\")"},
      {"eval $x", [] { return op1(Op::EVAL, var("x")); }, "EVAL(STAB x)"},
      {"sort {} @a", [] { return op2(Op::SORT, build_block_item(nullptr), array("a")); },
       "SORT(CMD/d {}, EXPR/l ARRAY(STAB/d a))"},
      // hoisting: DOUBLE stays an item; READ is hoisted only into an assignment
      {"$x = \"a$x\"", [] { return to_lvalue(op2(Op::ASSIGN, var("x"), build_item(ArgKind::DOUBLE, scalar_make("a$x", 3)))); },
       "ASSIGN[common](LVAL x, EXPR ITEM(DOUBLE \"a$x\"))"},
      {"$x = <FH>", [] { return to_lvalue(op2(Op::ASSIGN, var("x"), build_item(ArgKind::READ, sym("FH")))); },
       "ASSIGN[common](LVAL x, READ FH)"},
      {"$x . <FH>", [] { return op2(Op::CONCAT, var("x"), build_item(ArgKind::READ, sym("FH"))); },
       "CONCAT(STAB x, EXPR ITEM(READ FH))"},
      {"$x .= <FH>",
       [] { return concat_read_maybe(to_lvalue(op2(Op::CONCAT, var("x"), build_item(ArgKind::READ, sym("FH"))))); },
       "RCAT[common](LVAL x, READ FH)"},
      {"-r FH with marks 0", [] { return build_op_marked(Op::FTEREAD, 0, 1, var("FH")); }, "FTEREAD(STAB/d FH)"},
  };
  expect_trees(cases, std::size(cases));
}

// Marks set through op_set_marks hold for the next node of that operator and then fall back to the
// table's value. Leaving them in place would change how later, unrelated nodes treat their
// operands.
TEST_F(Expr, GrammarMarksServeOneNode) {
  // The mark 0 must outlast the building of the FH item, which happens before the FTEREAD node
  // itself is made.
  op_set_marks(Op::FTEREAD, 0);
  EXPECT_EQ("FTEREAD(STAB/d FH)", dumped(op1(Op::FTEREAD, var("FH"))));
  // The same call again, now without /d: the first node has used up the override.
  EXPECT_EQ("FTEREAD(STAB FH)", dumped(op1(Op::FTEREAD, var("FH"))));
  EXPECT_EQ(0x01, op_marks(Op::FTEREAD));
}

// A two-character salt is enough to fold, and the result starts with that salt. The one-character
// salt in WhatIsLeftToTheRunTime keeps its CRYPT node.
TEST_F(Expr, CryptOfConstantsFolds) {
  // python3: crypt of "pw" with "ab" by libcrypt.so.1
  EXPECT_EQ("ITEM(SINGLE \"abzlUXK5ed5rs\", A_NULL)", dumped(op2(Op::CRYPT, str("pw"), str("ab"))));
}

// The two operators differ after the error: division still folds, to an undefined value, while
// modulus keeps its node and operands. 1 % 0.5 counts as a modulus of zero because the divisor is
// cut to an integer, 0.5 to 0.
TEST_F(Expr, FoldErrorsAreCounted) {
  struct Case {
    const char* source;
    ExprNode* (*build)();
    const char* dump;
    const char* message;
  };
  static const Case cases[] = {
      // still folded, with no value: the script does not run
      {"1 / 0", [] { return op2(Op::DIVIDE, num(1), num(0)); }, "ITEM(SINGLE undef, A_NULL)",
       "Illegal division by constant zero"},
      {"1 % 0", [] { return op2(Op::MODULO, num(1), num(0)); }, "MODULO(SINGLE \"1\", SINGLE \"0\")",
       "Illegal modulus of constant zero"},
      {"1 % 0.5", [] { return op2(Op::MODULO, num(1), num(0.5)); }, "MODULO(SINGLE \"1\", SINGLE \"0.5\")",
       "Illegal modulus of constant zero"},
  };
  for (const Case& c : cases) {
    // Cleared per row, since each row expects exactly one error of its own.
    g_parser.error_count = 0;
    // The message is written while the node is being built, so the capture has to start before
    // build is called.
    testing::internal::CaptureStderr();
    std::string dump = dumped(c.build());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.dump, dump) << c.source;
    EXPECT_EQ(1, g_parser.error_count) << c.source;
    // Position 0 means that the output begins with the message. What follows it, such as a place
    // in the source, is left open.
    EXPECT_EQ(0u, err.find(c.message)) << c.source << ": " << err;
  }
}

// The warning depends on whether the text reads as a number: leading blanks and an exponent are
// accepted, so " 1.5e3" is quiet, while the empty string warns although its numeric value is 0.
TEST_F(Expr, EqualityWarnsOnStrings) {
  struct Case {
    const char* left;
    bool warns;
  };
  static const Case cases[] = {{"abc", true}, {"12", false}, {" 1.5e3", false}, {"", true}};
  // The warning is given with this switch on. TearDown restores the old state, so later tests are
  // not affected.
  g_diag.warnings = true;
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    std::string dump = dumped(op2(Op::EQ, str(c.left), num(0)));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.warns, err.find("Possible use of == on string value") != std::string::npos) << c.left << ": " << err;
    // Just the start is compared because the folded value differs by row: "abc" == 0 is 1, "12" ==
    // 0 is 0. The point is that a warning does not prevent the fold.
    EXPECT_EQ(0u, dump.find("ITEM(SINGLE ")) << c.left;
  }
  // Warnings must not count as errors.
  EXPECT_EQ(0, g_parser.error_count);
}

// to_lvalue swaps an argument kind for its assignable twin: STAB to LVAL, ARYSTAB to LARYSTAB,
// HELEM to LHELEM. Scalar assignments keep the common flag even for a constant right side, as $#a
// = 1 shows. A list or array assignment loses it when the two sides share nothing, so @a = (1, 2)
// has none and @a = (@a, 7) has it.
TEST_F(Expr, AssignableForms) {
  static const TreeCase cases[] = {
      {"$x++", [] { return add_arg_flags(1, arg_flag::kPostIncrement | arg_flag::kIncrement, to_lvalue(op1(Op::ITEM, var("x")))); },
       "ITEM[common](LVAL/pi x)"},
      {"$#a = 1", [] { return to_lvalue(op2(Op::ASSIGN, build_item(ArgKind::ARYLEN, sym("a")), num(1))); },
       "ASSIGN[common](LARYLEN a, SINGLE \"1\")"},
      {"$x[3] = 1", [] { return to_lvalue(op2(Op::ASSIGN, op2(Op::AELEM, element_of("x"), num(3)), num(1))); },
       "ASSIGN[common](LARYSTAB x[3], SINGLE \"1\")"},
      {"*g = *h", [] { return to_lvalue(op2(Op::ASSIGN, build_item(ArgKind::STAR, sym("g")), build_item(ArgKind::STAR, sym("h")))); },
       "ASSIGN[common](LSTAR g, STAR h)"},
      {"$h{k} = 1",
       [] { return to_lvalue(op2(Op::ASSIGN, op2(Op::HELEM, build_item(ArgKind::STAB, symbol_hash(sym("h"))), str("k")), num(1))); },
       "ASSIGN[common](LEXPR LHELEM(STAB/d h, SINGLE \"k\"), SINGLE \"1\")"},
      {"defined $h{k}",
       [] {
         // Inside defined the element stays HELEM under an LEXPR argument. An assignment to the
         // same element would have turned it into LHELEM.
         ExprNode* e = op2(Op::HELEM, build_item(ArgKind::STAB, symbol_hash(sym("h"))), str("k"));
         return to_lvalue(op1(Op::DEFINED, prepare_defined_arg(Op::DEFINED, e)));
       },
       "DEFINED[common](LEXPR HELEM(STAB/d h, SINGLE \"k\"))"},
      {"defined @a", [] { return to_lvalue(op1(Op::DEFINED, prepare_defined_arg(Op::DEFINED, array("a")))); },
       "DEFINED[common](LEXPR/d LARRAY(STAB/d a))"},
      {"defined &f",
       [] {
         // The call stays a plain SUBR node, but its slot is marked /d. Without
         // prepare_defined_arg the same form is refused as an lvalue, as the &f = 1 case of
         // LvalueMessages shows.
         ExprNode* call = op2(Op::SUBR, build_item(ArgKind::WORD, sym("f")), nullptr);
         return to_lvalue(op1(Op::DEFINED, prepare_defined_arg(Op::DEFINED, call)));
       },
       "DEFINED[common](LEXPR/d SUBR(WORD/d f, A_NULL/l))"},
      {"substr($x, 1, 1) = \"a\"",
       [] { return to_lvalue(op2(Op::ASSIGN, build_op(Op::SUBSTR, 3, var("x"), num(1), num(1)), str("a"))); },
       "ASSIGN[common](LEXPR SUBSTR[common](LVAL x, SINGLE \"1\", SINGLE \"1\"), SINGLE \"a\")"},
      {"chop($a, $b)", [] { return to_lvalue(op1(Op::CHOP, build_list(comma(var("a"), var("b"))))); },
       "CHOP[common](LEXPR/l LIST(LVAL/l a, LVAL/l b))"},
      {"local($x)",
       [] { return to_lvalue(mark_local(op1(Op::ASSIGN, mark_local(as_list_if_listish(build_list(var("x"))))))); },
       "ASSIGN[common,local](LEXPR/l LIST[local](LVAL/l x))"},
      {"local($x) = 5",
       [] {
         // The left side has been through to_lvalue once before assign runs it again on the whole,
         // so an argument that is already LVAL has to pass a second time without an error.
         ExprNode* local = to_lvalue(mark_local(op1(Op::ASSIGN, mark_local(as_list_if_listish(build_list(var("x")))))));
         return assign(local, num(5));
       },
       "ASSIGN[local](LEXPR/l LIST[local](LVAL/l x), EXPR/l ITEM(SINGLE \"5\"))"},
      {"@a = (@a, 7)", [] { return assign(array("a"), build_list(comma(array("a"), num(7)))); },
       "ASSIGN[common](LEXPR/l LARRAY(STAB/d a), EXPR/l LIST(EXPR/l ARRAY(STAB/d a), SINGLE/l \"7\"))"},
      {"@a = (1, 2)", [] { return assign(array("a"), build_list(comma(num(1), num(2)))); },
       "ASSIGN(LEXPR/l LARRAY(STAB/d a), EXPR/l LIST(SINGLE/l \"1\", SINGLE/l \"2\"))"},
  };
  expect_trees(cases, std::size(cases));
}

// The common flag tells that a list assignment reads something it also writes. In ($a, $b) = ($b,
// $a) storing $a first would spoil the value meant for $b, so the flag has to be there; with $c
// and $d on the right it can go.
TEST_F(Expr, CommonFlagFollowsSharing) {
  static const TreeCase cases[] = {
      {"($a, $b) = ($b, $a)", [] { return assign(build_list(comma(var("a"), var("b"))), build_list(comma(var("b"), var("a")))); },
       "ASSIGN[common](LEXPR/l LIST(LVAL/l a, LVAL/l b), EXPR/l LIST(STAB/l b, STAB/l a))"},
      {"($a, $b) = ($c, $d)", [] { return assign(build_list(comma(var("a"), var("b"))), build_list(comma(var("c"), var("d")))); },
       "ASSIGN(LEXPR/l LIST(LVAL/l a, LVAL/l b), EXPR/l LIST(STAB/l c, STAB/l d))"},
      // constant elements of one array are the array's
      {"($x[0], $x[1]) = ($x[1], $x[0])",
       [] {
         // With constant indexes these elements are already single ARYSTAB arguments, so the
         // sharing check must look at the array's symbol inside them and not just at plain
         // variables.
         return assign(build_list(comma(op2(Op::AELEM, element_of("x"), num(0)), op2(Op::AELEM, element_of("x"), num(1)))),
                       build_list(comma(op2(Op::AELEM, element_of("x"), num(1)), op2(Op::AELEM, element_of("x"), num(0)))));
       },
       "ASSIGN[common](LEXPR/l LIST(LARYSTAB/l x[0], LARYSTAB/l x[1]), EXPR/l LIST(ARYSTAB/l x[1], ARYSTAB/l x[0]))"},
  };
  expect_trees(cases, std::size(cases));
}

// With scalars alone on the left, the implicit limit is their number plus one: two variables give
// 3, three give 4, the extra field taking the unsplit rest. An array on the left can take any
// number of fields, so no limit is set. For @a = split the assignment disappears and the pattern's
// repl names the target array; @_ keeps its assignment. A limit given in the source is left as it
// is.
TEST_F(Expr, Splits) {
  static const TreeCase cases[] = {
      {"($a, $b) = split(/,/, $s)", [] { return assign(build_list(comma(var("a"), var("b"))), split_of("s")); },
       "ASSIGN[common](LEXPR/l LIST(LVAL/l a, LVAL/l b), EXPR/l SPLIT(STAB s, SPAT/d {repl=ITEM(STAB _)}, SINGLE \"3\"))"},
      {"($a, $b, $c) = split", [] { return assign(build_list(comma(comma(var("a"), var("b")), var("c"))), split_of("s")); },
       "ASSIGN[common](LEXPR/l LIST(LVAL/l a, LVAL/l b, LVAL/l c), EXPR/l SPLIT(STAB s, SPAT/d {repl=ITEM(STAB _)}, "
       "SINGLE \"4\"))"},
      {"(@a) = split(/,/, $s)", [] { return assign(build_list(array("a")), split_of("s")); },
       "ASSIGN[common](LEXPR/l LIST(LEXPR/l LARRAY[listish](STAB/d a)), EXPR/l SPLIT(STAB s, SPAT/d {repl=ITEM(STAB _)}, "
       "A_NULL))"},
      {"($a, @b) = split(/,/, $s)", [] { return assign(build_list(comma(var("a"), array("b"))), split_of("s")); },
       "ASSIGN[common](LEXPR/l LIST(LVAL/l a, LEXPR/l LARRAY(STAB/d b)), EXPR/l SPLIT(STAB s, SPAT/d {repl=ITEM(STAB _)}, "
       "A_NULL))"},
      {"@a = split(/,/, $s)", [] { return assign(array("a"), split_of("s")); },
       "SPLIT(STAB s, SPAT/d {once repl=ITEM(STAB a)}, A_NULL)"},
      {"@_ = split(/,/, $s)", [] { return assign(array("_"), split_of("s")); },
       "ASSIGN[common](LEXPR/l LARRAY(STAB/d _), EXPR/l SPLIT(STAB s, SPAT/d {repl=ITEM(STAB _)}, A_NULL))"},
      {"split(/,/, $s, 2)", [] {
         // The limit is handed to build_split here, unlike in split_of, and must come through the
         // binding unchanged.
         ExprNode* pattern = build_match(Op::MATCH, var("_"), new_pattern());
         return bind_match(Op::MATCH, var("s"), build_split(sym("_"), pattern, num(2)));
       },
       "SPLIT(STAB s, SPAT/d {repl=ITEM(STAB _)}, SINGLE \"2\")"},
      {"split($re, $s, $n + 1)", [] {
         // A limit that is not constant stays an expression in the third slot.
         ExprNode* limit = op2(Op::ADD, var("n"), num(1));
         return bind_match(Op::MATCH, var("s"), build_split(sym("_"), var("re"), limit));
       },
       "SPLIT(STAB s, SPAT/d {runtime=ITEM(STAB re) repl=ITEM(STAB _)}, EXPR ADD(STAB n, SINGLE \"1\"))"},
  };
  expect_trees(cases, std::size(cases));
}

// bind_match gives a ready pattern its subject. With !~ the operator becomes the negated one,
// MATCH to NMATCH and SUBST to NSUBST. A substitution writes its subject back, so that argument
// becomes assignable. Any other right side is wrapped in a new pattern whose text is computed at
// run time.
TEST_F(Expr, PatternsBind) {
  static const TreeCase cases[] = {
      {"$x =~ /a/", [] { return bind_match(Op::MATCH, var("x"), build_match(Op::MATCH, var("_"), new_pattern())); },
       "MATCH(STAB x, SPAT/d {})"},
      {"$x !~ /a/", [] { return bind_match(Op::NMATCH, var("x"), build_match(Op::MATCH, var("_"), new_pattern())); },
       "NMATCH(STAB x, SPAT/d {})"},
      {"$x !~ s/a/b/", [] { return bind_match(Op::NMATCH, var("x"), build_match(Op::SUBST, var("_"), new_pattern())); },
       "NSUBST[common](LVAL x, SPAT/d {})"},
      {"$h{k} =~ s/a/b/",
       [] {
         ExprNode* e = op2(Op::HELEM, build_item(ArgKind::STAB, symbol_hash(sym("h"))), str("k"));
         return bind_match(Op::MATCH, e, build_match(Op::SUBST, var("_"), new_pattern()));
       },
       "SUBST[common](LEXPR LHELEM(STAB/d h, SINGLE \"k\"), SPAT/d {})"},
      {"$x =~ $re", [] { return bind_match(Op::MATCH, var("x"), var("re")); },
       "MATCH(STAB x, SPAT/d {runtime=ITEM(STAB re)})"},
      {"$x =~ ($y =~ /a/)",
       [] {
         // The inner match is already bound to $y. Binding it again must not replace $y by $x; its
         // result serves as the run-time pattern of the outer match instead.
         ExprNode* inner = bind_match(Op::MATCH, var("y"), build_match(Op::MATCH, var("_"), new_pattern()));
         return bind_match(Op::MATCH, var("x"), inner);
       },
       "MATCH(STAB x, SPAT/d {runtime=MATCH(STAB y, SPAT/d {})})"},
  };
  expect_trees(cases, std::size(cases));
  // Without a right side there is no node at all, so a caller must be ready for null.
  EXPECT_EQ(nullptr, bind_match(Op::MATCH, var("x"), nullptr));
}

// Errors are counted per bad target: (1, 2) on the left gives two. The wording depends on where
// the target sits. $x + 1 as the whole left side is reported by its operator, ADD, but inside a
// list by its argument kind, LEXPR.
TEST_F(Expr, LvalueMessages) {
  struct Case {
    const char* source;
    ExprNode* (*build)();
    int errors;
    const char* message;
  };
  static const Case cases[] = {
      {"(1, 2) = (3, 4)", [] { return assign(build_list(comma(num(1), num(2))), build_list(comma(num(3), num(4)))); }, 2,
       "Illegal item (SINGLE) as lvalue"},
      {"1 = 2", [] { return assign(num(1), num(2)); }, 1, "Illegal item (SINGLE) as lvalue"},
      {"&f = 1", [] { return assign(op2(Op::SUBR, build_item(ArgKind::WORD, sym("f")), nullptr), num(1)); }, 1,
       "Illegal expression (SUBR) as lvalue"},
      {"($x + 1) = 2 in a list", [] { return assign(build_list(comma(op2(Op::ADD, var("x"), num(1)), var("y"))), num(2)); },
       1, "Illegal item (LEXPR) as lvalue"},
      {"$x + 1 = 2", [] { return assign(op2(Op::ADD, var("x"), num(1)), num(2)); }, 1,
       "Illegal expression (ADD) as lvalue"},
      {"\"a\" =~ s/a/b/ with its target built in", [] { return build_match(Op::SUBST, str("a"), new_pattern()); }, 1,
       "Illegal lvalue"},
  };
  for (const Case& c : cases) {
    g_parser.error_count = 0;
    testing::internal::CaptureStderr();
    // Even after an error the builders return a complete tree, which must be freed like a good
    // one.
    tree_free(c.build());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.errors, g_parser.error_count) << c.source;
    EXPECT_EQ(0u, err.find(c.message)) << c.source << ": " << err;
  }
}

// The grammar chains commas to the left, so (1, 2, 3, 4) arrives as ((1,2),3),4 and is flattened
// into four slots. A list with its own parentheses stays nested as one EXPR/l argument. One
// element in parentheses becomes no LIST, just a listish flag that as_list_if_listish acts on
// later. PRINTF asks for the real list, PRINT leaves the flag.
TEST_F(Expr, ListsAreBuilt) {
  static const TreeCase cases[] = {
      {"()", [] { return build_list(nullptr); }, "LIST()"},
      {"($x)", [] { return build_list(var("x")); }, "ITEM[listish](STAB x)"},
      {"(1, 2)", [] { return build_list(comma(num(1), num(2))); }, "LIST(SINGLE/l \"1\", SINGLE/l \"2\")"},
      {"(1, 2, 3, 4)", [] { return build_list(comma(comma(comma(num(1), num(2)), num(3)), num(4))); },
       "LIST(SINGLE/l \"1\", SINGLE/l \"2\", SINGLE/l \"3\", SINGLE/l \"4\")"},
      {"(1, (2, 3))", [] { return build_list(comma(num(1), build_list(comma(num(2), num(3))))); },
       "LIST(SINGLE/l \"1\", EXPR/l LIST(SINGLE/l \"2\", SINGLE/l \"3\"))"},
      {"as a list: ($x)", [] { return as_list_if_listish(build_list(var("x"))); }, "LIST(STAB/l x)"},
      {"$h{1,2}", [] { return join_subscript_maybe(comma(num(1), num(2))); },
       "JOIN(STAB ;, EXPR/l LIST(SINGLE/l \"1\", SINGLE/l \"2\"))"},
      {"$h{1}", [] { return join_subscript_maybe(num(1)); }, "ITEM(SINGLE \"1\")"},
      {"return of an item around @a", [] { return as_list_for(Op::RETURN, op1(Op::ITEM, array("a"))); },
       "ARRAY(STAB/d a)"},
      {"return of an item around ($x)", [] { return as_list_for(Op::RETURN, op1(Op::ITEM, build_list(op1(Op::NEGATE, var("x"))))); },
       "LIST(EXPR/l NEGATE[listish](STAB x))"},
      {"printf ($x)", [] { return as_list_for(Op::PRINTF, build_list(var("x"))); }, "LIST(STAB/l x)"},
      {"print ($x)", [] { return as_list_for(Op::PRINT, build_list(var("x"))); }, "ITEM[listish](STAB x)"},
      {"hide @a", [] { return hide_aggregate(array("a")); }, "ITEM(EXPR ARRAY(STAB/d a))"},
      {"hide $x", [] { return hide_aggregate(var("x")); }, "ITEM(STAB x)"},
  };
  expect_trees(cases, std::size(cases));
}

// Slots are numbered from 1. Moving an argument into an ITEM of its own must keep its marks: the
// second operand of AND has /d, which afterwards stands on both the new EXPR and the argument
// within.
TEST_F(Expr, EnsureSubnodeWrapsASlot) {
  ExprNode* node = op2(Op::AND, var("a"), var("b"));
  ensure_subnode(node, 2);
  ensure_subnode(node, 1);
  EXPECT_EQ("AND(EXPR ITEM(STAB a), EXPR/d ITEM(STAB/d b))", dumped(node));
}

// The answer true promises that the operands share no variable, so in doubt it must be false.
// Calls, evals and blocks can reach anything and count as sharing, on either side. Interpolated
// strings are searched by whole names: "$#a" touches @a, `$ab` does not touch $a, and an escaped
// \$a is plain text. $a and @a hang on the same symbol and therefore share.
TEST_F(Expr, DisjointOperands) {
  struct Case {
    const char* source;
    ExprNode* (*left)();
    ExprNode* (*right)();
    bool disjoint;
  };
  static const Case cases[] = {
      {"$a vs $b", [] { return var("a"); }, [] { return var("b"); }, true},
      {"$a vs $a", [] { return var("a"); }, [] { return var("a"); }, false},
      {"$a vs @a", [] { return var("a"); }, [] { return array("a"); }, false},
      {"$a vs $_ (the arguments)", [] { return var("a"); }, [] { return var("_"); }, false},
      {"$a vs \"x$a\"", [] { return var("a"); }, [] { return build_item(ArgKind::DOUBLE, scalar_make("x$a", 3)); }, false},
      {"$a vs \"x\\$a\"", [] { return var("a"); }, [] { return build_item(ArgKind::DOUBLE, scalar_make("x\\$a", 4)); }, true},
      {"$a vs \"${a}b\"", [] { return var("a"); }, [] { return build_item(ArgKind::DOUBLE, scalar_make("${a}b", 5)); }, false},
      {"$a vs `$ab`", [] { return var("a"); }, [] { return build_item(ArgKind::BACKTICK, scalar_make("$ab", 3)); }, true},
      {"@a vs \"$#a\"", [] { return array("a"); }, [] { return build_item(ArgKind::DOUBLE, scalar_make("$#a", 3)); }, false},
      {"$a vs a block", [] { return var("a"); }, [] { return build_block_item(nullptr); }, false},
      {"$a vs &f", [] { return var("a"); }, [] { return op2(Op::SUBR, build_item(ArgKind::WORD, sym("f")), nullptr); }, false},
      {"&f vs $a", [] { return op2(Op::SUBR, build_item(ArgKind::WORD, sym("f")), nullptr); }, [] { return var("a"); }, false},
      {"$a vs eval \"...\"", [] { return var("a"); }, [] { return op1(Op::EVAL, str("1")); }, false},
      {"$x[0] vs $x[1]", [] { return op2(Op::AELEM, element_of("x"), num(0)); },
       [] { return op2(Op::AELEM, element_of("x"), num(1)); }, false},
      {"$a vs $b =~ /$a/",
       [] { return var("a"); }, [] { return bind_match(Op::MATCH, var("b"), build_item(ArgKind::DOUBLE, scalar_make("$a", 2))); },
       false},
  };
  for (const Case& c : cases) {
    ExprNode* left = c.left();
    ExprNode* right = c.right();
    // The operands are only looked at, not taken over, so both trees are still the test's to free.
    EXPECT_EQ(c.disjoint, disjoint_operands(left, right)) << c.source;
    tree_free(left);
    tree_free(right);
  }
}

// The check marks the symbols of the left side with a fresh number and then looks for that number
// on the right. The counter is 16 bits wide: 0x7FFF goes to 0x8000, which the signed field of the
// symbol reads as -32768, and 0xFFFF goes to 0.
TEST_F(Expr, CheckNumberWraps) {
  // The 16-bit number is stored signed in the symbol and wraps to 0.
  struct Case {
    std::uint16_t before;
    std::uint16_t after;
    Count mark;
  };
  static const Case cases[] = {{0x7FFF, 0x8000, -32768}, {0xFFFF, 0, 0}, {0, 1, 1}};
  for (const Case& c : cases) {
    // Placed just before the boundary, so that a single check steps over it.
    g_expr.check_number = c.before;
    ExprNode* a = var("wrap_a");
    ExprNode* b = var("wrap_b");
    // The result does not matter here, only the counter and the mark left behind.
    disjoint_operands(a, b);
    EXPECT_EQ(c.after, g_expr.check_number);
    EXPECT_EQ(c.mark, sym("wrap_a")->last_expr);
    tree_free(a);
    tree_free(b);
  }
}

// The marks decide how the dumps above show each slot. REPEAT is 0x0007, binary 01 11: the first
// slot is l, the second e, hence SINGLE/l "abc" beside a plain count. SPLIT is 0x0011, e - e,
// which gives its pattern the /d. MSGRCV, 0x0155, has e in five slots.
TEST_F(Expr, OpTable) {
  struct Case {
    Op op;
    const char* name;
    // At two bits a slot, sixteen bits have room for eight slots.
    std::uint16_t marks;
  };
  // marks: e 01, l 11, - 00, two bits a slot from the lowest up
  static const Case cases[] = {
      {Op::NULL_, "NULL", 0x0000},   {Op::REPEAT, "REPEAT", 0x0007}, {Op::AELEM, "AELEM", 0x0004},
      {Op::SPLIT, "SPLIT", 0x0011},  {Op::LSLICE, "LSLICE", 0x003C}, {Op::MSGRCV, "MSGRCV", 0x0155},
      {Op::EOF_, "EOF", 0x0001},     {Op::VEXA_GETCD, "VEXA_GETCD", 0x0000},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.name, op_name(c.op));
    EXPECT_EQ(c.marks, op_marks(c.op)) << c.name;
  }
  // The kind names must match the enumerators, since the tree dumps and the lvalue messages print
  // them.
  EXPECT_STREQ("A_NULL", arg_kind_name(ArgKind::A_NULL));
  EXPECT_STREQ("LARYSTAB", arg_kind_name(ArgKind::LARYSTAB));
  EXPECT_STREQ("LENSTAB", arg_kind_name(ArgKind::LENSTAB));
}

// The array that a foreach list is copied into has a generated name and lives as long as the
// assignment that fills it. Freeing that assignment removes the array from the symbol tables, but
// only once the evaluator has changed ASSIGN into AASSIGN.
TEST_F(Expr, HiddenForeachArrayGoesWithItsAssignment) {
  Symbol* hidden = symbol_array(symbol_generate());
  // A copy of the name, because it is needed for the lookup after the symbol has been taken out of
  // its table.
  std::string name(symbol_name(hidden));
  ExprNode* node = assign(op1(Op::ARRAY, build_item(ArgKind::STAB, hidden)), build_list(comma(num(1), num(2))));
  EXPECT_EQ("ASSIGN(LEXPR/l LARRAY(STAB/d " + name + "), EXPR/l LIST(SINGLE/l \"1\", SINGLE/l \"2\"))", tree_dump(node));
  // Not yet run: the assignment was never rewritten, the array stays.
  ExprNode* kept = assign(op1(Op::ARRAY, build_item(ArgKind::STAB, hidden)), num(1));
  tree_free(kept);
  // The lookup flag 0 asks without creating. With kCreate the check for null further down could
  // never hold.
  EXPECT_EQ(hidden, symbol_lookup(name.c_str(), 0));
  // The evaluator rewrites it on its first run.
  node_set_op(node, Op::AASSIGN);
  tree_free(node);
  EXPECT_EQ(nullptr, symbol_lookup(name.c_str(), 0));
  // The symbol has lost its holder but its memory is still there, so this has to be read before
  // mem_free below.
  EXPECT_EQ(nullptr, hidden->holder);
  // Freeing the tree unlinks the symbol without releasing it, which leaves that to the test.
  mem_free(hidden);  // detached from every table
}

// Compares addresses and never reads through p, so it may be asked about a pattern that has
// already been freed.
bool listed(SymbolTable* table, PatternOp* p) {
  for (PatternOp* q = table->pattern_list; q; q = q->next)
    if (q == p) return true;
  return false;
}

// A pattern is listed in the package that was current when it was made, which need not be the
// current one when it is freed. An entry left in any list would be a dangling pointer.
TEST_F(Expr, FreedPatternsLeaveEveryPackage) {
  SymbolTable* main = g_symbols.main_table;
  Symbol* package = sym("'_ExprTestPackage");
  // The package's table is made only if it is not there yet, since the symbol outlives the test
  // and may already have one.
  if (!package->hash_slot) package->hash_slot = hash_new(0);
  SymbolTable* other = package->hash_slot;
  // This one belongs to no tree. It shares the main list with p_main, so it shows that taking out
  // one pattern leaves its neighbour linked.
  PatternOp* stays = new_pattern();
  ExprNode* in_main = bind_match(Op::MATCH, var("x"), var("re"));
  // Slot 2 of a match holds the pattern. The pointer is fetched now because the node will be gone
  // when the list is checked.
  PatternOp* p_main = node_arg(in_main, 2).payload.pattern;
  // Must be set before the binding, which creates the run-time pattern and files it under the
  // current package.
  g_symbols.current_package = other;
  ExprNode* in_other = bind_match(Op::MATCH, var("x"), var("re"));
  // Back to main before anything is freed, so the pattern of the other package has to be found
  // from outside that package.
  g_symbols.current_package = main;
  PatternOp* p_other = node_arg(in_other, 2).payload.pattern;
  ASSERT_TRUE(listed(main, p_main));
  ASSERT_TRUE(listed(other, p_other));
  tree_free(in_other);
  tree_free(in_main);
  EXPECT_FALSE(listed(main, p_main));
  EXPECT_FALSE(listed(other, p_other));
  EXPECT_TRUE(listed(main, stays));
  // Freed directly, as no tree owns it; that too must take it off the list.
  pattern_free(stays);
  EXPECT_FALSE(listed(main, stays));
}

// Statement lists as the statement constructors build them.
Command* expression_statement(ExprNode* e) { return stmt_simple(StmtKind::S_EXPR, nullptr, e, nullptr); }

// The shapes the freeing cases are there for.
bool any_shape(Command*) { return true; }
// True if the body of the first while statement forms a ring, its last statement linked back to
// its first. A foreach puts a filling statement in front, so the loop is searched for.
bool closed_loop(Command* list) {
  Command* loop = list;
  while (loop && loop->kind != StmtKind::S_WHILE) loop = loop->next;
  if (!loop || !loop->part1.block) return false;
  // Starts one past the first statement, or the walk would end at once. A body of one statement
  // linked to itself passes without a step.
  Command* s = loop->part1.block->next;
  // The limit of 100 steps ends the walk on a ring that never comes back to the first statement.
  // An open list ends at null, which the comparison below turns into false.
  for (int steps = 0; s && s != loop->part1.block && steps < 100; ++steps) s = s->next;
  return s == loop->part1.block;
}
// A flip-flop counts two operands but keeps two statements in slots 3 and 4, beyond its count.
// Code that goes by node_count alone would miss them.
bool flip_copies(Command* list) {
  ExprNode* c = list->condition;
  // The kind is tested before the payload is read as a command, since payload.cmd is meaningful
  // only for a CMD argument.
  return c && node_count(c) == 2 && arg_kind(node_arg(c, 3)) == ArgKind::CMD && node_arg(c, 3).payload.cmd &&
         node_arg(c, 4).payload.cmd;
}
// The statement must have changed its kind and also carry a table, so the case does not pass on an
// unconverted chain of tests.
bool num_switch(Command* list) { return list->kind == StmtKind::S_NUM_SWITCH && list->part1.table; }

// Each row builds a list, checks that it really has the shape in question and frees it. For closed
// loops the point is that freeing ends at all: following next until null would go round forever.
TEST_F(Expr, StatementListsAreFreed) {
  struct Case {
    const char* source;
    Command* (*build)();
    // Rows that give no check of their own get this default, which accepts any list.
    bool (*shape)(Command*) = any_shape;
  };
  static const Case cases[] = {
      {"$a; $b;", [] { return block_finish(stmt_append(expression_statement(var("a")), expression_statement(var("b")))); }},
      {"L: while ($x) { $y; next; } continue { $z; }",
       [] {
         // A body with next together with a continue block, so the loop has both of its blocks to
         // free.
         Command* body = stmt_append(expression_statement(var("y")), expression_statement(build_op(Op::NEXT, 0)));
         Command* loop = stmt_compound(StmtKind::S_WHILE, var("x"), block_finish(body), block_finish(expression_statement(var("z"))));
         return block_finish(loop_close(stmt_set_label(save_text("L"), loop)));
       },
       closed_loop},
      {"while ($x) {} continue { $z; }",
       [] {
         // The body is null here, so the row asks for no shape: closed_loop needs a body to walk.
         Command* loop = stmt_compound(StmtKind::S_WHILE, var("x"), nullptr, block_finish(expression_statement(var("z"))));
         return block_finish(loop_close(loop));
       }},
      {"foreach $i (1, 2) { $y; }",
       [] {
         // One hidden array serves both the statement that fills it and the loop that reads it, so
         // two trees in the list point to the same symbol.
         Symbol* hidden = symbol_array(symbol_generate());
         Command* fill = expression_statement(assign(op1(Op::ARRAY, build_item(ArgKind::STAB, hidden)), build_list(comma(num(1), num(2)))));
         Command* loop = stmt_foreach(sym("i"), stmt_compound(StmtKind::S_WHILE, op1(Op::ARRAY, build_item(ArgKind::STAB, hidden)),
                                                              block_finish(expression_statement(var("y"))), nullptr));
         // The filling statement must come before the loop. It has never run, so its operator is
         // still ASSIGN and freeing the list leaves the hidden array alone.
         return block_finish(stmt_append(fill, loop_close(loop)));
       },
       closed_loop},
      {"{ $a; } continue { $b; }",
       [] {
         return block_finish(stmt_compound(StmtKind::S_BLOCK, nullptr, block_finish(expression_statement(var("a"))),
                                           block_finish(expression_statement(var("b")))));
       }},
      {"if ($x) { $a; } elsif ($y) { $b; } else { $c; }",
       [] {
         // The elsif part is built first because stmt_if_chain takes it as a finished statement.
         Command* elsif = stmt_compound(StmtKind::S_ELSIF, var("y"), block_finish(expression_statement(var("b"))),
                                        block_finish(expression_statement(var("c"))));
         return block_finish(stmt_if_chain(StmtKind::S_IF, var("x"), block_finish(expression_statement(var("a"))), elsif));
       }},
      {"print if 5..7; (a flip-flop with its copies)",
       [] {
         Command* s = stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, op1(Op::PRINT, var("_")));
         // Four slots are asked for and two operands given; the spare two are filled with the
         // copies that flip_copies looks for.
         return block_finish(stmt_add_cond(s, build_op(Op::FLIP_OR_RANGE, 4, num(5), num(7))));
       },
       flip_copies},
      {"print if /a/../b/; (flip-flop of matches)",
       [] {
         Command* s = stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, op1(Op::PRINT, var("_")));
         // Two patterns of their own, both on the package's list, now sit below a flip-flop whose
         // operands are also held as copies.
         ExprNode* from = build_match(Op::MATCH, var("_"), new_pattern());
         ExprNode* to = build_match(Op::MATCH, var("_"), new_pattern());
         return block_finish(stmt_add_cond(s, build_op(Op::FLIP_OR_RANGE, 4, from, to)));
       },
       flip_copies},
      {"a run of == tests becoming a switch",
       [] {
         // stmt_append has to accept null as the list so far, which the first round of the loop
         // passes in.
         Command* list = nullptr;
         // Three tests of the same $n against the constants 1, 2 and 3. When block_finish returns,
         // the run has become one numeric switch at the head of the list.
         for (int v = 1; v <= 3; ++v)
           list = stmt_append(list, stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, var("y")),
                                                  op2(Op::EQ, var("n"), num(v))));
         return block_finish(list);
       },
       num_switch},
      {"a block in an expression", [] { return expression_statement(build_block_item(block_finish(expression_statement(var("a"))))); }},
  };
  for (const Case& c : cases) {
    Command* list = c.build();
    // Stops the test on null, because the shape checks read through the pointer.
    ASSERT_NE(nullptr, list) << c.source;
    EXPECT_TRUE(c.shape(list)) << c.source;
    stmt_list_free(list);
    EXPECT_EQ(0, g_parser.error_count) << c.source;
  }
  // An empty list is null, and freeing it must do nothing.
  stmt_list_free(nullptr);
}

}  // namespace
