// tests/unit/regex_compile_test.cpp: the regex compiler - the byte programs
// it emits (compared through regex_dump), the search hints it derives, the
// group arrays, and every error text. Expected programs are laid out by
// hand from the node sizes: op byte and 16-bit next (3), a filler before
// any op that would land on an even offset, 4 bytes for an alternative or
// an uncounted repeat, 8 for a counted repeat, 5 + n for a literal of n
// bytes, 5 for group and back-reference nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/regex.h"
#include "regex/regex_internal.h"
#include "test_support.h"
#include "values/values.h"

namespace {

std::string g_fatal;

[[noreturn]] void capture_unwind(const char* message, std::size_t length) {
  g_fatal.assign(message, length);
  throw EvalUnwind{0};
}

class RegexCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_message_state();
    saved_ = g_regex;
    g_regex = RegexSettings{};
    sjis_set_enabled(true);
  }
  void TearDown() override {
    for (RegexProgram* r : programs_) regex_free(r);
    g_regex = saved_;
    sjis_set_enabled(true);
    g_diag.in_eval = 0;
  }

  // Compiles a private copy of the pattern and checks that the text is
  // left as it was.
  RegexProgram* compile(const std::string& pattern, bool fold = false) {
    std::string text = pattern;
    RegexProgram* r = regex_compile(text.data(), text.data() + text.size(), fold);
    EXPECT_EQ(pattern, text) << "pattern text changed";
    programs_.push_back(r);
    return r;
  }

  std::string dump(const std::string& pattern, bool fold = false) { return regex_dump(compile(pattern, fold)); }

  // The fatal message a compile raises, or "" when it compiles.
  std::string error_of(const std::string& pattern, bool fold = false) {
    g_fatal.clear();
    g_diag.in_eval = 1;
    g_diag.unwind_into_eval = capture_unwind;
    std::string text = pattern;
    try {
      RegexProgram* r = regex_compile(text.data(), text.data() + text.size(), fold);
      regex_free(r);
    } catch (const EvalUnwind&) {
    }
    g_diag.in_eval = 0;
    EXPECT_EQ(pattern, text) << "pattern text changed";
    return g_fatal;
  }

  // The operand text of the class node right behind the top alternative.
  std::string class_at_5(const std::string& pattern, bool fold = false) {
    const std::string d = dump(pattern, fold);
    const std::string head = "5: CHAR_CLASS ";
    const std::size_t at = d.find(head);
    if (at == std::string::npos) return "no class: " + d;
    const std::size_t stop = d.find(" (next", at);
    return d.substr(at + head.size(), stop - at - head.size());
  }

  std::vector<RegexProgram*> programs_;
  RegexSettings saved_;
};

std::string text_of(const ScalarValue* s) { return s ? std::string(s->buffer, s->length) : std::string("<none>"); }

// ---------------------------------------------------------------------------
// Programs.

struct DumpCase {
  const char* pattern;
  bool fold;
  const char* program;
};

