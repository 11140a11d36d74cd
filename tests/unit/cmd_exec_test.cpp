// cmd_exec_test.cpp: the statement executor on scripts compiled by the real
// lexer and grammar: loops with labels and next/last/redo, continue blocks,
// bare blocks, foreach aliasing and what it restores (also when the body
// empties the array), jump tables against the same tests made one by one
// (values that are not whole included), flip-flops on numeric conditions,
// do {} while and statement modifiers, the short-cuts that decide a
// condition without the evaluator (string compare with an embedded NUL,
// numeric compare and its == warning, anchored literals), the line-reading,
// chop and debugger-hook short-cuts, goto searching into blocks and loops,
// the values a list and a `last` leave, the fatal errors of loop control
// and of broken statements, the loop stack's growth, and the safe point
// where a recorded interrupt ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"
#include "test_support.h"

namespace {

class Executor : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_diag_ = g_diag;
    reset_compile_state("t.qz");
    exec_init();
    reset_driver_script("t.qz");
    g_driver.saw_ampersand = false;
    g_parser.lookahead = 0;
    g_interp.parse_list_hook = parse_program;
    g_diag.warnings = 0;
    g_diag.in_eval = 0;
    g_diag.main_catches_exit = true;
    g_magic.multiline = false;
    buffer_ = scalar_new(80);
  }
  void TearDown() override {
    close_lex_stream();
    g_diag = saved_diag_;
    g_parser.current = &g_parser.compiling;
    mem_free(g_exec.goto_target);
    g_exec.goto_target = nullptr;
  }

  // Compiles a script read line by line, as start-up reads a file.
  Command* compile(const std::string& text) {
    g_parser.compiling.line = 0;
    EXPECT_TRUE(lex_start_script(buffer_, text)) << text;
    g_parser.error_count = 0;
    ParseResult parsed = parse_main_text();
    EXPECT_EQ(0, parsed.status) << text;
    EXPECT_EQ(0, parsed.errors) << text;
    g_parser.current = &g_parser.compiling;
    return parsed.root;
  }

  // Runs the main list as start-up does: a goto starts it again from the
  // top with its label pending, and a label never found is fatal.
  void execute(Command* root) {
    for (;;) {
      try {
        cmd_exec(root, Context::Scalar, 0);
        break;
      } catch (const GotoRestart&) {
        loop_pop_to(-1);
      }
    }
    if (g_exec.goto_target) fatal_error("Can't find label \"%s\"--aborting", g_exec.goto_target);
  }

  void run(const std::string& text) { execute(compile(text)); }

  // Runs a script; returns what it wrote to standard error and, through
  // `status`, the exit status when it ended the program (-1 when it ran to
  // its end).
  std::string run_capturing(const std::string& text, int* status = nullptr) {
    return execute_capturing(compile(text), status);
  }

  std::string execute_capturing(Command* root, int* status = nullptr) {
    int code = -1;
    ::testing::internal::CaptureStderr();
    try {
      execute(root);
    } catch (const ProgramExit& e) {
      code = e.status;
    }
    io_flush_all();
    std::string err = ::testing::internal::GetCapturedStderr();
    if (status) *status = code;
    return err;
  }

  static std::string value(const char* name) {
    Symbol* s = symbol_lookup(name, 0);
    if (!s || !s->scalar_slot) return "<no variable>";
    return std::string(scalar_view(s->scalar_slot));
  }

  DiagState saved_diag_;
  ScalarValue* buffer_ = nullptr;
};

// The first statement of a list (searched into nested blocks) of a kind.
Command* find_statement(Command* list, StmtKind kind) {
  for (Command* c = list; c; c = c->next) {
    if (c->kind == kind) return c;
    if ((c->kind == StmtKind::S_IF || c->kind == StmtKind::S_ELSE) && c->part1.block) {
      if (Command* inner = find_statement(c->part1.block, kind)) return inner;
    }
    if (c->next == list) break;
  }
  return nullptr;
}

struct ScriptCase {
  const char* name;
  const char* script;
  const char* variable;
  const char* expected;
};

}  // namespace

// ---------------------------------------------------------------------------
// Loops and loop control.

class ExecutorScripts : public Executor {
 public:
  void check(const ScriptCase& c) {
    symbol_init();
    std::string err = run_capturing(c.script);
    EXPECT_EQ("", err) << c.name;
    EXPECT_EQ(c.expected, value(c.variable)) << c.name;
  }
};

