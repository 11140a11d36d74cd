// widths.h: the interpreter's notional widths, the run-time width mode, and
// the only place where wider values are narrowed to them.
//
// Two modes. The default is the 16-bit system: string lengths and
// capacities below 65,536, counts, indices and positions 16-bit signed, a
// buffer of 65,536 bytes or more refused. Wide mode (SKUAWIDE, decided once
// at start-up) makes lengths, counts and indices 32-bit signed and raises
// the buffer limit to 2^31 - 1 bytes. Storage is wide enough for both: a
// StrLen or Count field holds 32 bits, and the mode's limits keep every
// value inside its own range. Where the 16-bit system wrapped or saturated
// a value, the code asks the mode's helper here (count_of, double_to_count,
// double_to_count_saturated), never a raw cast.
//
// Limits are computed from these notional sizes (a pointer slot counts four
// bytes against the buffer limit), never from the host's sizeof. Every
// double that becomes an integer goes through one helper per width, with
// NaN and the infinities defined, so no raw cast can invoke undefined
// behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Storage for both modes. A length is held signed: the default mode's
// 16-bit unsigned lengths and wide mode's lengths below 2^31 both fit, and
// arithmetic on one (length - 1 of an empty string) behaves as the 16-bit
// value promoted to int did.
using StrLen = std::int32_t;  // string lengths and capacities
using Count = std::int32_t;   // counts, indices, positions
using LineNumber = std::int32_t;

// Source line numbers are wider than the system's 16 bits; "no line" compares
// highest so that it loses every minimum.
constexpr LineNumber kNoLine = std::numeric_limits<LineNumber>::max();

// Bytes counted for one pointer slot of an array, stack or bucket run.
constexpr std::uint32_t kSlotBytes = 4;

// The limits of one mode. Everything that enforces a width or a size limit
// reads it here.
struct WidthMode {
  bool wide = false;
  // A buffer of this many bytes or more is refused by the memory routines.
  std::uint64_t allocation_limit = 65536;
  // Counts, indices and positions: the signed range, and the bits above it
  // in a 32-bit word (16 or 0), which count_of drops.
  std::int32_t count_max = 32767;
  std::int32_t count_min = -32768;
  int count_drop_bits = 16;
  // The parser's state and value stacks: the most entries they may double
  // to ("parser stack overflow" past it).
  std::int32_t parser_stack_limit = 300;
  // A compiled regular expression's program, in bytes ("regexp too big"
  // past it).
  std::int32_t regex_program_limit = 32766;
};

// The 16-bit system's limits, and the wide mode's: 2^31 - 1 bytes a buffer
// (a request of 2^31 or more is refused), 32-bit signed counts, and the
// parser and regex limits scaled by the same factor as the buffer limit.
constexpr WidthMode kDefaultWidths{};
constexpr WidthMode kWideWidths{true, std::uint64_t{1} << 31, std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min(), 0, 300 * 32768, 32766 * 32768};

inline WidthMode g_width = kDefaultWidths;

// The start-up decision: SKUAWIDE "1" or "on" selects wide mode; anything
// else (or unset, a null text) keeps the default.
inline bool width_setting_is_wide(const char* setting) {
  return setting && (std::strcmp(setting, "1") == 0 || std::strcmp(setting, "on") == 0);
}
inline void width_set_wide(bool on) { g_width = on ? kWideWidths : kDefaultWidths; }
inline bool width_is_wide() { return g_width.wide; }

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
// overflow in C++ (fixed-width fields that are 16-bit in both modes: the
// hash value, character codes).
constexpr std::int16_t wrap_i16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// The 16-bit conversion of a number for a field that is 16 bits in both
// modes (a seek's whence, a control function, a file mode): the low 16
// bits of the 32-bit conversion, read as signed.
inline std::int16_t double_to_i16_wrapped(double d) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(double_to_u32(d)));
}

// An index or count computed in a wider integer (base + k, top - base,
// n - $[) as a Count: it keeps the low 16 bits, read as signed, in the
// default mode, and the low 32 bits in wide mode.
inline Count count_of(std::int64_t n) {
  const int drop = g_width.count_drop_bits;
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
  return static_cast<Count>(low << drop) >> drop;
}

// The count conversion of a number (counts, positions, lengths,
// subscripts, repetitions): the 32-bit conversion, of which the mode keeps
// its count width.
inline Count double_to_count(double d) { return count_of(double_to_u32(d)); }

// A number taken as a count that saturates at the mode's range instead of
// wrapping ($[ assigned, a debugger line number); NaN gives 0.
inline Count double_to_count_saturated(double d) {
  return g_width.wide ? double_to_i32(d) : Count{double_to_i16(d)};
}

// A 64-bit size or count as a Count that stays inside the mode's range.
inline Count clamp_count(std::int64_t n) {
  if (n > g_width.count_max) return g_width.count_max;
  if (n < g_width.count_min) return g_width.count_min;
  return static_cast<Count>(n);
}
