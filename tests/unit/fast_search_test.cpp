// fast_search_test.cpp: the compiled literal search (skip table, rarest
// byte, tail-anchored and case-folded forms), the plain range and text
// searches, the study tables and the studied search, and copy_till.
// Positions are indices into the text, -1 for "not found". Texts are copied
// into blocks of exactly their size, so a read past the end shows under the
// sanitizer build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "regex/regex.h"
#include "values/values.h"

namespace {

constexpr int kNone = -1;

std::string bytes(const char* text, std::size_t n) { return std::string(text, n); }

// An exactly sized heap copy of a text.
struct Text {
  std::unique_ptr<char[]> data;
  std::size_t size;
  explicit Text(const std::string& s) : data(new char[s.empty() ? 1 : s.size()]), size(s.size()) {
    if (!s.empty()) std::memcpy(data.get(), s.data(), s.size());
  }
  const char* begin() const { return data.get(); }
  const char* end() const { return data.get() + size; }
  int at(const char* p) const { return p ? static_cast<int>(p - data.get()) : kNone; }
};

// A needle scalar, compiled for the fast search unless told otherwise.
struct Needle {
  ScalarValue* s;
  Needle(const std::string& text, bool fold, bool compile = true) : s(scalar_make_view(text)) {
    if (compile) fast_compile(s, fold);
  }
  ~Needle() { scalar_free(s); }
  Needle(const Needle&) = delete;
  Needle& operator=(const Needle&) = delete;
  const unsigned char* table() const { return reinterpret_cast<const unsigned char*>(s->buffer) + s->length + 1; }
};

// A subject scalar; the study tables are released before it goes.
struct Subject {
  ScalarValue* s;
  explicit Subject(const std::string& text) : s(scalar_make_view(text)) {}
  ~Subject() {
    if (g_study.subject == s) study_release();
    scalar_free(s);
  }
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  int at(const char* p) const { return p ? static_cast<int>(p - s->buffer) : kNone; }
  bool studied() const { return (s->string_flags & string_flag::kStudied) != 0; }
};

// --- the oracle: walk characters from the start, compare byte by byte ---

bool lead_byte(unsigned char b, bool sjis) { return sjis && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)); }

std::vector<bool> character_starts(const std::string& t, bool sjis) {
  std::vector<bool> starts(t.size(), false);
  for (std::size_t i = 0; i < t.size();) {
    starts[i] = true;
    i += lead_byte(static_cast<unsigned char>(t[i]), sjis) ? 2 : 1;
  }
  return starts;
}

unsigned char other_case(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  return b;
}

bool matches_at(const std::string& t, std::size_t i, const std::string& needle, bool fold) {
  if (i + needle.size() > t.size()) return false;
  for (std::size_t j = 0; j < needle.size(); ++j) {
    const auto x = static_cast<unsigned char>(t[i + j]);
    const auto y = static_cast<unsigned char>(needle[j]);
    if (x != y && !(fold && x == other_case(y))) return false;
  }
  return true;
}

int oracle_first(const std::string& t, const std::string& needle, bool fold, bool sjis, std::size_t from = 0) {
  const std::vector<bool> starts = character_starts(t, sjis);
  for (std::size_t i = from; i + needle.size() <= t.size(); ++i) {
    if (starts[i] && matches_at(t, i, needle, fold)) return static_cast<int>(i);
  }
  return kNone;
}

int oracle_last(const std::string& t, const std::string& needle, bool sjis) {
  const std::vector<bool> starts = character_starts(t, sjis);
  int found = kNone;
  for (std::size_t i = 0; i + needle.size() <= t.size(); ++i) {
    if (starts[i] && matches_at(t, i, needle, false)) found = static_cast<int>(i);
  }
  return found;
}

// A deterministic generator for the texts.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
  std::size_t below(std::size_t n) { return next() % n; }
};

class FastSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    study_release();
    scalar_init();
    sjis_set_enabled(true);
    g_magic.multiline = false;
  }
  void TearDown() override {
    study_release();
    sjis_set_enabled(true);
    g_magic.multiline = false;
  }
};