TEST_F(ExecutorScripts, LoopControl) {
  const ScriptCase cases[] = {
      {"while with last", "$i = 0; while ($i < 10) { $i++; last if $i == 4; }", "i", "4"},
      {"until", "$i = 0; until ($i >= 3) { $i++; }", "i", "3"},
      {"next goes to the continue block",
       "$i = 0; $s = ''; while ($i < 5) { next if $i == 2; $s .= $i; } continue { $i++; }", "s", "0134"},
      {"for with next", "$s = ''; for ($i = 0; $i < 5; $i++) { next if $i == 1; $s .= $i; }", "s", "0234"},
      {"next LABEL from an inner loop",
       "$s = ''; OUTER: for ($i = 0; $i < 3; $i++) { for ($j = 0; $j < 3; $j++) { next OUTER if $j == 1; "
       "$s .= \"$i$j \"; } }",
       "s", "00 10 20 "},
      {"last LABEL from an inner loop",
       "$s = ''; OUTER: while (1) { $k = 0; while (1) { $k++; last OUTER if $k == 3; $s .= $k; } $s .= 'no'; }", "s",
       "12"},
      {"unlabelled last leaves the inner loop only",
       "$s = ''; for ($i = 0; $i < 2; $i++) { while (1) { last; } $s .= $i; }", "s", "01"},
      {"redo runs the body again without the test",
       "$n = 0; $s = ''; foreach $x (1, 2, 3) { $n++; $s .= $x; redo if $n == 2; }", "s", "1223"},
      {"last in a bare block", "$s = 'a'; { $s .= 'b'; last; $s .= 'c'; } $s .= 'd';", "s", "abd"},
      {"next in a bare block leaves it", "$s = 'a'; { $s .= 'b'; next; $s .= 'c'; } $s .= 'd';", "s", "abd"},
      {"redo in a bare block", "$n = 0; { $n++; redo if $n < 3; }", "n", "3"},
      {"labelled bare block left from a loop inside it",
       "$s = ''; BLOCK: { for ($i = 0; $i < 9; $i++) { last BLOCK if $i == 2; $s .= $i; } $s .= 'x'; }", "s",
       "01"},
      {"next and last to the outer label",
       "$s = ''; A: for ($i = 1; $i <= 3; $i++) { B: for ($j = 1; $j <= 3; $j++) { next A if $j > $i; "
       "last A if $i == 3; $s .= $i * $j . ','; } }",
       "s", "1,2,4,"},
      {"statement modifier while", "$i = 0; $i++ while $i < 10;", "i", "10"},
      {"statement modifier until", "$i = 0; $i += 3 until $i > 10;", "i", "12"},
      {"do block while runs before the test", "$i = 5; do { $i++; } while ($i < 3);", "i", "6"},
      {"do block while repeats", "$i = 0; do { $i++; } while ($i < 3);", "i", "3"},
      {"do block until", "$i = 0; do { $i += 2; } until $i >= 5;", "i", "6"},
      {"next in a do block reaches the enclosing loop",
       "$s = ''; for ($k = 0; $k < 2; $k++) { $j = 0; do { $j++; next if $j == 2; $s .= \"$k$j\"; } while ($j < 3); "
       "$s .= '|'; }",
       "s", "0111"},
      {"if elsif else", "foreach $n (1, 2, 3) { if ($n == 1) { $s .= 'a'; } elsif ($n == 2) { $s .= 'b'; } else { $s .= 'c'; } }",
       "s", "abc"},
      {"unless", "$x = 0; unless ($x) { $s = 'zero'; }", "s", "zero"},
  };
  for (const ScriptCase& c : cases) check(c);
}

