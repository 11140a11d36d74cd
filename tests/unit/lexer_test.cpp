// lexer_test.cpp: the token streams the lexer makes of short texts: the
// term-or-operator readings of / ? < % * & + - ., file tests, words against
// keywords and the BAREWORD after print and sort, variable names and the
// ${...} rewrite, the -n/-p/-d wrappers and their closing text, __END__ and
// DATA, ^D/^Z, line directives, the comma check, the "Unrecognized
// character" warning, "Missing right bracket", the pending statement line
// and the hand-over of a "#!" line to another program. Numbers, quoted texts
// and patterns are the scanners' own tests; here only the routing to them is
// checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "lexer/lexer_internal.h"
#include "platform/platform.h"
#include "values/values.h"
#include "test_support.h"

namespace {

// Gives token codes the names used in the expected streams; show calls it for codes that do not
// stand for a character. The cases are generated from tokens.def, so a token added there is named
// without a change here, while END_OF_INPUT and ERROR_TOKEN are listed by hand. An unknown code
// gives "?" and so shows up as a mismatch in the comparison.
const char* token_name(int token) {
  switch (token) {
    case END_OF_INPUT: return "END";
    case ERROR_TOKEN: return "ERROR_TOKEN";
#define TOKEN(name, code) case code: return #name;
#include "lexer/tokens.def"
#undef TOKEN
    default: return "?";
  }
}

// The names are laid out in the order of op_table.def, which has to be the order of the Op values
// for the index to fit. A value outside the table gives "?" instead of reading past it.
const char* op_text(std::int32_t op) {
  static const char* const kNames[] = {
#define OP(id, name, marks) name,
#include "parser/op_table.def"
#undef OP
  };
  return op >= 0 && op < static_cast<std::int32_t>(Op::COUNT_) ? kNames[op] : "?";
}

// Lists the tokens whose integer value is an operator number, which show then prints as in
// ADD_OP(SUBTRACT). Other tokens use that field differently, KW_IF for a line number for example,
// so a new token that carries an operator has to be added here to have it shown.
bool carries_op(int token) {
  switch (token) {
    case LOOP_EXIT: case ARRAY_LIST_FUNC: case LVALUE_FUNC: case LIST_FUNC: case FILE_FUNC: case FILE_FUNC_EXPR:
    case FILE_FUNC_EXPR2: case FILE_FUNC_EXPR3: case FILE_FUNC_HANDLES: case FILE_FUNC_HANDLES_EXPR3:
    case FUNC_NOARG: case FUNC_PAREN1: case FUNC_ARGS2: case FUNC_ARGS2_OR_3: case FUNC_ARGS3: case FUNC_ARGS4:
    case FUNC_ARGS5: case HASH_FUNC: case HASH_FUNC3: case FUNC_EXPR_LIST: case FILE_TEST: case REL_OP:
    case EQ_OP: case MUL_OP: case ADD_OP: case LIST_OP: case UNARY_FUNC:
      return true;
    default:
      return false;
  }
}

// "a'b" for a symbol outside main, control characters as ^X.
std::string symbol_text(Symbol* s) {
  ScalarValue* full = scalar_new(0);
  symbol_full_name(full, s);
  std::string name(scalar_view(full));
  scalar_free(full);
  // Position 0 makes this a prefix test: only a leading "main'" of 5 characters is cut, so $main'x
  // prints as $x while $a'b keeps its package.
  if (name.rfind("main'", 0) == 0) name.erase(0, 5);
  std::string out;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      out += '^';
      // Adding 64 turns a control character into its letter: 0x17 becomes 0x57, so the variable
      // prints as ^W.
      out += static_cast<char>(c + 64);
    } else {
      out += c;
    }
  }
  return out;
}

// One token as the tables below write it.
std::string show(int token) {
  // A reference to the lexer's one current value, so a token has to be shown before the next call
  // of next_token replaces it.
  const TokenValue& v = g_lex.value;
  // Single-character tokens use the character's own code and print as themselves, such as ";" or
  // "{".
  if (token > 1 && token < 256) return std::string(1, static_cast<char>(token));
  std::string out = token_name(token);
  if (carries_op(token)) return out + "(" + op_text(v.integer) + ")";
  switch (token) {
    case BAREWORD: {
      out += "(" + std::string(v.text ? v.text : "") + ")";
      // The lexer hands over the word as heap text, and it is freed once copied. A BAREWORD can
      // therefore be shown only once, and a test that does not use show has to free the text
      // itself.
      mem_free(v.text);
      return out;
    }
    case SCALAR_VAR: return out + "($" + symbol_text(v.symbol) + ")";
    case ARRAY_LAST_INDEX: return out + "($#" + symbol_text(v.symbol) + ")";
    case ARRAY_VAR: return out + "(@" + symbol_text(v.symbol) + ")";
    case HASH_VAR: return out + "(%" + symbol_text(v.symbol) + ")";
    case GLOB_VAR: return out + "(*" + symbol_text(v.symbol) + ")";
    default: return out;
  }
}

// The tokens up to the end of the input (at most 200), space-separated.
std::string tokens() {
  std::string out;
  // The limit ends the test with a wrong stream, and not a hang, should the lexer fail to reach
  // the end of its input.
  for (int i = 0; i < 200; ++i) {
    int token = next_token();
    if (token == END_OF_INPUT) break;
    if (!out.empty()) out += ' ';
    out += show(token);
  }
  return out;
}

struct Captured {
  std::string message;
};
// Global because the unwind hook is a plain function pointer and has no other way to pass the
// message back to the test.
Captured g_captured;

// Installed as the diagnostics' unwind hook by tokens_catching. The message is copied before the
// throw, and the exception itself carries only a 0, so g_captured is where the text is found.
[[noreturn]] void capture_unwind(const char* message, std::size_t length) {
  g_captured.message.assign(message, length);
  throw EvalUnwind{0};
}

// Runs the lexer over the current input with fatal errors caught; returns
// the tokens before the error, and the error's text in g_captured.
std::string tokens_catching() {
  // Cleared first, so an input without a fatal error leaves "", which CommaCheck takes to mean
  // accepted.
  g_captured.message.clear();
  int saved = g_diag.in_eval;
  // With in_eval set, a fatal error goes to the unwind hook instead of ending the test program.
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = capture_unwind;
  std::string out;
  try {
    out = tokens();
  } catch (const EvalUnwind&) {
  }
  // Only in_eval is put back here; the hook stays installed until TearDown restores the whole of
  // g_diag.
  g_diag.in_eval = saved;
  return out;
}

