// widths.h: the interpreter's notional widths and the only place where wider
// values are narrowed to them.
//
// Limits are computed from these notional sizes (a pointer slot counts four
// bytes, a buffer must stay below 65,536 bytes), never from the host's
// sizeof. Every double that becomes a narrow integer goes through one helper
// per width, with NaN and the infinities defined, so no raw cast can invoke
// undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

using StrLen = std::uint16_t;  // string lengths and capacities
using Count = std::int16_t;    // counts, indices, positions
using LineNumber = std::int32_t;

// Source line numbers are wider than the system's 16 bits; "no line" compares
// highest so that it loses every minimum.
constexpr LineNumber kNoLine = std::numeric_limits<LineNumber>::max();

// A buffer of this many bytes or more is refused by the memory routines.
constexpr std::uint32_t kAllocationLimit = 65536;
// Bytes counted for one pointer slot of an array, stack or bucket run.
constexpr std::uint32_t kSlotBytes = 4;

// Truncates toward zero and saturates; NaN gives 0.
template <typename Int>
constexpr Int double_to_int(double d) {
  if (d != d) return 0;
  if (d >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (d <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(d);
}

inline std::int16_t double_to_i16(double d) { return double_to_int<std::int16_t>(d); }
inline std::int32_t double_to_i32(double d) { return double_to_int<std::int32_t>(d); }
inline std::uint16_t double_to_u16(double d) { return double_to_int<std::uint16_t>(d); }

// 32-bit unsigned arithmetic: a value is reduced modulo 2^32 as the 16-bit
// system's C library did for in-range values; NaN and infinities give 0.
inline std::uint32_t double_to_u32(double d) {
  if (!std::isfinite(d)) return 0;
  double t = std::trunc(d);
  if (t >= 0 && t < 4294967296.0) return static_cast<std::uint32_t>(t);
  double m = std::fmod(t, 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::uint32_t>(m);
}

// Signed 16-bit wrap, as the 16-bit machine computed it, without signed
// overflow in C++.
constexpr std::int16_t wrap_i16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
// An index or count computed in 32 bits (base + k, top - base) as a Count.
constexpr Count count_of(std::int32_t n) { return wrap_i16(n); }
