// values/number.cpp: the one number-to-text and text-to-number conversion.
//
// Numbers print as the 16-bit system's "%.20g" did: at most 16 significant
// digits (rounded at the 16th; later positions read as zeros, which %g then
// drops), fixed notation for exponents from -4 to 19, otherwise an exponent
// with a sign and at least three digits. Parsing is decimal only, so no hex,
// "inf" or "nan" text ever becomes a number, and the locale never matters.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chars.h"
#include "values/values.h"

namespace {

constexpr int kPrecision = 20;       // the %g precision the system asks for
constexpr int kSignificant = 16;     // digits its formatter actually produces

// The exact conversion of parse_number: mantissas up to 2^53 times or
// divided by a power of ten that a double holds exactly.
constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
constexpr std::uint64_t kGatherLimit = (~std::uint64_t{0} - 9) / 10;
constexpr int kExactPowers = 22;
constexpr double kPowersOfTen[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Appends at most room-1 bytes and keeps the text terminated.
struct Out {
  char* p;
  std::size_t room;
  std::size_t n = 0;
  void put(char c) {
    if (n + 1 < room) p[n] = c;
    ++n;
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  std::size_t done() {
    if (room) p[n < room ? n : room - 1] = '\0';
    return n;
  }
};

}  // namespace

std::size_t format_number(char* out, std::size_t room, double d) {
  Out o{out, room};
  if (std::isnan(d)) {
    o.put("nan");
    return o.done();
  }
  if (std::signbit(d)) o.put('-');
  if (std::isinf(d)) {
    o.put("inf");
    return o.done();
  }
  d = std::fabs(d);
  if (d == 0) {
    o.put('0');
    return o.done();
  }
  if (d < 1e15 && d == std::floor(d)) {
    // A whole number of at most fifteen digits: the sixteen digits below
    // hold it exactly and it prints in fixed notation, so its decimal
    // digits are the text (the common case of counts and sums).
    char whole[16];
    int count = 0;
    for (auto v = static_cast<std::uint64_t>(d); v != 0; v /= 10) whole[count++] = static_cast<char>('0' + v % 10);
    while (count > 0) o.put(whole[--count]);
    return o.done();
  }
  // Sixteen correctly rounded digits and the exponent of the rounded value.
  char e_form[40];
  std::snprintf(e_form, sizeof e_form, "%.*e", kSignificant - 1, d);
  char digits[kSignificant + 1];
  int count = 0;
  const char* p = e_form;
  for (; *p && *p != 'e'; ++p)
    if (is_digit(*p)) digits[count++] = *p;
  int exponent = std::atoi(p + 1);
  while (count > 1 && digits[count - 1] == '0') --count;
  digits[count] = '\0';

  if (exponent < -4 || exponent >= kPrecision) {
    o.put(digits[0]);
    if (count > 1) {
      o.put('.');
      o.put(digits + 1);
    }
    o.put('e');
    o.put(exponent < 0 ? '-' : '+');
    char e_digits[16];
    std::snprintf(e_digits, sizeof e_digits, "%03d", exponent < 0 ? -exponent : exponent);
    o.put(e_digits);
  } else if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) o.put(i < count ? digits[i] : '0');
    if (count > exponent + 1) {
      o.put('.');
      o.put(digits + exponent + 1);
    }
  } else {
    o.put("0.");
    for (int i = -1; i > exponent; --i) o.put('0');
    o.put(digits);
  }
  return o.done();
}

double parse_number(const char* text, std::size_t length, std::size_t* used) {
  std::size_t i = 0;
  while (i < length && is_space(text[i])) ++i;
  std::size_t start = i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The digits are gathered on the way as an integer while they fit, for
  // the exact conversion below.
  std::uint64_t mantissa = 0;
  bool fits = true;
  int scale = 0;  // decimal exponent of the last mantissa digit
  std::size_t mantissa_digits = 0;
  auto digits = [&](int step) {
    std::size_t first = i;
    for (; i < length; ++i) {
      unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      if (mantissa < kGatherLimit) {
        mantissa = mantissa * 10 + digit;
      } else {
        fits = false;
      }
    }
    mantissa_digits += i - first;
    scale -= step * static_cast<int>(i - first);
  };
  digits(0);
  if (i < length && text[i] == '.') {
    ++i;
    digits(1);
  }
  if (mantissa_digits == 0) {
    if (used) *used = 0;
    return 0;
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool minus = false;
    if (j < length && (text[j] == '+' || text[j] == '-')) minus = text[j++] == '-';
    if (j < length && is_digit(text[j])) {
      int exponent = 0;
      while (j < length && is_digit(text[j])) {
        if (exponent < 10000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      scale += minus ? -exponent : exponent;
      i = j;
    }
  }
  if (used) *used = i;
#if FLT_EVAL_METHOD == 0
  // A mantissa of at most 2^53 and a power of ten up to 10^22 are both
  // exact doubles, so one multiplication or division rounds once, to the
  // double nearest the decimal value: what strtod gives.
  if (fits && mantissa <= kExactLimit && scale >= -kExactPowers && scale <= kExactPowers) {
    double value = static_cast<double>(mantissa);
    value = scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
    return negative ? -value : value;
  }
#endif
  // Only sign, digits, point and exponent remain, so strtod cannot read hex,
  // infinities or NaN; errno is kept as it was.
  char small[64];
  char* copy = i - start < sizeof small ? small : static_cast<char*>(std::malloc(i - start + 1));
  if (!copy) mem_out_of_memory();
  std::memcpy(copy, text + start, i - start);
  copy[i - start] = '\0';
  int saved = errno;
  double value = std::strtod(copy, nullptr);
  errno = saved;
  if (copy != small) std::free(copy);
  return value;
}