TEST_F(ExecutorScripts, ForeachAliasesAndRestores) {
  const ScriptCase cases[] = {
      {"elements change, the variable comes back",
       "@a = (1, 2, 3); $x = 'before'; foreach $x (@a) { $x *= 2; } $r = join(',', @a) . \" $x\";", "r",
       "2,4,6 before"},
      {"a list is copied first", "$x = 1; $y = 2; foreach $v ($x, $y) { $v .= 'z'; } $r = \"$x$y\";", "r", "12"},
      {"nested foreach over one array",
       "@a = (1, 2); $s = ''; foreach $p (@a) { foreach $q (@a) { $s .= \"$p$q \"; } }", "s", "11 12 21 22 "},
      {"local in the body is undone each pass",
       "$g = 'out'; $s = ''; foreach $x (1, 2) { local($g) = $x; $s .= $g; } $r = \"$s $g\";", "r", "12 out"},
      {"the loop may empty the array it walks",
       "@a = ('x', 'y', 'z'); $s = ''; foreach $e (@a) { @a = ('n'); $s .= $e; }", "s", "x"},
      {"an empty array runs nothing", "@e = (); $n = 0; $v = 'kept'; foreach $v (@e) { $n++; } $r = \"$n $v\";", "r",
       "0 kept"},
      {"last leaves the variable restored",
       "@a = (5, 6, 7); $v = 'v'; foreach $v (@a) { last if $v == 6; } $r = $v;", "r", "v"},
      {"foreach runs again from the start",
       "@a = (1, 2); $s = ''; for ($k = 0; $k < 2; $k++) { foreach $e (@a) { $s .= $e; } }", "s", "1212"},
      {"the default variable", "@a = ('p', 'q'); $s = ''; foreach (@a) { $s .= $_; }", "s", "pq"},
  };
  for (const ScriptCase& c : cases) check(c);
}

// ---------------------------------------------------------------------------
// Jump tables: a run of tests on one variable becomes a table; each value
// must land where the tests made one by one would go.

TEST_F(Executor, JumpTablesAgreeWithTheTestsOneByOne) {
  struct Case {
    const char* name;
    const char* table;    // a run the statement layer turns into a table
    const char* chain;    // the same tests that it cannot
    StmtKind kind;
    const char* expected;
  } cases[] = {
      {"numeric equality",
       "foreach $n (0, 1, 2, 3, 4, -1, 7) { if ($n == 1) { $r .= 'a'; } elsif ($n == 2) { $r .= 'b'; } "
       "elsif ($n == 3) { $r .= 'c'; } else { $r .= '-'; } }",
       "foreach $n (0, 1, 2, 3, 4, -1, 7) { if ($n+0 == 1) { $r .= 'a'; } elsif ($n+0 == 2) { $r .= 'b'; } "
       "elsif ($n+0 == 3) { $r .= 'c'; } else { $r .= '-'; } }",
       StmtKind::S_NUM_SWITCH, "-abc---"},
      // values between whole numbers run the tests one by one: 2.5 must
      // reach the > test that the table reserves for 3 and above
      {"values that are not whole",
       "foreach $n (3, 2, 1, 0, 2.5, 1.5, 0.5, -0.5) { if ($n > 2) { $r .= 'G'; } elsif ($n == 2) { $r .= 'b'; } "
       "elsif ($n == 1) { $r .= 'a'; } elsif ($n < 1) { $r .= 'L'; } else { $r .= '-'; } }",
       "foreach $n (3, 2, 1, 0, 2.5, 1.5, 0.5, -0.5) { if ($n+0 > 2) { $r .= 'G'; } elsif ($n+0 == 2) { $r .= 'b'; } "
       "elsif ($n+0 == 1) { $r .= 'a'; } elsif ($n+0 < 1) { $r .= 'L'; } else { $r .= '-'; } }",
       StmtKind::S_NUM_SWITCH, "GbaLG-LL"},
      {"negative values that are not whole",
       "foreach $n (-0.5, 0, -1, -2, -3, -2.5, 5) { if ($n > -1) { $r .= 'P'; } elsif ($n == -2) { $r .= 'm'; } "
       "elsif ($n == -3) { $r .= 'n'; } else { $r .= '-'; } }",
       "foreach $n (-0.5, 0, -1, -2, -3, -2.5, 5) { if ($n+0 > -1) { $r .= 'P'; } elsif ($n+0 == -2) { $r .= 'm'; } "
       "elsif ($n+0 == -3) { $r .= 'n'; } else { $r .= '-'; } }",
       StmtKind::S_NUM_SWITCH, "PP-mn-P"},
      {"less-or-equal and greater-or-equal",
       "foreach $n (-3, 0, 1, 2, 3, 4, 9) { if ($n <= 0) { $r .= 'z'; } elsif ($n == 2) { $r .= 't'; } "
       "elsif ($n >= 3) { $r .= 'h'; } else { $r .= '.'; } }",
       "foreach $n (-3, 0, 1, 2, 3, 4, 9) { if ($n+0 <= 0) { $r .= 'z'; } elsif ($n+0 == 2) { $r .= 't'; } "
       "elsif ($n+0 >= 3) { $r .= 'h'; } else { $r .= '.'; } }",
       StmtKind::S_NUM_SWITCH, "zz.thhh"},
      {"strings by their first byte",
       "foreach $s ('apple', 'banana', 'cherry', 'avocado', '', 'b', 'zebra') { if ($s eq 'apple') { $r .= 'A'; } "
       "elsif ($s eq 'banana') { $r .= 'B'; } elsif ($s eq 'cherry') { $r .= 'C'; } else { $r .= '-'; } }",
       "foreach $s ('apple', 'banana', 'cherry', 'avocado', '', 'b', 'zebra') { if ($s.'' eq 'apple') { $r .= 'A'; } "
       "elsif ($s.'' eq 'banana') { $r .= 'B'; } elsif ($s.'' eq 'cherry') { $r .= 'C'; } else { $r .= '-'; } }",
       StmtKind::S_CHAR_SWITCH, "ABC----"},
  };
  for (const Case& c : cases) {
    Command* table = compile(c.table);
    ASSERT_NE(nullptr, table);
    Command* loop = find_statement(table, StmtKind::S_WHILE);
    ASSERT_NE(nullptr, loop) << c.name;
    EXPECT_NE(nullptr, find_statement(loop->part1.block, c.kind)) << c.name << "\n" << stmt_dump(loop->part1.block);
    execute(table);
    EXPECT_EQ(c.expected, value("r")) << c.name << " (table)";
    symbol_init();
    Command* chain = compile(c.chain);
    Command* chain_loop = find_statement(chain, StmtKind::S_WHILE);
    ASSERT_NE(nullptr, chain_loop) << c.name;
    EXPECT_EQ(nullptr, find_statement(chain_loop->part1.block, c.kind)) << c.name;
    execute(chain);
    EXPECT_EQ(c.expected, value("r")) << c.name << " (one by one)";
    symbol_init();
  }
}

