// list_ops_test.cpp: the list operators run on scripts compiled by the real
// lexer and grammar and executed by the statement executor: list
// assignment (swaps, counts in scalar context, arrays and hashes taking the
// rest, local), ranges (numeric, the magic string range, constant ranges
// made once), flip-flops, splice, push and unshift of lists, reverse, sort
// (default byte order, comparator blocks, nested sorts), grep with `$_`
// aliased, keys/values/each in the hash's own order, slices, defined/undef
// of containers and join. The scripts' variables are read afterwards.
//
// Hash orders come from the hash function and growth rule worked by hand
// (an independent model of the table: coefficients 61, 59, ... per byte,
// times 5 and wrapped to 16 bits; 8 buckets, doubling when a sixth bucket
// fills, new entries at the head of their chain).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"
#include "test_support.h"

namespace {

std::string_view script_file() { return "t.qz"; }
LineNumber script_line() { return g_parser.current ? g_parser.current->line : 0; }

std::string g_died;

[[noreturn]] void capture_unwind(const char* message, std::size_t length) {
  g_died.assign(message, length);
  throw EvalUnwind{0};
}

std::string show(ScalarValue* v) {
  if (!v || !((v->string_flags & string_flag::kValid) || v->number_valid)) return "<undef>";
  return std::string(scalar_view(v));
}

// A variable as text: "$x" its value, "@a" the elements joined with ",",
// "%h" the pairs key=value in the hash's order.
std::string variable(const std::string& name) {
  Symbol* s = symbol_lookup(name.c_str() + 1, 0);
  if (name[0] == '$') return s ? show(s->scalar_slot) : "<undef>";
  std::string out;
  if (name[0] == '@') {
    ArrayValue* a = s ? s->array_slot : nullptr;
    for (Count i = 0; a && i <= a->fill; ++i) {
      if (i) out += ',';
      out += show(a->items[i]);
    }
    return out;
  }
  HashTable* t = s ? s->hash_slot : nullptr;
  if (!t) return out;
  hash_iter_init(t);
  while (HashEntry* e = hash_iter_next(t)) {
    if (!out.empty()) out += ',';
    StrLen n = 0;
    const char* key = hash_iter_key(e, &n);
    out.append(key, n);
    out += '=';
    out += show(hash_iter_value(t, e));
  }
  return out;
}

struct Case {
  const char* script;
  std::vector<std::pair<const char*, const char*>> expected;  // variable, value
};

class ListOps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!saved_) {
      saved_diag_ = g_diag;
      saved_ = true;
    }
    reset_compile_state("t.qz");
    exec_init();
    g_lex.vec_seen = false;
    reset_message_state(script_line, script_file);
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = capture_unwind;
    g_values.temporaries_base = -1;
    scalar_free_temporaries(-1);
    g_died.clear();
    buffer_ = scalar_new(80);
    scalar_set_string(buffer_, "");
  }
  void TearDown() override {
    if (g_lex.stream) {
      io_stream_close(g_lex.stream);
      io_stream_free(g_lex.stream);
      g_lex.stream = nullptr;
    }
    g_parser.current = &g_parser.compiling;
    scalar_free_temporaries(-1);
    g_diag = saved_diag_;
  }

  // Compiles the script as a script file and runs it; a fatal error ends
  // the run with its message in g_died.
  void run(const std::string& text) {
    compile(text);
    execute();
  }

  void compile(const std::string& text) {
    if (g_lex.stream) {
      io_stream_close(g_lex.stream);
      io_stream_free(g_lex.stream);
    }
    ASSERT_TRUE(lex_start_script(buffer_, text)) << text;
    ParseResult parsed = parse_main_text();
    ASSERT_EQ(0, parsed.status) << text;
    ASSERT_EQ(0, parsed.errors) << text;
  }

  // Runs the compiled script (again).
  void execute() {
    g_died.clear();
    try {
      cmd_exec(g_parser.main_root, Context::Scalar, 0);
    } catch (const EvalUnwind&) {
    }
    g_parser.current = &g_parser.compiling;
  }

  void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SetUp();
      run(c.script);
      EXPECT_EQ("", g_died) << c.script;
      for (const auto& [name, value] : c.expected) EXPECT_EQ(value, variable(name)) << c.script << "\n  " << name;
    }
  }

  ScalarValue* buffer_ = nullptr;
  DiagState saved_diag_;
  bool saved_ = false;
};