// Returns the text of $@, where the parse errors of these tests are found, or "" when the variable
// does not exist yet.
std::string error_variable() {
  Symbol* at = symbol_lookup("@", 0);
  return at ? std::string(scalar_view(at->scalar_slot)) : std::string();
}

// Resets the compile and driver state for each test and offers two ways to feed the lexer:
// start_string gives one buffer without a stream, start_script a stream read line by line. The two
// differ in line counting and in what happens at the end of input, so the choice is part of what a
// test checks.
class Lexer : public ::testing::Test {
 public:
  void SetUp() override {
    reset_compile_state("test.qz");
    reset_driver_script("test.qz");
    // No command line by default. The tests of "#!" lines set their own, since the program name
    // decides whether such a line hands the script over.
    g_driver.argc = 0;
    g_driver.argv = nullptr;
    g_parser.lookahead = 0;
    g_lex.study_count = 0;
    g_lex.vec_seen = false;
    // Taken after the resets, so TearDown brings back the freshly reset diagnostics and also
    // removes a hook set by tokens_catching.
    saved_diag_ = g_diag;
    buffer_ = scalar_new(80);
  }
  void TearDown() override {
    close_lex_stream();
    g_lex.in_eval = false;
    g_diag = saved_diag_;
    driver_switches_off();
  }

  // The text as the lexer sees an eval string: one buffer, no stream.
  void start_string(const std::string& text) { lex_start_string(buffer_, text); }

  // The text as a script file read line by line.
  void start_script(const std::string& text) {
    g_parser.compiling.line = 0;
    ASSERT_TRUE(lex_start_script(buffer_, text)) << text;
  }

  ScalarValue* buffer_ = nullptr;
  DiagState saved_diag_;
};

struct StreamCase {
  const char* text;
  const char* expected;
};

// Walks a table of texts and their token streams, as eval strings or as
// script files.
template <std::size_t N>
void expect_streams(Lexer* fixture, bool script, const StreamCase (&cases)[N]) {
  for (const StreamCase& c : cases) {
    // The same text can give different streams in the two modes: at the end of a script file the
    // lexer adds a ";" of its own, so "print;\n" ends in "; ;", while an eval string ends with its
    // last token.
    if (script) {
      fixture->start_script(c.text);
    } else {
      fixture->start_string(c.text);
    }
    EXPECT_EQ(c.expected, tokens()) << c.text;
  }
}

}  // namespace

TEST_F(Lexer, TermOrOperator) {
  // One character gives different tokens depending on whether a term or an operator is expected.
  // "-1" begins with a plain "-" token, while "$a - 1" has ADD_OP(SUBTRACT). In "$a++ + ++$b" the
  // first "++" leaves an operator expected, so the lone "+" becomes ADD_OP(ADD), and the last "++"
  // belongs to $b.
  const StreamCase cases[] = {
      {"$x / 2;", "SCALAR_VAR($x) MUL_OP(DIVIDE) LITERAL ;"},
      // after ";" a term is expected again
      {"$a; /x/; %h;", "SCALAR_VAR($a) ; MATCH_OP ; HASH_VAR(%h) ;"},
      {"print /x/ ? 1 : 0;", "LIST_OP(PRINT) MATCH_OP ? LITERAL : LITERAL ;"},
      // after split an operator is expected: "/" divides, and "x" after it is a word
      {"split /x/;", "KW_SPLIT MUL_OP(DIVIDE) BAREWORD(x) MUL_OP(DIVIDE) ;"},
      {"split(/,/, $s);", "KW_SPLIT ( MATCH_OP , SCALAR_VAR($s) ) ;"},
      {"%h = 1; $a % $b;", "HASH_VAR(%h) = LITERAL ; SCALAR_VAR($a) MUL_OP(MODULO) SCALAR_VAR($b) ;"},
      {"*g = 2 * 3 ** 4;", "GLOB_VAR(*g) = LITERAL MUL_OP(MULTIPLY) LITERAL POWER LITERAL ;"},
      {"&f; & g(1); $a & $b && $c;",
       "AMPERSAND_CALL BAREWORD(f) ; AMPERSAND_CALL BAREWORD(g) ( LITERAL ) ; SCALAR_VAR($a) & SCALAR_VAR($b) "
       "AND_AND SCALAR_VAR($c) ;"},
      {"+1; $a + 1; $a++ + ++$b;",
       "+ LITERAL ; SCALAR_VAR($a) ADD_OP(ADD) LITERAL ; SCALAR_VAR($a) INCREMENT ADD_OP(ADD) INCREMENT "
       "SCALAR_VAR($b) ;"},
      {"-1; $a - 1; $a--;", "- LITERAL ; SCALAR_VAR($a) ADD_OP(SUBTRACT) LITERAL ; SCALAR_VAR($a) DECREMENT ;"},
      {".5; $a . $b; 1 .. 2;", "LITERAL ; SCALAR_VAR($a) ADD_OP(CONCAT) SCALAR_VAR($b) ; LITERAL RANGE_OP LITERAL ;"},
      {"$a ? 1 : 2; ?x?;", "SCALAR_VAR($a) ? LITERAL : LITERAL ; MATCH_OP ;"},
      {"<STDIN>; $a < 1; $a << 2; $a <= 1; $a <=> 1; $a > 1; $a >> 1; $a >= 1;",
       "LITERAL ; SCALAR_VAR($a) REL_OP(LT) LITERAL ; SCALAR_VAR($a) SHIFT_LEFT LITERAL ; SCALAR_VAR($a) REL_OP(LE) "
       "LITERAL ; SCALAR_VAR($a) EQ_OP(NCMP) LITERAL ; SCALAR_VAR($a) REL_OP(GT) LITERAL ; SCALAR_VAR($a) "
       "SHIFT_RIGHT LITERAL ; SCALAR_VAR($a) REL_OP(GE) LITERAL ;"},
      {"$a == $b != $c =~ $d !~ !$e = ~$f;",
       "SCALAR_VAR($a) EQ_OP(EQ) SCALAR_VAR($b) EQ_OP(NE) SCALAR_VAR($c) BIND_MATCH SCALAR_VAR($d) BIND_NOT_MATCH ! "
       "SCALAR_VAR($e) = ~ SCALAR_VAR($f) ;"},
      {"$a || $b | $c ^ $d, [1], {2}",
       "SCALAR_VAR($a) OR_OR SCALAR_VAR($b) | SCALAR_VAR($c) ^ SCALAR_VAR($d) , [ LITERAL ] , { LITERAL }"},
      // "}" leaves the flag alone: after "{1}" an operator is still expected
      {"{1} / 2;", "{ LITERAL } MUL_OP(DIVIDE) LITERAL ;"},
      // ")" and "]" make an operator expected
      {"($a) / 2; $a[1] % 2;",
       "( SCALAR_VAR($a) ) MUL_OP(DIVIDE) LITERAL ; SCALAR_VAR($a) [ LITERAL ] MUL_OP(MODULO) LITERAL ;"},
  };
  expect_streams(this, false, cases);
}

