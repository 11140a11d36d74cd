// run_code_test.cpp: save_lines, the debugger's copy of an eval string:
// one element per line from index 1, each with its newline, a last line
// without one as it stands, and a double-byte character kept whole. And
// the ways do FILE and require leave before compiling anything (a file
// loaded already, a file not found): asked to compile in another package,
// they put the package and the save stack back on each of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"
#include "test_support.h"

namespace {

struct SaveLinesCase {
  std::string text;
  std::vector<std::string> lines;  // elements 1, 2, ...
};

TEST(SaveLines, CutsAfterEachNewline) {
  const SaveLinesCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a\n"}},
      {"a\nbc\n\nd", {"a\n", "bc\n", "\n", "d"}},
      // a lead byte and the byte after it are one character
      {"\x81\n\x82\xA0\nz", {"\x81\n\x82\xA0\n", "z"}},
  };
  for (const SaveLinesCase& c : cases) {
    ArrayValue* a = array_new(nullptr);
    save_lines(a, c.text);
    SCOPED_TRACE(c.text);
    ASSERT_EQ(c.lines.empty() ? Count{-1} : static_cast<Count>(c.lines.size()), a->fill);
    EXPECT_EQ(nullptr, a->fill >= 0 ? a->items[0] : nullptr);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(c.lines[i], std::string(scalar_view(array_fetch(a, static_cast<Count>(i + 1), false))));
    }
    array_free(a);
  }
}

class EarlyReturn : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_message_state();
    reset_compile_state("t.qz");
    exec_init();
    driver_switches_off();
    main_ = g_symbols.current_package;
    other_ = hash_new(0);
    other_->package_name = save_text("other");
    Symbol* inc = symbol_hash(symbol_lookup("INC", lookup_flag::kCreate));
    scalar_set_string(hash_fetch(inc->hash_slot, "loaded.qz", 9, true), "t.qz");
    symbol_array(inc);
    array_store(inc->array_slot, 0, scalar_make("no-such-directory", 17));
  }
  void TearDown() override {
    g_exec.loop_top = -1;
    g_diag.in_eval = 0;
    restorelist(-1);
    scalar_free_temporaries(-1);
    g_values.temporaries_base = -1;
    g_symbols.current_package = main_;
    g_parser.current = &g_parser.compiling;
  }

  // Runs do FILE or require of `name` in the other package.
  Count run(Op kind, const char* name) {
    ScalarValue* text = scalar_make(name, static_cast<std::uint32_t>(std::char_traits<char>::length(name)));
    const Count marks[2] = {0, 0};
    return run_code(text, kind, other_, nullptr, Context::Scalar, marks);
  }

  SymbolTable* main_ = nullptr;
  SymbolTable* other_ = nullptr;
};

TEST_F(EarlyReturn, PackageAndSaveStackArePutBack) {
  const Count level = save_level();
  // loaded already: true at once
  EXPECT_EQ(1, run(Op::REQUIRE, "loaded.qz"));
  EXPECT_EQ(&true_scalar, stack_get(1));
  EXPECT_EQ(level, save_level());
  EXPECT_EQ(main_, g_symbols.current_package);
  // not found by do: the undefined value
  EXPECT_EQ(1, run(Op::DOFILE, "missing.qz"));
  EXPECT_EQ(&undefined_scalar, stack_get(1));
  EXPECT_EQ(level, save_level());
  EXPECT_EQ(main_, g_symbols.current_package);
  // not found by require: a fatal error, caught by an eval around it
  ++g_diag.in_eval;
  const Count entry = eval_entry_push();
  bool caught = false;
  try {
    run(Op::REQUIRE, "missing.qz");
  } catch (const EvalUnwind& unwind) {
    caught = unwind.entry == entry;
  }
  eval_entry_pop(entry);
  --g_diag.in_eval;
  EXPECT_TRUE(caught);
  EXPECT_EQ("Can't locate missing.qz in @INC", std::string(scalar_view(symbol_lookup("@", 0)->scalar_slot)).substr(0, 31));
  EXPECT_EQ(level, save_level());
  EXPECT_EQ(main_, g_symbols.current_package);
}

}  // namespace
