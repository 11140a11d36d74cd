// values/sjis.cpp: the Shift-JIS walking rule and the helpers that apply it.
//
// A lead byte (0x81-0x9F, 0xE0-0xFC) followed by another byte inside the
// text is one character; its second byte is never looked at for meaning.
// Text is only ever walked forwards from a known boundary. The one switch
// lives in SjisState, decided at start-up by SKUASJIS or else the locale's
// name; with it off no byte is a lead byte, so every helper treats each
// byte as one character.
#include <cstdint>
#include <cstring>

#include "chars.h"
#include "values/values.h"

SjisState g_sjis;

namespace {

// Code of the character at t: a double-byte pair when t starts one,
// else the byte itself. Sets *width to the bytes it covers.
std::uint16_t code_at(const unsigned char* t, int* width) {
  if (sjis_is_lead(t[0]) && t[1] != 0) {
    *width = 2;
    return static_cast<std::uint16_t>((t[0] << 8) | t[1]);
  }
  *width = 1;
  return t[0];
}

// Changes the single-byte characters of [start, end); a pair is skipped
// only when its second byte lies inside the range.
template <unsigned char (*change)(unsigned char)>
void change_case(char* start, char* end) {
  auto* p = reinterpret_cast<unsigned char*>(start);
  auto* e = reinterpret_cast<unsigned char*>(end);
  while (p < e) {
    if (sjis_is_lead(*p) && p + 1 < e) {
      p += 2;
      continue;
    }
    *p = change(*p);
    ++p;
  }
}

}  // namespace

namespace {

bool is_set(const char* text) { return text != nullptr && *text != '\0'; }

// Whether the text holds `word` (lower case), letters compared in any case.
bool contains_folded(const char* text, const char* word) {
  std::size_t n = std::strlen(word);
  for (; *text; ++text) {
    std::size_t i = 0;
    while (i < n && text[i] && (text[i] == word[i] || to_lower(text[i]) == word[i]))
      ++i;
    if (i == n) return true;
  }
  return false;
}

}  // namespace

void sjis_init(const char* setting, const char* lc_all, const char* lc_ctype, const char* lang) {
  if (setting && (std::strcmp(setting, "1") == 0 || std::strcmp(setting, "on") == 0)) {
    g_sjis.enabled = true;
    return;
  }
  if (setting && (std::strcmp(setting, "0") == 0 || std::strcmp(setting, "off") == 0)) {
    g_sjis.enabled = false;
    return;
  }
  // Otherwise the locale decides: UTF-8 text has no double-byte characters.
  // Only the names are read; the C library's locale is never set.
  const char* locale = is_set(lc_all) ? lc_all : is_set(lc_ctype) ? lc_ctype : is_set(lang) ? lang : nullptr;
  g_sjis.enabled = !(locale && (contains_folded(locale, "utf-8") || contains_folded(locale, "utf8")));
}

void sjis_set_enabled(bool on) { g_sjis.enabled = on; }

bool sjis_enabled() { return g_sjis.enabled; }

int sjis_position(const char* start, const char* position) {
  // An odd run of lead-range bytes right before the position means the
  // position is the second byte of a pair; the run never reaches past start.
  int run = 0;
  for (const char* p = position; p > start && sjis_is_lead(static_cast<unsigned char>(p[-1])); --p) ++run;
  if (run % 2 == 1) return 2;
  return sjis_is_lead(static_cast<unsigned char>(*position)) ? 1 : 0;
}

const char* sjis_find_char(const char* text, std::uint16_t code) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const unsigned char high = static_cast<unsigned char>(code >> 8);
  const unsigned char low = static_cast<unsigned char>(code & 0xFF);
  int width = 1;
  if (sjis_is_lead(high)) {
    // a double-byte code: compare whole pairs
    for (; *t != 0; t += width) {
      code_at(t, &width);
      if (width == 2 && t[0] == high && t[1] == low) return reinterpret_cast<const char*>(t);
    }
    return nullptr;
  }
  // a single-byte code: pairs are skipped whole, the terminator never matches
  for (; *t != 0; t += width) {
    code_at(t, &width);
    if (width == 1 && *t == low) return reinterpret_cast<const char*>(t);
  }
  return nullptr;
}

char* sjis_lower_text(char* text) {
  auto* t = reinterpret_cast<unsigned char*>(text);
  while (*t != 0) {
    int width = 1;
    code_at(t, &width);
    if (width == 1) *t = to_lower(*t);
    t += width;
  }
  return text;
}

void sjis_upper_range(char* start, char* end) { change_case<to_upper>(start, end); }

void sjis_lower_range(char* start, char* end) { change_case<to_lower>(start, end); }

std::uint16_t sjis_next_code(std::uint16_t code) {
  const std::uint16_t n = static_cast<std::uint16_t>(code + 1);
  // every byte one character: codes have no gaps
  if (!g_sjis.enabled) return n;
  unsigned high = n >> 8;
  unsigned low = n & 0xFF;
  if (low == 0x7F) {
    low = 0x80;
  } else if (low > 0xFC) {
    // past the last second byte: the next lead's first second byte
    low = 0x40;
    ++high;
    if (high == 0xA0) high = 0xE0;
  }
  return static_cast<std::uint16_t>(((high & 0xFF) << 8) | low);
}

const char* sjis_strchr(const char* text, std::uint16_t code) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  while (*t != 0) {
    if (sjis_is_lead(*t)) {
      if (t[1] == 0) return nullptr;  // a lead byte cut off by the terminator
      if (static_cast<std::uint16_t>((t[0] << 8) | t[1]) == code) return reinterpret_cast<const char*>(t);
      t += 2;
      continue;
    }
    if (*t == code) return reinterpret_cast<const char*>(t);
    ++t;
  }
  return nullptr;
}

const char* sjis_strrchr(const char* text, std::uint16_t code) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* last = nullptr;
  for (;;) {
    // the terminator counts as a single byte of value 0
    int width = 1;
    if (code_at(t, &width) == code) last = t;
    if (*t == 0) break;
    t += width;
  }
  return reinterpret_cast<const char*>(last);
}

const char* sjis_strpbrk(const char* text, const char* set) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  while (*t != 0) {
    const bool pair = sjis_is_lead(*t);
    if (pair && t[1] == 0) return nullptr;  // a lead byte at the very end
    for (const auto* m = reinterpret_cast<const unsigned char*>(set); *m != 0;) {
      int width = 1;
      code_at(m, &width);
      // a pair member needs both bytes; a single member meets the first byte
      if (width == 2 ? (pair && m[0] == t[0] && m[1] == t[1]) : m[0] == t[0]) {
        return reinterpret_cast<const char*>(t);
      }
      m += width;
    }
    t += pair ? 2 : 1;
  }
  return nullptr;
}