// --- compilation ---

TEST_F(FastSearch, SkipTableCappedAtTwoHundredFiftyFive) {
  struct Case {
    std::string needle;
    bool fold;
    std::vector<std::pair<unsigned char, int>> entries;  // every other byte holds `fill`
    int fill;
  };
  const Case cases[] = {
      {"abcab", false, {{'a', 1}, {'b', 0}, {'c', 2}}, 5},
      {"a", false, {{'a', 0}}, 1},
      {"aB", true, {{'B', 0}, {'b', 0}, {'a', 1}, {'A', 1}}, 2},
      {"a-1", true, {{'1', 0}, {'-', 1}, {'a', 2}, {'A', 2}}, 3},
      {"x" + std::string(254, 'a'), false, {{'a', 0}, {'x', 254}}, 255},
      {"x" + std::string(255, 'a'), false, {{'a', 0}, {'x', 255}}, 255},
      // a distance of 256 would wrap to 0 in 8 bits and pass for the last byte
      {"x" + std::string(256, 'a'), false, {{'a', 0}, {'x', 255}}, 255},
      {"xy" + std::string(298, 'a'), true, {{'a', 0}, {'A', 0}, {'x', 255}, {'X', 255}, {'y', 255}, {'Y', 255}}, 255},
  };
  for (const Case& c : cases) {
    Needle n(c.needle, c.fold);
    SCOPED_TRACE(c.needle.substr(0, 8) + " length " + std::to_string(c.needle.size()));
    ASSERT_GE(n.s->capacity, c.needle.size() + 258);
    EXPECT_EQ(0, n.s->buffer[c.needle.size()]);
    EXPECT_EQ(c.needle, std::string(n.s->buffer, n.s->length));
    for (int b = 0; b < 256; ++b) {
      int expected = c.fill;
      for (const auto& e : c.entries) {
        if (e.first == b) expected = e.second;
      }
      EXPECT_EQ(expected, n.table()[b]) << "byte " << b;
    }
    EXPECT_TRUE(n.s->string_flags & string_flag::kFastSearch);
    EXPECT_EQ(c.fold, (n.s->string_flags & string_flag::kFastFolded) != 0);
  }
}

TEST_F(FastSearch, RecompilingWithoutFoldClearsTheFoldFlag) {
  Needle n("abc", true);
  fast_compile(n.s, false);
  EXPECT_FALSE(n.s->string_flags & string_flag::kFastFolded);
  EXPECT_EQ(3, n.table()['A']);
  EXPECT_EQ(2, n.table()['a']);
}

TEST_F(FastSearch, RarestByteAmongTheLeadingPositions) {
  // The rarest byte is chosen among positions 0..254. Ranks fixed for these
  // bytes: 0 -> 1, 0x82 -> 8, "a" -> 248, newline -> 250, space and "e" -> 255.
  struct Case {
    std::string needle;
    bool fold;
    unsigned char rare;
    int position;
  };
  const Case cases[] = {
      {"e\na", false, 'a', 2},
      {" e", false, ' ', 0},  // equally common: the first stays
      {"a\x82" "e", false, 0x82, 1},
      {"\x82\x82", false, 0x82, 0},
      {bytes("ee\0", 3), false, 0, 2},
      {std::string(254, 'e') + bytes("\0", 1), false, 0, 254},
      // position 255 is left out: a `state` of 255 would mark the needle freed
      {std::string(255, 'e') + bytes("\0", 1), false, 'e', 0},
      {std::string(280, 'e') + bytes("\0", 1) + std::string(19, 'e'), false, 'e', 0},
      {"\n\x82", true, 0x82, 1},
      {"\x82" "a", true, 0x82, 0},
      // folded, a letter counts only when its other case is rarer too: "e" is
      // as common as anything, so "E" never beats "a"
      {"aE", true, 'a', 0},
  };
  for (const Case& c : cases) {
    Needle n(c.needle, c.fold);
    EXPECT_EQ(c.rare, n.s->rare) << c.needle.size() << " bytes, fold " << c.fold;
    EXPECT_EQ(c.position, n.s->state) << c.needle.size() << " bytes, fold " << c.fold;
  }
}

