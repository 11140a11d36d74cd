// tests/unit/regex_match_test.cpp: the backtracking matcher. Tables of
// (pattern, subject, switches) with the expected match, $& and groups, each
// run with the search hints and without them, with and without safe base;
// then the rules around the table: the matcher's short cuts (which must give
// the plain walk's answers), the required literal's usefulness count, the
// subject and folded copies, the minimum end offset, the previous byte,
// study, the depth bound and the fatal texts of damaged programs.
//
// Subjects are copied into heap blocks of exactly their length, so that a
// read past the end (even of a terminator) is caught by the sanitizer build.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"
#include "regex/regex_internal.h"
#include "test_support.h"
#include "values/values.h"

using namespace std::literals;

namespace {

constexpr unsigned kMulti = 0x01;  // $* = 1
constexpr unsigned kFold = 0x02;   // case-insensitive pattern
constexpr unsigned kNoSjis = 0x04; // double-byte recognition off

const char* const kUnset = nullptr;  // a group that took no part

struct MatchCase {
  std::string_view pattern;
  std::string_view subject;
  unsigned flags;
  int start;  // offset of the match, -1 for no match
  std::string_view amp;
  std::vector<const char*> groups;  // groups 1..n
  int last_group;
};

// A subject in a block of exactly its size.
struct Subject {
  std::unique_ptr<char[]> bytes;
  std::size_t length = 0;
  explicit Subject(std::string_view text) : bytes(new char[text.empty() ? 1 : text.size()]), length(text.size()) {
    if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  }
  const char* begin() const { return bytes.get(); }
  const char* end() const { return bytes.get() + length; }
};

RegexProgram* compile(std::string_view pattern, bool fold) {
  std::string text(pattern);
  return regex_compile(text.data(), text.data() + text.size(), fold);
}

struct Outcome {
  bool matched = false;
  int start = -1;
  std::string amp;
  std::vector<std::optional<std::string>> groups;
  int last_group = 0;
};

std::string span(const char* from, const char* to) { return std::string(from, static_cast<std::size_t>(to - from)); }

// What the program holds after a successful call; positions are read from
// the program's copy when the call made one, else from the caller's text.
Outcome outcome_of(const RegexProgram* r, const char* caller_begin) {
  Outcome o;
  o.matched = true;
  const char* base = r->copy_made ? r->subject_begin : caller_begin;
  o.start = static_cast<int>(r->group_starts[0] - base);
  o.amp = span(r->group_starts[0], r->group_ends[0]);
  for (int i = 1; i <= r->group_count; ++i) {
    if (r->group_starts[i] && r->group_ends[i])
      o.groups.emplace_back(span(r->group_starts[i], r->group_ends[i]));
    else
      o.groups.emplace_back(std::nullopt);
  }
  o.last_group = r->last_group;
  return o;
}

Outcome run(RegexProgram* r, const Subject& s, bool safe_base, std::int32_t from = 0, std::int32_t min_end = 0,
            std::int32_t previous = -1) {
  if (!regex_exec(r, s.begin() + from, s.end(), s.begin(), min_end, nullptr, safe_base, previous)) return {};
  return outcome_of(r, s.begin());
}

std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

class RegexMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_message_state();
    g_magic.multiline = false;
    g_regex = RegexSettings{};
    sjis_set_enabled(true);
  }
  void TearDown() override {
    g_magic.multiline = false;
    g_regex = RegexSettings{};
    sjis_set_enabled(true);
  }

  void apply(unsigned flags) {
    g_magic.multiline = (flags & kMulti) != 0;
    sjis_set_enabled((flags & kNoSjis) == 0);
  }

  // Every case with and without the hints, with and without safe base.
  void check_table(const std::vector<MatchCase>& cases) {
    for (const MatchCase& c : cases) {
      for (bool hints_off : {false, true}) {
        for (bool safe_base : {false, true}) {
          apply(c.flags);
          g_regex.hints_disabled = hints_off;
          RegexProgram* r = compile(c.pattern, (c.flags & kFold) != 0);
          Subject s(c.subject);
          const Outcome o = run(r, s, safe_base);
          const std::string where = "/" + printable(c.pattern) + "/ on \"" + printable(c.subject) + "\"" +
                                    (hints_off ? " without hints" : "") + (safe_base ? " safe base" : "");
          if (c.start < 0) {
            EXPECT_FALSE(o.matched) << where << " matched \"" << printable(o.amp) << "\"";
          } else if (!o.matched) {
            ADD_FAILURE() << where << " did not match";
          } else {
            EXPECT_EQ(c.start, o.start) << where;
            EXPECT_EQ(c.amp, o.amp) << where;
            ASSERT_EQ(c.groups.size(), o.groups.size()) << where;
            for (std::size_t i = 0; i < c.groups.size(); ++i) {
              if (c.groups[i] == kUnset)
                EXPECT_FALSE(o.groups[i].has_value()) << where << " group " << i + 1;
              else
                EXPECT_EQ(std::optional<std::string>(c.groups[i]), o.groups[i]) << where << " group " << i + 1;
            }
            EXPECT_EQ(c.last_group, o.last_group) << where;
          }
          regex_free(r);
          g_regex.hints_disabled = false;
        }
      }
    }
  }
};

