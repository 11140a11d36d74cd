// eval_test.cpp: the evaluator, driven by scripts compiled with the real
// lexer and grammar and run by the statement executor: assignment and the
// increment forms, the short-circuit ops in scalar and list context,
// element access with its non-creatable errors, `$#a`, `%h` in scalar
// context, delete (also on %ENV), globs, undef and defined, the messages of
// die and warn with their positions, loop control without a loop, goto,
// exit statuses, dump, and the depth bound.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

std::string_view script_file() { return "t.qz"; }
LineNumber script_line() { return g_parser.current ? g_parser.current->line : 0; }

[[noreturn]] void throw_message(const char* message, std::size_t length) { throw std::string(message, length); }

struct VariableCase {
  const char* script;
  const char* name;
  const char* expected;  // "<undef>" for an undefined variable
};

class Eval : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_diag;
    reset_message_state(script_line, script_file);
    fresh_symbols();
    save_stack_init();
    exec_init();
    eval_init();
    g_interp.parse_list_hook = parse_program;
    buffer_ = scalar_new(0);
  }
  // A fresh main package with the magic variables these scripts use.
  static void fresh_symbols() {
    // the script's file symbol goes with the old tables
    g_parser.compiling.file = nullptr;
    symbol_init();
    g_magic.array_base = 0;
    symbol_lookup("[", lookup_flag::kCreate);
    symbol_make_magic("[");
    symbol_lookup("ENV", lookup_flag::kCreate);
  }

  // Each script runs on fresh symbols; then the variable is compared.
  template <std::size_t N>
  void check(const VariableCase (&cases)[N]) {
    for (const VariableCase& c : cases) {
      fresh_symbols();
      run(c.script);
      EXPECT_EQ(c.expected, text_of(c.name)) << c.script;
    }
  }

  void TearDown() override {
    g_magic.array_base = 0;
    g_exec.loop_top = -1;
    mem_free(g_exec.goto_target);
    g_exec.goto_target = nullptr;
    restorelist(-1);
    scalar_free_temporaries(-1);
    g_values.temporaries_base = -1;
    g_parser.current = &g_parser.compiling;
    g_lex.in_eval = false;
    g_lex.buffer = nullptr;
    g_lex.stream = nullptr;
    g_parser.compiling.file = nullptr;
    g_parser.compiling.line = 0;
    g_diag = saved_;
    scalar_free(buffer_);
  }

  // Compiles the script as an eval text and runs it.
  void run(const std::string& text) {
    lex_start_string(buffer_, text);
    g_diag.statement_file = script_file;
    g_diag.statement_line = script_line;
    g_parser.error_count = 0;
    ParseResult parsed = parse_eval_text();
    ASSERT_EQ(0, parsed.status) << text;
    ASSERT_EQ(0, parsed.errors) << text;
    Command* root = parsed.root;
    ASSERT_NE(nullptr, root) << text;
    try {
      cmd_exec(root, Context::Scalar, 0);
    } catch (...) {
      g_parser.current = &g_parser.compiling;
      stmt_list_free(root);
      throw;
    }
    g_parser.current = &g_parser.compiling;
    stmt_list_free(root);
  }

  // Runs the script as an eval would: the message of a fatal error comes
  // back (empty when none was raised).
  std::string fatal_of(const std::string& text) {
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = throw_message;
    std::string message;
    try {
      run(text);
    } catch (const std::string& m) {
      message = m;
    }
    g_diag.in_eval = 0;
    g_diag.unwind_into_eval = nullptr;
    return message;
  }

  std::string warnings_of(const std::string& text) {
    ::testing::internal::CaptureStderr();
    run(text);
    return ::testing::internal::GetCapturedStderr();
  }

  static ScalarValue* var(const char* name) {
    Symbol* s = symbol_lookup(name, 0);
    return s ? s->scalar_slot : nullptr;
  }
  static bool defined(const char* name) {
    ScalarValue* v = var(name);
    return v && ((v->string_flags & string_flag::kValid) || v->number_valid);
  }
  // The value as the script would print it; "<undef>" when undefined.
  static std::string text_of(const char* name) {
    if (!defined(name)) return "<undef>";
    std::string_view v = scalar_view(var(name));
    return std::string(v.data(), v.size());
  }

  ScalarValue* buffer_ = nullptr;
  DiagState saved_;
};