// A needle whose rarest byte fills the text: the search looks for that
// byte and its partner together, sixteen places a step, then byte by byte
// near the end. The needle at every place of texts of every length up to
// past two steps, with near misses (all but the partner) everywhere else.
TEST_F(FastSearch, RarestByteCommonInTheText) {
  const std::string needle = " /api/";
  for (std::size_t length = needle.size(); length <= 48; ++length) {
    for (std::size_t at = 0; at + needle.size() <= length + 1; ++at) {
      std::string text;
      while (text.size() < length) text += " /x";
      text.resize(length);
      if (at + needle.size() <= length) text.replace(at, needle.size(), needle);
      SCOPED_TRACE("length " + std::to_string(length) + ", at " + std::to_string(at));
      Text t(text);
      Needle compiled(needle, false);
      EXPECT_EQ(oracle_first(text, needle, false, true), t.at(fast_search(t.begin(), t.end(), compiled.s)));
    }
  }
}

// --- searches on the cases worth naming ---

TEST_F(FastSearch, EveryMethodOnNamedCases) {
  struct Case {
    std::string text;
    std::string needle;
    int first;  // forward searches
    int last;   // range_search_back
  };
  const Case cases[] = {
      {"xxabcxx", "abc", 2, 2},
      {"abcabc", "abc", 0, 3},
      {"xxab", "abc", kNone, kNone},
      {"ab", "abc", kNone, kNone},
      {"xxab", "ab", 2, 2},
      {"aab", "ab", 1, 1},
      // a second byte that looks like a backslash is never a start
      {"\x95\x5C\x5C", "\x5C", 2, 2},
      {"\x5C\x95\x5C", "\x5C", 0, 0},
      {"\x95\x5C\x95\x5C", "\x5C", kNone, kNone},
      // three lead-range bytes: the third starts a pair
      {"\x81\x81\x81\x40", "\x81\x40", 2, 2},
      {"\x81\x81\x40", "\x81\x40", kNone, kNone},
      {"a\x95", "\x95", 1, 1},  // a lead byte at the end stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.needle);
    Text t(c.text);
    Needle compiled(c.needle, false);
    Needle plain(c.needle, false, false);
    EXPECT_EQ(c.first, t.at(fast_search(t.begin(), t.end(), compiled.s)));
    EXPECT_EQ(c.first, t.at(fast_search(t.begin(), t.end(), plain.s)));
    EXPECT_EQ(c.first, t.at(range_search(t.begin(), t.end(), c.needle.data(), c.needle.data() + c.needle.size())));
    EXPECT_EQ(c.last, t.at(range_search_back(t.begin(), t.end(), c.needle.data(), c.needle.data() + c.needle.size())));
    Text terminated(c.text + '\0');
    EXPECT_EQ(c.first, terminated.at(text_search(terminated.begin(), c.needle.c_str())));
    Subject subject(c.text);
    EXPECT_EQ(1, study_subject(subject.s, false));
    EXPECT_EQ(c.first, subject.at(studied_search(subject.s, compiled.s)));
  }
}

TEST_F(FastSearch, DoubleByteRuleOffFindsTheSecondByte) {
  sjis_set_enabled(false);
  const std::string text = "\x95\x5C\x5C";
  Text t(text);
  Needle n("\x5C", false);
  EXPECT_EQ(1, t.at(fast_search(t.begin(), t.end(), n.s)));
  EXPECT_EQ(1, t.at(range_search(t.begin(), t.end(), n.s->buffer, n.s->buffer + 1)));
  Text terminated(text + '\0');
  EXPECT_EQ(1, terminated.at(text_search(terminated.begin(), "\x5C")));
  Subject subject(text);
  study_subject(subject.s, false);
  EXPECT_EQ(1, subject.at(studied_search(subject.s, n.s)));
}