TEST_F(Lexer, FileTests) {
  // What follows the letter decides: "-e $f" is a file test, but in "-exp(1)" more letters follow,
  // so it is a minus and the function exp. The minus has to touch the letter as well, so "$x - e"
  // is a subtraction of a word.
  const StreamCase cases[] = {
      {"-e $f;", "FILE_TEST(FTIS) SCALAR_VAR($f) ;"},
      {"-exp(1);", "- FUNC_PAREN1(EXP) ( LITERAL ) ;"},
      // the file-test reading does not depend on what is expected
      {"$x -e;", "SCALAR_VAR($x) FILE_TEST(FTIS) ;"},
      {"$x - e;", "SCALAR_VAR($x) ADD_OP(SUBTRACT) BAREWORD(e) ;"},
      {"-d _ && -M $f && -B $f && -t STDIN;",
       "FILE_TEST(FTDIR) BAREWORD(_) AND_AND FILE_TEST(FTMTIME) SCALAR_VAR($f) AND_AND FILE_TEST(FTBINARY) "
       "SCALAR_VAR($f) AND_AND FILE_TEST(FTTTY) BAREWORD(STDIN) ;"},
      // a letter that is no file test leaves "-" an operator
      {"-j $f;", "- BAREWORD(j) SCALAR_VAR($f) ;"},
  };
  expect_streams(this, false, cases);
}

TEST_F(Lexer, FileTestsOfTimesCreateTheStartTime) {
  // -e comes first because the symbol, once created, stays: after the -A part a null result could
  // no longer be shown. -A measures an age against the program's start time, held in ^T, which is
  // "\x14".
  start_string("-e $f;");
  tokens();
  EXPECT_EQ(nullptr, symbol_lookup("\x14", 0));
  start_string("-A $f;");
  tokens();
  EXPECT_NE(nullptr, symbol_lookup("\x14", 0));
}

TEST_F(Lexer, WordsAndKeywords) {
  // For "print(1,2), 3;" the "(" comes out before LIST_OP(PRINT), so the parentheses enclose the
  // whole call and ", 3" stays outside it. "length(" gives FUNC_PAREN1 and "length $a" gives
  // UNARY_FUNC; a blank before "(" makes no difference. EQ and eq are both operators, but the
  // mixed Eq is an ordinary word, and a backslash turns a keyword into one.
  const StreamCase cases[] = {
      // a term follows the handle of print and the routine of sort
      {"print STDOUT -1;", "LIST_OP(PRINT) BAREWORD(STDOUT) - LITERAL ;"},
      {"printf STDERR -1;", "LIST_OP(PRINTF) BAREWORD(STDERR) - LITERAL ;"},
      {"foo -1;", "BAREWORD(foo) ADD_OP(SUBTRACT) LITERAL ;"},
      {"sort byname @list;", "LIST_OP(SORT) BAREWORD(byname) ARRAY_VAR(@list) ;"},
      {"sort keys %h;", "LIST_OP(SORT) HASH_FUNC(KEYS) HASH_VAR(%h) ;"},
      {"sort reverse @a;", "LIST_OP(SORT) BAREWORD(reverse) ARRAY_VAR(@a) ;"},
      // a list operator before "(" gives "(" first and is then read again
      {"print(1,2), 3;", "( LIST_OP(PRINT) LITERAL , LITERAL ) , LITERAL ;"},
      {"print (1,2), 3;", "( LIST_OP(PRINT) LITERAL , LITERAL ) , LITERAL ;"},
      {"print(STDOUT -1);", "( LIST_OP(PRINT) BAREWORD(STDOUT) - LITERAL ) ;"},
      {"sort(byname @a);", "( LIST_OP(SORT) BAREWORD(byname) ARRAY_VAR(@a) ) ;"},
      {"print(sort(@a));", "( LIST_OP(PRINT) ( LIST_OP(SORT) ARRAY_VAR(@a) ) ) ;"},
      {"return (1);", "LIST_OP(RETURN) ( LITERAL ) ;"},
      {"$a EQ $b; $a eq $b; $a cmp $b; $a LT $b; $a ge $b; Eq;",
       "SCALAR_VAR($a) EQ_OP(SEQ) SCALAR_VAR($b) ; SCALAR_VAR($a) EQ_OP(SEQ) SCALAR_VAR($b) ; SCALAR_VAR($a) "
       "EQ_OP(SCMP) SCALAR_VAR($b) ; SCALAR_VAR($a) REL_OP(SLT) SCALAR_VAR($b) ; SCALAR_VAR($a) REL_OP(SGE) "
       "SCALAR_VAR($b) ; BAREWORD(Eq) ;"},
      {"$a x 3; x; xx; x3;", "SCALAR_VAR($a) MUL_OP(REPEAT) LITERAL ; BAREWORD(x) ; BAREWORD(xx) ; BAREWORD(x3) ;"},
      {"length($a); length $a; length ($a);",
       "FUNC_PAREN1(LENGTH) ( SCALAR_VAR($a) ) ; UNARY_FUNC(LENGTH) SCALAR_VAR($a) ; FUNC_PAREN1(LENGTH) ( "
       "SCALAR_VAR($a) ) ;"},
      // a named unary operator expects a term, a fixed function an operator
      {"getpwnam / 2; sqrt /x/;", "FUNC_PAREN1(GPWNAM) MUL_OP(DIVIDE) LITERAL ; UNARY_FUNC(SQRT) MATCH_OP ;"},
      {"M'abc'; S'a'b'; Y'a'b'; Mx;", "MATCH_OP ; SUBST_OP ; TRANS_OP ; BAREWORD(Mx) ;"},
      {"m/a/; s/a/b/; tr/a/b/; y/a/b/;", "MATCH_OP ; SUBST_OP ; TRANS_OP ; TRANS_OP ;"},
      {"'a'; \"b\"; `c`; q(d); qq(e); qx(f); 1; 0x1f;",
       "LITERAL ; LITERAL ; LITERAL ; LITERAL ; LITERAL ; LITERAL ; LITERAL ; LITERAL ;"},
      {"\\if; \\print(1); _foo; __LINE__; __FILE__;",
       "BAREWORD(if) ; BAREWORD(print) ( LITERAL ) ; BAREWORD(_foo) ; LITERAL ; LITERAL ;"},
      {"next LINE; last; redo; goto X; dump;",
       "LOOP_EXIT(NEXT) BAREWORD(LINE) ; LOOP_EXIT(LAST) ; LOOP_EXIT(REDO) ; LOOP_EXIT(GOTO) BAREWORD(X) ; "
       "LOOP_EXIT(DUMP) ;"},
      {"do foo(); do {1};", "KW_DO BAREWORD(foo) ( ) ; KW_DO { LITERAL } ;"},
      {"if (1) {} elsif (2) {} else {} unless until while for foreach continue",
       "KW_IF ( LITERAL ) { } KW_ELSIF ( LITERAL ) { } KW_ELSE { } KW_UNLESS KW_UNTIL KW_WHILE KW_FOR KW_FOR "
       "KW_CONTINUE"},
      {"open select using local delete package pop shift / 2",
       "KW_OPEN KW_SELECT KW_USING KW_LOCAL KW_DELETE KW_PACKAGE KW_POP KW_SHIFT MUL_OP(DIVIDE) LITERAL"},
      {"push splice unshift chop defined undef study keys values each dbmclose dbmopen",
       "ARRAY_LIST_FUNC(PUSH) ARRAY_LIST_FUNC(SPLICE) ARRAY_LIST_FUNC(UNSHIFT) LVALUE_FUNC(CHOP) "
       "LVALUE_FUNC(DEFINED) LVALUE_FUNC(UNDEF) LVALUE_FUNC(STUDY) HASH_FUNC(KEYS) HASH_FUNC(VALUES) "
       "HASH_FUNC(EACH) HASH_FUNC(DBMCLOSE) HASH_FUNC3(DBMOPEN)"},
      {"time eof ioctl recv accept socketpair atan2 index semctl msgrcv grep sprintf",
       "FUNC_NOARG(TIME) FILE_FUNC(EOF) FILE_FUNC_EXPR2(SYSIOCTL) FILE_FUNC_EXPR3(RECV) FILE_FUNC_HANDLES(ACCEPT) "
       "FILE_FUNC_HANDLES_EXPR3(SOCKPAIR) FUNC_ARGS2(ATAN2) FUNC_ARGS2_OR_3(INDEX) FUNC_ARGS4(SEMCTL) "
       "FUNC_ARGS5(MSGRCV) FUNC_EXPR_LIST(GREP) LIST_FUNC(SPRINTF)"},
      {"vexa_init vexa_send 1; vexa_recv vexa_log vexa_getcd",
       "FUNC_NOARG(VEXA_INIT) LIST_OP(VEXA_SEND) LITERAL ; UNARY_FUNC(VEXA_RECV) FILE_FUNC(VEXA_LOG) "
       "FUNC_NOARG(VEXA_GETCD)"},
      {"wantarray; format STDOUT =\n", "LITERAL ; KW_FORMAT BAREWORD(STDOUT) = FORMAT_LINES"},
      // the name of a format is a word even when it is a keyword
      {"format if =\n.\n", "KW_FORMAT BAREWORD(if) = FORMAT_LINES ADD_OP(CONCAT)"},
  };
  expect_streams(this, false, cases);
}

