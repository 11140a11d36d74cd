// values/number.cpp: the one number-to-text and text-to-number conversion.
//
// Numbers print as the 16-bit system's "%.20g" did: at most 16 significant
// digits (rounded at the 16th; later positions read as zeros, which %g then
// drops), fixed notation for exponents from -4 to 19, otherwise an exponent
// with a sign and at least three digits. Parsing is decimal only, so no hex,
// "inf" or "nan" text ever becomes a number, and the locale never matters.
// format_float gives sprintf's e, f and g conversions the same rules: the
// C library's rounding while 16 digits or fewer are asked for, zeros past
// the 16th digit, and three-digit exponents.
#include <algorithm>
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

namespace {

// The value under the number rules: sixteen correctly rounded significant
// digits and the decimal exponent of the first one (zero: all zeros, 0).
struct Digits16 {
  char digit[kSignificant];
  int exponent;
};

Digits16 digits16(double magnitude) {
  char e_form[40];
  std::snprintf(e_form, sizeof e_form, "%.*e", kSignificant - 1, magnitude);
  Digits16 r{};
  int count = 0;
  const char* p = e_form;
  for (; *p && *p != 'e'; ++p)
    if (is_digit(*p) && count < kSignificant) r.digit[count++] = *p;
  r.exponent = *p ? std::atoi(p + 1) : 0;
  return r;
}

// Digit k of the value, 0 the first significant one; zeros past the 16th.
char digit_at(const Digits16& v, std::int64_t k) { return k >= 0 && k < kSignificant ? v.digit[k] : '0'; }

void put_exponent(std::string& s, char e, int exponent) {
  s += e;
  s += exponent < 0 ? '-' : '+';
  char e_digits[16];
  std::snprintf(e_digits, sizeof e_digits, "%03d", exponent < 0 ? -exponent : exponent);
  s += e_digits;
}

// The e and f forms of a value whose digits need no further rounding
// (more than 16 significant digits asked for).
void put_e_form(std::string& s, const Digits16& v, char e, std::int32_t precision, bool point) {
  s += v.digit[0];
  if (precision > 0 || point) s += '.';
  for (std::int32_t i = 1; i <= precision; ++i) s += digit_at(v, i);
  put_exponent(s, e, v.exponent);
}

void put_f_form(std::string& s, const Digits16& v, std::int32_t precision, bool point) {
  if (v.exponent < 0) {
    s += '0';
  } else {
    for (std::int64_t k = 0; k <= v.exponent; ++k) s += digit_at(v, k);
  }
  if (precision > 0 || point) s += '.';
  for (std::int64_t i = 1; i <= precision; ++i) s += digit_at(v, v.exponent + i);
}

// %g without "#" drops trailing zeros of the fraction, and the point.
void strip_fraction_zeros(std::string& s, std::size_t from) {
  std::size_t point = s.find('.', from);
  if (point == std::string::npos) return;
  std::size_t end = s.find_first_of("eE", point);
  if (end == std::string::npos) end = s.size();
  std::size_t keep = end;
  while (keep > point + 1 && s[keep - 1] == '0') --keep;
  if (keep == point + 1) keep = point;
  s.erase(keep, end - keep);
}

// The C library's text with its exponent widened to three digits.
void widen_exponent(std::string& s, std::size_t from) {
  std::size_t e = s.find_first_of("eE", from);
  if (e == std::string::npos || e + 1 >= s.size()) return;
  std::size_t first = e + 2;  // past the exponent's sign
  std::size_t count = s.size() - first;
  if (count < 3) s.insert(first, 3 - count, '0');
}

}  // namespace