using RegexMatchDeathTest = RegexMatch;

// ---------------------------------------------------------------------------
// Every node, and the edge cases of the matcher's rules, on single-byte text.

TEST_F(RegexMatch, NodesAndEdgeCases) {
  check_table({
      // literals, "." and classes
      {"abc", "xxabcxx", 0, 2, "abc", {}, 0},
      {"abc", "xxabxx", 0, -1, "", {}, 0},
      {"a.c", "abc", 0, 0, "abc", {}, 0},
      {"a.c", "a\nc", 0, -1, "", {}, 0},
      {"[b-d]+", "axdbe", 0, 2, "db", {}, 0},
      {"[^a-c]", "abcd", 0, 3, "d", {}, 0},
      {"[\\d_]+", "x1_2y", 0, 1, "1_2", {}, 0},
      {"[]a]+", "x]a]", 0, 1, "]a]", {}, 0},
      {"", "abc", 0, 0, "", {}, 0},
      // repeats: greedy counts, backing off, the counted forms
      {"ba*", "baaac", 0, 0, "baaa", {}, 0},
      {"ba+", "bc", 0, -1, "", {}, 0},
      {"ba+", "xbaa", 0, 1, "baa", {}, 0},
      {"a+b", "aaaxaab", 0, 4, "aab", {}, 0},
      {"x*y", "xxxz", 0, -1, "", {}, 0},
      {"a.*b", "a1b2b3", 0, 0, "a1b2b", {}, 0},
      {"a{2,3}", "aaaa", 0, 0, "aaa", {}, 0},
      {"a{1,2}b", "aaab", 0, 1, "aab", {}, 0},
      {"xa{2}b", "xaab", 0, 0, "xaab", {}, 0},
      {"a{2}", "xa", 0, -1, "", {}, 0},
      {"xa{2,}", "xaaaaa", 0, 0, "xaaaaa", {}, 0},
      {"bx{0}", "bxxx", 0, 0, "bxxx", {}, 0},
      {"bx{3,0}", "bxxxxx", 0, 0, "bxxxxx", {}, 0},
      {"\\d+x", "12 345x", 0, 3, "345x", {}, 0},
      {"[a-c]*c", "abcabd", 0, 0, "abc", {}, 0},
      // alternatives, loops, groups
      {"cat|dog", "hotdog", 0, 3, "dog", {}, 0},
      {"ab|a", "ab", 0, 0, "ab", {}, 0},
      {"a|ab", "ab", 0, 0, "a", {}, 0},
      {"a|", "b", 0, 0, "", {}, 0},
      {"(ab)*c", "ababc", 0, 0, "ababc", {"ab"}, 1},
      {"(ab)+", "xababy", 0, 1, "abab", {"ab"}, 1},
      {"(a|b)*c", "abbac", 0, 0, "abbac", {"a"}, 1},
      {"(a|(b))*c", "bac", 0, 0, "bac", {"a", "b"}, 2},
      {"(a)|b", "b", 0, 0, "b", {kUnset}, 0},
      {"(a)(b)?", "a", 0, 0, "a", {"a", kUnset}, 1},
      {"(a)(b)?(c)", "ac", 0, 0, "ac", {"a", kUnset, "c"}, 3},
      {"x(a?)y", "xy", 0, 0, "xy", {""}, 1},
      {"(ab){2,3}", "abababab", 0, 0, "ababab", {"ab"}, 1},
      {"(ab){2,}", "abababx", 0, 0, "ababab", {"ab"}, 1},
      {"(a|b){2}c", "xabc", 0, 1, "abc", {"b"}, 1},
      {"((a)b)+", "abab", 0, 0, "abab", {"ab", "a"}, 2},
      // class escapes
      {"\\w+", "  foo_1 ", 0, 2, "foo_1", {}, 0},
      {"\\W+", "ab, cd", 0, 2, ", ", {}, 0},
      {"\\s+", "a \t\n b", 0, 1, " \t\n ", {}, 0},
      {"\\s", "a\x0b", 0, 1, "\x0b", {}, 0},
      {"\\S+", "  ab ", 0, 2, "ab", {}, 0},
      {"\\S", "\0"sv, 0, 0, "\0"sv, {}, 0},
      {"\\d+", "ab123c", 0, 2, "123", {}, 0},
      {"\\D+", "12ab3", 0, 2, "ab", {}, 0},
      {"\\bcd", "abcd cd", 0, 5, "cd", {}, 0},
      {"\\Bcd", "cd abcd", 0, 5, "cd", {}, 0},
      {"\\bfoo\\b", "afoo foo", 0, 5, "foo", {}, 0},
      {"\\Boo", "oo foo", 0, 4, "oo", {}, 0},
      {"a\\b", "ab a", 0, 3, "a", {}, 0},
      {"\\B", "a", 0, -1, "", {}, 0},
      {"\\b", "", 0, -1, "", {}, 0},
      {"\\B", "", 0, 0, "", {}, 0},
      {"a\\b{2}", "ab a", 0, 3, "a", {}, 0},
      // back references
      {"(a+)b\\1", "aaabaa", 0, 1, "aabaa", {"aa"}, 1},
      {"(a*)\\1*b", "b", 0, 0, "b", {""}, 1},
      {"(a)\\1+", "aaax", 0, 0, "aaa", {"a"}, 1},
      {"(a)\\1{2}", "aaaa", 0, 0, "aaa", {"a"}, 1},
      {"(x*)y\\1\\1*z", "xyxxz", 0, 0, "xyxxz", {"x"}, 1},
      {"a\\5", "a", 0, -1, "", {}, 0},
      // a back reference before its group closes in this try reads the
      // tentative position an earlier choice left
      {"(a)x|\\1b", "ab", 0, 0, "ab", {kUnset}, 0},
      // ... also when the try that left it (at "b", where group 2 opened
      // and matched nothing) could be seen to fail before it ran
      {"(x|(a+))\\2z", "aabxz", 0, 3, "xz", {"x", kUnset}, 1},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12", "abcdefghijkll", 0, 0, "abcdefghijkll",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, 12},
      // "^" and "$" with and without $*
      {"^b", "a\nb", 0, -1, "", {}, 0},
      {"^b", "a\nb", kMulti, 2, "b", {}, 0},
      {"x|^b", "a\nb", 0, -1, "", {}, 0},
      {"x|^b", "a\nb", kMulti, 2, "b", {}, 0},
      {"^", "ab", 0, 0, "", {}, 0},
      {"a$", "xa\n", 0, 1, "a", {}, 0},
      {"a$", "a\nb", 0, -1, "", {}, 0},
      {"a$", "a\nb", kMulti, 0, "a", {}, 0},
      {"^a$", "b\na\nc", kMulti, 2, "a", {}, 0},
      {"$", "ab\n", 0, 2, "", {}, 0},
      {".*b", "a\nxb", 0, 2, "xb", {}, 0},
      {".*b$", "ab\nb", 0, 3, "b", {}, 0},
      // without $* a repeat before "$" takes its longest count only
      {"\\s*$\n", " \n", 0, -1, "", {}, 0},
      {"\\s*$\n", " \n", kMulti, 0, " \n", {}, 0},
      {"a*$", "baa", 0, 1, "aa", {}, 0},
      // case folding: matched on the folded text, read from the original
      {"abc", "xABC", kFold, 1, "ABC", {}, 0},
      {"AbC", "abc", kFold, 0, "abc", {}, 0},
      {"[A-C]+", "xaBcd", kFold, 1, "aBc", {}, 0},
      {"(a)\\1", "xaA", kFold, 1, "aA", {"a"}, 1},
      {"(B+)", "abBbc", kFold, 1, "bBb", {"bBb"}, 1},
      {"a[^b]", "AB aC", kFold, 3, "aC", {}, 0},
  });
}