TEST_F(Lexer, VariableNames) {
  // "${abc}" is just $abc, while "${a[1]}" holds more than a name and comes out as a parenthesised
  // element. "$12ab" shows that a name starting with a digit takes digits only: it gives $12 and
  // then the word ab.
  const StreamCase cases[] = {
      {"$#a;", "ARRAY_LAST_INDEX($#a) ;"},
      {"$#;", "SCALAR_VAR($#) ;"},
      {"$#{a};", "SCALAR_VAR($#) { BAREWORD(a) } ;"},
      {"${abc};", "SCALAR_VAR($abc) ;"},
      {"${a[1]};", "( SCALAR_VAR($a) [ LITERAL ] ) ;"},
      {"@{b{2}};", "( ARRAY_VAR(@b) { LITERAL } ) ;"},
      // "%" and "*" take the name and do not re-read the braces
      {"%{h};", "HASH_VAR(%h) ;"},
      {"$'; $a'b; $main'x;", "SCALAR_VAR($') ; SCALAR_VAR($a'b) ; SCALAR_VAR($x) ;"},
      {"$1; $12ab; $^W; $^; $_; @_;",
       "SCALAR_VAR($1) ; SCALAR_VAR($12) BAREWORD(ab) ; SCALAR_VAR($^W) ; SCALAR_VAR($^) ; SCALAR_VAR($_) ; "
       "ARRAY_VAR(@_) ;"},
  };
  expect_streams(this, false, cases);
}

TEST_F(Lexer, BracedExpressionIsRewrittenInPlace) {
  // "${a[1]}" and "($a[1])" are both 7 characters long, which is why the rewrite can be done
  // inside the line without moving the text after it.
  start_string("${a[1]};");
  tokens();
  EXPECT_EQ("($a[1]);", std::string(scalar_view(buffer_)));
  // no marker is left behind by a list operator's parenthesis
  start_string("print(1);");
  tokens();
  EXPECT_EQ("print(1);", std::string(scalar_view(buffer_)));
}

TEST_F(Lexer, VariablesCreateTheirAggregates) {
  // "@a" and "$#l" both need an array and "%h" a hash. The last check shows that a sigil creates
  // only its own kind: h gets no array.
  start_string("@a; %h; $#l;");
  tokens();
  EXPECT_NE(nullptr, symbol_lookup("a", 0)->array_slot);
  EXPECT_NE(nullptr, symbol_lookup("h", 0)->hash_slot);
  EXPECT_NE(nullptr, symbol_lookup("l", 0)->array_slot);
  EXPECT_EQ(nullptr, symbol_lookup("h", 0)->array_slot);
}