TEST_F(ListOps, ListAssignment) {
  expect_cases({
      // the common flag copies the right side before anything is stored
      {"$a = 1; $b = 2; ($a, $b) = ($b, $a);", {{"$a", "2"}, {"$b", "1"}}},
      {"$x = 'p'; $y = 'q'; $z = 'r'; ($x, $y, $z) = ($z, $x, $y);", {{"$x", "r"}, {"$y", "p"}, {"$z", "q"}}},
      // scalar context: the number of right-side values
      {"$n = scalar(($a, $b) = (1, 2, 3));", {{"$n", "3"}, {"$a", "1"}, {"$b", "2"}}},
      {"$n = (($a, $b) = (7));", {{"$n", "1"}, {"$a", "7"}, {"$b", "<undef>"}}},
      {"$n = (($a) = ());", {{"$n", "0"}, {"$a", "<undef>"}}},
      // an array takes every remaining value
      {"(@a, $x) = (1, 2, 3);", {{"@a", "1,2,3"}, {"$x", "<undef>"}}},
      {"($x, @a) = (1, 2, 3);", {{"$x", "1"}, {"@a", "2,3"}}},
      {"@a = (1, 2, 3); @a = ();", {{"@a", ""}}},
      {"@a = (1, 2, 3); @a = reverse(@a);", {{"@a", "3,2,1"}}},
      {"@a = (1, 2); @a = (@a, @a, 3);", {{"@a", "1,2,1,2,3"}}},
      // pairs; an odd last value is ignored
      {"%h = (1, 2, 3);", {{"%h", "1=2"}}},
      {"%h = ('k', 'v'); %h = (%h, 'k', 'w');", {{"%h", "k=w"}}},
      // in list context the result is the right side, the variables in it
      {"@r = (($a, $b) = (5, 6, 7));", {{"@r", "5,6,7"}}},
      {"@r = (($a, $b, $c) = (5));", {{"@r", "5,<undef>,<undef>"}}},
      {"@r = (%h = ('a', 1, 'a', 2));", {{"@r", "a,2,a,2"}, {"%h", "a=2"}}},
      {"@r = (($x, @a) = (1, 2));", {{"@r", "1,2"}, {"@a", "2"}}},
  });
}

TEST_F(ListOps, Local) {
  expect_cases({
      {"$x = 1; @a = (1, 2); { local($x, @a) = (5, 6, 7); $in = $x; @in = @a; }",
       {{"$x", "1"}, {"@a", "1,2"}, {"$in", "5"}, {"@in", "6,7"}}},
      {"%h = ('k', 1); $y = 2; { local(%h, $y); $n = (%h = ('j', 3)); $inner = $y; }",
       {{"%h", "k=1"}, {"$y", "2"}, {"$inner", "<undef>"}, {"$n", "2"}}},
  });
}

TEST_F(ListOps, Ranges) {
  expect_cases({
      {"@a = (1 .. 5);", {{"@a", "1,2,3,4,5"}}},
      {"@a = ('aa' .. 'ad');", {{"@a", "aa,ab,ac,ad"}}},
      {"@a = ('x' .. 'ab');", {{"@a", "x,y,z,aa,ab"}}},
      // a leading zero makes a string range
      {"@a = ('09' .. '11');", {{"@a", "09,10,11"}}},
      {"@a = (3 .. 1);", {{"@a", ""}}},
      {"@a = ('b' .. 'a');", {{"@a", "b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z"}}},
      {"$lo = 2; $hi = 4; @a = ($lo .. $hi); $s = 'y'; @b = ($s .. 'ab');", {{"@a", "2,3,4"}, {"@b", "y,z,aa,ab"}}},
      // a constant range is made once; every pass yields the same list
      {"$i = 0; while ($i < 3) { push(@a, 1 .. 3); $i++; }", {{"@a", "1,2,3,1,2,3,1,2,3"}}},
      {"$i = 0; while ($i < 2) { push(@a, $i .. 2); $i++; }", {{"@a", "0,1,2,1,2"}}},
  });
}