// ---------------------------------------------------------------------------
// Assignment, the current target and the increment forms.

TEST_F(Eval, AssignmentsAndIncrements) {
  const VariableCase cases[] = {
      // the post form yields the old value as a copy, the pre form the new
      {"$x = 2; $y = $x++ + ++$x;", "y", "6"},
      {"$x = 2; $y = $x++ + ++$x;", "x", "4"},
      {"$x = 5; $y = $x--;", "y", "5"},
      {"$x = 5; $y = $x--;", "x", "4"},
      {"$x = 5; $y = --$x;", "y", "4"},
      {"$s = 'Az'; $s++;", "s", "Ba"},
      {"$s = 'zz'; $t = ++$s;", "t", "aaa"},
      {"$x = $y = 3;", "x", "3"},
      // an assignment operator writes into the variable itself
      {"$x = 4; $x += 3;", "x", "7"},
      {"$x = 'a'; $x .= 'b';", "x", "ab"},
      // a list in scalar context gives its last value
      {"$x = (4, 5);", "x", "5"},
      // interpolation evaluates the text's own list
      {"$y = 'b'; $x = \"a$y\";", "x", "ab"},
      {"$x = 'a'; $x = \"<$x>\";", "x", "<a>"},
      // `length` of a plain variable
      {"$s = 'abcd'; $l = length $s;", "l", "4"},
      {"$l = length $nothing;", "l", "0"},
      {"$w = wantarray;", "w", ""},
  };
  check(cases);
}

// ---------------------------------------------------------------------------
// The short-circuit ops: the first value decides; the other operand is
// evaluated only when needed, in the context of the whole expression.

TEST_F(Eval, ShortCircuitResults) {
  const VariableCase cases[] = {
      // `1 && @list` in scalar context: the right side is evaluated in
      // scalar context, so the answer is the count
      {"@list = (4, 5, 6); $z = 1 && @list;", "z", "3"},
      {"@list = (4, 5, 6); $z = 0 && @list;", "z", "0"},
      // in list context the whole list
      {"@list = (4, 5, 6); @b = (1 && @list); $n = $#b; $l = $b[2];", "n", "2"},
      {"@list = (4, 5, 6); @b = (1 && @list); $n = $#b; $l = $b[2];", "l", "6"},
      {"$e = ''; $z = $e || 'x';", "z", "x"},
      {"$t = 'a'; $z = $t || 'x';", "z", "a"},
      // the operand not needed is never evaluated
      {"$t = 1; $z = $t || $n++;", "n", "<undef>"},
      {"$t = 0; $z = $t && $n++;", "n", "<undef>"},
      {"$c = 1; $z = $c ? 'y' : 'n';", "z", "y"},
      {"$c = 0; $z = $c ? 'y' : 'n';", "z", "n"},
      // constant subscripts of the re-evaluated slot are the slot's own
      {"@a = (7, 8, 9); $c = 1; $z = $c ? $a[1] : $a[2];", "z", "8"},
      {"@a = (7, 8, 9); $c = 0; $z = $c ? $a[1] : $a[2];", "z", "9"},
      {"@a = (1, 2); @b = (3); $c = 0; @r = $c ? @a : @b; $n = $#r; $v = $r[0];", "n", "0"},
      {"@a = (1, 2); @b = (3); $c = 0; @r = $c ? @a : @b; $n = $#r; $v = $r[0];", "v", "3"},
  };
  check(cases);
}

// ---------------------------------------------------------------------------
// Arrays.

