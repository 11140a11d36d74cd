// chars.h: the byte classes every scanner and walker tests (digits,
// letters, word bytes, white space, hexadecimal and octal digits) as one
// constant table of 256 entries, read inline, and the ASCII case changes.
//
// The classes are ASCII whatever the locale: bytes 0x80 and above (the
// halves of Shift-JIS characters among them) and 0x7F are in none, so a
// signed char passed in reads as the same unclassified byte. White space is
// the six bytes tab, line feed, vertical tab, form feed, carriage return and
// space; a walker with a narrower set (a pattern's "\s" in a class, the
// switch text of start-up) names its bytes where it tests them.
#pragma once

#include <cstdint>

namespace char_class {
constexpr std::uint8_t kDigit = 0x01;      // 0-9
constexpr std::uint8_t kUpper = 0x02;      // A-Z
constexpr std::uint8_t kLower = 0x04;      // a-z
constexpr std::uint8_t kOctal = 0x08;      // 0-7
constexpr std::uint8_t kHex = 0x10;        // 0-9, a-f, A-F
constexpr std::uint8_t kSpace = 0x20;      // tab to carriage return, space
constexpr std::uint8_t kWord = 0x40;       // letters, digits and "_"
constexpr std::uint8_t kWordStart = 0x80;  // letters and "_": a name's first byte
constexpr std::uint8_t kLetter = kUpper | kLower;
}  // namespace char_class

struct CharClassTable {
  std::uint8_t classes[256] = {};
  constexpr CharClassTable() {
    using namespace char_class;
    for (int c = '0'; c <= '9'; ++c) classes[c] |= kDigit | kHex | kWord;
    for (int c = '0'; c <= '7'; ++c) classes[c] |= kOctal;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= kUpper | kWord | kWordStart;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] |= kLower | kWord | kWordStart;
    for (int c = 'A'; c <= 'F'; ++c) classes[c] |= kHex;
    for (int c = 'a'; c <= 'f'; ++c) classes[c] |= kHex;
    classes[static_cast<unsigned char>('_')] |= kWord | kWordStart;
    for (int c = '\t'; c <= '\r'; ++c) classes[c] |= kSpace;
    classes[static_cast<unsigned char>(' ')] |= kSpace;
  }
};
inline constexpr CharClassTable kCharClasses;

// Whether byte c belongs to any of the classes.
constexpr bool char_in(unsigned char c, std::uint8_t classes) { return (kCharClasses.classes[c] & classes) != 0; }

constexpr bool is_digit(unsigned char c) { return char_in(c, char_class::kDigit); }
constexpr bool is_octal_digit(unsigned char c) { return char_in(c, char_class::kOctal); }
constexpr bool is_hex_digit(unsigned char c) { return char_in(c, char_class::kHex); }
constexpr bool is_upper(unsigned char c) { return char_in(c, char_class::kUpper); }
constexpr bool is_lower(unsigned char c) { return char_in(c, char_class::kLower); }
constexpr bool is_letter(unsigned char c) { return char_in(c, char_class::kLetter); }
constexpr bool is_word(unsigned char c) { return char_in(c, char_class::kWord); }
constexpr bool is_word_start(unsigned char c) { return char_in(c, char_class::kWordStart); }
constexpr bool is_space(unsigned char c) { return char_in(c, char_class::kSpace); }

// ASCII case changes; every other byte is itself.
constexpr unsigned char to_lower(unsigned char c) { return is_upper(c) ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }
constexpr unsigned char to_upper(unsigned char c) { return is_lower(c) ? static_cast<unsigned char>(c - ('a' - 'A')) : c; }

// The value of a hexadecimal digit (either case); -1 for any other byte.
constexpr int hex_value(unsigned char c) {
  if (is_digit(c)) return c - '0';
  if (!is_hex_digit(c)) return -1;
  return (c | 0x20) - 'a' + 10;
}