TEST_F(ListOps, FlipFlops) {
  expect_cases({
      // "" while false, then 1, 2, ... and the last true value with "E0"
      {"for ($i = 1; $i <= 6; $i++) { $v = (($i == 2) .. ($i == 4)); $r .= $v . ','; }", {{"$r", ",1,2,3E0,,,"}}},
      {"for ($i = 1; $i <= 4; $i++) { $v = (($i == 2) .. ($i == 2)); $r .= $v . ','; }", {{"$r", ",1E0,,,"}}},
      // it opens again after closing
      {"for ($i = 1; $i <= 5; $i++) { $v = (($i % 2) .. ($i % 2)); $r .= $v . ','; }",
       {{"$r", "1E0,,1E0,,1E0,"}}},
  });
}

TEST_F(ListOps, Splice) {
  expect_cases({
      {"@a = (1, 2, 3, 4, 5); @r = splice(@a, 1, 2);", {{"@r", "2,3"}, {"@a", "1,4,5"}}},
      {"@a = (1, 2, 3); $x = splice(@a, -1);", {{"$x", "3"}, {"@a", "1,2"}}},
      {"@a = (1, 2, 3); $x = splice(@a, 1, 0, 'x');", {{"$x", "<undef>"}, {"@a", "1,x,2,3"}}},
      {"@a = (1, 2, 3); splice(@a, 1, 1, 'x', 'y', 'z');", {{"@a", "1,x,y,z,3"}}},
      {"@a = (1, 2, 3, 4); @r = splice(@a, 1);", {{"@r", "2,3,4"}, {"@a", "1"}}},
      {"@a = (1, 2, 3, 4, 5); splice(@a, 0, 3, 'x');", {{"@a", "x,4,5"}}},
      {"@a = (1, 2); splice(@a, 5, 0, 'z');", {{"@a", "1,2,z"}}},
      {"@a = (1, 2, 3); @r = splice(@a, -2, 5);", {{"@r", "2,3"}, {"@a", "1"}}},
      {"@a = (1, 2, 3); @r = splice(@a, 1, -1, 'q');", {{"@r", ""}, {"@a", "1,q,2,3"}}},
      {"@a = ('a', 'b'); splice(@a, 1, 0, @a);", {{"@a", "a,a,b,b"}}},
      {"@a = (1, 2, 3); shift(@a); splice(@a, 0, 0, 'p', 'q');", {{"@a", "p,q,2,3"}}},
  });
}

TEST_F(ListOps, PushUnshiftReverse) {
  expect_cases({
      // push gives the last new scalar, unshift the element count
      {"@a = (1); $n = push(@a, 4, 5);", {{"$n", "5"}, {"@a", "1,4,5"}}},
      {"@a = (1, 2); $m = unshift(@a, 'x', 'y');", {{"$m", "4"}, {"@a", "x,y,1,2"}}},
      {"@a = (1, 2); push(@a, @a);", {{"@a", "1,2,1,2"}}},
      {"@r = reverse(1, 2, 3);", {{"@r", "3,2,1"}}},
      // scalar context: the bytes of the last value reversed
      {"$s = reverse('ab', 'cd');", {{"$s", "dc"}}},
  });
}

TEST_F(ListOps, Sort) {
  expect_cases({
      {"@s = sort { $a <=> $b; } (10, 9, 100, 1);", {{"@s", "1,9,10,100"}}},
      {"@s = sort { $b <=> $a; } (3, 10, 2);", {{"@s", "10,3,2"}}},
      // the default order compares bytes
      {"@s = sort (10, 9, 100);", {{"@s", "10,100,9"}}},
      {"@s = sort ('b', 'ab', 'a', 'B');", {{"@s", "B,a,ab,b"}}},
      // the answer counts by its low 16 bits: 49999 and 40000 are negative,
      // 65535 answers as -1 does and a multiple of 65536 as "equal"
      {"@s = sort { $a - $b; } (50000, 1, 10000);", {{"@s", "50000,1,10000"}}},
      {"@u = sort { 65535; } (1, 2, 3); @v = sort { -1; } (1, 2, 3); $same = join(',', @u) eq join(',', @v);",
       {{"$same", "1"}}},
      {"@s = sort { 65536 * ($a - $b); } (3, 1, 2); @t = sort { 0.9; } (3, 1, 2);",
       {{"@s", "3,1,2"}, {"@t", "3,1,2"}}},
      // never-created elements are dropped
      {"$x[0] = 3; $x[2] = 1; @s = sort @x;", {{"@s", "1,3"}}},
      // $a and $b are put back, and a sort inside a comparator has its own state
      {"$a = 'A'; $b = 'B'; @s = sort { @t = sort { $b <=> $a; } (1, 3, 2); $a <=> $b; } (3, 1, 2);",
       {{"@s", "1,2,3"}, {"@t", "3,2,1"}, {"$a", "A"}, {"$b", "B"}}},
      {"@a = (3, 1, 2); @a = sort { $a <=> $b; } @a;", {{"@a", "1,2,3"}}},
      {"$n = sort (3, 1);", {{"$n", "<undef>"}}},
      // a literal is never changed through $a or $b
      {"$i = 0; while ($i < 2) { @s = sort { $a .= 'x'; $b .= 'x'; 0; } ('p', 'q'); $i++; }", {{"@s", "px,qx"}}},
  });
}