TEST_F(Eval, ArrayElementsAndLastIndex) {
  const VariableCase cases[] = {
      // a negative subscript selects nothing: it never counts from the end
      {"@a = (1, 2, 3); $i = -1; $x = $a[$i];", "x", "<undef>"},
      {"@a = (1, 2, 3); $n = $#a;", "n", "2"},
      {"$n = $#never;", "n", "-1"},
      {"@a = (1, 2, 3); $#a = 0; $n = @a;", "n", "1"},
      {"@a = (1, 2, 3); $#a++; $n = @a;", "n", "4"},
      {"$a[3] = 'x'; $n = $#a;", "n", "3"},
      {"@a = (1, 2); $a[1]++; $x = $a[1];", "x", "3"},
      {"@a = (1, 2); $i = 1; $a[$i] .= 'z'; $x = $a[1];", "x", "2z"},
      // `$[` shifts every subscript and the last index
      {"@a = (5, 6); $[ = 1; $x = $a[1]; $i = 2; $y = $a[$i]; $n = $#a;", "x", "5"},
      {"@a = (5, 6); $[ = 1; $x = $a[1]; $i = 2; $y = $a[$i]; $n = $#a;", "y", "6"},
      {"@a = (5, 6); $[ = 1; $x = $a[1]; $i = 2; $y = $a[$i]; $n = $#a;", "n", "2"},
      // subscripts keep the low 16 bits
      {"@a = (5, 6); $i = 65537; $x = $a[$i];", "x", "6"},
      {"@a = (1); push(@a, 2); $p = push(@a, 3); $n = @a;", "p", "3"},
      {"@a = (1); push(@a, 2); $p = push(@a, 3); $n = @a;", "n", "3"},
      {"@a = (1, 2); $u = unshift(@a, 0); $f = $a[0];", "u", "3"},
      {"@a = (1, 2); $u = unshift(@a, 0); $f = $a[0];", "f", "0"},
      {"@a = (1, 2, 3); $x = pop(@a); $n = @a;", "x", "3"},
      {"@a = (1, 2, 3); $x = shift(@a); $n = @a;", "x", "1"},
      {"@a = (1, 2, 3); $x = shift(@a); $n = @a;", "n", "2"},
      {"$x = pop(@empty);", "x", "<undef>"},
      {"@a = (1, 2); $c = scalar(@a);", "c", "2"},
  };
  check(cases);
}

TEST_F(Eval, ElementsThatCannotBeCreated) {
  EXPECT_EQ("Assignment to non-creatable value, subscript -1 at t.qz line 1.\n", fatal_of("$a[-1] = 3;"));
  EXPECT_EQ("Assignment to non-creatable value, subscript -2 at t.qz line 2.\n", fatal_of("$i = -2;\n$a[$i]++;"));
}

// ---------------------------------------------------------------------------
// Hashes.

TEST_F(Eval, HashInScalarContextCountsBuckets) {
  // With eight buckets, "a", "b" and "c" land in buckets 1, 2 and 3; "i"
  // shares bucket 1 with "a".
  const VariableCase cases[] = {
      {"$s = %h;", "s", "0"},
      {"$h{'a'} = 1; $h{'b'} = 2; $h{'c'} = 3; $s = %h;", "s", "3/8"},
      {"$h{'a'} = 1; $h{'i'} = 2; $h{'b'} = 3; $s = %h;", "s", "2/8"},
      {"$h{'a'} = 1; $h{'b'} = 2; delete $h{'a'}; delete $h{'b'}; $s = %h;", "s", "0"},
  };
  check(cases);
}