// ---------------------------------------------------------------------------
// Double-byte text: a pair is one character, its second byte never starts a
// match nor ends a repeat, and a lead byte at the end of the text is a byte.

TEST_F(RegexMatch, DoubleByteSubjects) {
  check_table({
      {"..", "\x82\xa0x", 0, 0, "\x82\xa0x", {}, 0},
      {".", "\x82\xa0", 0, 0, "\x82\xa0", {}, 0},
      {"a+", "\x82\x61\x61", 0, 2, "a", {}, 0},
      {"a", "\x82\x61", 0, -1, "", {}, 0},
      {"\\w", "\x82\x61z", 0, 2, "z", {}, 0},
      {"[\x82\xa0-\x82\xf1]+", "x\x82\xa0\x82\xf1y", 0, 1, "\x82\xa0\x82\xf1", {}, 0},
      {"[\x82\xa0-\x82\xf1]", "\x82\x9f\x82\xf2", 0, -1, "", {}, 0},
      {"[^x]", "\x82\xa0", 0, 0, "\x82\xa0", {}, 0},
      {"[^x]+", "x\x82\x78x", 0, 1, "\x82\x78", {}, 0},
      {"[^\x82\xa0]", "\x82\xa0\x82\xa1", 0, 2, "\x82\xa1", {}, 0},
      // a second byte that looks like a metacharacter or a letter
      {"\\\\", "\x95\x5c", 0, -1, "", {}, 0},
      {"\\\\", "\x95\x5c\\", 0, 2, "\\", {}, 0},
      {"\x95\x5c", "a\x95\x5c", 0, 1, "\x95\x5c", {}, 0},
      {"\x81\x7c", "a\x81\x7c" "b", 0, 1, "\x81\x7c", {}, 0},
      {"\x81\x7c" "b|c", "c", 0, 0, "c", {}, 0},
      {"[\x81\x5d]+", "\x81\x5d\x81\x5d]", 0, 0, "\x81\x5d\x81\x5d", {}, 0},
      {"\x82\xa0+", "\x82\xa0\x82\xa0x", 0, 0, "\x82\xa0\x82\xa0", {}, 0},
      {"A\x82\xa0+", "A\x82\xa0\x82\xa0", 0, 0, "A\x82\xa0\x82\xa0", {}, 0},
      // the negated classes take whole characters, also in a run
      {"\\W", "\x82\x61", 0, 0, "\x82\x61", {}, 0},
      {"\\W+", "\x82\x61!", 0, 0, "\x82\x61!", {}, 0},
      {"\\D+", "\x82\x31\x82\x32" "5", 0, 0, "\x82\x31\x82\x32", {}, 0},
      {"\\S+", "\x82\x20 ", 0, 0, "\x82\x20", {}, 0},
      {"\\W\\Wab", " \x82\xa0" "ab", 0, 0, " \x82\xa0" "ab", {}, 0},
      // a double-byte character is never a word character for "\b"
      {"\\bb", "\x82\x61" "b", 0, 2, "b", {}, 0},
      {"\\Bb", "\x82\x61" "b", 0, -1, "", {}, 0},
      // a repeat ends before a pair or after it, never inside it
      {".*", "\x82\xa0\n", 0, 0, "\x82\xa0", {}, 0},
      {".*x", "a\x82x", 0, -1, "", {}, 0},
      {".{2}", "\x82\xa0x", 0, 0, "\x82\xa0", {}, 0},
      {"[\x82\xa0-\x82\xf1]{3}", "\x82\xa0\x82\xa1\x82\xa2", 0, -1, "", {}, 0},
      {"[\x82\xa0-\x82\xf1]{2}", "\x82\xa0\x82\xa1", 0, 0, "\x82\xa0", {}, 0},
      // a lead byte at the end of the subject is a character of its own
      {"b.", "ab\x82", 0, 1, "b\x82", {}, 0},
      {".$", "ab\x82", 0, 2, "\x82", {}, 0},
      {"[\x80-\xff]", "ab\x82", 0, 2, "\x82", {}, 0},
      {"\\W$", "a\x82", 0, 1, "\x82", {}, 0},
      // case folding leaves the second byte alone
      {"\x82" "A", "\x82" "A\x82" "a", kFold, 0, "\x82" "A", {}, 0},
      {"a", "\x82" "A" "A", kFold, 2, "A", {}, 0},
      // with recognition off every byte is a character
      {"a+", "\x82\x61\x61", kNoSjis, 1, "aa", {}, 0},
      {".", "\x82\xa0", kNoSjis, 0, "\x82", {}, 0},
      {"\\\\", "\x95\x5c", kNoSjis, 1, "\\", {}, 0},
  });
}