TEST_F(RegexCompile, ProgramsForTheGrammar) {
  const DumpCase cases[] = {
      {"abc", false,
       "1: ALTERNATIVE (next 13)\n"
       "5: LITERAL \"abc\" (next 13)\n"
       "13: END (next 0)\n"},
      // an empty pattern and an empty branch get an empty node
      {"", false,
       "1: ALTERNATIVE (next 9)\n"
       "5: EMPTY (next 9)\n"
       "9: END (next 0)\n"},
      {"a|", false,
       "1: ALTERNATIVE (next 11)\n"
       "5: LITERAL \"a\" (next 19)\n"
       "11: ALTERNATIVE (next 19)\n"
       "15: EMPTY (next 19)\n"
       "19: END (next 0)\n"},
      {"a|b", false,
       "1: ALTERNATIVE (next 11)\n"
       "5: LITERAL \"a\" (next 21)\n"
       "11: ALTERNATIVE (next 21)\n"
       "15: LITERAL \"b\" (next 21)\n"
       "21: END (next 0)\n"},
      {"^a$", false,
       "1: ALTERNATIVE (next 19)\n"
       "5: LINE_START (next 9)\n"
       "9: LITERAL \"a\" (next 15)\n"
       "15: LINE_END (next 19)\n"
       "19: END (next 0)\n"},
      // fast repeats go in front of a single-position atom
      {"a*", false,
       "1: ALTERNATIVE (next 15)\n"
       "5: REPEAT_ANY (next 15)\n"
       "9: LITERAL \"a\" (next 0)\n"
       "15: END (next 0)\n"},
      {"ab+", false,
       "1: ALTERNATIVE (next 21)\n"
       "5: LITERAL \"a\" (next 11)\n"
       "11: REPEAT_SOME (next 21)\n"
       "15: LITERAL \"b\" (next 0)\n"
       "21: END (next 0)\n"},
      {"a{2,3}", false,
       "1: ALTERNATIVE (next 19)\n"
       "5: REPEAT_N_M {2,3} (next 19)\n"
       "13: LITERAL \"a\" (next 0)\n"
       "19: END (next 0)\n"},
      // a written maximum of 0 means no limit, as does "{n,}"
      {"a{0}", false,
       "1: ALTERNATIVE (next 19)\n"
       "5: REPEAT_N_M {0,0} (next 19)\n"
       "13: LITERAL \"a\" (next 0)\n"
       "19: END (next 0)\n"},
      {"a{3,0}", false,
       "1: ALTERNATIVE (next 19)\n"
       "5: REPEAT_N_M {3,0} (next 19)\n"
       "13: LITERAL \"a\" (next 0)\n"
       "19: END (next 0)\n"},
      {"a{4,}", false,
       "1: ALTERNATIVE (next 19)\n"
       "5: REPEAT_N_M {4,0} (next 19)\n"
       "13: LITERAL \"a\" (next 0)\n"
       "19: END (next 0)\n"},
      // "?" is always the general alternative form
      {"a?b", false,
       "1: ALTERNATIVE (next 29)\n"
       "5: ALTERNATIVE (next 15)\n"
       "9: LITERAL \"a\" (next 19)\n"
       "15: ALTERNATIVE (next 19)\n"
       "19: EMPTY (next 23)\n"
       "23: LITERAL \"b\" (next 29)\n"
       "29: END (next 0)\n"},
      // a back reference takes the general loop forms
      {"(a)\\1*", false,
       "1: ALTERNATIVE (next 49)\n"
       "5: GROUP_OPEN 1 (next 11)\n"
       "11: ALTERNATIVE (next 21)\n"
       "15: LITERAL \"a\" (next 21)\n"
       "21: GROUP_CLOSE 1 (next 27)\n"
       "27: ALTERNATIVE (next 41)\n"
       "31: BACKREF 1 (next 37)\n"
       "37: LOOP_BACK (next 27)\n"
       "41: ALTERNATIVE (next 45)\n"
       "45: EMPTY (next 49)\n"
       "49: END (next 0)\n"},
      // a double-byte character before "+" is a literal of its own, and "+"
      // on it is the general form: the character, then a loop back to it
      {"\x83" "A" "\x83" "C+", false,
       "1: ALTERNATIVE (next 37)\n"
       "5: LITERAL \"\\x83A\" (next 13)\n"
       "13: LITERAL \"\\x83C\" (next 21)\n"
       "21: ALTERNATIVE (next 29)\n"
       "25: LOOP_BACK (next 13)\n"
       "29: ALTERNATIVE (next 33)\n"
       "33: EMPTY (next 37)\n"
       "37: END (next 0)\n"},
      // the boundaries are copied for a count
      {"\\b{2}x", false,
       "1: ALTERNATIVE (next 19)\n"
       "5: WORD_BOUNDARY (next 9)\n"
       "9: WORD_BOUNDARY (next 13)\n"
       "13: LITERAL \"x\" (next 19)\n"
       "19: END (next 0)\n"},
      {"[a-c]x", false,
       "1: ALTERNATIVE (next 21)\n"
       "5: CHAR_CLASS [a-c] (next 15)\n"
       "15: LITERAL \"x\" (next 21)\n"
       "21: END (next 0)\n"},
  };
  for (const DumpCase& c : cases) EXPECT_EQ(c.program, dump(c.pattern, c.fold)) << c.pattern;
}