TEST_F(ListOps, Grep) {
  expect_cases({
      {"@l = ('a', 'b', 'ab'); $n = grep($_ ne 'b', @l);", {{"$n", "2"}}},
      {"@g = grep($_ > 1, (1, 2, 3));", {{"@g", "2,3"}}},
      // $_ is each element itself
      {"@l = (1, 2, 3); grep($_ *= 2, @l);", {{"@l", "2,4,6"}}},
      {"$_ = 'keep'; @g = grep(1, ('x', 'y'));", {{"$_", "keep"}, {"@g", "x,y"}}},
      // a literal is never changed through $_
      {"$i = 0; while ($i < 2) { @r = grep($_ .= 'x', ('a')); $i++; }", {{"@r", "ax"}}},
  });
}

TEST_F(ListOps, Hashes) {
  expect_cases({
      // keys in the table's order after the sixth bucket doubled it to 16
      {"$h{'one'} = 1; $h{'two'} = 2; $h{'three'} = 3; $h{'four'} = 4; $h{'five'} = 5; $h{'six'} = 6; "
       "$h{'seven'} = 7; $h{'eight'} = 8; $h{'nine'} = 9; $h{'ten'} = 10; @k = keys(%h); @v = values(%h);",
       {{"@k", "two,ten,eight,three,seven,four,nine,five,one,six"}, {"@v", "2,10,8,3,7,4,9,5,1,6"}}},
      {"%h = ('apple', 1, 'banana', 2, 'cherry', 3, 'date', 4, 'elder', 5, 'fig', 6, 'grape', 7); @k = keys %h;",
       {{"@k", "fig,apple,grape,cherry,banana,elder,date"}}},
      {"%h = ('a', 1, 'b', 2); @l = %h; $k = keys %h;", {{"@l", "a,1,b,2"}, {"$k", "<undef>"}}},
      // each walks the same order; deleting the current entry is safe
      {"%h = ('one', 1, 'two', 2, 'three', 3, 'four', 4, 'five', 5, 'six', 6, 'seven', 7, 'eight', 8, 'nine', 9, "
       "'ten', 10); while (($k, $v) = each %h) { delete $h{$k} if $k eq 'three'; $s .= $k . $v . ','; } @k = keys %h;",
       {{"$s", "two2,ten10,eight8,three3,seven7,four4,nine9,five5,one1,six6,"},
        {"@k", "two,ten,eight,seven,four,nine,five,one,six"}}},
      // keys starts each over
      {"%h = ('a', 1, 'b', 2); ($k1) = each %h; @k = keys %h; ($k2) = each %h;", {{"$k1", "a"}, {"$k2", "a"}}},
      {"%h = ('a', 1); $v = each %h; @e = each %h; @f = each %h;", {{"$v", "1"}, {"@e", ""}, {"@f", "a,1"}}},
  });
}

