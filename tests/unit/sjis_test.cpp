// sjis_test.cpp: the Shift-JIS walking rule and its helpers, with double-byte
// recognition on and off. Texts are byte strings; positions are indices into
// them, -1 for "not found".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "values/values.h"

namespace {

constexpr int kNone = -1;
constexpr int kAny = -2;  // not pinned: a double-byte code with recognition off

int index_of(const std::string& text, const char* found) {
  return found == nullptr ? kNone : static_cast<int>(found - text.c_str());
}

// Every test leaves double-byte recognition on, whatever it switched.
class Sjis : public ::testing::Test {
 protected:
  void SetUp() override { sjis_set_enabled(true); }
  void TearDown() override { sjis_set_enabled(true); }
};

TEST_F(Sjis, SettingReadAtStartUp) {
  struct Case {
    const char* setting;  // SKUASJIS; null: unset
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool enabled;
  };
  const Case cases[] = {
      // SKUASJIS decides whatever the locale is
      {"0", nullptr, nullptr, nullptr, false},
      {"off", nullptr, nullptr, nullptr, false},
      {"1", "C.UTF-8", nullptr, nullptr, true},
      {"on", nullptr, nullptr, "en_US.UTF-8", true},
      {"0", nullptr, nullptr, "ja_JP.SJIS", false},
      // unset, or not one of the four: the locale decides
      {nullptr, nullptr, nullptr, nullptr, true},
      {"", nullptr, nullptr, nullptr, true},
      {"OFF", nullptr, nullptr, "C.UTF-8", false},
      {nullptr, nullptr, nullptr, "C.UTF-8", false},
      {nullptr, nullptr, nullptr, "en_US.utf8", false},
      {nullptr, nullptr, nullptr, "de_DE.Utf-8", false},
      {nullptr, nullptr, nullptr, "C", true},
      {nullptr, nullptr, nullptr, "POSIX", true},
      {nullptr, nullptr, nullptr, "ja_JP.SJIS", true},
      {nullptr, nullptr, nullptr, "en_US.UTF-16", true},
      // the first set, non-empty one of LC_ALL, LC_CTYPE, LANG counts
      {nullptr, "C", "C.UTF-8", "C.UTF-8", true},
      {nullptr, "C.UTF-8", "C", "C", false},
      {nullptr, "", "C.UTF-8", "C", false},
      {nullptr, nullptr, "", "C.UTF-8", false},
      {nullptr, "", "", "", true},
  };
  for (const Case& c : cases) {
    sjis_set_enabled(!c.enabled);
    sjis_init(c.setting, c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(c.enabled, sjis_enabled()) << (c.setting ? c.setting : "(unset)") << " LC_ALL="
                                         << (c.lc_all ? c.lc_all : "(unset)")
                                         << " LC_CTYPE=" << (c.lc_ctype ? c.lc_ctype : "(unset)")
                                         << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
}

TEST_F(Sjis, LeadBytesAtRangeEnds) {
  struct Case {
    unsigned char byte;
    bool lead;
  };
  const Case cases[] = {
      {0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true}, {0x9F, true},
      {0xA0, false}, {0xB1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false},
      {0xFF, false},
  };
  for (const Case& c : cases) {
    sjis_set_enabled(true);
    EXPECT_EQ(c.lead, sjis_is_lead(c.byte)) << std::hex << int(c.byte);
    sjis_set_enabled(false);
    EXPECT_FALSE(sjis_is_lead(c.byte)) << "switch off, " << std::hex << int(c.byte);
  }
}

TEST_F(Sjis, PositionClassifiesByteFromLeadRunParity) {
  struct Case {
    std::string text;
    int index;
    int on;   // result with recognition on
    int off;  // result with it off
  };
  const Case cases[] = {
      {"\x95\x5C\x5C", 0, 1, 0},
      {"\x95\x5C\x5C", 1, 2, 0},
      {"\x95\x5C\x5C", 2, 0, 0},
      {"\x81\x81\x81", 1, 2, 0},
      {"\x81\x81\x81", 2, 1, 0},  // two lead-range bytes before: even
      {"a\x81\x81\x81\x5C", 4, 2, 0},
      {"ab\x95", 2, 1, 0},  // lead byte at the end of the text
      {"\xE0\x40\xFC", 2, 1, 0},
      {"\x80\x5C", 1, 0, 0},
      {"\xA0\x5C", 1, 0, 0},
      {"\xFD\x5C", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const char* s = c.text.c_str();
    sjis_set_enabled(true);
    EXPECT_EQ(c.on, sjis_position(s, s + c.index)) << c.index;
    sjis_set_enabled(false);
    EXPECT_EQ(c.off, sjis_position(s, s + c.index)) << c.index;
  }
}

TEST_F(Sjis, PositionNeverLooksBeforeTheStart) {
  // The lead bytes before the start are outside the text: the run that
  // counts is only what lies from the start up to the position.
  const std::string buffer = "\x95\x95\x5C\x41";
  const char* start = buffer.c_str() + 1;
  EXPECT_EQ(1, sjis_position(start, start));
  EXPECT_EQ(2, sjis_position(start, start + 1));
}

struct SearchCase {
  std::string text;
  std::uint16_t code;
  int on;
  int off;
};

TEST_F(Sjis, FindCharStopsOnlyAtCharacterBoundaries) {
  const SearchCase cases[] = {
      {"\x95\x5C\x5C", 0x5C, 2, 1},
      {"\x95\x5C\x5C", 0x955C, 0, kAny},
      {"\x5C\x95\x5C", 0x955C, 1, kAny},
      {"\x81\x95\x5C", 0x955C, kNone, kAny},  // 0x95 here is a second byte
      {"\x81\x95\x5C", 0x95, kNone, 1},
      {"ab\x95", 0x95, 2, 2},          // a lead byte at the end is a single byte
      {"ab\x95", 0x955C, kNone, kAny},
      {"abc", 0, kNone, kNone},        // the terminator is never found
      {"\xA0\x5C", 0x5C, 1, 1},        // katakana is single-byte
      {"\xFC\x5C\x5C", 0x5C, 2, 1},
      {"\xFD\x5C", 0x5C, 1, 1},
  };
  for (const SearchCase& c : cases) {
    sjis_set_enabled(true);
    EXPECT_EQ(c.on, index_of(c.text, sjis_find_char(c.text.c_str(), c.code))) << std::hex << c.code;
    if (c.off == kAny) continue;
    sjis_set_enabled(false);
    EXPECT_EQ(c.off, index_of(c.text, sjis_find_char(c.text.c_str(), c.code))) << "off " << std::hex << c.code;
  }
}

TEST_F(Sjis, StrchrNeverTakesASecondByteForASeparator) {
  const SearchCase cases[] = {
      {"C:\\DIR\x95\x5C", '\\', 2, 2},
      {"AB\x95\x5C", '\\', kNone, 3},
      {"AB\x95\x5C", 0x955C, 2, kNone},
      {"A\x9F\x2F/", '/', 3, 2},
      {"A\xE0\x3A:", ':', 3, 2},
      {"A\x80/", '/', 2, 2},
      {"A\xDF/", '/', 2, 2},
      {"A\xFD/", '/', 2, 2},
      {"ab\x95", 0x95, kNone, 2},  // a lead byte cut off by the terminator stops the search
      {"ab\x95", 'x', kNone, kNone},
      {"a/b", 0, kNone, kNone},
  };
  for (const SearchCase& c : cases) {
    sjis_set_enabled(true);
    EXPECT_EQ(c.on, index_of(c.text, sjis_strchr(c.text.c_str(), c.code))) << c.text;
    sjis_set_enabled(false);
    EXPECT_EQ(c.off, index_of(c.text, sjis_strchr(c.text.c_str(), c.code))) << "off " << c.text;
  }
}

TEST_F(Sjis, StrrchrFindsTheLastWholeCharacter) {
  const SearchCase cases[] = {
      {"C:\\DIR\\\x95\x5C", '\\', 6, 8},
      {"\x95\x5C", '\\', kNone, 1},
      {"a\x95\x5C" "b\x95\x5C", 0x955C, 4, kNone},
      {"a/b", 0, 3, 3},       // searching for 0 finds the terminator
      {"a\x95", 0, 2, 2},
      {"", 0, 0, 0},
      {"a/b/c", '/', 3, 3},
      {"abc", 'x', kNone, kNone},
  };
  for (const SearchCase& c : cases) {
    sjis_set_enabled(true);
    EXPECT_EQ(c.on, index_of(c.text, sjis_strrchr(c.text.c_str(), c.code))) << c.text;
    sjis_set_enabled(false);
    EXPECT_EQ(c.off, index_of(c.text, sjis_strrchr(c.text.c_str(), c.code))) << "off " << c.text;
  }
}

TEST_F(Sjis, StrpbrkMatchesWholeCharactersAgainstTheSet) {
  struct Case {
    std::string text;
    std::string set;
    int on;
    int off;
  };
  const Case cases[] = {
      {"ab\x95\x5C:c", "\\:", 4, 3},
      {"ab\x95\x5C:c", "\x95\x5C", 2, 2},     // a double-byte member
      {"ab\x95\x41:c", "\x95\x5C", kNone, 2},  // second byte differs
      {"ab\x95", "\x95", kNone, 2},            // a lead byte at the very end ends the search
      {"ab\x95", "x", kNone, kNone},
      {"dir/name.ext", "/.", 3, 3},
      {"name", "/.", kNone, kNone},
  };
  for (const Case& c : cases) {
    sjis_set_enabled(true);
    EXPECT_EQ(c.on, index_of(c.text, sjis_strpbrk(c.text.c_str(), c.set.c_str()))) << c.text;
    sjis_set_enabled(false);
    EXPECT_EQ(c.off, index_of(c.text, sjis_strpbrk(c.text.c_str(), c.set.c_str()))) << "off " << c.text;
  }
}

TEST_F(Sjis, LowerTextSkipsDoubleByteCharacters) {
  struct Case {
    std::string text;
    std::string on;
    std::string off;
  };
  const Case cases[] = {
      {"ABC\x82\x60", "abc\x82\x60", "abc\x82\x60"},
      {"\xB1Z", "\xB1z", "\xB1z"},
      {"\x82\x41" "B", "\x82\x41" "b", "\x82\x61" "b"},  // a second byte 'A' is not a letter
      {"A\x82", "a\x82", "a\x82"},                       // a lead byte at the end
      {"@[`{", "@[`{", "@[`{"},
  };
  for (const Case& c : cases) {
    for (bool on : {true, false}) {
      sjis_set_enabled(on);
      std::string text = c.text;
      EXPECT_EQ(text.data(), sjis_lower_text(text.data()));
      EXPECT_EQ(on ? c.on : c.off, text) << c.text << (on ? "" : " off");
    }
  }
}

TEST_F(Sjis, CaseRangesKeepPairsWhole) {
  struct Case {
    std::string text;
    int end;  // the range is [0, end)
    bool upper;
    std::string on;
    std::string off;
  };
  const Case cases[] = {
      {"x\x82" "ay", 4, true, "X\x82" "aY", "X\x82" "AY"},
      // the range ends right after the lead byte: it is a single byte and
      // the byte after it stays out of reach
      {"x\x82" "a", 2, true, "X\x82" "a", "X\x82" "a"},
      {"ab", 1, true, "Ab", "Ab"},
      {"X\x82" "AY", 4, false, "x\x82" "Ay", "x\x82" "ay"},
      {"X\x82" "A", 2, false, "x\x82" "A", "x\x82" "A"},
      {"\xE0" "a\xFC" "b\xFD" "c", 6, true, "\xE0" "a\xFC" "b\xFD" "C", "\xE0" "A\xFC" "B\xFD" "C"},
  };
  for (const Case& c : cases) {
    for (bool on : {true, false}) {
      sjis_set_enabled(on);
      std::string text = c.text;
      (c.upper ? sjis_upper_range : sjis_lower_range)(text.data(), text.data() + c.end);
      EXPECT_EQ(on ? c.on : c.off, text) << c.text << (on ? "" : " off");
    }
  }
}

TEST_F(Sjis, NextCodeSkipsGapsInTheCodeSpace) {
  struct Case {
    std::uint16_t code;
    std::uint16_t next;
  };
  const Case cases[] = {
      {0x41, 0x42},     {0x7E, 0x80},     {0x817E, 0x8180}, {0x8140, 0x8141},
      {0x81FC, 0x8240}, {0x9FFC, 0xE040}, {0xE0FC, 0xE140},
  };
  for (const Case& c : cases) EXPECT_EQ(c.next, sjis_next_code(c.code)) << std::hex << c.code;
  // every byte one character: no gaps
  sjis_set_enabled(false);
  EXPECT_EQ(0x7F, sjis_next_code(0x7E));
  EXPECT_EQ(0xFD, sjis_next_code(0xFC));
}

}  // namespace
