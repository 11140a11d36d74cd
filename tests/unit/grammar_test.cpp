// grammar_test.cpp: what the grammar builds for a block whose last
// statement stands without its ";": the same statements, lines and trees
// as with the ";", for every form of simple statement and every kind of
// block (bare, conditional, loop, do, eval, sort, subroutine body).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

// Everything the parser built from a list: the statements with their
// flags and lines (stmt_dump), every condition and expression tree, and
// the same again for every block inside them (do, eval, sort).
struct FullDump {
  std::string out;
  std::unordered_set<const Command*> seen;

  void node(ExprNode* n) {
    if (!n) return;
    for (int i = 1; i <= node_count(n); ++i) {
      ExprArg& a = node_arg(n, i);
      switch (arg_kind(a)) {
        case ArgKind::EXPR: case ArgKind::LEXPR: node(a.payload.node); break;
        case ArgKind::CMD: list(a.payload.cmd); break;
        default: break;
      }
    }
  }
  void tree(const char* what, ExprNode* n) {
    if (!n) return;
    out += std::string("  ") + what + " " + tree_dump(n) + "\n";
    node(n);
  }
  void statements(Command* first) {
    for (Command* c = first; c && seen.insert(c).second; c = c->next) {
      tree("cond", c->condition);
      switch (c->kind) {
        case StmtKind::S_EXPR: tree("expr", c->part2.expr); break;
        case StmtKind::S_IF:
        case StmtKind::S_ELSE: statements(c->part1.block); break;
        case StmtKind::S_BLOCK:
        case StmtKind::S_WHILE:
          statements(c->part1.block);
          statements(c->part2.alternative);
          break;
        case StmtKind::S_CHAR_SWITCH:
        case StmtKind::S_NUM_SWITCH:
          for (int i = 0; i <= c->part2.range.max; ++i) statements(c->part1.table[i]);
          break;
        default: break;
      }
    }
  }
  void list(Command* l) {
    if (!l) return;
    out += stmt_dump(l);
    statements(l->head ? l->head : l);
  }
};

class BlockEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_message_state();
    driver_switches_off();
    buffer_ = scalar_new(80);
  }
  void TearDown() override {
    close_lex_stream();
    g_parser.current = &g_parser.compiling;
  }

  // Compiles a script read line by line, as start-up reads a file, and
  // dumps the main list and the bodies of the subroutines named.
  std::string compile(const std::string& text, const std::vector<const char*>& subs) {
    reset_compile_state("t.qz");
    g_lex.pending_line = kNoPendingLine;
    EXPECT_TRUE(lex_start_script(buffer_, text)) << text;
    ParseResult parsed = parse_main_text();
    EXPECT_EQ(0, parsed.status) << text;
    EXPECT_EQ(0, parsed.errors) << text;
    close_lex_stream();
    FullDump d;
    d.list(parsed.root);
    for (const char* name : subs) {
      Symbol* s = symbol_lookup(name, 0);
      if (!s || !s->sub_slot) {
        ADD_FAILURE() << "no subroutine " << name << " in " << text;
        continue;
      }
      d.out += std::string("sub ") + name + "\n";
      d.list(s->sub_slot->body);
    }
    return d.out;
  }

  ScalarValue* buffer_ = nullptr;
};

// Each script is written with its ";"s; the same script with the ";"
// before every "}" taken out must compile to the same thing.
TEST_F(BlockEnd, LastStatementWithoutSemicolonBuildsTheSameTree) {
  struct Case {
    const char* source;
    std::vector<const char*> subs;
  };
  const Case cases[] = {
      {"{ $x = 1; }\n", {}},
      {"{ $x = 1; $y = 2; }\n", {}},
      {"{ $y = 1; L: $x = 2; }\n", {}},
      {"if ($x) {\n  $y = 2;\n}\n", {}},
      {"if ($x) { 1; } elsif ($y) { 2; } else { 3; }\n", {}},
      {"unless ($x) {\n  print \"no\";\n}\nelse {\n  print \"yes\";\n}\n", {}},
      {"eval { die \"x\"; };\nprint $@;\n", {}},
      {"eval {\n  die \"x\";\n};\n", {}},
      {"@y = sort { $b <=> $a; } @x;\n", {}},
      {"@y = sort {\n  $h{$a} <=> $h{$b};\n} keys %h;\n", {}},
      {"do { $i++; } while $i < 3;\n", {}},
      {"$x = do { 1; 2; };\n", {}},
      {"{ print \"a\" if $x; }\n", {}},
      {"{ $x++ unless $y; }\n", {}},
      {"{ $x++ while $x < 3; }\n", {}},
      {"{ $x-- until $x <= 0; }\n", {}},
      {"{ { $z = 3; } }\n", {}},
      {"{ $h{'a'}; }\n", {}},
      {"for ($i = 0; $i < 3; $i++) { $s .= $i; }\n", {}},
      {"foreach $i (1, 2, 3) {\n  $s += $i;\n}\n", {}},
      {"while (<STDIN>) {\n  print if /x/;\n}\n", {}},
      // tokens that lower no line: the statement still gets its own
      {"while ($x) {\n  $x--;\n  last;\n}\n", {}},
      {"while ($x) {\n  next;\n}\n", {}},
      {"{\n  print \"a\nb\";\n}\n", {}},
      {"sub f { 1; }\nsub g {\n  local($a) = @_;\n  return $a + 1;\n}\n", {"f", "g"}},
      {"package P;\nsub f {\n  $x = 1;\n}\n", {"P'f"}},
  };
  const std::regex semicolon_before_brace(";(\\s*)\\}");
  for (const Case& c : cases) {
    std::string with = c.source;
    std::string without = std::regex_replace(with, semicolon_before_brace, "$1}");
    ASSERT_NE(with, without) << with;
    std::string want = compile(with, c.subs);
    EXPECT_EQ(want, compile(without, c.subs)) << "with \";\":\n" << with << "without:\n" << without;
  }
}

// A statement made only of tokens that lower no line (a loop exit) takes
// the line it ends on, not the line of the "}" below it.
TEST_F(BlockEnd, LastStatementKeepsItsOwnLine) {
  std::string dump = compile("while ($x) {\n  last\n}\n", {});
  EXPECT_NE(std::string::npos, dump.find("#2 S_EXPR HAS_COND VALUE_WANTED FAST_EVAL line=2 cond=LAST")) << dump;
}

}  // namespace