// ---------------------------------------------------------------------------
// The matcher's own short cuts (the start filter, the lone repeat, the class
// tables) leave every result as the plain walk gives it; the hints-off runs
// of the table take the plain walk.

TEST_F(RegexMatch, ShortCutsKeepTheWalksResults) {
  check_table({
      // skipped starts still leave their tentative group start: the last one
      // before the try at "x" is what \2 reads (empty here: it closed at 4)
      {"(x|(a|abbb)q)\\2", "abbbcxd", 0, 5, "x", {"x", kUnset}, 1},
      // ... and here it lies after that end, so \2 fails
      {"(x|(a|abbb)q)\\2", "abbbccxd", 0, -1, "", {}, 0},
      // the last skipped start is a pair, also one whose second byte is "x"
      {"(x|(a|abbb)q)\\2", "abbb\x81\x40xd", 0, 6, "x", {"x", kUnset}, 1},
      {"(x|(a|abbb)q)\\2", "abbb\x81xxd", 0, 6, "x", {"x", kUnset}, 1},
      // only whole literals of the first alternatives start a try
      {"(GET|POST) x", "PUT POSTx POST x", 0, 10, "POST x", {"POST"}, 1},
      {"(\\d{2}|x)y", "1y22y", 0, 2, "22y", {"22"}, 1},
      // a first class takes pairs through its lead byte
      {"[^a]b", "\x81" "ab", 0, 0, "\x81" "ab", {}, 0},
      {"[\x81\x40-\x82\x60]+", "a\x81\x50\x82\x61" "b", 0, 1, "\x81\x50", {}, 0},
      {"[0-9]+", "\x82\x30\x31", 0, 2, "1", {}, 0},
      {"\\d+", "\x82\x30\x31", 0, 2, "1", {}, 0},
      {"[0-9]{2,3}", "1a2345", 0, 2, "234", {}, 0},
      {"x*", "abc", 0, 0, "", {}, 0},
      {"a[a-z]+[0-9]+", "ab1 abc12", 0, 0, "ab1", {}, 0},
      // a lone repeat over one byte-wise node: the first run long enough,
      // cut at the maximum; a lead byte next to a run leaves it to the walk
      {"[0-9]{3,}", "12a345", 0, 3, "345", {}, 0},
      {"[a-c]{2,3}", "a bcab", 0, 2, "bca", {}, 0},
      {".+", "\nab\n", 0, 1, "ab", {}, 0},
      {"x+", "axxb", 0, 1, "xx", {}, 0},
      {"\\s+", "a \t b", 0, 1, " \t ", {}, 0},
      {"\\w+", "ab\x82\x61" "c", 0, 0, "ab", {}, 0},
      {"[^x]+", "ab\x82\x78x", 0, 0, "ab\x82\x78", {}, 0},
      {"[0-9]+", "a1\x82", 0, 1, "1", {}, 0},
      {"[0-9]+", "\x82" "12", 0, 2, "2", {}, 0},
      {"[\x80-\xff]+", "a\x80\xa0" "b", 0, 1, "\x80\xa0", {}, 0},
      // after a failed try at a run of the first byte, the skip ends with
      // the run: a pair that begins with the byte ends it
      {"\\x92+", "\x92" "A\x92\x92", 0, 2, "\x92\x92", {}, 0},
      {"\\x92+", "\x92\x92\x92" "A\x92\x92", 0, 0, "\x92\x92", {}, 0},
      {"\\x92+b", "\x92" "A\x92\x92" "b", 0, 2, "\x92\x92" "b", {}, 0},
  });
}