TEST_F(RegexCompile, CountedCopiesShareGroupNumbers) {
  const DumpCase cases[] = {
      // two plain copies and one optional copy, all group 1
      {"(ab){2,3}", false,
       "1: ALTERNATIVE (next 89)\n"
       "5: GROUP_OPEN 1 (next 11)\n"
       "11: ALTERNATIVE (next 23)\n"
       "15: LITERAL \"ab\" (next 23)\n"
       "23: GROUP_CLOSE 1 (next 29)\n"
       "29: GROUP_OPEN 1 (next 35)\n"
       "35: ALTERNATIVE (next 47)\n"
       "39: LITERAL \"ab\" (next 47)\n"
       "47: GROUP_CLOSE 1 (next 53)\n"
       "53: ALTERNATIVE (next 81)\n"
       "57: GROUP_OPEN 1 (next 63)\n"
       "63: ALTERNATIVE (next 75)\n"
       "67: LITERAL \"ab\" (next 75)\n"
       "75: GROUP_CLOSE 1 (next 85)\n"
       "81: ALTERNATIVE (next 85)\n"
       "85: EMPTY (next 89)\n"
       "89: END (next 0)\n"},
      // two plain copies and a starred one
      {"(ab){2,}", false,
       "1: ALTERNATIVE (next 93)\n"
       "5: GROUP_OPEN 1 (next 11)\n"
       "11: ALTERNATIVE (next 23)\n"
       "15: LITERAL \"ab\" (next 23)\n"
       "23: GROUP_CLOSE 1 (next 29)\n"
       "29: GROUP_OPEN 1 (next 35)\n"
       "35: ALTERNATIVE (next 47)\n"
       "39: LITERAL \"ab\" (next 47)\n"
       "47: GROUP_CLOSE 1 (next 53)\n"
       "53: ALTERNATIVE (next 85)\n"
       "57: GROUP_OPEN 1 (next 63)\n"
       "63: ALTERNATIVE (next 75)\n"
       "67: LITERAL \"ab\" (next 75)\n"
       "75: GROUP_CLOSE 1 (next 81)\n"
       "81: LOOP_BACK (next 53)\n"
       "85: ALTERNATIVE (next 89)\n"
       "89: EMPTY (next 93)\n"
       "93: END (next 0)\n"},
      // a count inside a counted atom: each outer copy holds both inner copies
      {"((a){2}b){2}", false,
       "1: ALTERNATIVE (next 137)\n"
       "5: GROUP_OPEN 1 (next 11)\n"
       "11: ALTERNATIVE (next 65)\n"
       "15: GROUP_OPEN 2 (next 21)\n"
       "21: ALTERNATIVE (next 31)\n"
       "25: LITERAL \"a\" (next 31)\n"
       "31: GROUP_CLOSE 2 (next 37)\n"
       "37: GROUP_OPEN 2 (next 43)\n"
       "43: ALTERNATIVE (next 53)\n"
       "47: LITERAL \"a\" (next 53)\n"
       "53: GROUP_CLOSE 2 (next 59)\n"
       "59: LITERAL \"b\" (next 65)\n"
       "65: GROUP_CLOSE 1 (next 71)\n"
       "71: GROUP_OPEN 1 (next 77)\n"
       "77: ALTERNATIVE (next 131)\n"
       "81: GROUP_OPEN 2 (next 87)\n"
       "87: ALTERNATIVE (next 97)\n"
       "91: LITERAL \"a\" (next 97)\n"
       "97: GROUP_CLOSE 2 (next 103)\n"
       "103: GROUP_OPEN 2 (next 109)\n"
       "109: ALTERNATIVE (next 119)\n"
       "113: LITERAL \"a\" (next 119)\n"
       "119: GROUP_CLOSE 2 (next 125)\n"
       "125: LITERAL \"b\" (next 131)\n"
       "131: GROUP_CLOSE 1 (next 137)\n"
       "137: END (next 0)\n"},
  };
  for (const DumpCase& c : cases) EXPECT_EQ(c.program, dump(c.pattern, c.fold)) << c.pattern;

  struct GroupCase {
    const char* pattern;
    int groups;
  };
  const GroupCase groups[] = {
      {"(ab){2,3}", 1}, {"((a){2}b){2}", 2}, {"(a)(b){3}(c)", 3}, {"((a)|(b)){2,}(c)", 4}, {"x", 0},
  };
  for (const GroupCase& g : groups) {
    RegexProgram* r = compile(g.pattern);
    EXPECT_EQ(g.groups, r->group_count) << g.pattern;
    // group_count + 1 entries, all null
    for (int i = 0; i <= g.groups; ++i) {
      EXPECT_EQ(nullptr, r->group_starts[i]) << g.pattern;
      EXPECT_EQ(nullptr, r->group_ends[i]) << g.pattern;
    }
  }
}

TEST_F(RegexCompile, DecimalWidthOfCountsDoesNotMatter) {
  // leading zeros and many digits: the same program as the short form
  EXPECT_EQ(dump("(ab){2}"), dump("(ab){0002}"));
  EXPECT_EQ(dump("(ab){9,10}"), dump("(ab){09,010}"));
  EXPECT_EQ(dump("(ab){10}"), dump("(ab){000010}"));
  // ten copies of 24 bytes after the top alternative
  EXPECT_EQ(1 + 4 + 10 * 24 + 3, compile("(ab){10}")->program_size);
}

struct LiteralCase {
  std::string pattern;
  bool fold;
  std::vector<std::string> literals;  // the literal nodes in program order
};

std::vector<std::string> literals_of(const RegexProgram* r) {
  std::vector<std::string> out;
  for (std::int32_t at = 1; at < r->program_size;) {
    const std::uint8_t* n = r->program + at;
    if (*n == kRegexFiller && (at & 1) == 0) {
      ++at;
      continue;
    }
    switch (*n) {
      case RX_LITERAL:
        out.emplace_back(reinterpret_cast<const char*>(n + 4), n[3]);
        at += 5 + n[3];
        break;
      case RX_CHAR_CLASS: {
        std::int32_t i = 4;
        while (n[i] != class_byte::kEnd) i += n[i] == class_byte::kRange ? 5 : 3;
        at += i + 1;
        break;
      }
      case RX_REPEAT_N_M: at += 8; break;
      case RX_ALTERNATIVE:
      case RX_REPEAT_ANY:
      case RX_REPEAT_SOME: at += 4; break;
      case RX_BACKREF:
      case RX_GROUP_OPEN:
      case RX_GROUP_CLOSE: at += 5; break;
      default: at += 3; break;
    }
  }
  return out;
}