TEST_F(Eval, HashElementsAndDelete) {
  const VariableCase cases[] = {
      {"$h{'k'} = 'v'; $x = $h{'k'};", "x", "v"},
      {"$x = $h{'none'};", "x", "<undef>"},
      {"$h{'a'} = 1; $h{'b'} = 2; $d = delete $h{'a'}; $e = defined $h{'a'}; $f = $h{'b'};", "d", "1"},
      {"$h{'a'} = 1; $h{'b'} = 2; $d = delete $h{'a'}; $e = defined $h{'a'}; $f = $h{'b'};", "e", ""},
      {"$h{'a'} = 1; $h{'b'} = 2; $d = delete $h{'a'}; $e = defined $h{'a'}; $f = $h{'b'};", "f", "2"},
      {"$d = delete $h{'none'};", "d", "<undef>"},
      {"$k = 'n'; $h{$k}++; $h{$k}++; $x = $h{'n'};", "x", "2"},
  };
  check(cases);
  // after `undef %h` readers see an empty hash and writers make a new one
  const VariableCase undefined_hash[] = {
      {"$h{'a'} = 1; undef %h; $x = $h{'a'};", "x", "<undef>"},
      {"$h{'a'} = 1; undef %h; $h{'b'} = 2; $y = $h{'b'};", "y", "2"},
      {"$h{'a'} = 1; undef %h; $d = delete $h{'a'}; $s = %h;", "s", "0"},
  };
  check(undefined_hash);
}

TEST_F(Eval, EnvironmentElementsReachTheEnvironment) {
  symbol_hash(symbol_lookup("ENV", 0));
  run("$ENV{'SKUA_EVAL_PROBE'} = 'on';");
  const char* value = std::getenv("SKUA_EVAL_PROBE");
  ASSERT_NE(nullptr, value);
  EXPECT_STREQ("on", value);
  run("$old = delete $ENV{'SKUA_EVAL_PROBE'};");
  EXPECT_EQ(nullptr, std::getenv("SKUA_EVAL_PROBE"));
  EXPECT_EQ("on", text_of("old"));
}

// ---------------------------------------------------------------------------
// Globs, undef and defined.

TEST_F(Eval, GlobsUndefAndDefined) {
  const VariableCase cases[] = {
      {"*foo = *bar; $bar = 5; $x = $foo;", "x", "5"},
      {"$x = 1; undef $x;", "x", "<undef>"},
      {"$x = 1; $r = undef $x;", "r", "<undef>"},
      // the default variable keeps its value
      {"$_ = 'k'; undef $_;", "_", "k"},
      {"$x = 0; $d = defined $x;", "d", "1"},
      {"$d = defined $nope;", "d", ""},
      {"@a = (1); $d = defined $a[0]; $e = defined $a[5];", "d", "1"},
      {"@a = (1); $d = defined $a[0]; $e = defined $a[5];", "e", ""},
      {"$xa = 1; $ya = 2; $r = reset 'x';", "xa", "<undef>"},
      {"$xa = 1; $ya = 2; $r = reset 'x';", "ya", "2"},
      {"$xa = 1; $ya = 2; $r = reset 'x';", "r", "1"},
  };
  check(cases);
}

// ---------------------------------------------------------------------------
// die and warn.

struct MessageCase {
  const char* script;
  std::string message;
};

TEST_F(Eval, DieMessages) {
  const MessageCase cases[] = {
      {"die 'oops';", "oops at t.qz line 1.\n"},
      {"die '';", "Died at t.qz line 1.\n"},
      {"$_ = ''; die;", "Died at t.qz line 1.\n"},
      {"$_ = 'it'; die;", "it at t.qz line 1.\n"},
      {"die 'a', 'b', 3;", "ab3 at t.qz line 1.\n"},
      {"die \"ends\\n\";", "ends\n"},
      {"$x = 1;\n\ndie 'third';", "third at t.qz line 3.\n"},
      {"$x = \"a\\0b\"; die $x;", std::string("a\0b at t.qz line 1.\n", 20)},
      {"$n = 2.5; die $n;", "2.5 at t.qz line 1.\n"},
  };
  for (const MessageCase& c : cases) {
    fresh_symbols();
    EXPECT_EQ(c.message, fatal_of(c.script)) << c.script;
  }
}