// A program too long for the matcher to remember gets the same answers.
TEST_F(RegexMatch, LongProgramsTakeTheSameWalk) {
  const std::string tail(600, 'y');
  for (bool hints_off : {false, true}) {
    g_regex.hints_disabled = hints_off;
    RegexProgram* r = compile("(x|(a|abbb)q)\\2" + tail, false);
    ASSERT_GT(r->program_size, 512);
    Subject s("abbbcx" + tail);
    const Outcome o = run(r, s, true);
    ASSERT_TRUE(o.matched) << hints_off;
    EXPECT_EQ(5, o.start) << hints_off;
    EXPECT_EQ("x" + tail, o.amp) << hints_off;
    regex_free(r);
  }
}

// A lone repeat keeps the minimum end: a try that ends too early fails and
// the next start is tried.
TEST_F(RegexMatch, LoneRepeatAndTheMinimumEnd) {
  for (bool hints_off : {false, true}) {
    g_regex.hints_disabled = hints_off;
    RegexProgram* r = compile("x*", false);
    Subject s("abc");
    const Outcome o = run(r, s, true, 0, 1);
    ASSERT_TRUE(o.matched) << hints_off;
    EXPECT_EQ(1, o.start) << hints_off;
    EXPECT_EQ("", o.amp) << hints_off;
    regex_free(r);
  }
}

// What the matcher remembers of a program follows the program's bytes and
// the double-byte switch, not its address: programs freed and compiled
// again (often at the same address) and a switch turned between calls give
// the answers of fresh programs.
TEST_F(RegexMatch, RememberedFactsFollowTheProgram) {
  const char* const patterns[] = {"[0-9]+", "[a-z]+", "(1|b)", "(2|x)"};
  const char* const expected[] = {"12", "ab", "b", "2"};
  Subject s("ab12");
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) {
      RegexProgram* r = compile(patterns[i], false);
      const Outcome o = run(r, s, true);
      ASSERT_TRUE(o.matched) << patterns[i];
      EXPECT_EQ(expected[i], o.amp) << patterns[i] << " round " << round;
      regex_free(r);
    }
  }
  // a class of one pair, first run with double-byte recognition off (no
  // byte starts it), then on (the pair's lead byte does)
  RegexProgram* pair = compile("[\x81\x40]+", false);
  Subject text("a\x81\x40");
  sjis_set_enabled(false);
  EXPECT_FALSE(run(pair, text, true).matched);
  sjis_set_enabled(true);
  const Outcome o = run(pair, text, true);
  ASSERT_TRUE(o.matched);
  EXPECT_EQ(1, o.start);
  EXPECT_EQ("\x81\x40", o.amp);
  regex_free(pair);
}

// ---------------------------------------------------------------------------
// The required literal's usefulness count: absent raises it; present at a
// varying offset lowers it, and below 0 the literal is dropped. Results do
// not change either way.

TEST_F(RegexMatch, UsefulnessCountDropsTheLiteral) {
  RegexProgram* r = compile("(a|bb)cde", false);
  ASSERT_NE(nullptr, r->must_literal);
  ASSERT_EQ(-1, r->must_offset);
  ASSERT_EQ("cde", span(r->must_literal->buffer, r->must_literal->buffer + r->must_literal->length));
  Subject miss("bbcdx");
  EXPECT_FALSE(run(r, miss, false).matched);
  EXPECT_EQ(101u, r->must_literal->usefulness);
  struct Probe {
    std::string_view subject;
    int start;
    std::string_view amp;
  };
  const Probe probes[] = {{"xbbcde", 1, "bbcde"}, {"acdx cde", -1, ""}, {"zacde", 1, "acde"}};
  for (int round = 0; round < 110; ++round) {
    const Probe& p = probes[round % 3];
    Subject s(p.subject);
    const Outcome o = run(r, s, false);
    EXPECT_EQ(p.start >= 0, o.matched) << round;
    if (o.matched) {
      EXPECT_EQ(p.start, o.start) << round;
      EXPECT_EQ(p.amp, o.amp) << round;
    }
  }
  EXPECT_EQ(nullptr, r->must_literal);
  // a known offset leaves the count alone
  RegexProgram* known = compile("\\dxab\\dcd", false);
  ASSERT_NE(nullptr, known->must_literal);
  ASSERT_GE(known->must_offset, 0);
  const std::uint32_t before = known->must_literal->usefulness;
  Subject s("z1xab2cd");
  EXPECT_EQ(1, run(known, s, false).start);
  EXPECT_EQ(before, known->must_literal->usefulness);
  regex_free(known);
  regex_free(r);
}

// ---------------------------------------------------------------------------
// The subject copy: made when the positions must outlive the caller's text
// (groups or $& seen, without safe base) and always for a folding pattern;
// copy_made tells whether this call's positions are in it.