// ---------------------------------------------------------------------------
// Flip-flops: the statement switches between the short-cuts of the range's
// two halves as it opens and closes.

TEST_F(ExecutorScripts, FlipFlops) {
  const ScriptCase cases[] = {
      // the lines sed -n '/2/,/4/p' prints of 1..6
      {"numeric ends", "$s = ''; for ($i = 1; $i <= 6; $i++) { $s .= $i if $i == 2 .. $i == 4; }", "s", "234"},
      {"both ends on one pass", "$s = ''; for ($i = 1; $i <= 6; $i++) { $s .= $i if $i == 3 .. $i == 3; }", "s", "3"},
      {"the range opens again", "$s = ''; foreach $v (1, 2, 3, 1, 5, 2, 3) { $s .= $v if $v == 1 .. $v == 2; }", "s",
       "12152"},
      {"a closing half without a short-cut",
       "$s = ''; $lim = 4; for ($i = 1; $i <= 6; $i++) { $s .= $i if $i == 2 .. $i >= $lim; }", "s", "234"},
      {"an opening half without a short-cut",
       "$s = ''; $lo = 2; for ($i = 1; $i <= 6; $i++) { $s .= $i if $i == $lo .. $i == 4; }", "s", "234"},
      {"never closed", "$s = ''; for ($i = 1; $i <= 5; $i++) { $s .= $i if $i == 4 .. $i == 9; }", "s", "45"},
  };
  for (const ScriptCase& c : cases) check(c);
}

// ---------------------------------------------------------------------------
// Short-cuts decide without the evaluator: with the condition's tree made
// unusable, the statement still runs.