TEST_F(Eval, WarnMessages) {
  const MessageCase cases[] = {
      {"warn 'w';", "w at t.qz line 1.\n"},
      {"$_ = ''; warn;", "Warning: something's wrong at t.qz line 1.\n"},
      {"warn 'a', 'b';", "ab at t.qz line 1.\n"},
      {"warn \"plain\\n\"; warn '';", "plain\nWarning: something's wrong at t.qz line 1.\n"},
  };
  for (const MessageCase& c : cases) {
    fresh_symbols();
    EXPECT_EQ(c.message, warnings_of(c.script)) << c.script;
  }
  fresh_symbols();
  EXPECT_EQ("x at t.qz line 1.\n", warnings_of("$r = warn 'x';"));
  EXPECT_EQ("1", text_of("r"));
}

// ---------------------------------------------------------------------------
// Loop control, goto, exit and dump.

TEST_F(Eval, LoopControlWithoutATarget) {
  const MessageCase cases[] = {
      {"last;", "Bad label: <null> at t.qz line 1.\n"},
      {"next FOO;", "Bad label: FOO at t.qz line 1.\n"},
      {"FOO: { $x = 1; } redo FOO;", "Bad label: FOO at t.qz line 1.\n"},
      {"return 1;", "Can't return outside a subroutine at t.qz line 1.\n"},
  };
  for (const MessageCase& c : cases) {
    fresh_symbols();
    EXPECT_EQ(c.message, fatal_of(c.script)) << c.script;
  }
}

TEST_F(Eval, GotoLeavesItsTargetAndRestarts) {
  bool restarted = false;
  try {
    run("$x = 1; goto THERE; $x = 2;");
  } catch (const GotoRestart&) {
    restarted = true;
  }
  EXPECT_TRUE(restarted);
  ASSERT_NE(nullptr, g_exec.goto_target);
  EXPECT_STREQ("THERE", g_exec.goto_target);
  EXPECT_EQ("1", text_of("x"));
}

TEST_F(Eval, ExitStatusIsTheLowByte) {
  struct ExitCase {
    const char* script;
    int status;
  };
  const ExitCase cases[] = {
      {"exit 3;", 3},
      {"exit;", 0},
      {"$s = 259; exit $s;", 3},
      {"$s = -1; exit $s;", 255},
      {"$s = 65538; exit $s;", 2},
  };
  for (const ExitCase& c : cases) {
    EXPECT_EXIT(run(c.script), ::testing::ExitedWithCode(c.status), "") << c.script;
  }
}

TEST_F(Eval, DumpAbortsWithoutFlushing) {
  char path[] = "/tmp/skua-eval-dumpXXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  EXPECT_EXIT(
      {
        ::dup2(fd, 1);
        io_stream_write(g_io.standard_output, "pending", 7);
        run("dump;");
      },
      ::testing::ExitedWithCode(3), "^abnormal program termination\n$");
  ::close(fd);
  std::ifstream in(path);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("", written);
  ::unlink(path);
}

// ---------------------------------------------------------------------------
// Nesting that input can drive ends with the shared message instead of
// exhausting the native stack (run on a thread with room for it).

void* evaluate_deep_tree(void*) {
  ExprNode* node = build_const(save_text("1"));
  for (int i = 0; i < kMaxDepth + 10; ++i) node = build_op(Op::SCALAR, 1, node);
  evaluate(node, Context::Scalar, 0);
  return nullptr;
}

TEST_F(Eval, DeepTreesEndWithTheDepthMessage) {
  EXPECT_EXIT(
      {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, std::size_t{1} << 30);
        pthread_t thread;
        pthread_create(&thread, &attributes, evaluate_deep_tree, nullptr);
        pthread_join(thread, nullptr);
      },
      ::testing::ExitedWithCode(1), "Recursion too deep");
}

}  // namespace