TEST_F(ListOps, Slices) {
  expect_cases({
      {"@h{'a', 'b'} = (1, 2); @v = @h{'b', 'a', 'c'};", {{"@v", "2,1,<undef>"}, {"%h", "a=1,b=2"}}},
      {"@a = (1, 2, 3); $x = @a[1, 2]; @y = @a[2, 0];", {{"$x", "3"}, {"@y", "3,1"}}},
      {"@a[1, 3] = ('p', 'q');", {{"@a", "<undef>,p,<undef>,q"}}},
      {"$x = (10, 20, 30)[1]; $y = (1, 2)[5]; @z = (10, 20, 30)[2, 0];",
       {{"$x", "20"}, {"$y", "<undef>"}, {"@z", "30,10"}}},
      {"($a, $b) = (@l = (4, 5, 6))[2, 1];", {{"$a", "6"}, {"$b", "5"}}},
  });
}

TEST_F(ListOps, DefinedAndUndef) {
  expect_cases({
      {"@a = (1); $d1 = defined(@a); $u = undef(@a); $d2 = defined(@a);",
       {{"$d1", "1"}, {"$u", "0"}, {"$d2", "0"}, {"@a", ""}}},
      {"$d0 = defined(%h); %h = (1, 2); $d1 = defined(%h); undef %h; $d2 = defined(%h); $h{'x'} = 5;",
       {{"$d0", "0"}, {"$d1", "1"}, {"$d2", "0"}, {"%h", "x=5"}}},
      {"sub f { 1; } $d1 = defined &f; undef &f; $d2 = defined &f; $d3 = defined &g;",
       {{"$d1", "1"}, {"$d2", "0"}, {"$d3", "0"}}},
      {"undef %h; %h = ('k', 'v'); undef @a; @a = (1);", {{"%h", "k=v"}, {"@a", "1"}}},
  });
}

TEST_F(ListOps, Join) {
  expect_cases({
      {"$j = join(':', 1, 2, 3);", {{"$j", "1:2:3"}}},
      {"@e = (); $j = join(':', @e);", {{"$j", ""}}},
      {"$j = join('', 'a', 'b'); $k = join('-', 'x', 1.5);", {{"$j", "ab"}, {"$k", "x-1.5"}}},
      {"$x[0] = 'a'; $x[2] = 'c'; $j = join(',', @x);", {{"$j", "a,,c"}}},
  });
}

// Script code run by grep and sort may free what it is handed; the values
// stay alive until the statement ends.
TEST_F(ListOps, ValuesOutliveTheirVariables) {
  expect_cases({
      {"@a = (3, 1, 2); @s = sort { @a = (); $a <=> $b; } @a;", {{"@s", "1,2,3"}, {"@a", ""}}},
      {"@l = ('a', 'b'); @g = grep(do { @l = (); 1; }, @l);", {{"@g", "a,b"}, {"@l", ""}}},
      {"%h = ('k', 'v'); @g = grep(do { undef %h; 1; }, %h);", {{"@g", "k,v"}, {"%h", ""}}},
  });
}

// A fatal error inside a comparator or a grep test leaves the interpreter as
// it was: the result stack, `$_`, `$a`/`$b`, the temporaries' base and the
// save stack.
TEST_F(ListOps, ErrorsInsideComparatorsAndTests) {
  const char* scripts[] = {
      "$a = 'A'; $b = 'B'; $_ = 'U'; @s = sort { die 'in sort'; } (2, 1);",
      "$a = 'A'; $b = 'B'; $_ = 'U'; @s = sort { @t = sort { die 'inner'; } (4, 3); 0; } (2, 1);",
      "$a = 'A'; $b = 'B'; $_ = 'U'; @g = grep(die('in grep'), (1, 2));",
  };
  for (const char* script : scripts) {
    SetUp();
    ArrayValue* stack = g_exec.stack;
    Count level = save_level();
    run(script);
    EXPECT_NE("", g_died) << script;
    EXPECT_EQ(stack, g_exec.stack) << script;
    EXPECT_EQ(level, save_level()) << script;
    EXPECT_EQ(-1, g_values.temporaries_base) << script;
    EXPECT_EQ("A", variable("$a")) << script;
    EXPECT_EQ("B", variable("$b")) << script;
    EXPECT_EQ("U", variable("$_")) << script;
    // and the next sort runs as usual
    run("@s = sort { $b <=> $a; } (1, 3, 2);");
    EXPECT_EQ("3,2,1", variable("@s")) << script;
  }
}