TEST_F(Executor, ShortcutsDecideWithoutTheEvaluator) {
  struct Case {
    const char* name;
    const char* script;  // sets $a, then one if statement
    const char* expected;
  } cases[] = {
      {"eq with an embedded NUL: lengths differ", "$a = \"x\\0y\"; if ($a eq \"x\") { $r = 'eq'; } else { $r = 'ne'; }",
       "ne"},
      {"eq of equal strings", "$a = \"x\"; if ($a eq \"x\") { $r = 'eq'; } else { $r = 'ne'; }", "eq"},
      {"eq with the NUL on both sides", "$a = \"x\\0y\"; if ($a eq \"x\\0y\") { $r = 'eq'; } else { $r = 'ne'; }",
       "eq"},
      {"eq of a prefix", "$a = \"xy\"; if ($a eq \"x\") { $r = 'eq'; } else { $r = 'ne'; }", "ne"},
      {"ne", "$a = \"x\\0\"; if ($a ne \"x\") { $r = 'ne'; } else { $r = 'eq'; }", "ne"},
      {"eq of an empty string", "$a = ''; if ($a eq '') { $r = 'empty'; } else { $r = 'no'; }", "empty"},
      {"numeric ==", "$a = '3.0'; if ($a == 3) { $r = 'three'; } else { $r = 'no'; }", "three"},
      {"numeric <", "$a = -2; if ($a < -1.5) { $r = 'less'; } else { $r = 'no'; }", "less"},
      {"numeric != of equal values", "$a = 7; if ($a != 7) { $r = 'differ'; } else { $r = 'same'; }", "same"},
      {"a scalar's truth", "$a = '0.0'; if ($a) { $r = 'true'; } else { $r = 'false'; }", "true"},
      {"the string 0 is false", "$a = '0'; if ($a) { $r = 'true'; } else { $r = 'false'; }", "false"},
      {"an anchored literal", "$a = 'abcdef'; if ($a =~ /^abc/) { $r = 'starts'; } else { $r = 'no'; }", "starts"},
      {"an anchored literal elsewhere", "$a = 'xabc'; if ($a =~ /^abc/) { $r = 'starts'; } else { $r = 'no'; }", "no"},
      {"a subject shorter than the literal", "$a = 'ab'; if ($a =~ /^abc/) { $r = 'starts'; } else { $r = 'no'; }",
       "no"},
  };
  for (const Case& c : cases) {
    Command* root = compile(c.script);
    Command* test = find_statement(root, StmtKind::S_IF);
    ASSERT_NE(nullptr, test) << c.name;
    if (test->condition) node_set_op(test->condition, Op::SUBR);  // evaluating it now is fatal
    EXPECT_EQ("", execute_capturing(root)) << c.name;
    EXPECT_EQ(c.expected, value("r")) << c.name;
    symbol_init();
  }
}

TEST_F(Executor, NumericEqualityOnAStringWarns) {
  g_diag.warnings = 1;
  EXPECT_EQ("Possible use of == on string value at t.qz line 2.\n",
            run_capturing("$x = 'abc';\nif ($x == 0) { $r = 'zero'; }\n"));
  EXPECT_EQ("zero", value("r"));
  // a number, or a text that reads as one, does not warn
  EXPECT_EQ("", run_capturing("$x = ' 12 ';\nif ($x == 12) { $r = 'twelve'; }\n"));
  EXPECT_EQ("twelve", value("r"));
}

// `chop;` statements are short-cuts of their own: a Shift-JIS character at
// the end goes as a whole.
TEST_F(Executor, ChopStatements) {
  struct Case {
    const char* name;
    const char* script;
    const char* expected;
  } cases[] = {
      {"one byte", "$x = \"ab\\n\"; chop($x); $r = $x;", "ab"},
      {"a double-byte character", "$x = \"a\\x95\\x5c\"; chop($x); $r = $x;", "a"},
      {"a lone second byte after a pair", "$x = \"\\x95\\x95\\x5c\"; chop($x); $r = $x;", "\x95\x95"},
      {"two bytes only", "$x = \"\\x81\\x40\"; chop($x); $r = $x;", ""},
      {"an empty string", "$x = ''; chop($x); $r = $x . '|';", "|"},
      {"the default variable", "$_ = 'line'; chop; $r = $_;", "lin"},
      {"chop as a loop condition", "$x = 'abc'; $n = 0; $n++ while chop($x); $r = \"$n$x\";", "3"},
  };
  for (const Case& c : cases) {
    run(c.script);
    EXPECT_EQ(c.expected, value("r")) << c.name;
  }
}