TEST_F(FastSearch, SecondBytesJudgedFromTheGivenStart) {
  // From index 1 the 0x5C at index 1 starts the text, so it is a start.
  Text t("\x95\x5C\x5C");
  Needle compiled("\x5C", false);
  Needle folded("\x5C", true);
  EXPECT_EQ(1, t.at(fast_search(t.begin() + 1, t.end(), compiled.s)));
  EXPECT_EQ(1, t.at(fast_search(t.begin() + 1, t.end(), folded.s)));
  EXPECT_EQ(1, t.at(range_search(t.begin() + 1, t.end(), "\x5C", "\x5C" + 1)));
  EXPECT_EQ(2, t.at(range_search_back(t.begin() + 1, t.end(), "\x5C", "\x5C" + 1)));
  EXPECT_EQ(1, t.at(range_search_back(t.begin() + 1, t.end() - 1, "\x5C", "\x5C" + 1)));
}

TEST_F(FastSearch, EmptyAndMissingNeedles) {
  Text t("abc");
  const char* none = "x";
  EXPECT_EQ(0, t.at(range_search(t.begin(), t.end(), none, none)));
  EXPECT_EQ(3, t.at(range_search_back(t.begin(), t.end(), none, none)));
  EXPECT_EQ(0, t.at(text_search(t.begin(), "")));
  EXPECT_EQ(0, t.at(text_search(t.begin(), nullptr)));
  Needle empty("", false);
  EXPECT_EQ(0, t.at(fast_search(t.begin(), t.end(), empty.s)));
  // a string without a buffer is found at the text start
  ScalarValue bare{};
  EXPECT_EQ(0, t.at(fast_search(t.begin(), t.end(), &bare)));
  // an empty text holds no needle
  Text nothing("");
  Needle a("a", false);
  EXPECT_EQ(kNone, nothing.at(fast_search(nothing.begin(), nothing.end(), a.s)));
  EXPECT_EQ(kNone, nothing.at(range_search(nothing.begin(), nothing.end(), "a", "a" + 1)));
  EXPECT_EQ(kNone, nothing.at(range_search_back(nothing.begin(), nothing.end(), "a", "a" + 1)));
  EXPECT_EQ(nullptr, text_search("", "a"));
}

TEST_F(FastSearch, CaseFoldedNeedles) {
  struct Case {
    std::string text;
    std::string needle;
    int expected;
  };
  const Case cases[] = {
      {"ABC", "Abc", 0},
      {"abc", "Abc", 0},
      {"xaBc", "Abc", 1},
      {"a_c", "A-C", kNone},  // other bytes must be equal
      {"{", "[", kNone},      // 0x5B and 0x7B differ by the case bit but are no letters
      {"`", "@", kNone},
      {"A-1", "a-1", 0},
      {"\x95\x5C" "a", "\x5C" "A", kNone},
      {"x\x95\x5C\x5C" "a", "\x5C" "A", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.needle);
    Text t(c.text);
    Needle n(c.needle, true);
    EXPECT_EQ(c.expected, t.at(fast_search(t.begin(), t.end(), n.s)));
    Subject subject(c.text);
    study_subject(subject.s, true);
    EXPECT_EQ(c.expected, subject.at(studied_search(subject.s, n.s)));
  }
}