TEST_F(RegexCompile, LiteralsSplitEscapeAndFold) {
  const std::string a126(126, 'a');
  const std::string a125(125, 'a');
  const LiteralCase cases[] = {
      // the byte a quantifier applies to is a literal of its own
      {"abc*", false, {"ab", "c"}},
      {"abc{2}", false, {"ab", "c"}},
      {"abc?d", false, {"ab", "c", "d"}},
      // a "{" that does not begin a count is a literal
      {"ab{c", false, {"ab{c"}},
      {"a{,3}", false, {"a{,3}"}},
      {"a{2", false, {"a{2"}},
      {"{2}", false, {"{2}"}},
      // character escapes
      {"\\n\\r\\t\\f\\e\\a", false, {"\n\r\t\f\x1b\a"}},
      {"\\x41\\x4a\\x7\\xg", false, {std::string("AJ\x07") + std::string(1, '\0') + "g"}},
      {"\\101\\0\\08", false, {std::string("A") + std::string(2, '\0') + "8"}},
      {"\\cA\\cz\\c?", false, {"\x01\x1a\x7f"}},
      {"\\c", false, {"c"}},
      {"\\.\\*\\\\\\|\\{", false, {".*\\|{"}},
      // escapes stop at metacharacters and class escapes
      {"a\\wb", false, {"a", "b"}},
      {"a.b", false, {"a", "b"}},
      // folding lowers the resulting bytes, never a second byte
      {"AbC", true, {"abc"}},
      {"\\x41\\cA", true, {"a\x01"}},
      {"\x82" "AB", true, {"\x82" "Ab"}},
      // a second byte that looks like a metacharacter or a backslash
      {"\x95" "\\" "n", false, {"\x95\\n"}},
      {"\x83" "|" "x", false, {"\x83|x"}},
      {"\x83" "(" "x", false, {"\x83(x"}},
      // an escaped lead byte takes its second byte with it
      {"\\" "\x83" "|", false, {"\x83|"}},
      // double-byte characters and quantifiers
      {"A\x83" "A+", false, {"A", "\x83" "A"}},
      {"\x83" "A*", false, {"\x83" "A"}},
      {"\x83" "A" "\x83" "B{2}", false, {"\x83" "A", "\x83" "B", "\x83" "B"}},
      // the cap: 126 bytes, 127 when a double-byte character crosses it
      {a126 + "aaaa", false, {a126, "aaaa"}},
      {a125 + "\x83" "Ab", false, {a125 + "\x83" "A", "b"}},
      {a125 + "a" "\x83" "A", false, {a126, "\x83" "A"}},
  };
  for (const LiteralCase& c : cases) EXPECT_EQ(c.literals, literals_of(compile(c.pattern, c.fold))) << c.pattern;

  // with double-byte recognition off every byte is one character
  sjis_set_enabled(false);
  EXPECT_EQ((std::vector<std::string>{"\x83", "A"}), literals_of(compile("\x83" "A+")));
  EXPECT_EQ("1: ALTERNATIVE (next 11)\n5: LITERAL \"\\x83\" (next 21)\n11: ALTERNATIVE (next 21)\n"
            "15: LITERAL \"x\" (next 21)\n21: END (next 0)\n",
            dump("\x83|x"));
}

TEST_F(RegexCompile, BackReferenceOrOctal) {
  const std::string nine = "(a)(a)(a)(a)(a)(a)(a)(a)(a)";
  struct Case {
    std::string pattern;
    std::string expect;  // a line part the dump must hold
  };
  const Case cases[] = {
      {"(a)\\1", "BACKREF 1 "},
      {"\\5", "BACKREF 5 "},  // groups that do not exist yet are still references
      {"\\9(a)", "BACKREF 9 "},
      // above 9 and above the groups opened so far: an octal escape
      {nine + "\\10", "LITERAL \"\\x08\""},
      {nine + "(a)\\10", "BACKREF 10 "},
      {nine + "\\10(a)", "LITERAL \"\\x08\""},
      {nine + "(a)(a)\\11", "BACKREF 11 "},
      {nine + "(a)\\11", "LITERAL \"\\x09\""},
      // a literal stops before a back reference, not before an octal escape
      {"x\\1", "LITERAL \"x\" "},
      {"x\\12y", "LITERAL \"x\\x0Ay\""},
      {"\\18", "LITERAL \"\\x018\""},
      // inside a class, digits are always octal
      {"(a)[\\1]", "CHAR_CLASS [\\x01]"},
  };
  for (const Case& c : cases) EXPECT_NE(std::string::npos, dump(c.pattern).find(c.expect)) << c.pattern << "\n" << dump(c.pattern);
  EXPECT_EQ(10, compile(nine + "(a)\\10")->group_count);
}

