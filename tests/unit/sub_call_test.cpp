// sub_call_test.cpp: the part of the call layer that no script reaches by
// itself: a subroutine that is a built-in function. The call hands it its
// index, the stack position of its result (where the node's target
// stands) and the number of arguments (0 for `&name` without a list), and
// the call's frame ends with the call like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

struct BuiltinCall {
  Count index;
  std::int32_t items;
  bool had_frame;
  Count level;
};
std::vector<BuiltinCall> g_calls_seen;

// Answers ten times its argument count (plus its index) at its position.
std::int32_t counting_builtin(Count index, std::int32_t sp, std::int32_t items) {
  g_calls_seen.push_back({index, items, call_current() != nullptr, save_level()});
  ScalarValue* target = stack_get(count_of(sp));
  scalar_set_number(target, items * 10 + index);
  return sp;
}

std::string text_of(const char* name) {
  Symbol* s = symbol_lookup(name, 0);
  return s && s->scalar_slot ? std::string(scalar_view(s->scalar_slot)) : "<none>";
}

class SubCall : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_diag_ = g_diag;
    reset_compile_state("t.qz");
    exec_init();
    reset_message_state();
    g_values.temporaries_base = -1;
    scalar_free_temporaries(-1);
    buffer_ = scalar_new(80);
    scalar_set_string(buffer_, "");
    g_calls_seen.clear();
  }
  void TearDown() override {
    close_lex_stream();
    g_parser.current = &g_parser.compiling;
    scalar_free_temporaries(-1);
    g_diag = saved_diag_;
  }
  ScalarValue* buffer_ = nullptr;
  DiagState saved_diag_;
};

TEST_F(SubCall, BuiltinFunctionGetsItsIndexPositionAndCount) {
  ASSERT_TRUE(lex_start_script(buffer_, "sub b { 0; }\n$x = &b(4, 5, 6);\n$y = &b;\n$z = &b();\n"));
  ParseResult parsed = parse_main_text();
  ASSERT_EQ(0, parsed.status);
  ASSERT_EQ(0, parsed.errors);
  SubroutineDef* sub = symbol_lookup("b", 0)->sub_slot;
  ASSERT_NE(nullptr, sub);
  sub->builtin = counting_builtin;
  sub->builtin_index = 3;
  Count level = save_level();
  cmd_exec(g_parser.main_root, Context::Scalar, 0);
  EXPECT_EQ("33", text_of("x"));
  EXPECT_EQ("3", text_of("y"));
  EXPECT_EQ("3", text_of("z"));
  ASSERT_EQ(3u, g_calls_seen.size());
  EXPECT_EQ(3, g_calls_seen[0].items);
  EXPECT_EQ(0, g_calls_seen[1].items);
  EXPECT_EQ(0, g_calls_seen[2].items);
  for (const BuiltinCall& c : g_calls_seen) {
    EXPECT_EQ(3, c.index);
    EXPECT_TRUE(c.had_frame);
    EXPECT_GT(c.level, level);  // the frame is on the save stack meanwhile
  }
  // each frame ended with its call
  EXPECT_EQ(nullptr, call_current());
  EXPECT_EQ(level, save_level());
  EXPECT_EQ(0, sub->depth);
}

}  // namespace
