// symbol_test.cpp: name lookup and package qualification, the used-more-than-
// once mark, file and generated symbols, glob assignment by body, by name
// and to the empty text, the typo check's report, and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"
#include "test_support.h"

namespace {

using namespace lookup_flag;

// The string is built from the scalar's view, so it takes the length from there and is a copy of
// its own that later changes to the scalar cannot alter.
std::string text_of(ScalarValue* s) { return std::string(scalar_view(s)); }

// A null symbol, a missing package table and a table without a name all give "", so a broken link
// shows as a failed comparison instead of a crash.
std::string package_of(const Symbol* s) {
  return s && s->package_slot && s->package_slot->package_name ? s->package_slot->package_name : "";
}

struct TestPosition {
  LineNumber line = 0;
};
// The line to report sits in a global because the g_diag hooks take no arguments; a test moves the
// position here and test_line reads it back.
TestPosition g_position;

LineNumber test_line() { return g_position.line; }
std::string_view test_file() { return "t.qz"; }

class Symbols : public ::testing::Test {
 protected:
  // g_diag is saved before reset_message_state so that TearDown can put back the state from before
  // the test, including any hooks a test installs. symbol_init then gives the starting tables that
  // the tests count on, such as generated names beginning at 0.
  void SetUp() override {
    saved_ = g_diag;
    reset_message_state();
    symbol_init();
  }
  void TearDown() override { g_diag = saved_; }
  DiagState saved_;
};

TEST_F(Symbols, LookupChoosesThePackage) {
  // With package P current: global and non-letter names go to main,
  // qualified names to their package, the rest stay in P.
  symbol_lookup("P'anchor", kCreate);
  // Creating "P'anchor" has entered "_P" in the main table, and that entry's hash_slot is P's own
  // table. The creation must come first, because this lookup does not create and its result is
  // dereferenced at once.
  g_symbols.current_package = symbol_lookup("_P", 0)->hash_slot;
  struct Case {
    const char* name;
    const char* package;
    const char* simple;
  };
  // The last quote with text after it splits the name: "A'B'c" gives package "A'B" and name "c". A
  // quote at the very end does not split, so "a'" stays whole in P and "Q'r'" splits at its first
  // quote. The special names match by case, which is why "stdin" stays in P while "STDIN" goes to
  // main.
  const Case cases[] = {
      {"SIG", "main", "SIG"},      {"STDIN", "main", "STDIN"},   {"STDOUT", "main", "STDOUT"},
      {"STDERR", "main", "STDERR"}, {"INC", "main", "INC"},      {"ENV", "main", "ENV"},
      {"ARGV", "main", "ARGV"},    {"ARGVOUT", "main", "ARGVOUT"}, {"stdin", "P", "stdin"},
      {"x", "P", "x"},             {"'x", "main", "x"},          {"_foo", "main", "_foo"},
      {"1abc", "main", "1abc"},    {"\x81\x40", "main", "\x81\x40"}, {"", "main", ""},
      {"A'b", "A", "b"},           {"A'B'c", "A'B", "c"},        {"main'y", "main", "y"},
      {"a'", "P", "a'"},           {"Q'r'", "Q", "r'"},
  };
  for (const Case& c : cases) {
    Symbol* s = symbol_lookup(c.name, kCreate);
    ASSERT_NE(nullptr, s) << c.name;
    EXPECT_EQ(c.package, package_of(s)) << c.name;
    EXPECT_EQ(c.simple, std::string(symbol_name(s))) << c.name;
  }
  // "A'B'c" lives in the table held by "_B" of A's table.
  EXPECT_EQ(symbol_lookup("A'_B", 0)->hash_slot, symbol_lookup("A'B'c", 0)->package_slot);
  // The main table holds itself under "_main", so "main'x" and "'x" reach the same symbol. The
  // plain "x" is a different one, since P is still the current package.
  EXPECT_EQ(g_symbols.main_table, symbol_lookup("_main", 0)->hash_slot);
  EXPECT_EQ(symbol_lookup("main'x", 0), symbol_lookup("'x", 0));
  EXPECT_NE(symbol_lookup("x", 0), symbol_lookup("'x", 0));
}

TEST_F(Symbols, MissingNameWithoutCreateIsNull) {
  EXPECT_EQ(nullptr, symbol_lookup("absent", 0));
  // The second try shows that the first miss left no entry behind.
  EXPECT_EQ(nullptr, symbol_lookup("absent", 0));
  EXPECT_NE(nullptr, symbol_lookup("absent", kCreate));
}

TEST_F(Symbols, UsedMoreThanOnceMark) {
  Symbol* once = symbol_lookup("once", kCreate);
  // The first creation leaves the mark clear. A second lookup of the same name sets it, even with
  // kCreate, and passing kUsedMore sets it from the start.
  EXPECT_FALSE(once->holder->string_flags & string_flag::kUsedMore);
  EXPECT_EQ(once, symbol_lookup("once", kCreate));
  EXPECT_TRUE(once->holder->string_flags & string_flag::kUsedMore);
  Symbol* marked = symbol_lookup("marked", kCreate | kUsedMore);
  EXPECT_TRUE(marked->holder->string_flags & string_flag::kUsedMore);
}

TEST_F(Symbols, CreationShowsTheGlobAndMakesDigitNamesMagic) {
  struct Case {
    const char* name;
    bool magic;
  };
  // The first character decides: 1 to 9 makes the scalar magic, so "9x" counts though it is not a
  // number, while "0" and "_1" do not.
  const Case cases[] = {{"1", true}, {"23", true}, {"9x", true}, {"0", false}, {"a1", false}, {"_1", false}};
  for (const Case& c : cases) {
    Symbol* s = symbol_lookup(c.name, kCreate);
    ScalarValue* holder = s->holder;
    EXPECT_EQ(kGlobTextLength, holder->length);
    EXPECT_EQ(0, std::memcmp(holder->buffer, "StB\0\0\0\0", 7));
    EXPECT_TRUE(holder->glob);
    EXPECT_EQ(s, symbol_of_glob(holder));
    // Two kinds of magic are told apart by the rare field: '*' on the holder marks the glob, and 0
    // on the scalar slot marks a digit variable.
    EXPECT_EQ('*', holder->magic->rare);
    EXPECT_NE(nullptr, s->scalar_slot);
    EXPECT_EQ(c.magic, (s->symbol_flags & symbol_flag::kMagicScalar) != 0) << c.name;
    EXPECT_EQ(c.magic, s->scalar_slot->magic != nullptr && s->scalar_slot->magic->rare == 0) << c.name;
  }
}

TEST_F(Symbols, OverlongQualifierIsRefused) {
  // 254 bytes is the longest single qualifier accepted, and 255 is the first length refused.
  std::string fits = std::string(254, 'p') + "'x";
  EXPECT_NE(nullptr, symbol_lookup(fits.c_str(), kCreate));
  std::string too_long = std::string(255, 'p') + "'x";
  // The refusal ends the process, so it runs in a child process, and the test checks that child's
  // exit code and message.
  EXPECT_EXIT(
      {
        plat_set_error(0);
        symbol_lookup(too_long.c_str(), kCreate);
      },
      ::testing::ExitedWithCode(255), "Package name too long\\.");
}

TEST_F(Symbols, FileSymbolIgnoresQuotesInTheName) {
  Symbol* s = symbol_file("it's.qz");
  EXPECT_EQ("main", package_of(s));
  EXPECT_EQ("_<it's.qz", std::string(symbol_name(s)));
  EXPECT_EQ("it's.qz", text_of(s->scalar_slot));
  // Had the quote been taken as a package separator, the lookup would have made a package entry
  // "_it" in the main table.
  EXPECT_EQ(nullptr, symbol_lookup("_it", 0));
  EXPECT_EQ(s, symbol_file("it's.qz"));
  EXPECT_EQ(nullptr, s->array_slot);
  // With the debugger on, a file symbol also gets an array and a hash; without it the array slot
  // stayed null above.
  g_magic.debugger = 1;
  Symbol* debugged = symbol_file("d.qz");
  EXPECT_NE(nullptr, debugged->array_slot);
  EXPECT_NE(nullptr, debugged->hash_slot);
}

TEST_F(Symbols, GeneratedAndFullNames) {
  EXPECT_EQ("_GEN_0", std::string(symbol_name(symbol_generate())));
  EXPECT_EQ("_GEN_1", std::string(symbol_name(symbol_generate())));
  struct Case {
    const char* name;
    const char* full;
  };
  const Case cases[] = {{"x", "main'x"}, {"A'B'c", "A'B'c"}, {"Pkg'v", "Pkg'v"}, {"'y", "main'y"}};
  for (const Case& c : cases) {
    ScalarValue* target = scalar_new(0);
    symbol_full_name(target, symbol_lookup(c.name, kCreate));
    EXPECT_EQ(c.full, text_of(target)) << c.name;
  }
}

// Assigns a value to a glob as the evaluator does: copy, then the store.
void glob_assign(Symbol* target, ScalarValue* value) {
  // The copy overwrites the glob's own text in the holder, and magic_store then acts on what it
  // finds there, so the order matters. The tests below check that the holder ends up as the
  // target's glob again.
  scalar_copy(target->holder, value);
  magic_store(target->holder->magic, target->holder);
}

TEST_F(Symbols, GlobAssignmentByBody) {
  Symbol* a = symbol_lookup("a", kCreate);
  // The array, hash and io slots are filled first, so the equalities below compare real values and
  // not two nulls.
  Symbol* b = symbol_hash(symbol_array(symbol_lookup("b", kCreate)));
  symbol_io(b);
  scalar_set_string(b->scalar_slot, "B");
  glob_assign(a, b->holder);
  EXPECT_EQ(b->scalar_slot, a->scalar_slot);
  EXPECT_EQ(b->array_slot, a->array_slot);
  EXPECT_EQ(b->hash_slot, a->hash_slot);
  EXPECT_EQ(b->io_slot, a->io_slot);
  // The holder still stands for a's own body, which has not moved.
  EXPECT_EQ(a, symbol_of_glob(a->holder));
  EXPECT_EQ(a, symbol_lookup("a", 0));
  EXPECT_EQ(a->holder, a->holder->magic->symbol->holder);
  EXPECT_EQ(kGlobTextLength, a->holder->length);

  // A glob copied into a variable carries the tag and assigns the same way.
  Symbol* c = symbol_lookup("c", kCreate);
  ScalarValue* v = scalar_new(0);
  scalar_copy(v, b->holder);
  EXPECT_EQ(b, symbol_of_glob(v));
  glob_assign(c, v);
  EXPECT_EQ(b->scalar_slot, c->scalar_slot);
}

TEST_F(Symbols, GlobAssignmentByName) {
  Symbol* a = symbol_lookup("a", kCreate);
  ScalarValue* name = scalar_make("c", 1);
  // No symbol "c" exists yet: assigning the name creates it, with array, hash and io as well, and
  // then shares its slots with a.
  glob_assign(a, name);
  Symbol* c = symbol_lookup("c", 0);
  ASSERT_NE(nullptr, c);
  EXPECT_NE(nullptr, c->array_slot);
  EXPECT_NE(nullptr, c->hash_slot);
  EXPECT_NE(nullptr, c->io_slot);
  EXPECT_EQ(c->scalar_slot, a->scalar_slot);
  EXPECT_EQ(c->array_slot, a->array_slot);
  EXPECT_EQ(c->io_slot, a->io_slot);
  EXPECT_EQ(a, symbol_of_glob(a->holder));
  EXPECT_EQ(kGlobTextLength, a->holder->length);

  // Bytes that look like a glob are only a name: "StB" up to the zero byte.
  Symbol* d = symbol_lookup("d", kCreate);
  // The initializer fills the remaining bytes with zeros, so the text has the tag and length of a
  // glob but was made as an ordinary string.
  char forged[kGlobTextLength] = {'S', 't', 'B'};
  glob_assign(d, scalar_make(forged, kGlobTextLength));
  Symbol* named = symbol_lookup("StB", 0);
  ASSERT_NE(nullptr, named);
  EXPECT_EQ(named->scalar_slot, d->scalar_slot);
}

struct Released {
  std::vector<Symbol*> copies;
};
Released g_released;

// Stands in for the release hook and only records the old body, so the test can still inspect it
// and must free it itself.
void remember_release(Symbol* old) { g_released.copies.push_back(old); }

TEST_F(Symbols, EmptyGlobAssignmentGivesAFreshBody) {
  Symbol* a = symbol_hash(symbol_array(symbol_lookup("a", kCreate)));
  ScalarValue* old_scalar = a->scalar_slot;
  ArrayValue* old_array = a->array_slot;
  g_released.copies.clear();
  g_symbols.schedule_release = remember_release;
  glob_assign(a, scalar_make("", 0));
  ASSERT_EQ(1u, g_released.copies.size());
  Symbol* old = g_released.copies[0];
  EXPECT_EQ(old_scalar, old->scalar_slot);
  EXPECT_EQ(old_array, old->array_slot);
  // The old body travels without a holder, because the holder stays with a, whose address and
  // table entry do not change.
  EXPECT_EQ(nullptr, old->holder);
  EXPECT_NE(old_scalar, a->scalar_slot);
  EXPECT_NE(nullptr, a->scalar_slot);
  EXPECT_EQ(nullptr, a->array_slot);
  EXPECT_EQ(nullptr, a->hash_slot);
  EXPECT_EQ(a, symbol_of_glob(a->holder));
  EXPECT_EQ(a, symbol_lookup("a", 0));
  // symbol_clear comes first, while the body that points to the old values still exists; mem_free
  // then gives back the body itself.
  symbol_clear(old);
  mem_free(old);
}

TEST_F(Symbols, ClearedSymbolIsMadeAnewInItsBody) {
  Symbol* s = symbol_hash(symbol_array(symbol_lookup("gone", kCreate)));
  symbol_clear(s);
  EXPECT_EQ(nullptr, s->scalar_slot);
  EXPECT_EQ(nullptr, s->array_slot);
  EXPECT_EQ(nullptr, s->hash_slot);
  EXPECT_EQ(nullptr, s->holder->buffer);
  EXPECT_EQ(0, s->holder->length);
  // Clearing leaves the body in the table, so even a lookup without kCreate finds it at the same
  // address and refills its scalar and glob text.
  EXPECT_EQ(s, symbol_lookup("gone", 0));
  EXPECT_NE(nullptr, s->scalar_slot);
  EXPECT_EQ(kGlobTextLength, s->holder->length);
}

TEST_F(Symbols, TypoCheckReportsMainNamesUsedOnce) {
  g_diag.statement_file = test_file;
  g_diag.statement_line = test_line;
  g_diag.warnings = true;
  struct Use {
    const char* name;
    LineNumber line;
  };
  // "Twice" is marked by its second lookup, "Pkg'Alone" lives outside main, and '_' lies between
  // 'Z' and 'a', so neither range below covers "_under".
  const Use uses[] = {{"Once", 3}, {"Twice", 4}, {"Twice", 9}, {"lower", 5}, {"Pkg'Alone", 6}, {"_under", 7}};
  for (const Use& u : uses) {
    g_position.line = u.line;
    symbol_lookup(u.name, kCreate);
  }
  // Moving the position to 40 proves that the report uses the line recorded when the name was
  // created, not the current one.
  g_position.line = 40;
  testing::internal::CaptureStderr();
  typo_check('A', 'Z');
  EXPECT_EQ("Possible typo: \"Once\" at t.qz line 3.\n", testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  typo_check('a', 'z');
  EXPECT_EQ("Possible typo: \"lower\" at t.qz line 5.\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(test_line, g_diag.statement_line);
}

TEST_F(Symbols, ResetEmptiesTheNamedVariables) {
  Symbol* upper = symbol_hash(symbol_array(symbol_lookup("X", kCreate)));
  scalar_set_string(upper->scalar_slot, "text");
  array_push(upper->array_slot, scalar_make("e", 1));
  hash_store(upper->hash_slot, "k", 1, scalar_make("v", 1), 0);
  Symbol* number = symbol_lookup("Y", kCreate);
  scalar_set_number(number->scalar_slot, 5);
  Symbol* lower = symbol_lookup("x", kCreate);
  scalar_set_string(lower->scalar_slot, "keep");
  // The range includes both ends and respects case. X held a string and becomes a valid empty one,
  // Y held a number and loses both valid marks, and x lies outside the range.
  reset_variables("X-Y", g_symbols.main_table);
  EXPECT_TRUE(upper->scalar_slot->string_flags & string_flag::kValid);
  EXPECT_EQ("", text_of(upper->scalar_slot));
  EXPECT_EQ(-1, array_last_index(upper->array_slot));
  EXPECT_EQ(&undefined_scalar, hash_fetch(upper->hash_slot, "k", 1, false));
  EXPECT_FALSE(number->scalar_slot->string_flags & string_flag::kValid);
  EXPECT_FALSE(number->scalar_slot->number_valid);
  EXPECT_EQ("keep", text_of(lower->scalar_slot));
}

TEST_F(Symbols, ResetKeepsPackageTablesAndFileSymbols) {
  Symbol* v = symbol_lookup("P'v", kCreate);
  scalar_set_string(v->scalar_slot, "in P");
  Symbol* file = symbol_array(symbol_file("f.qz"));
  array_push(file->array_slot, scalar_make("line", 4));
  Symbol* x = symbol_lookup("x", kCreate);
  // "A-z" runs from 65 to 122 and so takes in '_' (95), the first character of "_P", "_main" and
  // "_<f.qz". Clearing those would lose whole packages or stored source lines.
  reset_variables("A-z", g_symbols.main_table);
  EXPECT_EQ(v, symbol_lookup("P'v", 0));
  EXPECT_EQ("in P", text_of(v->scalar_slot));
  EXPECT_EQ(x, symbol_lookup("x", 0));
  EXPECT_EQ(0, array_last_index(file->array_slot));
  EXPECT_EQ(g_symbols.main_table, symbol_lookup("_main", 0)->hash_slot);
  reset_variables("_", g_symbols.main_table);
  EXPECT_EQ(v, symbol_lookup("P'v", 0));
}

TEST_F(Symbols, ResetOfEnvEmptiesTheEnvironment) {
  // The strings are copied because the reset empties the process environment itself, not just the
  // ENV hash; the loop at the end puts them back for later tests.
  std::vector<std::string> saved;
  for (char** e = env_vector(); e && *e; ++e) saved.emplace_back(*e);
  Symbol* env = symbol_hash(symbol_lookup("ENV", kCreate));
  hash_store(env->hash_slot, "K", 1, scalar_make("v", 1), 0);
  ASSERT_TRUE(env_set("SKUA_RESET_TEST", "1", 1));
  reset_variables("E", g_symbols.main_table);
  EXPECT_EQ(&undefined_scalar, hash_fetch(env->hash_slot, "K", 1, false));
  EXPECT_EQ(nullptr, env_vector()[0]);
  EXPECT_EQ(nullptr, std::getenv("SKUA_RESET_TEST"));
  for (const std::string& e : saved) {
    // The split is at the first '=', since values may contain more: "A=b=c" gives the name "A" and
    // the 3 bytes "b=c" (5 - 1 - 1).
    std::size_t eq = e.find('=');
    env_set(std::string_view(e).substr(0, eq), e.c_str() + eq + 1, e.size() - eq - 1);
  }
}

TEST_F(Symbols, ResetWithoutLettersKeepsVariables) {
  Symbol* x = symbol_lookup("x", kCreate);
  scalar_set_string(x->scalar_slot, "kept");
  reset_variables("", g_symbols.main_table);
  EXPECT_EQ("kept", text_of(x->scalar_slot));
  // A trailing "-" ends the list without clearing anything for it.
  reset_variables("x-", g_symbols.main_table);
  EXPECT_EQ("kept", text_of(x->scalar_slot));
}

}  // namespace