TEST_F(Lexer, UnclosedBracesAndLoneSigils) {
  // errors is the count kept by the parser and message the text left in $@. Both are compared,
  // because an ERROR_TOKEN can come without either.
  struct Case {
    const char* text;
    const char* expected;
    int errors;
    const char* message;
  };
  // An unclosed brace is reported by the lexer itself and counted. A lone sigil at the end gives
  // only the token, with no message and a count of 0.
  const Case cases[] = {
      {"${a[1]", "ERROR_TOKEN", 1, "Missing right bracket in file test.qz at line 1, next token \"${a[1]\"\n"},
      {"@{a", "ERROR_TOKEN", 1, "Missing right bracket in file test.qz at line 1, next token \"@{a\"\n"},
      // a sigil at the very end names nothing and never reads past the text
      {"$a = $", "SCALAR_VAR($a) = ERROR_TOKEN", 0, ""},
      {"1 + @", "LITERAL ADD_OP(ADD) ERROR_TOKEN", 0, ""},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so that a message from the row before cannot be taken for one of this
    // row.
    scalar_set_string(symbol_lookup("@", lookup_flag::kCreate)->scalar_slot, "");
    g_parser.error_count = 0;
    start_string(c.text);
    EXPECT_EQ(c.expected, tokens()) << c.text;
    EXPECT_EQ(c.errors, g_parser.error_count) << c.text;
    EXPECT_EQ(c.message, error_variable()) << c.text;
  }
}

TEST_F(Lexer, OverlongIdentifiers) {
  // 300 characters are more than a name may have. The first 259 are kept and one error is counted,
  // and the ";" that comes next shows that the other 41 were skipped and not read as a second
  // word.
  const std::string word(300, 'w');
  for (const std::string& text : {word + ";", "$" + word + ";"}) {
    g_parser.error_count = 0;
    start_string(text);
    int token = next_token();
    EXPECT_EQ(1, g_parser.error_count);
    EXPECT_NE(std::string::npos, error_variable().find("Identifier too long in file test.qz at line 1"));
    // The two texts give different tokens: the plain word carries its name as text, while the one
    // with "$" carries a symbol whose name has to be asked for.
    EXPECT_EQ(std::string(259, 'w'), token == BAREWORD ? std::string(g_lex.value.text) : symbol_text(g_lex.value.symbol));
    if (token == BAREWORD) mem_free(g_lex.value.text);
    EXPECT_EQ(';', next_token()) << "the whole word is consumed";
  }
}

TEST_F(Lexer, LoopWrappers) {
  // p chooses loop_p over loop_n, l turns on line_ending and a turns on autosplit. injected and
  // closing are the buffer's contents before the script's first line and after its last.
  struct Case {
    bool p, l, a;
    const char* injected;
    const char* closing;
    const char* expected;
  };
  const Case cases[] = {
      {false, false, false, "line: while (<>) {", ";}",
       "BAREWORD(line) : KW_WHILE ( LITERAL ) { LIST_OP(PRINT) ; ; }"},
      {true, false, false, "line: while (<>) {", ";}continue{print;}",
       "BAREWORD(line) : KW_WHILE ( LITERAL ) { LIST_OP(PRINT) ; ; } KW_CONTINUE { LIST_OP(PRINT) ; }"},
      {false, true, true, "line: while (<>) {chop;@F=split(' ');", ";}",
       "BAREWORD(line) : KW_WHILE ( LITERAL ) { LVALUE_FUNC(CHOP) ; ARRAY_VAR(@F) = KW_SPLIT ( LITERAL ) ; "
       "LIST_OP(PRINT) ; ; }"},
  };
  for (const Case& c : cases) {
    g_driver.loop_n = !c.p;
    g_driver.loop_p = c.p;
    g_driver.line_ending = c.l;
    g_driver.autosplit = c.a;
    start_script("print;\n");
    // One token is taken on its own because the buffer then still holds the injected loop header;
    // further reading replaces it with the script's own line.
    std::string first = show(next_token());
    EXPECT_EQ(c.injected, std::string(scalar_view(buffer_)));
    std::string rest = tokens();
    // For "print;\n" the script gives LIST_OP(PRINT) and one ";", and the closing ";}" adds the
    // second ";" and the "}".
    EXPECT_EQ(c.expected, first + " " + rest);
    EXPECT_EQ(c.closing, std::string(scalar_view(buffer_)));
    EXPECT_FALSE(g_driver.loop_n || g_driver.loop_p) << "the closing text comes once";
    // With the switches cleared by the closing text, another call finds nothing more to add and
    // gives the end again.
    EXPECT_EQ(END_OF_INPUT, next_token());
  }
}

TEST_F(Lexer, EndOfScript) {
  // The last ";" of most rows is the one the lexer adds at the end. In "print\x04;" the control
  // character ends the input before the script's own ";" is reached, so only the added one
  // appears, while "print;\x1a junk" has both. A carriage return within a line is passed over like
  // a blank, so "/" after $a still divides.
  const StreamCase cases[] = {
      {"print;\n", "LIST_OP(PRINT) ; ;"},
      {"print", "LIST_OP(PRINT) ;"},
      {"print;\n__END__\nprint 2;\n", "LIST_OP(PRINT) ; ;"},
      {"print;\x1a junk\nprint 2;\n", "LIST_OP(PRINT) ; ;"},
      {"print\x04;\n", "LIST_OP(PRINT) ;"},
      {"$a\r\n/\r2;\r\n", "SCALAR_VAR($a) MUL_OP(DIVIDE) LITERAL ; ;"},
      {"# comment\n$a; # more\n  $b\n", "SCALAR_VAR($a) ; SCALAR_VAR($b) ;"},
  };
  expect_streams(this, true, cases);
}

TEST_F(Lexer, CarriageReturnBeforeNewlineIsDropped) {
  // Only the carriage return directly before the newline goes: of the two after "b" one is left,
  // and the one between "a" and "b" stays too.
  start_script("a\rb\r\r\nc\r\n");
  next_token();
  EXPECT_EQ("a\rb\r\n", std::string(scalar_view(buffer_)));
}

