// compile_failure_test.cpp: a compile that fails leaves nothing behind: the
// trees error recovery pops, what stands on the parser's stacks when the
// compile gives up (the end of the text, a fatal error in the lexer, the
// tenth error), and a pattern the regex compiler refuses. Measured as the
// bytes the allocator holds after many failed compiles of each kind.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <string>

#include "lexer/format.h"
#include "lexer/interp.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "regex/regex.h"
#include "values/values.h"
#include "test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKUA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SKUA_TEST_ASAN 1
#endif
#ifdef SKUA_TEST_ASAN
// The sanitizer runtime's count (its header is not installed with every
// compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

std::size_t bytes_in_use() {
#ifdef SKUA_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

[[noreturn]] void unwind(const char*, std::size_t) { throw EvalUnwind{0}; }

class CompileFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_diag;
    reset_message_state();
    reset_compile_state("t.qz");
    g_interp.parse_list_hook = parse_program;
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = unwind;
    buffer_ = scalar_new(80);
  }
  void TearDown() override {
    close_lex_stream();
    scalar_free(buffer_);
    g_lex.in_eval = false;
    g_diag = saved_;
  }

  // Compiles the text as an eval string, which must fail; frees whatever
  // list the grammar finished.
  void compile_failing(const std::string& text) {
    lex_start_string(buffer_, text + ";\n");
    g_parser.error_count = 0;
    bool failed = false;
    try {
      ParseResult r = parse_eval_text();
      failed = r.status != 0 || r.errors != 0;
      stmt_list_free(r.root);
    } catch (const EvalUnwind&) {
      failed = true;
    }
    EXPECT_TRUE(failed) << text;
    scalar_set_string(symbol_lookup("@", lookup_flag::kCreate)->scalar_slot, "");
  }

  DiagState saved_;
  ScalarValue* buffer_ = nullptr;
};

TEST_F(CompileFailure, FailedCompilesLeaveNoMemoryBehind) {
  const char* texts[] = {
      "1 +",                                          // popped by error recovery
      "if ($x) { print 1; $y = (3 + ",                // left on the stacks at the end
      "$a{1} = s/x/y/ + (1",                          // a pattern node among them
      "sub f { $x = 1 + ; }",                         // an error inside a block
      "$x = \"abc",                                   // a fatal error in the lexer
      "@a = (1, 2); $x = <<EOF;\nabc",                // a here-document never ended
      "1;2 +;3 +;4 +;5 +;6 +;7 +;8 +;9 +;10 +;11 +;",  // the tenth error
      "$x = 1; m/(/",                                 // a pattern the compiler refuses
      "s/(/x/",                                       // the same in a substitution
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    for (int i = 0; i < 50; ++i) compile_failing(text);  // the first ones may create symbols
    const std::size_t before = bytes_in_use();
    for (int i = 0; i < 1000; ++i) compile_failing(text);
    const std::size_t after = bytes_in_use();
    EXPECT_LT(after, before + 16 * 1024) << "grew by " << (after - before) << " bytes";
  }
}

}  // namespace