TEST_F(RegexMatch, SubjectCopyRules) {
  struct Case {
    std::string_view pattern;
    bool fold;
    bool ampersand;
    bool safe_base;
    bool copy;
  };
  const Case cases[] = {
      {"b", false, false, false, false}, {"(b)", false, false, false, true}, {"(b)", false, false, true, false},
      {"b", false, true, false, true},   {"b", false, true, true, false},    {"B", true, false, true, true},
  };
  for (const Case& c : cases) {
    g_regex.ampersand_seen = c.ampersand;
    RegexProgram* r = compile(c.pattern, c.fold);
    Subject s("abc");
    ASSERT_TRUE(regex_exec(r, s.begin(), s.end(), s.begin(), 0, nullptr, c.safe_base)) << c.pattern;
    EXPECT_EQ(c.copy, r->copy_made) << c.pattern;
    if (c.copy) {
      EXPECT_EQ(r->subject_copy, r->subject_begin);
      EXPECT_EQ(r->subject_copy + 3, r->subject_end);
      EXPECT_EQ(r->subject_copy + 1, r->group_starts[0]);
    } else {
      EXPECT_EQ(s.begin() + 1, r->group_starts[0]);
    }
    EXPECT_EQ("b", span(r->group_starts[0], r->group_ends[0]));
    // a failing call makes no copy and leaves the earlier one alone
    char* earlier = r->subject_copy;
    Subject none("xyz");
    EXPECT_FALSE(regex_exec(r, none.begin(), none.end(), none.begin(), 0, nullptr, c.safe_base));
    EXPECT_FALSE(r->copy_made);
    EXPECT_EQ(earlier, r->subject_copy);
    regex_free(r);
  }
}

// Split-style use: after the first match the caller passes the program's own
// copy as the subject begin. A folding program must still leave every
// position in that copy, on the unfolded bytes.
TEST_F(RegexMatch, FoldedSearchInsideTheProgramsCopy) {
  RegexProgram* r = compile("(x)", true);
  Subject s("aXbXc");
  ASSERT_TRUE(regex_exec(r, s.begin(), s.end(), s.begin(), 1, nullptr, false));
  ASSERT_TRUE(r->copy_made);
  char* copy = r->subject_copy;
  EXPECT_EQ(1, r->group_starts[0] - copy);
  const char* copy_end = r->subject_end;
  const char* from = r->group_ends[0];
  ASSERT_TRUE(regex_exec(r, from, copy_end, copy, 1, nullptr, false));
  EXPECT_TRUE(r->copy_made);
  EXPECT_EQ(copy, r->subject_copy);
  EXPECT_EQ(copy, r->subject_begin);
  EXPECT_EQ(3, r->group_starts[0] - copy);
  EXPECT_EQ(3, r->group_starts[1] - copy);
  EXPECT_EQ("X", span(r->group_starts[1], r->group_ends[1]));
  EXPECT_EQ("aXbXc", span(r->subject_begin, r->subject_end));
  regex_free(r);
}

// ---------------------------------------------------------------------------
// The search start, the minimum end offset and the previous byte.

TEST_F(RegexMatch, SearchStartMinimumEndAndPreviousByte) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    std::int32_t from;
    std::int32_t min_end;
    std::int32_t previous;  // -1: read from the text
    unsigned flags;
    int start;  // from the subject begin; -1 for no match
    std::string_view amp;
  };
  const Case cases[] = {
      {"a*", "aaab", 0, 1, -1, 0, 0, "aaa"},
      {"x*", "abc", 0, 1, -1, 0, 1, ""},
      {"x*", "abc", 1, 1, -1, 0, 2, ""},
      // a try whose first successful path ends too early fails outright
      {"a|ab", "ab", 0, 2, -1, 0, -1, ""},
      {"ab|a", "ab", 0, 2, -1, 0, 0, "ab"},
      // "^" and "\b" at a later search start judge by the byte before it
      {"^x", "\nx", 1, 0, -1, 0, -1, ""},
      {"^x", "\nx", 1, 0, -1, kMulti, 1, "x"},
      {"^x", "\nx", 1, 0, 'a', kMulti, -1, ""},
      {"^x", "ax", 1, 0, '\n', kMulti, 1, "x"},
      {"^x", "ax", 1, 0, '\n', 0, -1, ""},
      {"^x", "x", 0, 0, 'a', 0, 0, "x"},
      {"\\bx", "ax", 1, 0, -1, 0, -1, ""},
      {"\\bx", "ax", 1, 0, ' ', 0, 1, "x"},
      {"\\Bx", " x", 1, 0, 'a', 0, 1, "x"},
      {"\\bx", "\x82\x61x", 2, 0, -1, 0, 2, "x"},
      {"(a)|b", "aab", 2, 0, -1, 0, 2, "b"},
  };
  for (const Case& c : cases) {
    for (bool hints_off : {false, true}) {
      apply(c.flags);
      g_regex.hints_disabled = hints_off;
      RegexProgram* r = compile(c.pattern, false);
      Subject s(c.subject);
      const Outcome o = run(r, s, false, c.from, c.min_end, c.previous);
      const std::string where = "/" + printable(c.pattern) + "/ on \"" + printable(c.subject) + "\" from " +
                                std::to_string(c.from) + (hints_off ? " without hints" : "");
      EXPECT_EQ(c.start >= 0, o.matched) << where;
      if (o.matched && c.start >= 0) {
        EXPECT_EQ(c.start, o.start) << where;
        EXPECT_EQ(c.amp, o.amp) << where;
      }
      regex_free(r);
    }
  }
}

