// values/arith.cpp: the arithmetic that constant folding and the run-time
// operators both compute, in one place, so that a folded constant is always
// what the same expression gives while the program runs: the 32-bit integer
// work (remainder and shifts, read back as unsigned) and the operators with
// a rule of their own (ord, int, <=> and repetition).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/values.h"

std::uint32_t arith_modulo(std::uint32_t left, std::uint32_t right) {
  if (right == 0) return 0;
  if (static_cast<std::int32_t>(left) >= 0) return left % right;
  // -left - 1 is ~left, without overflow at the most negative value
  return right - (~left % right) - 1;
}

std::uint32_t arith_shift_left(std::uint32_t value, std::uint32_t count) {
  count &= 0xFF;
  return count >= 32 ? 0 : value << count;
}

std::uint32_t arith_shift_right(std::uint32_t value, std::uint32_t count) {
  count &= 0xFF;
  return count >= 32 ? 0 : value >> count;
}

double arith_ord(std::string_view text) { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }

double arith_int(double d) {
  double v = std::trunc(d);
  // the integral part of -0.5 is 0, not a negative zero
  return v == 0 ? 0.0 : v;
}

double arith_ncmp(double a, double b) {
  double d = a - b;
  return d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0;
}

void scalar_repeat(ScalarValue* s, Count count) {
  if (scalar_is_shared(s)) return;
  if (count < 1) {
    scalar_copy(s, &false_scalar);
    return;
  }
  std::string copy(scalar_view(s));
  auto length = static_cast<std::uint32_t>(copy.size());
  // In full width, so that an oversized result is refused by the
  // allocation limit rather than wrapping.
  std::uint64_t total = std::uint64_t{length} * static_cast<std::uint64_t>(count);
  scalar_grow(s, total + 1);
  repeat_copy(s->buffer, copy.data(), length, count);
  s->length = static_cast<StrLen>(total);
  s->buffer[s->length] = '\0';
  scalar_bytes_changed(s);
}
