// chars_test.cpp: the byte classes of chars.h against the C library's
// classification in the "C" locale, for every byte value, whatever locale
// the tests run under.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "chars.h"

namespace {

// The C library's answers in the "C" locale; the caller's locale is put back.
struct CLocale {
  std::string saved;
  CLocale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    saved = current ? current : "C";
    std::setlocale(LC_CTYPE, "C");
  }
  ~CLocale() { std::setlocale(LC_CTYPE, saved.c_str()); }
};

TEST(Chars, EveryByteAsTheCLocaleClassifiesIt) {
  CLocale c_locale;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool alpha = std::isalpha(c) != 0;
    EXPECT_EQ(std::isdigit(c) != 0, is_digit(b)) << c;
    EXPECT_EQ(c >= '0' && c <= '7', is_octal_digit(b)) << c;
    EXPECT_EQ(std::isxdigit(c) != 0, is_hex_digit(b)) << c;
    EXPECT_EQ(std::isupper(c) != 0, is_upper(b)) << c;
    EXPECT_EQ(std::islower(c) != 0, is_lower(b)) << c;
    EXPECT_EQ(alpha, is_letter(b)) << c;
    EXPECT_EQ(std::isalnum(c) != 0 || c == '_', is_word(b)) << c;
    EXPECT_EQ(alpha || c == '_', is_word_start(b)) << c;
    EXPECT_EQ(std::isspace(c) != 0, is_space(b)) << c;
    EXPECT_EQ(std::tolower(c), to_lower(b)) << c;
    EXPECT_EQ(std::toupper(c), to_upper(b)) << c;
    const int hex = std::isxdigit(c) ? std::stoi(std::string(1, static_cast<char>(c)), nullptr, 16) : -1;
    EXPECT_EQ(hex, hex_value(b)) << c;
  }
}

// A signed char holding a byte of 0x80 or above reads as that byte, which
// is in no class.
TEST(Chars, HighBytesFromSignedChars) {
  const char high = static_cast<char>(0xE0);
  EXPECT_FALSE(is_word(high));
  EXPECT_FALSE(is_space(high));
  EXPECT_EQ(0xE0, to_lower(high));
  EXPECT_EQ(-1, hex_value(static_cast<char>(0x81)));
}

}  // namespace