TEST_F(FastSearch, TailAnchoredNeedles) {
  struct Case {
    std::string text;
    std::string needle;
    bool fold;
    bool multiline;
    int expected;
  };
  const Case cases[] = {
      {"the end\n", "end", false, false, 4},
      {"the end", "end", false, false, 4},
      {"end of it", "end", false, false, kNone},
      {"end", "end", false, false, 0},
      {"end\n", "end", false, false, 0},
      {"nd", "end", false, false, kNone},
      {"the end\n\n", "end", false, false, kNone},  // one byte earlier only
      {"the end\n", "end\n", false, false, 4},
      {"the end\n", "nd\n", false, false, 5},
      {"end\nend\n", "end\n", false, false, 4},
      {"a\n\n", "a\n", false, false, 0},  // "a\n$" on "a\n\n"
      {"a\n\n", "\n", false, false, 1},   // both places hold it: the earlier
      {"a\n\n\n", "\n\n", false, false, 1},
      {"THE END\n", "end", true, false, 4},
      {"The End", "END", true, false, 4},
      {"end of it", "end", true, false, kNone},
      {"end\n", "end", true, false, 0},
      {"\n", "a", false, false, kNone},
      // multi-line matching: the needle may stand anywhere
      {"end of it", "end", false, true, 0},
      {"the end\n", "end", false, true, 4},
      {"END of it", "end", true, true, 0},
      // the candidate must not be a second byte
      {"\x95\x5C", "\x5C", false, false, kNone},
      {"\x95\x5C\n", "\x5C", false, false, kNone},
      {"a\x5C\n", "\x5C", false, false, 1},
      {"\x95\x5C", "\x5C", true, false, kNone},
      {"\x95\x5C\n", "\x5C", true, false, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.needle + (c.fold ? " fold" : "") + (c.multiline ? " multi-line" : ""));
    g_magic.multiline = c.multiline;
    Text t(c.text);
    Needle n(c.needle, c.fold);
    n.s->string_flags |= string_flag::kFastAnchoredEnd;
    EXPECT_EQ(c.expected, t.at(fast_search(t.begin(), t.end(), n.s)));
  }
}

// The tail-anchored search against its definition on many short texts: the
// needle right before a final newline (also when the needle ends in one:
// "$" may stand before the last newline), else at the very end, the earlier
// place first; folded, the first match from that point on.
TEST_F(FastSearch, TailAnchoredAgainstTheOracle) {
  const std::string alphabet = "eEnN\n\x95";
  Lcg random{7};
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text, needle;
    const std::size_t text_length = random.below(9);
    const std::size_t needle_length = 1 + random.below(3);
    for (std::size_t i = 0; i < text_length; ++i) text += alphabet[random.below(alphabet.size())];
    for (std::size_t i = 0; i < needle_length; ++i) needle += alphabet[random.below(alphabet.size())];
    const bool fold = trial % 2 == 1;
    const std::vector<bool> starts = character_starts(text, true);
    int expected = kNone;
    if (needle.size() <= text.size()) {
      const std::size_t last = text.size() - needle.size();
      const bool earlier = text.back() == '\n' && text.size() > needle.size();
      if (fold) {
        expected = oracle_first(text, needle, true, true, earlier ? last - 1 : last);
      } else if (earlier && starts[last - 1] && matches_at(text, last - 1, needle, false)) {
        expected = static_cast<int>(last - 1);
      } else if (starts[last] && matches_at(text, last, needle, false)) {
        expected = static_cast<int>(last);
      }
    }
    Text t(text);
    Needle n(needle, fold);
    n.s->string_flags |= string_flag::kFastAnchoredEnd;
    ASSERT_EQ(expected, t.at(fast_search(t.begin(), t.end(), n.s))) << "trial " << trial;
  }
}

// --- every method against the oracle on generated texts ---