// Tries that reach the end of the program too early leave no position
// behind (here they would point into the folded text).
TEST_F(RegexMatch, FailedTriesLeaveNoPositions) {
  RegexProgram* r = compile("(x*)", true);
  Subject s("AB");
  EXPECT_FALSE(run(r, s, false, 0, 5).matched);
  for (int i = 0; i <= r->group_count; ++i) {
    EXPECT_EQ(nullptr, r->group_starts[i]) << i;
    EXPECT_EQ(nullptr, r->group_ends[i]) << i;
  }
  EXPECT_EQ(0, r->last_group);
  EXPECT_FALSE(r->copy_made);
  regex_free(r);
  // no try can start anywhere: the earlier match's positions go all the same
  RegexProgram* methods = compile("(GET|POST) ", false);
  Subject hit("GET /");
  ASSERT_TRUE(run(methods, hit, false).matched);
  Subject miss("put /x ");
  EXPECT_FALSE(run(methods, miss, false).matched);
  EXPECT_EQ(nullptr, methods->group_starts[0]);
  EXPECT_EQ(nullptr, methods->group_starts[1]);
  EXPECT_EQ(0, methods->last_group);
  regex_free(methods);
}

// Nothing one call learned about its text survives into the next, even when
// the caller reuses the same buffer with other bytes.
TEST_F(RegexMatch, EachCallReadsItsTextAfresh) {
  for (bool hints_off : {false, true}) {
    g_regex.hints_disabled = hints_off;
    RegexProgram* r = compile("a*b", false);
    char text[] = {'a', 'a', 'a', 'b'};
    ASSERT_TRUE(regex_exec(r, text, text + 4, text, 0, nullptr, true));
    EXPECT_EQ(4, r->group_ends[0] - r->group_starts[0]);
    text[1] = 'b';
    ASSERT_TRUE(regex_exec(r, text, text + 4, text, 0, nullptr, true));
    EXPECT_EQ(text, r->group_starts[0]);
    EXPECT_EQ(text + 2, r->group_ends[0]) << hints_off;
    regex_free(r);
  }
}

// A back reference never reads a position an earlier call left behind.
TEST_F(RegexMatch, BackReferencesForgetEarlierCalls) {
  RegexProgram* r = compile("x(a)|\\1b", false);
  Subject first("xa");
  ASSERT_TRUE(run(r, first, false).matched);
  Subject second("ab");
  EXPECT_FALSE(run(r, second, false).matched);
  regex_free(r);
}

// A studied subject finds the required literal through the study tables,
// with the same results.
TEST_F(RegexMatch, StudiedSubject) {
  g_regex.uses_study = true;
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    int start;
    std::string_view amp;
  };
  const Case cases[] = {
      {"(a|b)cd", "xxbcdx", 2, "bcd"},
      {"(a|b)cd", "xxbcx", -1, ""},
      {"\\d+zz", "1z 22zz", 3, "22zz"},
      {"\\d\\\\", "\x95\x5c" "1\\", 2, "1\\"},
  };
  for (const Case& c : cases) {
    RegexProgram* r = compile(c.pattern, false);
    ASSERT_NE(nullptr, r->must_literal) << c.pattern;
    ScalarValue* subject = scalar_make(c.subject.data(), static_cast<std::uint32_t>(c.subject.size()));
    ASSERT_EQ(1, study_subject(subject, false));
    const char* begin = subject->buffer;
    const bool matched = regex_exec(r, begin, begin + subject->length, begin, 0, subject, false);
    EXPECT_EQ(c.start >= 0, matched) << c.pattern;
    if (matched && c.start >= 0) {
      const Outcome o = outcome_of(r, begin);
      EXPECT_EQ(c.start, o.start) << c.pattern;
      EXPECT_EQ(c.amp, o.amp) << c.pattern;
    }
    study_release();
    scalar_free(subject);
    regex_free(r);
  }
}

// ---------------------------------------------------------------------------
// Depth. Every alternative, group boundary and loop pass of (a|b)* is one
// level, so a long subject reaches the shared bound and the program ends
// with its message instead of overflowing the stack. The deep run gets a
// thread with a large stack, as the interpreter does.

template <typename F>
void run_on_large_stack(F f) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512u * 1024u * 1024u);
  pthread_t thread;
  auto body = [](void* data) -> void* {
    (*static_cast<F*>(data))();
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, body, &f) == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST_F(RegexMatchDeathTest, DeepBacktrackingEndsWithTheDepthMessage) {
  EXPECT_EXIT(run_on_large_stack([] {
                RegexProgram* r = compile("(a|b)*c", false);
                Subject s(std::string(40000, 'a') + "c");
                regex_exec(r, s.begin(), s.end(), s.begin(), 0, nullptr, false);
              }),
              ::testing::ExitedWithCode(1), "^Recursion too deep\n$");
}