TEST_F(Lexer, EndMarkerHandsTheStreamToData) {
  // with DATA named by the script, the rest of the file is read through it
  start_script("print;\n__END__\nrest one\nrest two\n");
  // Creating the symbol plays the part of a script that mentions DATA. It has to be done before
  // tokens() reaches __END__, since that is when the stream is handed over.
  symbol_lookup("DATA", lookup_flag::kCreate);
  // Kept aside because the hand-over sets g_lex.stream to null, and the test has to show that the
  // handle received this same stream.
  IoStream* stream = g_lex.stream;
  EXPECT_EQ("LIST_OP(PRINT) ; ;", tokens());
  EXPECT_EQ(nullptr, g_lex.stream);
  IoHandle* io = symbol_lookup("DATA", 0)->io_slot;
  ASSERT_NE(nullptr, io);
  EXPECT_EQ(stream, io->in_stream);
  EXPECT_EQ('<', io->type);
  ScalarValue* line = scalar_new(0);
  // Reading goes on with the line after the marker: the lexer has consumed __END__ itself and
  // nothing beyond it.
  EXPECT_NE(nullptr, scalar_read_line(line, io->in_stream, 0));
  EXPECT_EQ("rest one\n", std::string(scalar_view(line)));
  scalar_free(line);
  // The lexer no longer owns the stream, so TearDown would not close it. The handle's pointer is
  // cleared after the free, because the symbol table outlives this test.
  io_stream_close(stream);
  io_stream_free(stream);
  io->in_stream = nullptr;
}

TEST_F(Lexer, EndMarkerStillClosesTheLoop) {
  // __END__ goes through the same ending as a real end of file; without that the injected while
  // loop would be left without its "}".
  g_driver.loop_n = true;
  start_script("print;\n__END__\nprint 2;\n");
  EXPECT_EQ("BAREWORD(line) : KW_WHILE ( LITERAL ) { LIST_OP(PRINT) ; ; }", tokens());
}

TEST_F(Lexer, DebuggerLineAndKeptLines) {
  g_driver.debugger = true;
  // A null value makes the debugger use its default first line, which is the require statement at
  // the head of the expected stream.
  env_set("SKUADB", nullptr, 0);
  start_script("print;\n$a;\n");
  EXPECT_EQ("UNARY_FUNC(REQUIRE) LITERAL ; LIST_OP(PRINT) ; SCALAR_VAR($a) ; ;", tokens());
  // The debugger keeps the source in the array of the file's symbol, indexed by line number.
  // "print;\n" is at 1, so the injected first line takes no number away from the script.
  ArrayValue* lines = g_parser.compiling.file->array_slot;
  ASSERT_NE(nullptr, lines);
  EXPECT_EQ("print;\n", std::string(scalar_view(array_fetch(lines, 1, false))));
  EXPECT_EQ("$a;\n", std::string(scalar_view(array_fetch(lines, 2, false))));
  // The 4 is the length of "$x=1". This text replaces the default line; one ";" of the result ends
  // it, and the other is added at the end of the empty script.
  env_set("SKUADB", "$x=1", 4);
  start_script("");
  EXPECT_EQ("SCALAR_VAR($x) = LITERAL ; ;", tokens());
  // The variable belongs to the process environment, so it is removed again for the tests that
  // follow.
  env_set("SKUADB", nullptr, 0);
}

TEST_F(Lexer, LineNumbersAndLineValues) {
  start_script("\n\nif ($a) {\n  while\n}\n");
  EXPECT_EQ(KW_IF, next_token());
  EXPECT_EQ(3, g_lex.value.integer);
  // Steps over "(", $a and ")", whose values are not looked at here.
  next_token();
  next_token();
  next_token();
  EXPECT_EQ('{', next_token());
  EXPECT_EQ(3, g_lex.value.integer);
  EXPECT_EQ(KW_WHILE, next_token());
  EXPECT_EQ(4, g_lex.value.integer);
  EXPECT_EQ(4, lex_line());
  // in an eval string a line feed or a comment counts a line
  start_string("1 # note\n\n$x");
  EXPECT_EQ(LITERAL, next_token());
  EXPECT_EQ(1, lex_line());
  EXPECT_EQ(SCALAR_VAR, next_token());
  EXPECT_EQ(3, lex_line());
}

TEST_F(Lexer, PositionLiterals) {
  start_script("\n__LINE__ __FILE__\n");
  ASSERT_EQ(LITERAL, next_token());
  ExprNode* line = g_lex.value.node;
  // The literal's text is in the node's argument 1. __LINE__ stands after one newline, so its
  // value is the string "2".
  EXPECT_EQ("2", std::string(scalar_view(node_arg(line, 1).payload.scalar)));
  ASSERT_EQ(LITERAL, next_token());
  EXPECT_EQ("test.qz", std::string(scalar_view(node_arg(g_lex.value.node, 1).payload.scalar)));
  EXPECT_EQ(ArgKind::SINGLE, arg_kind(node_arg(g_lex.value.node, 1)));
}

TEST_F(Lexer, PendingStatementLine) {
  constexpr LineNumber kNone = kNoPendingLine;
  struct Case {
    const char* text;
    // The length of this list also says how many tokens are taken from the text, so a row may stop
    // before the end of the script.
    std::vector<LineNumber> after_each;  // the pending line after each token
  };
  const Case cases[] = {
      // a statement over several lines keeps the line where it began
      {"$a =\n  1;\n", {1, 1, 1, 1}},
      // "{" before a blank or "#" starts afresh; before anything else it does not
      {"$a;\n{ $b\n", {1, 1, kNone, 2}},
      {"$a;\n{#\n$b\n", {1, 1, kNone, 3}},
      {"$a;\n{$b\n", {1, 1, 1, 1}},
      // return does not lower it, its operand does; ")" and "]" do
      {"\nreturn\n1", {kNone, 3}},
      {"\n(\n)", {kNone, 3}},
      {"\nprint", {2}},
      {"\nif", {kNone}},
  };
  for (const Case& c : cases) {
    start_script(c.text);
    for (std::size_t i = 0; i < c.after_each.size(); ++i) {
      int token = next_token();
      // These tokens do not go through show, so the heap text of a word is freed here.
      if (token == BAREWORD) mem_free(g_lex.value.text);
      EXPECT_EQ(c.after_each[i], g_lex.pending_line) << c.text << " token " << i;
    }
  }
}

TEST_F(Lexer, CommaCheck) {
  struct Case {
    const char* text;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {"print STDOUT, 1;", "No comma allowed after filehandle at test.qz line 1.\n"},
      {"print(STDOUT , 1);", "No comma allowed after filehandle at test.qz line 1.\n"},
      {"printf STDERR, 1;", "No comma allowed after filehandle at test.qz line 1.\n"},
      {"print length, 1;", ""},
      {"print wantarray, 1;", ""},
      {"print $x, 1;", ""},
      {"print STDOUT 1, 2;", ""},
      // the fixed list is searched as a text: two blanks before the comma are not in it
      {"print length  , 1;", "No comma allowed after filehandle at test.qz line 1.\n"},
      {"print __FILE__, \"\\n\";", "No comma allowed after filehandle at test.qz line 1.\n"},
      {"sort byname, @list;", "No comma allowed after subroutine name at test.qz line 1.\n"},
      {"sort;", "sort is now a reserved word at test.qz line 1.\n"},
      {"(sort);", "sort is now a reserved word at test.qz line 1.\n"},
      {"sort();", ""},
  };
  for (const Case& c : cases) {
    start_string(c.text);
    // The tokens are dropped because only the message counts. The comma errors are fatal and
    // arrive through the unwind hook, not in $@.
    tokens_catching();
    EXPECT_EQ(c.message, g_captured.message) << c.text;
  }
}