TEST_F(FastSearch, GeneratedTextsAgreeWithTheOracle) {
  struct Alphabet {
    const char* name;
    std::string letters;
    bool periodic;  // the text repeats a short block with rare changes
  };
  const Alphabet alphabets[] = {
      {"two letters", "ab", false},
      {"both cases", "aAbB", false},
      {"double-byte", bytes("a\x95\x5C\x81\x82" "E\n\0", 8), false},
      {"periodic", "abAB\x5C\x95", true},
  };
  const std::size_t needle_lengths[] = {1, 2, 3, 8, 255, 256, 257, 300, 511};
  Lcg random{2024};
  for (const Alphabet& a : alphabets) {
    for (std::size_t n : needle_lengths) {
      for (int trial = 0; trial < 6; ++trial) {
        const std::size_t length = n + random.below(2500);
        std::string text;
        if (a.periodic) {
          std::string block;
          const std::size_t period = 1 + random.below(7);
          for (std::size_t i = 0; i < period; ++i) block += a.letters[random.below(a.letters.size())];
          for (std::size_t i = 0; i < length; ++i) {
            text += random.below(200) == 0 ? a.letters[random.below(a.letters.size())] : block[i % period];
          }
        } else {
          for (std::size_t i = 0; i < length; ++i) text += a.letters[random.below(a.letters.size())];
        }
        // a piece of the text, the same with one byte changed, or random bytes
        std::string needle;
        const std::size_t from = random.below(text.size() - n + 1);
        if (trial % 3 == 2) {
          for (std::size_t i = 0; i < n; ++i) needle += a.letters[random.below(a.letters.size())];
        } else {
          needle = text.substr(from, n);
          if (trial % 3 == 1) needle[random.below(n)] = a.letters[random.below(a.letters.size())];
        }
        Text t(text);
        Subject subject(text);
        for (int mode = 0; mode < 4; ++mode) {
          const bool fold = (mode & 1) != 0;
          const bool sjis = (mode & 2) == 0;
          sjis_set_enabled(sjis);
          SCOPED_TRACE(std::string(a.name) + ", needle " + std::to_string(n) + ", trial " + std::to_string(trial) +
                       (fold ? ", fold" : "") + (sjis ? "" : ", double-byte rule off"));
          const int expected = oracle_first(text, needle, fold, sjis);
          Needle compiled(needle, fold);
          EXPECT_EQ(expected, t.at(fast_search(t.begin(), t.end(), compiled.s)));
          // folded needles need folded tables; plain ones work on either
          EXPECT_EQ(1, study_subject(subject.s, fold || trial % 2 == 1));
          EXPECT_EQ(expected, subject.at(studied_search(subject.s, compiled.s)));
          if (!fold) {
            const char* l = needle.data();
            const char* m = l + needle.size();
            Needle plain(needle, false, false);
            EXPECT_EQ(expected, t.at(fast_search(t.begin(), t.end(), plain.s)));
            EXPECT_EQ(expected, t.at(range_search(t.begin(), t.end(), l, m)));
            EXPECT_EQ(oracle_last(text, needle, sjis), t.at(range_search_back(t.begin(), t.end(), l, m)));
          }
        }
        sjis_set_enabled(true);
      }
    }
  }
}

TEST_F(FastSearch, LongNeedlesNeverMatchUnchecked) {
  struct Case {
    std::string text;
    std::string needle;
    int expected;
  };
  const Case cases[] = {
      // a fill of 256 or a distance of 256 would read as "last byte" in 8
      // bits: the window's last byte differs, all before it match
      {std::string(255, 'a') + "z", std::string(255, 'a') + "b", kNone},
      {"x" + std::string(255, 'a') + "x", "x" + std::string(255, 'a') + "b", kNone},
      {std::string(300, 'z'), std::string(256, 'a'), kNone},
      {"x" + std::string(400, 'b'), "x" + std::string(256, 'a'), kNone},
      {std::string(50, 'z') + std::string(256, 'a'), std::string(256, 'a'), 50},
      {std::string(600, 'a') + "b", std::string(299, 'a') + "b", 301},
      {std::string(1000, 'a'), std::string(999, 'a') + "b", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.needle.size()) + "-byte needle");
    Text t(c.text);
    Needle n(c.needle, false);
    EXPECT_EQ(c.expected, t.at(fast_search(t.begin(), t.end(), n.s)));
    Needle folded(c.needle, true);
    EXPECT_EQ(c.expected, t.at(fast_search(t.begin(), t.end(), folded.s)));
  }
}

// --- the studied search ---