void format_float(std::string& out, double d, char conv, std::string_view flags, std::int32_t width,
                  std::int32_t precision) {
  const bool left = flags.find('-') != std::string_view::npos;
  const bool plus = flags.find('+') != std::string_view::npos;
  const bool space = flags.find(' ') != std::string_view::npos;
  const bool alternate = flags.find('#') != std::string_view::npos;
  const bool zero = !left && flags.find('0') != std::string_view::npos;
  const bool upper = conv == 'E' || conv == 'G';
  const char lower_conv = upper ? static_cast<char>(conv + ('a' - 'A')) : conv;
  if (precision < 0) precision = 6;

  std::string body;  // sign and digits, without the width
  // no sign on NaN, as the shared number text has none
  const char sign = std::isnan(d) ? '\0' : std::signbit(d) ? '-' : plus ? '+' : space ? ' ' : '\0';
  if (sign) body += sign;
  const std::size_t digits_at = body.size();
  const bool finite = std::isfinite(d);
  if (!finite) {
    body += std::isnan(d) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
  } else {
    const double magnitude = std::fabs(d);
    // Only %f needs the rounded value's exponent to know how many digits it
    // asks for, and not even %f when the value is small enough that its
    // integer and fraction digits stay within the sixteen: 10^(15 - p)
    // rounds to at most that power, so at most 16 - p integer digits.
    constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool f_within = lower_conv == 'f' && precision <= 15 && magnitude < kPowers[15 - precision];
    Digits16 v{};
    std::int64_t asked;  // significant digits the conversion asks for
    if (lower_conv == 'f') {
      if (!f_within) v = digits16(magnitude);
      asked = f_within ? kSignificant : std::int64_t{v.exponent} + 1 + precision;
    } else {
      asked = lower_conv == 'e' ? std::int64_t{precision} + 1 : std::max<std::int64_t>(precision, 1);
      if (asked > kSignificant) v = digits16(magnitude);
    }
    if (asked <= kSignificant) {
      // within the digits the formatter produces: exactly the C library's
      // rounding, with the exponent widened
      char directive[16];
      std::snprintf(directive, sizeof directive, "%%%s.%d%c", alternate ? "#" : "", static_cast<int>(precision), conv);
      char text[400];  // at most 16 digits, or a %f fraction of under 350
      int n = std::snprintf(text, sizeof text, directive, magnitude);
      body.append(text, n > 0 ? static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)) : 0);
      widen_exponent(body, digits_at);
    } else {
      const char e = upper ? 'E' : 'e';
      if (lower_conv == 'e') {
        put_e_form(body, v, e, precision, alternate);
      } else if (lower_conv == 'f') {
        put_f_form(body, v, precision, alternate);
      } else {
        // %g asking for more than 16 digits: the 16 are already the value
        // rounded to that many, so the exponent chooses the form directly
        std::int32_t p = precision == 0 ? 1 : precision;
        if (v.exponent >= -4 && v.exponent < p) {
          put_f_form(body, v, p - 1 - v.exponent, alternate);
        } else {
          put_e_form(body, v, e, p - 1, alternate);
        }
        if (!alternate) strip_fraction_zeros(body, digits_at);
      }
    }
  }

  const std::size_t length = body.size();
  const std::size_t pad =
      width > 0 && static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
  if (pad == 0) {
    out += body;
  } else if (left) {
    out += body;
    out.append(pad, ' ');
  } else if (zero && finite) {
    out.append(body, 0, digits_at);
    out.append(pad, '0');
    out.append(body, digits_at, std::string::npos);
  } else {
    out.append(pad, ' ');
    out += body;
  }
}

void format_number_as(std::string& out, std::string_view format, double d) {
  const auto bounded = static_cast<std::int64_t>(g_width.allocation_limit - 1);
  const auto read_number = [&](std::size_t& i) {
    std::int64_t n = 0;
    for (; i < format.size() && is_digit(format[i]); ++i) n = std::min(n * 10 + (format[i] - '0'), bounded);
    return static_cast<std::int32_t>(n);
  };
  std::size_t i = 0;
  while (i < format.size()) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) percent = format.size();
    out.append(format, i, percent - i);
    if (percent == format.size()) break;
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    std::size_t j = percent + 1;
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
    const std::string_view flags = format.substr(percent + 1, j - percent - 1);
    const std::int32_t width = read_number(j);
    std::int32_t precision = -1;
    if (j < format.size() && format[j] == '.') precision = read_number(++j);
    if (j < format.size() && std::string_view("eEfgG").find(format[j]) != std::string_view::npos) {
      format_float(out, d, format[j], flags, width, precision);
      i = j + 1;
    } else {
      out += '%';
      i = percent + 1;
    }
  }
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