// A constant bound of a flip-flop is compared with `$.` of the handle read
// last; with no such handle it never holds.
TEST_F(ListOps, FlipFlopOnLineNumbers) {
  compile("$v = (3 .. 5); $r .= $v . ','; $s .= 'x' if 2 .. 4;");
  execute();
  EXPECT_EQ(",", variable("$r"));
  Symbol* handle = symbol_lookup("FH", lookup_flag::kCreate);
  IoHandle* io = symbol_io(handle);
  g_magic.last_read = handle;
  for (std::int32_t line = 1; line <= 7; ++line) {
    io->lines = line;
    execute();
  }
  g_magic.last_read = nullptr;
  EXPECT_EQ("", g_died);
  EXPECT_EQ(",,,1,2,3E0,,,", variable("$r"));
  EXPECT_EQ("xxx", variable("$s"));
}

// The process environment follows list assignment to %ENV, lvalue slices of
// it and `undef %ENV`.
TEST_F(ListOps, Environment) {
  std::vector<std::string> saved;
  for (char** e = env_vector(); e && *e; ++e) saved.emplace_back(*e);
  auto value = [](const char* name) {
    std::int32_t i = env_index(name);
    return i >= 0 && env_vector()[i] ? std::string(env_vector()[i]) : std::string("<none>");
  };
  run("%ENV = ('SKUA_T1', 'a', 'SKUA_T2', 'b');");
  EXPECT_EQ("", g_died);
  EXPECT_EQ("SKUA_T1=a", value("SKUA_T1"));
  EXPECT_EQ("SKUA_T2=b", value("SKUA_T2"));
  EXPECT_EQ("<none>", value("PATH"));
  run("@ENV{'SKUA_T3', 'SKUA_T1'} = ('c', 'd');");
  EXPECT_EQ("SKUA_T3=c", value("SKUA_T3"));
  EXPECT_EQ("SKUA_T1=d", value("SKUA_T1"));
  run("%ENV = ('SKUA_T1', 'e'); undef %ENV;");
  EXPECT_EQ("<none>", value("SKUA_T1"));
  env_clear();
  for (const std::string& e : saved) {
    std::size_t equals = e.find('=');
    env_set(std::string_view(e).substr(0, equals), e.c_str() + equals + 1, e.size() - equals - 1);
  }
}

// A list assignment to the id variables acts once, after all its stores:
// the same real and effective id that the process has already is accepted,
// anything else has no set-id call to reach.
TEST_F(ListOps, DelayedIdentityChanges) {
  MagicState kept = g_magic;
  PlatformIds ids = plat_ids();
  struct IdCase {
    const char* script;
    const char* message;
  };
  const IdCase cases[] = {
      {"($<, $>) = ($<, $>);", ""},
      {"($<, $>) = (54321, 54321);", "No setreuid available at t.qz line 1.\n"},
      {"($<, $>) = ($<, 54321);", "No setreuid available at t.qz line 1.\n"},
      {"($(, $)) = ($(, 54321);", "No setregid available at t.qz line 1.\n"},
  };
  for (const IdCase& c : cases) {
    SetUp();
    compile(c.script);
    for (const char* name : {"<", ">", "(", ")"}) symbol_make_magic(name);
    g_magic.uid = ids.uid;
    g_magic.euid = ids.euid;
    g_magic.gid = ids.gid;
    g_magic.egid = ids.egid;
    execute();
    EXPECT_EQ(c.message, g_died) << c.script;
    EXPECT_EQ(0, g_magic.delay) << c.script;
  }
  g_magic.uid = kept.uid;
  g_magic.euid = kept.euid;
  g_magic.gid = kept.gid;
  g_magic.egid = kept.egid;
}

TEST_F(ListOps, Errors) {
  struct ErrorCase {
    const char* script;
    const char* message;
  };
  const ErrorCase cases[] = {
      {"@s = sort nosuch (1, 2);", "Undefined subroutine \"nosuch\" in sort at t.qz line 1.\n"},
      {"@a[-1, 0] = (1, 2);", "Assignment to non-creatable value, subscript -1 at t.qz line 1.\n"},
  };
  for (const ErrorCase& c : cases) {
    SetUp();
    run(c.script);
    EXPECT_EQ(c.message, g_died) << c.script;
  }
}

}  // namespace