TEST_F(FastSearch, StudiedSearchWalksTheRarestByte) {
  struct Case {
    std::string text;
    std::string needle;
    bool fold_seen;
    int expected;
  };
  const Case cases[] = {
      // the rarest byte (0) stands at 2 in the needle: the occurrence at 0 is too early
      {bytes("\0ee\0", 4), bytes("ee\0", 3), false, 1},
      {"abcde", "xyz", false, kNone},        // rarest byte absent
      {"xxab", "abc", false, kNone},         // runs past the end
      {"ABCabc", "abc", true, 3},            // folded tables, plain needle
      {"abab" "aba", "aba", false, 0},
      {std::string(40, 'e') + "a", "ea", false, 39},
      {"a", "a", false, 0},                  // last occurrence at 0: entry 0 ends the walk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.needle);
    Subject subject(c.text);
    Needle n(c.needle, false);
    EXPECT_EQ(1, study_subject(subject.s, c.fold_seen));
    EXPECT_EQ(c.expected, subject.at(studied_search(subject.s, n.s)));
  }
}

TEST_F(FastSearch, StudiedSearchOnTablesThatDoNotFit) {
  // folded needle, tables without the other case
  Subject upper("xxABCxx");
  Needle folded("abc", true);
  study_subject(upper.s, false);
  EXPECT_EQ(2, upper.at(studied_search(upper.s, folded.s)));
  // a subject the tables do not describe takes the ordinary scan
  Subject other("zzabc");
  EXPECT_EQ(2, other.at(studied_search(other.s, folded.s)));
  // too long to study: left unstudied, same answer
  Subject huge(std::string(40000, 'b') + "ABC");
  EXPECT_EQ(1, study_subject(huge.s, true));
  EXPECT_FALSE(huge.studied());
  EXPECT_FALSE(upper.studied());
  EXPECT_EQ(nullptr, g_study.subject);
  EXPECT_EQ(40000, huge.at(studied_search(huge.s, folded.s)));
}

// --- the study tables ---

TEST_F(FastSearch, StudyTables) {
  struct Case {
    std::string text;
    bool fold_seen;
    std::vector<std::pair<unsigned char, int>> first;  // every other byte: -1
    std::vector<int> next;
  };
  const Case cases[] = {
      {"abca", false, {{'a', 0}, {'b', 1}, {'c', 2}}, {3, -1, -2, -3}},
      {"aaa", false, {{'a', 0}}, {1, 1, -2}},
      {"aB", false, {{'a', 0}, {'B', 1}}, {0, -1}},
      {"aB", true, {{'a', 0}, {'A', 0}, {'b', 1}, {'B', 1}}, {0, -1}},
      // with the other case added, the chains join both cases
      {"Aa", true, {{'A', 0}, {'a', 0}}, {1, -1}},
      {"a1A", true, {{'a', 0}, {'A', 0}, {'1', 1}}, {2, -1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.fold_seen ? " fold seen" : ""));
    Subject subject(c.text);
    EXPECT_EQ(1, study_subject(subject.s, c.fold_seen));
    EXPECT_TRUE(subject.studied());
    EXPECT_EQ(subject.s, g_study.subject);
    for (int b = 0; b < 256; ++b) {
      int expected = -1;
      for (const auto& e : c.first) {
        if (e.first == b) expected = e.second;
      }
      EXPECT_EQ(expected, g_study.first[b]) << "byte " << b;
    }
    ASSERT_GE(g_study.capacity, static_cast<std::int32_t>(c.text.size()));
    for (std::size_t p = 0; p < c.next.size(); ++p) EXPECT_EQ(c.next[p], g_study.next[p]) << "position " << p;
  }
}

TEST_F(FastSearch, StudyHoldsOneSubjectAtATime) {
  Subject a("abc");
  Subject b("xyz");
  Subject empty("");
  const std::uint32_t held = a.s->references;
  EXPECT_EQ(1, study_subject(a.s, false));
  EXPECT_TRUE(a.studied());
  EXPECT_EQ(held + 1, a.s->references);
  // studying it again holds it once
  EXPECT_EQ(1, study_subject(a.s, false));
  EXPECT_TRUE(a.studied());
  EXPECT_EQ(held + 1, a.s->references);
  // another subject: the first loses its flag and its hold
  EXPECT_EQ(1, study_subject(b.s, false));
  EXPECT_FALSE(a.studied());
  EXPECT_EQ(held, a.s->references);
  EXPECT_TRUE(b.studied());
  // an empty subject gives 0 and is not studied; the previous one still loses its flag
  EXPECT_EQ(0, study_subject(empty.s, false));
  EXPECT_FALSE(b.studied());
  EXPECT_FALSE(empty.studied());
  EXPECT_EQ(nullptr, g_study.subject);
  study_release();
  EXPECT_EQ(-1, g_study.capacity);
}