// `while (<FH>)` and `while (<$name>)` read through their short-cuts: a
// last line holding only "0" counts as false; every line read counts in the
// handle's line number.
TEST_F(Executor, LineReadingShortcuts) {
  struct Case {
    const char* input;
    const char* lines;
    int read;
  } cases[] = {
      {"a\nb\n", "a\nb\n", 2},
      {"a\n0", "a\n", 2},
      {"0\nx\n", "0\nx\n", 2},
      {"", "", 0},
  };
  const char* const scripts[] = {
      "$s = ''; while (<FH>) { $s .= $_; }",
      "$s = ''; $h = 'FH'; while (<$h>) { $s .= $_; }",
  };
  for (const char* script : scripts) {
    for (const Case& c : cases) {
      symbol_init();
      Symbol* fh = symbol_lookup("FH", lookup_flag::kCreate);
      IoStream* input = test_pipe_stream(c.input);
      ASSERT_NE(nullptr, input) << c.input;
      IoHandle* io = symbol_io(fh);
      io->in_stream = input;
      io->type = '<';
      run(script);
      EXPECT_EQ(c.lines, value("s")) << script << " on " << c.input;
      EXPECT_EQ(c.read, io->lines) << script << " on " << c.input;
      EXPECT_EQ(fh, g_magic.last_read) << script;
      io_stream_close(io->in_stream);
      io_stream_free(io->in_stream);
      io->in_stream = nullptr;
    }
  }
}

// A debugger hook statement is passed over while the debugger's step, trace
// and signal variables are all 0.
TEST_F(Executor, DebuggerHookRunsOnlyWhenTheDebuggerWants) {
  const char* const settings[] = {"", "$DB'single = 1;", "$DB'trace = 2;", "$DB'signal = 1;"};
  for (const char* setting : settings) {
    symbol_init();
    run(std::string("$DB'single = 0; $DB'trace = 0; $DB'signal = 0;") + setting);
    Command* hook = compile("$hit = 1;");
    ASSERT_NE(nullptr, hook);
    hook->flags = static_cast<std::uint16_t>(stmt_flag::DEBUG_STMT | stmt_flag::HAS_COND | shortcut::FAST_DEBUG_OFF);
    execute(hook);
    EXPECT_EQ(*setting ? "1" : "", value("hit")) << setting;
  }
}

// ---------------------------------------------------------------------------
// goto: the main list starts again and is searched for the label, into
// blocks and loop bodies.

TEST_F(ExecutorScripts, Goto) {
  const ScriptCase cases[] = {
      {"backwards", "$n = 0;\nAGAIN: $n++;\ngoto AGAIN if $n < 3;\n", "n", "3"},
      {"forwards, skipping statements", "$s = 'a';\ngoto END;\n$s .= 'b';\nEND: $s .= 'c';\n", "s", "ac"},
      {"into an if block", "$s = '';\ngoto IN;\n$s .= 'x';\nif (0) { $s .= 'a'; IN: $s .= 'b'; }\n$s .= 'c';\n", "s",
       "bc"},
      {"into a loop body", "$i = 0; $s = '';\ngoto IN;\nwhile ($i < 3) { $s .= 'x'; IN: $s .= $i; $i++; }\n$s .= '.';\n",
       "s", "0x1x2."},
      {"into a bare block", "$s = '';\ngoto IN;\n{ $s .= 'x'; IN: $s .= 'y'; }\n$s .= 'z';\n", "s", "yz"},
      {"past a loop that does not hold it",
       "$s = '';\ngoto END;\nfor ($i = 0; $i < 2; $i++) { $s .= $i; }\nEND: $s .= 'e';\n", "s", "e"},
  };
  for (const ScriptCase& c : cases) check(c);
}

// ---------------------------------------------------------------------------
// Values: a list leaves its last statement's values; `last` hands on the
// value of the statement before it, even when that was a temporary.

TEST_F(Executor, ListValues) {
  Command* root = compile("$x = 1; (4, 5, 6);");
  Count top = cmd_exec(root, Context::List, 0);
  ASSERT_EQ(3, top);
  EXPECT_EQ("4", scalar_view(stack_get(1)));
  EXPECT_EQ("6", scalar_view(stack_get(3)));
  top = cmd_exec(root, Context::Scalar, 0);
  ASSERT_EQ(1, top);
  EXPECT_EQ("6", scalar_view(stack_get(1)));
  // an empty list leaves nothing
  root = compile("();");
  EXPECT_EQ(0, cmd_exec(root, Context::List, 0));
}

