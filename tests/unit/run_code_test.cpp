// run_code_test.cpp: save_lines, the debugger's copy of an eval string:
// one element per line from index 1, each with its newline, a last line
// without one as it stands, and a double-byte character kept whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "values/values.h"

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

}  // namespace
