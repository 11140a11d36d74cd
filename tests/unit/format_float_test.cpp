// format_float_test.cpp: the e, f and g conversions under the number rules.
// Wherever 16 or fewer significant digits are asked for, the result is the
// C library's, with a two-digit exponent widened to three (the C text for
// one column less of width, with the zero put in); past 16 digits the
// further positions are zeros, which the table of fixed cases shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "values/values.h"

namespace {

// The seed character would be lost if format_float assigned to the string instead of appending.
// Dropping it with substr then shifts the result, so every comparison built on this helper also
// checks the append.
std::string formatted(double d, char conv, std::string_view flags, int width, int precision) {
  std::string out = "<";  // appended to, never replaced
  format_float(out, d, conv, flags, width, precision);
  return out.substr(1);
}

// Builds a printf directive from the parts: flags "-+", width 8, precision 2 and 'e' give
// "%-+8.2e". Width 0 is left out because a 0 there would be read as the zero flag, and a negative
// precision is left out so that C uses its default.
std::string c_text(double d, char conv, std::string_view flags, int width, int precision) {
  std::string directive = "%" + std::string(flags);
  if (width > 0) directive += std::to_string(width);
  if (precision >= 0) directive += "." + std::to_string(precision);
  directive += conv;
  char text[512];
  std::snprintf(text, sizeof text, directive.c_str(), d);
  return text;
}

// The C text under the number rules: when C writes a two-digit exponent,
// its text one column narrower with a zero put after the exponent's sign.
std::string c_expected(double d, char conv, std::string_view flags, int width, int precision) {
  // Width 0 keeps padding out of this text, so the characters after the "e" are just the sign and
  // the exponent digits.
  std::string plain = c_text(d, conv, flags, 0, precision);
  std::size_t e = plain.find_first_of("eE");
  // e + 2 steps over the "e" and its sign. "1e+100" leaves 3 digits and C's text stands as it is;
  // "1e-05" leaves 2 and goes on to be widened. Fixed notation has no "e" and also returns here.
  if (e == std::string::npos || plain.size() - (e + 2) >= 3 || plain.find_first_of("0123456789") == std::string::npos ||
      plain.find("inf") != std::string::npos || plain.find("INF") != std::string::npos)
    return c_text(d, conv, flags, width, precision);
  // Asking for one column less leaves room for the added zero. With width 8, "  1e+00" is 7
  // columns and becomes "  1e+000". A text already wider than its field simply grows by one.
  std::string narrower = c_text(d, conv, flags, width > 0 ? width - 1 : 0, precision);
  std::size_t at = narrower.find_first_of("eE");
  narrower.insert(at + 2, 1, '0');
  return narrower;
}

// Significant digits a conversion asks for (the decimal exponent from C).
int asked_digits(double d, char conv, int precision) {
  if (precision < 0) precision = 6;
  char e_form[64];
  // The exponent is taken from printed text, so zero gives 0 and needs no special case as a
  // logarithm would. fabs drops the sign, which is not a digit.
  std::snprintf(e_form, sizeof e_form, "%.15e", std::fabs(d));
  int exponent = std::atoi(std::string(e_form).substr(std::string(e_form).find('e') + 1).c_str());
  // For f the digits before the point count too: 123456.789 has exponent 5, so precision 10 asks
  // for 5 + 1 + 10 = 16 digits. Small values can give zero or less.
  if (conv == 'f') return exponent + 1 + precision;
  if (conv == 'e' || conv == 'E') return precision + 1;
  // C treats a g precision of 0 as 1.
  return precision == 0 ? 1 : precision;
}

// Runs the full cross product of values, conversions, flags, widths and precisions against the C
// library's text.
TEST(FormatFloat, AgreesWithTheCLibraryUpToSixteenDigits) {
  const double values[] = {0.0,     -0.0,         1.0,          -1.0,     0.5,       1.5,      2.5,
                           0.125,   3.14159265358979, -2.718281828459045, 1.0 / 3, 2.0 / 3,  123456.789,
                           1e-5,    1e-4,         9.5e-5,       0.0001234, 1e15,     1e16,     12345678.9,
                           1e100,   -1e-100,      1.7976931348623157e308, 5e-324, 999999.5, 9.9999995, 0.05,
                           1e21,    4.35,         100.0,        65537.0,  -42.0,     7e-3,     1e300};
  const char convs[] = {'e', 'E', 'f', 'g', 'G'};
  const char* flag_sets[] = {"", "-", "+", " ", "#", "0", "-+", "+0", " 0", "#0", "-#", "+#0"};
  const int widths[] = {0, 1, 8, 14, 30};
  const int precisions[] = {-1, 0, 1, 2, 5, 10, 15};
  int compared = 0;
  for (double d : values)
    for (char conv : convs)
      for (const char* flags : flag_sets)
        for (int width : widths)
          for (int precision : precisions) {
            // Only f is skipped here, as the largest precision, 15, asks e for 16 digits and g for
            // 15. With f, 1e15 at precision 0 needs 16 and is compared, while 1e16 needs 17 and is
            // not.
            if (asked_digits(d, conv, precision) > 16) continue;
            ++compared;
            EXPECT_EQ(formatted(d, conv, flags, width, precision), c_expected(d, conv, flags, width, precision))
                << "%" << flags << width << "." << precision << conv << " of " << d;
          }
  // Guards against a digit count that skips nearly everything and lets the test pass without
  // comparing.
  EXPECT_GT(compared, 10000);
}

TEST(FormatFloat, WritesZerosPastTheSixteenthDigit) {
  struct Case {
    double d;
    char conv;
    std::string_view flags;
    int width;
    int precision;
    std::string_view text;
  };
  // Expected texts are literals because C would print further digits of the binary value here. At
  // precision 20, g turns to exponent form once the exponent reaches 20, so 1e19 stays fixed and
  // 1e20 does not. Without "#", g also strips the filled-in zeros, so one third at precision 17
  // ends after sixteen 3s.
  const Case cases[] = {
      {0.1, 'f', "", 0, 20, "0.10000000000000000000"},
      {1.0 / 3, 'e', "", 0, 20, "3.33333333333333300000e-001"},
      {1.0 / 3, 'E', "+", 30, 18, "    +3.333333333333333000E-001"},
      {0.1, 'g', "", 0, 20, "0.1"},
      {0.1, 'g', "#", 0, 20, "0.10000000000000000000"},
      {1e20, 'g', "", 0, 20, "1e+020"},
      {1e19, 'g', "", 0, 20, "10000000000000000000"},
      {1e23, 'f', "", 0, 0, "99999999999999990000000"},
      {1152921504606846976.0, 'f', "", 0, -1, "1152921504606847000.000000"},
      {1152921504606846976.0, 'f', "0", 30, 2, "000000001152921504606847000.00"},
      {-1152921504606846976.0, 'f', "-", 26, 0, "-1152921504606847000      "},
      {1.0 / 3, 'g', "", 0, 17, "0.3333333333333333"},
      {2.0 / 3, 'f', "", 0, 17, "0.66666666666666660"},
      {0.0, 'e', "", 0, 17, "0.00000000000000000e+000"},
      {0.0, 'g', "#", 0, 17, "0.0000000000000000"},
      {0.0, 'f', "", 0, 16, "0.0000000000000000"},
      {1e-5, 'g', "", 0, -1, "1e-005"},
      {12345.0, 'e', "", 0, -1, "1.234500e+004"},
      {1e100, 'g', "", 0, -1, "1e+100"},
      {123456789.0, 'g', "", 12, 6, "1.23457e+008"},
      {-1e-7, 'E', "0", 14, 2, "-00001.00E-007"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatted(c.d, c.conv, c.flags, c.width, c.precision), c.text)
        << "%" << c.flags << c.width << "." << c.precision << c.conv << " of " << c.d;
}

// The zero flag must not put zeros before inf. "+" gives infinity a sign but nan none, even when
// nan is negated, and a capital conversion letter gives capital text.
TEST(FormatFloat, InfinitiesAndNanArePaddedWithSpaces) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(formatted(inf, 'f', "0", 6, -1), "   inf");
  EXPECT_EQ(formatted(-inf, 'e', "-", 6, 2), "-inf  ");
  EXPECT_EQ(formatted(inf, 'G', "+", 0, -1), "+INF");
  EXPECT_EQ(formatted(nan, 'g', "+", 0, -1), "nan");
  EXPECT_EQ(formatted(-nan, 'f', "", 5, -1), "  nan");
}

TEST(FormatFloat, HugeWidthsAndPrecisionsAreBuiltInFull) {
  std::string out;
  format_float(out, 1.5, 'f', "", 100000, 2);
  EXPECT_EQ(out.size(), 100000u);
  EXPECT_EQ(out.substr(out.size() - 4), "1.50");
  // format_float appends, so the first result must go before the next size is measured.
  out.clear();
  format_float(out, 1.5, 'e', "", 0, 70000);
  // Two characters for "1.", 70000 decimals and five for "e+000".
  EXPECT_EQ(out.size(), 2u + 70000u + 5u);
  EXPECT_EQ(out.substr(0, 4), "1.50");
  EXPECT_EQ(out.substr(out.size() - 5), "e+000");
}

TEST(FormatFloat, NumberFormatsFormatEachConversionByTheseRules) {
  struct Case {
    std::string_view format;
    double d;
    // A null data pointer marks a case whose output is checked by length only.
    std::string_view text;
  };
  // Only the first directive takes the number: a later %s stays as text, %% gives one percent sign
  // and a lone % is kept. 12345 and 2.25 are exact ties at the asked precision and round to the
  // even digit, 1.234 and 2.2.
  const Case cases[] = {
      {"%.2f", 3, "3.00"},
      {"<%.3e>", 12345, "<1.234e+004>"},
      {"%.20f", 0.1, "0.10000000000000000000"},
      {"[%-+10g] %% %", 1e100, "[+1e+100   ] % %"},
      {"%5.1f%s", 2.25, "  2.2%s"},
      {"%099999999999f", 1, std::string_view()},  // width stops at the limit
  };
  for (const Case& c : cases) {
    std::string out;
    format_number_as(out, c.format, c.d);
    if (c.text.data()) {
      EXPECT_EQ(out, c.text) << c.format;
    } else {
      // The requested width is cut to 65535, and the padded number fills exactly that.
      EXPECT_EQ(out.size(), 65535u) << c.format;
    }
  }
}

// The print conversion is the %.20g of these rules.
TEST(FormatFloat, TwentyDigitGIsThePrintedNumber) {
  // 1e20 and the value just below it lie on either side of the switch to exponent form at
  // precision 20, and -0.0 checks that both paths treat the sign of zero alike.
  const double values[] = {0,    3,     0.1,   1.0 / 3, 1e21,  1e-5,  -2.5,  123456789012345678.0,
                           1e19, 1e20,  1e-4,  9.999999999999999e19, 6.02214076e23, 5e-324, -0.0};
  for (double d : values) {
    char printed[64];
    format_number(printed, sizeof printed, d);
    EXPECT_EQ(formatted(d, 'g', "", 0, 20), printed) << d;
  }
}

}  // namespace