// At the bound the short cuts do not spare the walk's last level: a repeat
// whose follower is the end still reports the depth, as the walk does.
TEST_F(RegexMatchDeathTest, ShortCutsReachTheBoundAsTheWalkDoes) {
  for (const char* pattern : {"[0-9]+", "a[0-9]+"}) {
    EXPECT_EXIT(
        {
          RegexProgram* r = compile(pattern, false);
          Subject s("a12");
          g_diag.depth = kMaxDepth - 1;
          regex_exec(r, s.begin(), s.end(), s.begin(), 0, nullptr, true);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Recursion too deep\n$")
        << pattern;
  }
}

TEST_F(RegexMatch, LongSubjectsWithinTheBound) {
  // fast repeats do not nest
  RegexProgram* flat = compile("[ab]*c", false);
  Subject long_run(std::string(60000, 'a') + "c");
  EXPECT_EQ(60001u, run(flat, long_run, false).amp.size());
  regex_free(flat);
  // a nesting loop of a few thousand passes stays well inside the bound
  RegexProgram* nested = compile("(a|b)*c", false);
  Subject medium(std::string(500, 'b') + "c");
  const Outcome o = run(nested, medium, false);
  EXPECT_EQ(501u, o.amp.size());
  EXPECT_EQ(std::optional<std::string>("b"), o.groups[0]);
  EXPECT_EQ(0, g_diag.depth);
  regex_free(nested);
}

// ---------------------------------------------------------------------------
// Damaged programs and null arguments end with the fatal texts.

[[noreturn]] void throw_message(const char* message, std::size_t length) { throw std::string(message, length); }

template <typename F>
std::string fatal_message_of(F f) {
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = throw_message;
  std::string message;
  try {
    f();
  } catch (const std::string& m) {
    message = m;
  }
  g_diag.in_eval = 0;
  g_diag.unwind_into_eval = nullptr;
  return message;
}

// A program record around hand-assembled bytes.
struct HandProgram {
  std::vector<std::uint8_t> bytes;
  std::vector<const char*> starts;
  std::vector<const char*> ends;
  std::string pattern = "hand";
  RegexProgram record;
  explicit HandProgram(std::vector<std::uint8_t> b, std::uint16_t groups = 0)
      : bytes(std::move(b)), starts(groups + 1u), ends(groups + 1u) {
    record.program = bytes.data();
    record.program_size = static_cast<std::uint16_t>(bytes.size());
    record.group_starts = starts.data();
    record.group_ends = ends.data();
    record.group_count = groups;
    record.pattern_text = pattern.data();
    record.pattern_length = static_cast<std::uint16_t>(pattern.size());
  }
};

TEST_F(RegexMatch, DamagedProgramsAndNullArguments) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  const Case cases[] = {
      {"bad marker", {0, RX_END, 0, 0}, "/hand/: corrupted regexp program.\n"},
      {"unknown op", {156, 99, 0, 0}, "/hand/: regexp memory corruption.\n"},
      {"chain without end", {156, RX_EMPTY, 0, 0}, "/hand/: corrupted regexp pointers.\n"},
      {"next outside", {156, RX_EMPTY, 0x40, 0}, "/hand/: corrupted regexp pointers.\n"},
      {"backwards next", {156, RX_EMPTY, 4, 0, 127, RX_EMPTY, 0xFC, 0xFF}, "/hand/: corrupted regexp pointers.\n"},
      {"truncated node", {156, RX_EMPTY, 3, 0, 127}, "/hand/: corrupted regexp pointers.\n"},
      {"fast repeat over empty", {156, RX_REPEAT_ANY, 8, 0, 127, RX_EMPTY, 0, 0, 127, RX_END, 0, 0},
       "/hand/: internal regexp foulup.\n"},
      {"bad class entry", {156, RX_CHAR_CLASS, 6, 0, 0x00, 0x90, 0x82, RX_END, 0, 0}, "internal error CCL.\n"},
      {"group above the count", {156, RX_GROUP_OPEN, 6, 0, 3, 0, 127, RX_END, 0, 0},
       "/hand/: regexp memory corruption.\n"},
      {"literal past the end", {156, RX_LITERAL, 0, 0, 40, 'a'}, "/hand/: regexp memory corruption.\n"},
  };
  Subject s("a");
  for (const Case& c : cases) {
    HandProgram p(c.bytes);
    const std::string message =
        fatal_message_of([&] { regex_exec(&p.record, s.begin(), s.end(), s.begin(), 0, nullptr, false); });
    EXPECT_EQ(c.message, message) << c.what;
    EXPECT_EQ(0, g_diag.depth) << c.what;
  }
  EXPECT_EQ("NULL regexp parameter.\n",
            fatal_message_of([&] { regex_exec(nullptr, s.begin(), s.end(), s.begin(), 0, nullptr, false); }));
  RegexProgram* r = compile("abc", false);
  EXPECT_EQ("NULL regexp parameter.\n",
            fatal_message_of([&] { regex_exec(r, nullptr, s.end(), s.begin(), 0, nullptr, false); }));
  r->program[0] = 0;
  EXPECT_EQ("/abc/: corrupted regexp program.\n",
            fatal_message_of([&] { regex_exec(r, s.begin(), s.end(), s.begin(), 0, nullptr, false); }));
  r->program[0] = kRegexMarker;
  regex_free(r);
}

}  // namespace