TEST_F(RegexCompile, Classes) {
  struct Case {
    const char* pattern;
    bool fold;
    const char* members;
  };
  const Case cases[] = {
      {"[abc]", false, "[a b c]"},
      {"[^x]", false, "[^x]"},
      // "]" and "-" at the start, "-" at the end are members
      {"[]a]", false, "[\\x5D a]"},
      {"[^]a]", false, "[^\\x5D a]"},
      {"[-a]", false, "[\\x2D a]"},
      {"[a-]", false, "[a \\x2D]"},
      {"[]-a]", false, "[\\x5D-a]"},
      {"[a-c-e]", false, "[a-c \\x2D e]"},
      // the class escapes
      {"[\\d]", false, "[0-9]"},
      {"[\\s]", false, "[\\x20 \\x09 \\x0D \\x0C \\x0A]"},
      {"[\\w]", false, "[a-z A-Z 0-9 _]"},
      {"[\\b\\n\\x41\\101\\cA\\]]", false, "[\\x08 \\x0A A A \\x01 \\x5D]"},
      {"[\\D\\S\\W]", false, "[D S W]"},
      {"[\\x30-\\x39]", false, "[0-9]"},
      // a range left open before a set keeps its two members
      {"[a-\\d]", false, "[a \\x2D 0-9]"},
      // folding: a capital adds its small letter, a range ending in a
      // capital adds the lowered range
      {"[A-C]", true, "[A-C a-c]"},
      {"[0-Z]", true, "[0-Z 0-z]"},
      {"[X]", true, "[X x]"},
      {"[x]", true, "[x]"},
      {"[A-c]", true, "[A-c]"},
      {"[\\x41]", true, "[A a]"},
      {"[\\w]", true, "[a-z A-Z 0-9 _]"},
      // double-byte members and ranges, high byte first
      {"[\x83" "A]", false, "[\\x8341]"},
      {"[a\x83" "A-\x83" "\x96" "z]", false, "[a \\x8341-\\x8396 z]"},
      {"[a-\x83" "A]", false, "[a-\\x8341]"},
      // a second byte "\", "]" or "-" is part of the character
      {"[\x95" "\\" "n]", false, "[\\x955C n]"},
      {"[\x83" "]]", false, "[\\x835D]"},
      {"[\x83" "-x]", false, "[\\x832D x]"},
      {"[\\" "\x83" "A]", false, "[\\x8341]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.members, class_at_5(c.pattern, c.fold)) << c.pattern;

  sjis_set_enabled(false);
  EXPECT_EQ("[\\x83 A]", class_at_5("[\x83" "A]"));
  EXPECT_EQ("[\\x83-\\x96]", class_at_5("[\x83-\x96]"));
}

TEST_F(RegexCompile, ClassBytes) {
  // [^a-\x8341] as bytes: negated, one range, end
  RegexProgram* r = compile("[^a-\x83" "A]");
  const std::uint8_t expect[] = {RX_CHAR_CLASS, 0, 0, 0x83, 0x81, 0x00, 'a', 0x83, 0x41, 0x82};
  ASSERT_GE(r->program_size, 5 + sizeof expect);
  for (std::size_t i = 3; i < sizeof expect; ++i) EXPECT_EQ(expect[i], r->program[5 + i]) << i;
  EXPECT_EQ(RX_CHAR_CLASS, r->program[5]);
  EXPECT_EQ(kRegexMarker, r->program[0]);
}

// ---------------------------------------------------------------------------
// Hints.

struct HintCase {
  const char* pattern;
  bool fold;
  const char* start_literal;  // nullptr: none
  int start_class;            // op of the start class node, -1: none
  const char* must;           // nullptr: none
  int must_offset;
  int min_length;
  int anchoring;
  bool tail_anchored;
};

TEST_F(RegexCompile, Hints) {
  const HintCase cases[] = {
      {"abc", false, "abc", -1, nullptr, -1, 3, 0x00, false},
      {"^abc", false, "abc", -1, nullptr, -1, 3, 0x01, false},
      // "^" anchors on its own; only a leading ".*" is an implicit anchor
      {"^b", false, "b", -1, nullptr, -1, 1, 0x01, false},
      {".*abc", false, nullptr, -1, "abc", -1, 3, 0x05, false},
      {"(.*)x", false, nullptr, -1, "x", -1, 1, 0x05, false},
      {"^.*x", false, nullptr, -1, "x", -1, 1, 0x05, false},
      {"a|^b", false, nullptr, -1, nullptr, -1, 0, 0x00, false},
      {".x", false, nullptr, -1, "x", -1, 1, 0x00, false},
      // a leading one-or-more repeat: runs of start candidates are skipped
      // unless a group opened before it and the pattern refers back
      {"a+b", false, "a", -1, "b", -1, 1, 0x02, false},
      {"(a+)b", false, "a", -1, "b", -1, 1, 0x02, false},
      {"(a+)\\1", false, "a", -1, nullptr, -1, 0, 0x00, false},
      {"a+(b)\\1", false, "a", -1, "b", -1, 1, 0x02, false},
      {"\\d+x", false, nullptr, RX_DIGIT_CHAR, "x", -1, 2, 0x02, false},
      {"a{2,3}b", false, "a", -1, "b", -1, 1, 0x00, false},
      {"a{0,3}b", false, nullptr, -1, "b", -1, 1, 0x00, false},
      {"(ab|cd)e", false, nullptr, -1, "e", -1, 1, 0x00, false},
      // start classes: the classes of characters other than \w, and the boundaries
      {"\\sx", false, nullptr, RX_SPACE_CHAR, "x", 1, 2, 0x00, false},
      {"\\Sx", false, nullptr, RX_NONSPACE_CHAR, "x", -1, 2, 0x00, false},
      {"\\Wx", false, nullptr, RX_NONWORD_CHAR, "x", -1, 2, 0x00, false},
      {"\\Dx", false, nullptr, RX_NONDIGIT_CHAR, "x", -1, 2, 0x00, false},
      {"\\bx", false, nullptr, RX_WORD_BOUNDARY, "x", 0, 1, 0x00, false},
      {"\\Bx", false, nullptr, RX_NOT_BOUNDARY, "x", 0, 1, 0x00, false},
      {"\\wx", false, nullptr, -1, "x", 1, 2, 0x00, false},
      {"[ab]x", false, nullptr, -1, "x", -1, 1, 0x00, false},
      {"^\\s", false, nullptr, RX_SPACE_CHAR, nullptr, -1, 1, 0x01, false},
      // distances: \w \s \d are one byte, \W \S \D may be two
      {"\\d\\dab", false, nullptr, RX_DIGIT_CHAR, "ab", 2, 4, 0x00, false},
      {"\\w\\sab", false, nullptr, -1, "ab", 2, 4, 0x00, false},
      {"\\W\\Wab", false, nullptr, RX_NONWORD_CHAR, "ab", -1, 4, 0x00, false},
      {"\\S\\Sab", false, nullptr, RX_NONSPACE_CHAR, "ab", -1, 4, 0x00, false},
      {"\\D\\Dab", false, nullptr, RX_NONDIGIT_CHAR, "ab", -1, 4, 0x00, false},
      {"\\d\\Dab", false, nullptr, RX_DIGIT_CHAR, "ab", -1, 4, 0x00, false},
      // literals across group boundaries join; the longest wins
      {"x(ab)(cd)e", false, "x", -1, "xabcde", 0, 6, 0x00, false},
      {"\\dab.cde", false, nullptr, RX_DIGIT_CHAR, "cde", -1, 6, 0x00, false},
      {"\\dabc.de", false, nullptr, RX_DIGIT_CHAR, "abc", 1, 6, 0x00, false},
      // after the distance is lost, a literal as long as the candidate replaces it
      {"\\d.ab?c", false, nullptr, RX_DIGIT_CHAR, "c", -1, 3, 0x00, false},
      // while it is known, only a longer one does
      {"\\dab\\dcd", false, nullptr, RX_DIGIT_CHAR, "ab", 1, 6, 0x00, false},
      {"\\dab\\dcde", false, nullptr, RX_DIGIT_CHAR, "cde", 4, 7, 0x00, false},
      // a literal already inside the start literal is not required again
      {"ab.ab", false, "ab", -1, nullptr, -1, 4, 0x00, false},
      {"abc.b", false, "abc", -1, nullptr, -1, 4, 0x00, false},
      {"ab.abc", false, "ab", -1, "abc", -1, 5, 0x00, false},
      // minimum lengths of repeats over the fixed single-position nodes; the
      // required "a" is already the start literal
      {"a\\d+b", false, "a", -1, nullptr, -1, 3, 0x00, false},
      {"a\\d{3,5}b", false, "a", -1, nullptr, -1, 5, 0x00, false},
      {"a\\W+b", false, "a", -1, nullptr, -1, 3, 0x00, false},
      {"a.{3}b", false, "a", -1, nullptr, -1, 2, 0x00, false},
      {"a[bc]+d", false, "a", -1, nullptr, -1, 2, 0x00, false},
      {"(a)\\1b", false, "a", -1, nullptr, -1, 2, 0x00, false},
      // a required literal right before "$" can only stand at the end
      {"\\dab$", false, nullptr, RX_DIGIT_CHAR, "ab", 1, 3, 0x00, true},
      {"\\d(ab)$", false, nullptr, RX_DIGIT_CHAR, "ab", 1, 3, 0x00, true},
      {"\\dab.*cd$", false, nullptr, RX_DIGIT_CHAR, "cd", -1, 5, 0x00, true},
      // but not when a longer literal earlier in the pattern is chosen
      {"\\dabcdef.*xy$", false, nullptr, RX_DIGIT_CHAR, "abcdef", 1, 9, 0x00, false},
      // "$" has no width: the literals around it join
      {"\\dab$x", false, nullptr, RX_DIGIT_CHAR, "abx", 1, 4, 0x00, false},
      // folded patterns keep lowered literals
      {"ABC", true, "abc", -1, nullptr, -1, 3, 0x00, false},
      {"\\dABC", true, nullptr, RX_DIGIT_CHAR, "abc", 1, 4, 0x00, false},
  };
  for (const HintCase& c : cases) {
    RegexProgram* r = compile(c.pattern, c.fold);
    EXPECT_EQ(c.start_literal ? c.start_literal : "<none>", text_of(r->start_literal)) << c.pattern;
    if (c.start_class < 0)
      EXPECT_EQ(nullptr, r->start_class) << c.pattern;
    else if (r->start_class)
      EXPECT_EQ(c.start_class, rx::node_op(r->start_class)) << c.pattern;
    else
      ADD_FAILURE() << c.pattern << ": no start class";
    EXPECT_EQ(c.must ? c.must : "<none>", text_of(r->must_literal)) << c.pattern;
    if (r->must_literal) {
      EXPECT_EQ(c.must_offset, r->must_offset) << c.pattern;
      EXPECT_EQ(100u, r->must_literal->usefulness) << c.pattern;
      EXPECT_EQ(c.tail_anchored, (r->must_literal->string_flags & string_flag::kFastAnchoredEnd) != 0) << c.pattern;
    }
    EXPECT_EQ(c.min_length, r->min_length) << c.pattern;
    EXPECT_EQ(c.anchoring, r->anchoring) << c.pattern;
    EXPECT_EQ(c.fold, r->fold_case != 0) << c.pattern;
  }
}

TEST_F(RegexCompile, ShortestMatchCountsNodesOfVaryingWidth) {
  const struct {
    const char* pattern;
    int shortest;
  } cases[] = {
      {"[0-9]+", 1},   {"a[bc]+d", 3}, {".x", 2},      {"a.{3}b", 5}, {"[ab]{2,4}", 2},
      {"x+", 1},       {"x*", 0},      {"[ab]*c", 1},  {"(ab|cd)e", 1}, {"(a)\\1b", 2},
      {"\\d+x", 2},    {"^[a-z]", 1},  {"\\bx", 1},
  };
  for (const auto& c : cases) {
    RegexProgram* r = compile(c.pattern);
    EXPECT_EQ(c.shortest, r->shortest_match) << c.pattern;
    EXPECT_LE(r->min_length, r->shortest_match) << c.pattern;
  }
  g_regex.hints_disabled = true;
  EXPECT_EQ(0, compile("[0-9]+")->shortest_match);
  g_regex.hints_disabled = false;
}

TEST_F(RegexCompile, StartClassIsTheNodeItself) {
  RegexProgram* r = compile("\\s+x");
  // the repeat at 5 holds the class node four bytes on
  EXPECT_EQ(r->program + 9, r->start_class);
  EXPECT_EQ(0x02, r->anchoring);
}

TEST_F(RegexCompile, WhichLiteralsAreCompiledForFastSearch) {
  struct Case {
    const char* pattern;
    bool fold;
    bool study;
    bool must;      // look at the required literal, else the start literal
    bool compiled;
  };
  const Case cases[] = {
      {"ab", false, false, false, true},
      {"a\\d", false, false, false, false},
      {"a\\d", false, true, false, true},
      {"a\\d", true, false, false, true},
      {"\\dcd", false, false, true, true},
      {"\\dc", false, false, true, false},
      {"\\dc", false, true, true, true},
      {"\\dc", true, false, true, true},
      // one byte before "$" is compiled as well
      {"\\dc$", false, false, true, true},
  };
  for (const Case& c : cases) {
    g_regex.uses_study = c.study;
    RegexProgram* r = compile(c.pattern, c.fold);
    const ScalarValue* s = c.must ? r->must_literal : r->start_literal;
    ASSERT_NE(nullptr, s) << c.pattern;
    EXPECT_EQ(c.compiled, (s->string_flags & string_flag::kFastSearch) != 0) << c.pattern;
    if (c.compiled) EXPECT_EQ(c.fold, (s->string_flags & string_flag::kFastFolded) != 0) << c.pattern;
  }
}

TEST_F(RegexCompile, UnknownDistanceStaysUnknownOverLongLiterals) {
  // "." loses the distance; 237 runs of 126 literal bytes and a digit pass
  // more than 30,000 bytes before the longest literal
  std::string pattern = ".";
  for (int i = 0; i < 237; ++i) pattern += std::string(126, 'a') + "\\d";
  pattern += std::string(200, 'b');
  RegexProgram* r = compile(pattern);
  EXPECT_EQ(std::string(200, 'b'), text_of(r->must_literal));
  EXPECT_EQ(-1, r->must_offset);
  EXPECT_EQ(237 * 127 + 200, r->min_length);
  // with the same runs after a known start the offset is known
  pattern[0] = 'x';
  r = compile(pattern);
  EXPECT_EQ(std::string(200, 'b'), text_of(r->must_literal));
  EXPECT_EQ(1 + 237 * 127, r->must_offset);
}

TEST_F(RegexCompile, HintsCanBeSwitchedOff) {
  g_regex.hints_disabled = true;
  for (const char* pattern : {"^abc\\d+xyz$", ".*x", "\\s+ab", "a+b", "(ab){2}cd"}) {
    RegexProgram* r = compile(pattern);
    EXPECT_EQ(nullptr, r->start_literal) << pattern;
    EXPECT_EQ(nullptr, r->start_class) << pattern;
    EXPECT_EQ(nullptr, r->must_literal) << pattern;
    EXPECT_EQ(-1, r->must_offset) << pattern;
    EXPECT_EQ(0, r->min_length) << pattern;
    EXPECT_EQ(0, r->anchoring) << pattern;
    ASSERT_NE(nullptr, r->group_starts) << pattern;
    ASSERT_NE(nullptr, r->group_ends) << pattern;
  }
  // the program itself does not change
  const std::string with_off = dump("(ab){2}c+");
  g_regex.hints_disabled = false;
  EXPECT_EQ(with_off, dump("(ab){2}c+"));
}

TEST_F(RegexCompile, RecordFields) {
  RegexProgram* r = compile("A(b)", true);
  EXPECT_EQ("A(b)", std::string(r->pattern_text));
  EXPECT_EQ(4, r->pattern_length);
  EXPECT_EQ(1, r->fold_case);
  EXPECT_EQ(1, r->group_count);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(r) + sizeof(RegexProgram), r->program);
  EXPECT_EQ(nullptr, r->subject_copy);
  EXPECT_EQ(0, r->last_group);
  // a pattern with a zero byte in it
  const std::string zero("a\0b", 3);
  r = compile(zero);
  EXPECT_EQ(3, r->pattern_length);
  EXPECT_EQ((std::vector<std::string>{zero}), literals_of(r));
  regex_free(nullptr);
}

TEST_F(RegexCompile, ProgramSizeLimit) {
  // 248 full literal nodes of 132 bytes (filler included) and one of 17
  // bytes: 1 + 4 + 248 * 132 + 22 + 3 = 32766 bytes
  const std::string fits(126 * 248 + 17, 'a');
  RegexProgram* r = compile(fits);
  EXPECT_EQ(32766, r->program_size);
  EXPECT_EQ(0, r->program[r->program_size - 3]);  // the end node is last
  EXPECT_EQ(fits, text_of(r->must_literal));
  const std::string too_big = fits + "a";
  EXPECT_EQ("/" + too_big + "/: regexp too big.\n", error_of(too_big));
  // copies count toward the limit, fillers included
  EXPECT_EQ("/(ab){2000}/: regexp too big.\n", error_of("(ab){2000}"));
  EXPECT_EQ("", error_of("(ab){1364}"));
  EXPECT_EQ(5 + 1364 * 24 + 3, compile("(ab){1364}")->program_size);
  EXPECT_EQ("/(ab){1365}/: regexp too big.\n", error_of("(ab){1365}"));
  // deep counts give up early rather than copying for ever
  EXPECT_EQ("/(((ab){60000}){60000}){60000}/: regexp too big.\n", error_of("(((ab){60000}){60000}){60000}"));
}

// ---------------------------------------------------------------------------
// Errors.

TEST_F(RegexCompile, ErrorTexts) {
  struct Case {
    std::string pattern;
    const char* message;  // "/pattern/: " is put in front unless it starts with "Can't"
  };
  const Case cases[] = {
      {"(a", "unmatched () in regexp"},
      {"((a)", "unmatched () in regexp"},
      {"a)", "unmatched () in regexp"},
      {"a|b)c", "unmatched () in regexp"},
      {"*a", "?+* follows nothing in regexp"},
      {"a|+b", "?+* follows nothing in regexp"},
      {"(?:a)", "?+* follows nothing in regexp"},
      {"a\\", "trailing \\ in regexp"},
      {"\\", "trailing \\ in regexp"},
      {"(a|)*", "regexp *+ operand could be empty"},
      {"()+", "regexp *+ operand could be empty"},
      {"(a*)+", "regexp *+ operand could be empty"},
      {"^*", "regexp *+ operand could be empty"},
      {"$+", "regexp *+ operand could be empty"},
      {"\\b*", "regexp *+ operand could be empty"},
      {"\\B+", "regexp *+ operand could be empty"},
      {"(a|){2,}", "regexp *+ operand could be empty"},
      {"\\b{1,}", "regexp *+ operand could be empty"},
      {"a**", "nested *?+ in regexp"},
      {"a+?", "nested *?+ in regexp"},
      {"a?*", "nested *?+ in regexp"},
      {"(ab)*+", "nested *?+ in regexp"},
      {"a{2}*", "nested *?+ in regexp"},
      {"a*{2}", "nested *?+ in regexp"},
      {"(ab){2}{3}", "nested *?+ in regexp"},
      {"[a", "unmatched [] in regexp"},
      {"[", "unmatched [] in regexp"},
      {"[]", "unmatched [] in regexp"},
      {"[^", "unmatched [] in regexp"},
      {"[a\\", "unmatched [] in regexp"},
      {"[z-a]", "invalid [] range in regexp"},
      {"[\x83" "\x96" "-\x83" "A]", "invalid [] range in regexp"},
      {"[\\x42-\\x41]", "invalid [] range in regexp"},
      {"(ab){3,2}", "Can't do {n,m} with n > m"},
      {"a{3,2}", "Can't do {n,m} with n > m"},
      {"(ab){3,0}", "Can't do {n,m} with n > m"},
      {"(ab){0}", "Can't do {0}"},
      {"(x){0}", "Can't do {0}"},
      {"\\b{0}", "Can't do {0}"},
      {"(ab){0,0}", "Can't do {n,0}"},
      {"a{65536}", "Can't do {n,m} with a count above 65535"},
      {"a{1,65536}", "Can't do {n,m} with a count above 65535"},
      {"(ab){99999999999999999999}", "Can't do {n,m} with a count above 65535"},
      {"[a]{70000,}", "Can't do {n,m} with a count above 65535"},
  };
  for (const Case& c : cases) {
    const std::string m = c.message;
    const std::string expect = (m.rfind("Can't", 0) == 0 ? m : "/" + c.pattern + "/: " + m) + ".\n";
    EXPECT_EQ(expect, error_of(c.pattern)) << c.pattern;
  }
  // counts at the limit are accepted
  EXPECT_EQ("", error_of("a{65535}"));
  EXPECT_EQ("", error_of("a{0,65535}"));

  // the message names the pattern only up to its length
  std::string text = "(ab";
  g_fatal.clear();
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = capture_unwind;
  try {
    regex_compile(text.data(), text.data() + 1, false);
  } catch (const EvalUnwind&) {
  }
  EXPECT_EQ("/(/: unmatched () in regexp.\n", g_fatal);
  g_fatal.clear();
  try {
    regex_compile(nullptr, nullptr, false);
  } catch (const EvalUnwind&) {
  }
  g_diag.in_eval = 0;
  EXPECT_EQ("NULL regexp argument.\n", g_fatal);
}

TEST_F(RegexCompile, OddLookingPatternsThatCompile) {
  for (const char* pattern : {"a{", "a{}", "a{x}", "a{1,2", "{", "}", "]", "a]", "(a|)", "\\b?", "(a|)?",
                              "(a|){2}", "(a|){0,2}", "\\1+", "\\1{2}", "(\\b)?", "[[]", "a{1}", "(ab){1}"})
    EXPECT_EQ("", error_of(pattern)) << pattern;
  EXPECT_EQ(dump("(ab)"), dump("(ab){1}"));
  EXPECT_EQ(dump("(ab)?"), dump("(ab){0,1}"));
}

}  // namespace