TEST_F(Lexer, UnrecognizedCharacters) {
  struct Case {
    const char* text;
    const char* expected;
    const char* warnings;
  };
  // The warnings give the byte in octal: 0x7f is 127 = 1*64 + 7*8 + 7, so \177, and 0xa8 is 168 =
  // 2*64 + 5*8, so \250. The byte is then skipped and lexing goes on, as the "A" after \202 shows.
  const Case cases[] = {
      {"\x01$a;", "SCALAR_VAR($a) ;", "Unrecognized character \\001 ignored at test.qz line 1.\n"},
      {"$a\x7f;", "SCALAR_VAR($a) ;", "Unrecognized character \\177 ignored at test.qz line 1.\n"},
      // a stray 0xA8 is no parenthesis
      {"\xa8 1", "LITERAL", "Unrecognized character \\250 ignored at test.qz line 1.\n"},
      // outside quoted texts each byte of a double-byte character stands alone
      {"\x82\x41;", "BAREWORD(A) ;", "Unrecognized character \\202 ignored at test.qz line 1.\n"},
  };
  for (const Case& c : cases) {
    start_string(c.text);
    ::testing::internal::CaptureStderr();
    std::string got = tokens();
    std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.expected, got);
    EXPECT_EQ(c.warnings, warnings);
  }
}

TEST_F(Lexer, FailedScannersGiveTheErrorToken) {
  // There is no second "/", so the scanner finds no end to the pattern. Unlike a fatal error this
  // one is counted and put in $@, and next_token returns normally.
  start_string("m/a; 1");
  EXPECT_EQ(ERROR_TOKEN, next_token());
  EXPECT_EQ(1, g_parser.error_count);
  EXPECT_NE(std::string::npos, error_variable().find("Search pattern not terminated"));
}

TEST_F(Lexer, KeywordFlagsAndCounts) {
  start_string("chdir");
  tokens();
  // A chdir without an argument goes to $ENV{HOME}, so the keyword alone has to create the ENV
  // symbol, whether or not the script names it.
  EXPECT_NE(nullptr, symbol_lookup("ENV", 0));
  for (const char* text : {"eval 1", "require 1", "format X =\n"}) {
    // Reset for each text, since otherwise the flag set by eval would hide a failure of require or
    // format.
    g_symbols.all_symbols = false;
    start_string(text);
    tokens();
    EXPECT_TRUE(g_symbols.all_symbols) << text;
  }
  // Both uses of study are counted, with and without an operand, while vec only sets a flag.
  start_string("study; study $x; vec");
  tokens();
  EXPECT_EQ(2, g_lex.study_count);
  EXPECT_TRUE(g_lex.vec_seen);
}

TEST_F(Lexer, SubRecordsItsNameUntilTheSaveStackIsRestored) {
  g_symbols.current_package_name = "pkg";
  start_script("\nsub foo {1}\n");
  // Taken before the token is read, so it marks the save stack as it was before "sub" pushed the
  // old name and line.
  Count level = save_level();
  ASSERT_EQ(KW_SUB, next_token());
  // The token carries that same level, which gives its receiver the point to restore to once the
  // body has been read.
  EXPECT_EQ(level, g_lex.value.integer);
  EXPECT_STREQ("pkg'foo", g_lex.sub_name);
  EXPECT_EQ(2, g_lex.sub_start_line);
  EXPECT_EQ("BAREWORD(foo) { LITERAL } ;", tokens());
  // Undoes what reading "sub" saved: the name goes back to "main" and the start line to 0.
  restorelist(level);
  EXPECT_STREQ("main", g_lex.sub_name);
  EXPECT_EQ(0, g_lex.sub_start_line);
  start_string("sub {1}");
  ASSERT_EQ(KW_SUB, next_token());
  // A sub without a name is recorded as "?", with no package in front.
  EXPECT_STREQ("?", g_lex.sub_name);
  restorelist(level);
}

TEST_F(Lexer, LineDirectivesOfThePreprocessor) {
  struct Case {
    const char* text;
    LineNumber line;   // the line of "$a" after the directive
    const char* file;
  };
  const Case cases[] = {
      {"# 12 \"foo.c\" 2\n$a;\n", 12, "foo.c"},
      {"# line 7 \"bar.qz\"\n$a;\n", 7, "bar.qz"},
      {"# 5 \"<stdin>\"\n$a;\n", 5, "test.qz"},
      {"# 9\n$a;\n", 9, "test.qz"},
  };
  for (const Case& c : cases) {
    g_driver.preprocess = true;
    start_script(c.text);
    EXPECT_EQ(SCALAR_VAR, next_token()) << c.text;
    EXPECT_EQ(c.line, lex_line()) << c.text;
    EXPECT_EQ(c.file, std::string(lex_file_name())) << c.text;
  }
  // without -P such a line is a comment
  g_driver.preprocess = false;
  start_script("# 12 \"foo.c\"\n$a;\n");
  EXPECT_EQ(SCALAR_VAR, next_token());
  EXPECT_EQ(2, lex_line());
}

TEST_F(Lexer, ReadErrorIsFatal) {
  // A directory can be opened for reading, but read then fails, which is an easy way to get a real
  // read error instead of an end of file.
  int fd = ::open("/", O_RDONLY);
  ASSERT_GE(fd, 0);
  scalar_set_string(buffer_, "");
  lex_start(buffer_, io_stream_from_fd(fd, true, false));
  tokens_catching();
  EXPECT_EQ("Error reading skua script \"test.qz\": Is a directory\n", g_captured.message);
}

TEST_F(Lexer, MessagesTakeTheCompilingPosition) {
  start_script("\n\n$a;\n");
  next_token();
  EXPECT_EQ(" at test.qz line 3.\n", std::string(format_message("%s", "")));
}

