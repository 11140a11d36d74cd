// expand_test.cpp: the file-name pattern matcher and the word splitter of
// dos/, below the glob operator: sets, ranges, alternatives, Shift-JIS
// characters as units, and quoting.
#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "values/values.h"

namespace {

struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(Expand, MatchTable) {
  const MatchCase cases[] = {
      {"abc", "abc", true},      {"abc", "ABC", false},     {"abc", "a*", true},
      {"abc", "*c", true},       {"abc", "*", true},        {"", "*", true},
      {"abc", "a?c", true},      {"ac", "a?c", false},      {"abc", "????", false},
      {"b.txt", "[^a-c]*", false}, {"d.txt", "[^a-c]*", true}, {"a-", "a[x-]", true},
      {"a]", "a[]]", false},     {"x.h", "*.{c,h}", true},  {"abx", "{ab,a}x", true},
      {"ax", "{ab,a}x", true},   {"abx", "{a,ab}bx", false}, {"", "{a,b}", false},
      {"ab", "{a,}b", true},     {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*c", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(expand_match(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(Expand, DoubleByteCharactersAreUnits) {
  sjis_set_enabled(true);
  // 0x83 0x5B is one character: "?" takes both bytes, and its second byte
  // is no "[" of a set
  EXPECT_TRUE(expand_match("\x83\x5B", "?"));
  EXPECT_TRUE(expand_match("\x83\x5B.c", "\x83\x5B*"));
  // a lead byte without a valid second byte stands alone
  EXPECT_TRUE(expand_match("\x83\x20", "??"));
  sjis_set_enabled(false);
  EXPECT_FALSE(expand_match("\x83\x5B", "?"));
  sjis_set_enabled(true);
}

TEST(Expand, WordsSplitWithQuotes) {
  auto words = expand_split_words("  a*.c 'b *.c' \"x\"y \\'z\t[q]\r tail");
  ASSERT_EQ(words.size(), 5u);  // the line ends at the carriage return
  EXPECT_EQ(words[0].text, "a*.c");
  EXPECT_TRUE(words[0].pattern);
  EXPECT_EQ(words[1].text, "b *.c");
  EXPECT_FALSE(words[1].pattern);
  EXPECT_EQ(words[2].text, "xy");
  EXPECT_FALSE(words[2].pattern);
  EXPECT_EQ(words[3].text, "'z");
  EXPECT_FALSE(words[3].pattern);
  EXPECT_EQ(words[4].text, "[q]");
  EXPECT_TRUE(words[4].pattern);
}

TEST(Expand, AWordWithoutWildcardsStays) {
  auto names = expand_line("no-such-file plain");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "no-such-file");
}

}  // namespace