TEST_F(ExecutorScripts, BlockValues) {
  const ScriptCase cases[] = {
      {"a do block", "$v = do { 1; 2; };", "v", "2"},
      {"an if chain", "$v = do { if ($x) { 'then'; } else { 'else'; } };", "v", "else"},
      {"last hands on the value before it", "$v = do { while (1) { $k = 5; last; } };", "v", "5"},
      {"last after a temporary", "@a = (7, 8); $v = do { while (1) { pop(@a); last; } };", "v", "8"},
      {"last after temporaries in a list",
       "@a = (1, 2, 3); @r = do { while (1) { (pop(@a), pop(@a)); last; } }; $v = join(',', @r);", "v", "2"},
  };
  for (const ScriptCase& c : cases) check(c);
}

// ---------------------------------------------------------------------------
// Fatal errors.

TEST_F(Executor, LoopControlOutsideItsLoop) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"last;\n", "Bad label: <null> at t.qz line 1.\n"},
      {"$x = 1;\nnext FOO if $x;\n", "Bad label: FOO at t.qz line 2.\n"},
      {"FOO: { $x = 1; }\nlast FOO;\n", "Bad label: FOO at t.qz line 2.\n"},
      {"while (1) { last NOWHERE; }\n", "Bad label: NOWHERE at t.qz line 1.\n"},
      {"goto NOWHERE;\n", "Can't find label \"NOWHERE\"--aborting at t.qz line 1.\n"},
  };
  for (const Case& c : cases) {
    int status = 0;
    EXPECT_EQ(c.message, run_capturing(c.script, &status)) << c.script;
    EXPECT_EQ(255, status) << c.script;
    EXPECT_EQ(-1, g_exec.loop_top) << c.script;
  }
}

TEST_F(Executor, BrokenStatementsPanic) {
  struct Case {
    StmtKind kind;
    const char* message;
  } cases[] = {
      {StmtKind::NONE, "panic: cmd_exec at t.qz line 7.\n"},
      {StmtKind::S_ELSIF, "panic: ELSIF at t.qz line 7.\n"},
  };
  compile("");  // messages take their position from the statement run
  for (const Case& c : cases) {
    Command statement;
    statement.kind = c.kind;
    statement.file = symbol_file("t.qz");
    statement.line = 7;
    statement.head = &statement;
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
      cmd_exec(&statement, Context::Scalar, 0);
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(c.message, ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(255, status);
  }
}

// A loop entry resumed with a code that is no loop control.
InterpValues resume_with_bad_code(ExprNode*, Count) { throw LoopResume{g_exec.loop_top, 5}; }

TEST_F(Executor, BadResumeCode) {
  Command* root = compile("$y = 1;\nwhile (1) {\n  $x = \"a$y\";\n}\n");
  auto saved = g_interp.evaluate_list_hook;
  g_interp.evaluate_list_hook = resume_with_bad_code;
  int status = -1;
  std::string err = execute_capturing(root, &status);
  g_interp.evaluate_list_hook = saved;
  EXPECT_EQ("longjmp returned bad value (5) at t.qz line 3.\n", err);
  EXPECT_EQ(255, status);
}

// The loop stack grows by whole blocks and keeps its entries.
TEST_F(Executor, LoopStackGrows) {
  static const char* const kLabels[] = {"A", "B", "C"};
  for (int i = 0; i < 300; ++i) EXPECT_EQ(i, loop_push(kLabels[i % 3], static_cast<Count>(i * 2)));
  EXPECT_EQ(384, g_exec.loop_slots);
  for (int i = 0; i < 300; ++i) {
    EXPECT_STREQ(kLabels[i % 3], g_exec.loops[i].label);
    EXPECT_EQ(i * 2, g_exec.loops[i].stack_position);
  }
  loop_pop_to(99);
  EXPECT_EQ(99, g_exec.loop_top);
  loop_pop_to(-1);
  EXPECT_EQ(-1, g_exec.loop_top);
}

// A recorded interrupt ends the program at the next statement boundary,
// also inside a statement modifier loop, which has no boundary of its own.
TEST_F(Executor, InterruptEndsTheProgramAtASafePoint) {
  struct sigaction previous {};
  sigaction(SIGINT, nullptr, &previous);
  signal_init();
  plat_record_signal(SIGINT, true);
  Command* root = compile("$n = 0; $n++ while 1;");
  std::thread interrupter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGINT);
  });
  int status = -1;
  try {
    execute(root);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  interrupter.join();
  sigaction(SIGINT, &previous, nullptr);
  EXPECT_EQ(1, status);
  EXPECT_NE("0", value("n"));
  EXPECT_EQ(-1, g_exec.loop_top);
}