TEST_F(FastSearch, StudyLengthLimitAndTableGrowth) {
  struct Step {
    std::size_t length;
    bool studied;
    std::int32_t capacity;  // entries after the step
  };
  // first use: length + 80; growth: length + length / 4, never more than
  // the 32,767 entries the allocation limit allows
  const Step steps[] = {
      {3, true, 83},
      {50, true, 83},
      {100, true, 125},
      {120, true, 125},
      {32767, true, 32767},
      {32768, false, 32767},
      {60000, false, 32767},
  };
  Subject previous("p");
  study_subject(previous.s, false);
  ASSERT_TRUE(previous.studied());
  study_release();
  // every subject lives to the end, so no release resets the tables between steps
  std::vector<std::unique_ptr<Subject>> kept;
  for (const Step& s : steps) {
    kept.push_back(std::make_unique<Subject>(std::string(s.length - 1, 'q') + "r"));
    Subject& subject = *kept.back();
    EXPECT_EQ(1, study_subject(subject.s, false)) << s.length;
    EXPECT_EQ(s.studied, subject.studied()) << s.length;
    EXPECT_EQ(s.studied ? subject.s : nullptr, g_study.subject) << s.length;
    EXPECT_EQ(s.capacity, g_study.capacity) << s.length;
    Needle n("qr", false);
    EXPECT_EQ(static_cast<int>(s.length) - 2, subject.at(studied_search(subject.s, n.s))) << s.length;
    if (s.studied) EXPECT_EQ(static_cast<int>(s.length) - 1, g_study.first['r']);
  }
}

// --- copy_till ---

TEST_F(FastSearch, CopyTill) {
  struct Case {
    std::string source;
    int delimiter;
    std::string copied;
    int stop;  // index reached in the source
  };
  const Case cases[] = {
      {"a\\/b/c", '/', "a/b", 4},
      {"a\\\\b", '/', "a\\\\b", 4},
      {"a\\\\/b", '/', "a\\\\", 3},
      {"a\\nb/", '/', "a\\nb", 4},  // any other backslash is copied
      {"abc", '/', "abc", 3},
      {"/abc", '/', "", 0},
      {"ab\\", '/', "ab\\", 3},
      {"a\\/", '/', "a/", 3},
      {"a\\)b)", ')', "a)b", 4},
      {"a\\/b/c", ')', "a\\/b/c", 6},
      // byte by byte: a second byte 0x5C still escapes the delimiter
      {"\x95\\/x/", '/', "\x95/x", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Text t(c.source);
    std::vector<char> destination(c.source.size() + 2, 'Z');
    std::int32_t copied = -1;
    const char* reached = copy_till(destination.data(), t.begin(), t.end(), c.delimiter, &copied);
    EXPECT_EQ(c.stop, t.at(reached));
    ASSERT_EQ(static_cast<std::int32_t>(c.copied.size()), copied);
    EXPECT_EQ(c.copied, std::string(destination.data(), static_cast<std::size_t>(copied)));
    EXPECT_EQ(0, destination[static_cast<std::size_t>(copied)]);
  }
  // the end bound holds even before a delimiter
  Text t("ab/cd");
  char destination[8];
  std::int32_t copied = -1;
  EXPECT_EQ(1, t.at(copy_till(destination, t.begin(), t.begin() + 1, '/', &copied)));
  EXPECT_EQ(1, copied);
  EXPECT_STREQ("a", destination);
}

TEST_F(FastSearch, FoldByteSwapsAsciiLettersOnly) {
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(other_case(byte), fold_byte(byte)) << b;
    if (fold_byte(byte) != byte) ++changed;
  }
  EXPECT_EQ(52, changed);
}

}  // namespace