TEST(LexerKeywords, ClassifyHasNoSideEffects) {
  // expect_term is passed in because the answer can depend on it: "x" is the repeat operator only
  // where an operator is expected and an ordinary word elsewhere.
  struct Case {
    const char* word;
    bool expect_term;
    bool keyword;
  };
  const Case cases[] = {
      {"print", true, true}, {"foo", true, false},     {"x", true, false},      {"x", false, true},
      {"xx", false, false},  {"m", true, true},        {"M'a", true, true},     {"q'a", true, false},
      {"qq", true, true},    {"__LINE__", true, true}, {"__END__", true, true}, {"_x", true, false},
      {"Eq", true, false},   {"EQ", true, true},       {"format", true, true},  {"sub", true, true},
  };
  // Both flags start out false because "format" is among the words, and lexing it for real turns
  // all_symbols on. They still have to be false after all the lookups.
  g_lex.format_pending = false;
  g_symbols.all_symbols = false;
  for (const Case& c : cases) EXPECT_EQ(c.keyword, keyword_classify(c.word, c.expect_term)) << c.word;
  EXPECT_FALSE(g_lex.format_pending);
  EXPECT_FALSE(g_symbols.all_symbols);
}

// "#!" on line 1 naming another program hands the script over to it.
class LexerHashBang : public Lexer {
 protected:
  // Sets up a command line as if skua had been started on script_path, then lexes a script that
  // starts with first_line. If the hand-over succeeds, tokens() does not return, because the
  // process has become the other program.
  void run_with(const std::string& first_line, const std::string& script_path) {
    static char name[] = "/usr/bin/skua";
    argv_ = {name, const_cast<char*>(script_path.c_str()), nullptr};
    g_driver.argc = 2;
    g_driver.argv = argv_.data();
    start_script(first_line + "exit 7\n");
    tokens();
  }
  // A member and not a local, because g_driver.argv points into its storage and has to stay valid
  // while the lexer runs.
  std::vector<char*> argv_;
};

// The lexer never executes "exit 7", so an exit status of 7 shows that /bin/sh ran the script.
// Each case runs in a child process, since the hand-over replaces the process it happens in.
TEST_F(LexerHashBang, AnotherProgramRunsTheScript) {
  std::string path;
  // The script has to exist as a real file, because the other program gets its path and opens it
  // itself; the text given to start_script reaches only the lexer.
  int fd = plat_make_temp("lx", &path);
  ASSERT_GE(fd, 0);
  const char script[] = "exit 7\n";
  ASSERT_EQ(static_cast<ssize_t>(sizeof script - 1), ::write(fd, script, sizeof script - 1));
  ::close(fd);
  // the extra argument reaches the program: -x traces the script
  EXPECT_EXIT(run_with("#! /bin/sh -x\n", path), ::testing::ExitedWithCode(7), "\\+ exit 7");
  // When the program cannot be started, the lexer does not go on with the script itself: it ends
  // with status 2 and this one message.
  EXPECT_EXIT(run_with("#!/nonexistent/prog\n", path), ::testing::ExitedWithCode(2),
              "^Can't exec /nonexistent/prog at test.qz line 1\\.\n$");
  ::unlink(path.c_str());
}

TEST_F(LexerHashBang, ALineNamingSkuaIsAComment) {
  static char name[] = "/usr/bin/skua";
  argv_ = {name, nullptr};
  g_driver.argc = 1;
  g_driver.argv = argv_.data();
  // Names skua itself, so handing the script over would only start the same program again; the
  // line is skipped and lexing starts at $a.
  start_script("#!/usr/bin/skua -w\n$a;\n");
  EXPECT_EQ("SCALAR_VAR($a) ; ;", tokens());
  // under another command name the line is a comment too
  static char other[] = "/usr/bin/other";
  argv_ = {other, nullptr};
  // Taken again, because assigning to the vector may move its storage.
  g_driver.argv = argv_.data();
  start_script("#!/bin/sh\n$a;\n");
  EXPECT_EQ("SCALAR_VAR($a) ; ;", tokens());
}

// A stand-in for the format reader: reads up to the "." line and leaves the
// position at its start, as the reader does.
FormatLine* fake_read_format() {
  if (g_lex.stream) {
    // Stops on the line that begins with "." or at the end of the file, having replaced the buffer
    // with each line on the way.
    while (lex_next_line() && lex_at(0) != '.') {
    }
    g_lex.position = 0;
  } else {
    std::string_view rest(lex_chars(), static_cast<std::size_t>(g_lex.end));
    // The search starts one character back so that a newline just before the position is found
    // too, as in a format without lines. dot + 1 is then the index of the ".".
    std::size_t dot = rest.find("\n.", static_cast<std::size_t>(g_lex.position) - 1);
    g_lex.position = static_cast<std::int32_t>(dot + 1);
  }
  // Any recognisable address will do: the test only compares the pointer with the token's value
  // and does not read through it.
  return reinterpret_cast<FormatLine*>(&g_lex);
}

TEST_F(Lexer, FormatLinesComeFromTheFormatReader) {
  g_lex_hooks.read_format = fake_read_format;
  start_script("format X =\n@<<\n$a\n.\n$b;\n");
  for (const char* expected : {"KW_FORMAT", "BAREWORD(X)", "="}) EXPECT_EQ(expected, show(next_token()));
  EXPECT_EQ(FORMAT_LINES, next_token());
  EXPECT_EQ(reinterpret_cast<FormatLine*>(&g_lex), g_lex.value.format);
  // After a format from a script file a new statement begins, so a term is expected. The eval
  // string below behaves differently: its "/" is read as DIVIDE.
  EXPECT_TRUE(g_lex.expect_term);
  EXPECT_EQ("SCALAR_VAR($b) ; ;", tokens());
  // from an eval string an operator follows and the pending line is noted
  start_string("format X =\n@<<\n$a\n.\n/$b;");
  EXPECT_EQ("KW_FORMAT BAREWORD(X) = FORMAT_LINES MUL_OP(DIVIDE) SCALAR_VAR($b) ;", tokens());
  // The hook is global and is not reset by TearDown, so it is removed here for the tests that
  // follow.
  g_lex_hooks.read_format = nullptr;
}

TEST_F(Lexer, FirstLineSkipsBlanksAndOneColon) {
  // Only the first line loses its leading blanks and ":"; the one that opens the second line comes
  // out as a token.
  start_script("  : $a;\n: $b;\n");
  EXPECT_EQ("SCALAR_VAR($a) ; : SCALAR_VAR($b) ; ;", tokens());
}
