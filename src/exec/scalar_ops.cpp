// exec/scalar_ops.cpp: the operators that compute one scalar from scalar
// operands: arithmetic, shifts and bit operations, numeric and string
// comparison, concatenation and repetition, substrings and searches,
// character and number conversions, password hashing, the mathematical
// functions, random numbers, time and sleep.
//
// Every do_<op> runs in the evaluator's op phase: value k is the result-stack
// entry at base + k, the values of slot i end at mark i, and the routine
// leaves through one of the evaluator's exits. Integers keep the 16-bit
// system's widths: moduli, shifts and bit operations work on the 32-bit
// conversion (double_to_u32) and give unsigned results; counts and positions
// use the mode's count conversion (double_to_count: 16 bits in the default
// mode, 32 in wide mode), worked in 64 bits where `$[` moves them. Division
// and modulus test the divisor before operating and the modulus works on
// unsigned values, so no arithmetic can raise a hardware fault. A failing operator leaves its target
// untouched. Numbers become text only through format_number.
//
// Stack entries are read by index; no routine keeps an address of the
// stack's storage across a call that could grow it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "chars.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "support/support.h"
#include "values/values.h"

namespace {

// ---------------------------------------------------------------------------
// Operands.

double number(const EvalFrame& f, int k) { return scalar_number(frame_value(f, k)); }

int slot_count(const EvalFrame& f) { return node_count(f.node); }

// The operand of an op that defaults to `$_`: the first value, or the scalar
// of `$_` when the node was built without arguments.
ScalarValue* operand_or_default(const EvalFrame& f) {
  if (slot_count(f) >= 1) return frame_value(f, 1);
  Symbol* s = symbol_underscore();
  return s && s->scalar_slot ? s->scalar_slot : &undefined_scalar;
}


double unsigned_value(std::uint32_t u) { return static_cast<double>(u); }

double truth(bool b) { return b ? 1.0 : 0.0; }

// The 32-bit conversion of value k.
std::uint32_t bits_of(const EvalFrame& f, int k) { return double_to_u32(number(f, k)); }

// ---------------------------------------------------------------------------
// Bit strings: `&`, `|` and `^` on the bytes of two strings, for scripts that
// use vec. The shorter length is combined byte by byte; OR and XOR then keep
// the rest of the longer operand, AND stops there. The operands are copied
// first because the target may be one of them.
void combine_bit_strings(ScalarValue* target, ScalarValue* a, ScalarValue* b, Op op) {
  std::string left(scalar_view(a));
  std::string right(scalar_view(b));
  const std::string& longer = left.size() >= right.size() ? left : right;
  std::size_t common = left.size() < right.size() ? left.size() : right.size();
  std::string out(common, '\0');
  for (std::size_t i = 0; i < common; ++i) {
    auto l = static_cast<unsigned char>(left[i]);
    auto r = static_cast<unsigned char>(right[i]);
    unsigned char c = op == Op::BIT_AND ? (l & r) : op == Op::XOR ? (l ^ r) : (l | r);
    out[i] = static_cast<char>(c);
  }
  if (op != Op::BIT_AND) out.append(longer, common, std::string::npos);
  scalar_set_bytes(target, out.data(), static_cast<std::uint32_t>(out.size()));
}

Count bitwise(EvalFrame& f, Op op) {
  ScalarValue* a = frame_value(f, 1);
  ScalarValue* b = frame_value(f, 2);
  if (!g_lex.vec_seen || a->number_valid || b->number_valid) {
    std::uint32_t x = bits_of(f, 1);
    std::uint32_t y = bits_of(f, 2);
    return exit_number(f, unsigned_value(op == Op::BIT_AND ? (x & y) : op == Op::XOR ? (x ^ y) : (x | y)));
  }
  combine_bit_strings(f.target, a, b, op);
  set_magic(f.target);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// Comparisons: numeric results 1 and 0.

enum class Relation { Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual };

bool holds(Relation r, double a, double b) {
  switch (r) {
    case Relation::Less: return a < b;
    case Relation::Greater: return a > b;
    case Relation::LessEqual: return a <= b;
    case Relation::GreaterEqual: return a >= b;
    case Relation::Equal: return a == b;
    case Relation::NotEqual: return a != b;
  }
  return false;
}

Count compare_numbers(EvalFrame& f, Relation r) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, truth(holds(r, a, b)));
}

bool holds(Relation r, int c) {
  switch (r) {
    case Relation::Less: return c < 0;
    case Relation::Greater: return c > 0;
    case Relation::LessEqual: return c <= 0;
    case Relation::GreaterEqual: return c >= 0;
    case Relation::Equal: return c == 0;
    case Relation::NotEqual: return c != 0;
  }
  return false;
}

Count compare_strings(EvalFrame& f, Relation r) {
  ScalarValue* a = frame_value(f, 1);
  ScalarValue* b = frame_value(f, 2);
  scalar_string(a);
  bool result = r == Relation::Equal      ? scalar_equal(a, b)
                : r == Relation::NotEqual ? !scalar_equal(a, b)
                                          : holds(r, scalar_compare(a, b));
  return exit_number(f, truth(result));
}


// ---------------------------------------------------------------------------
// Searches. Positions are judged against the start of the subject: a match
// never begins on the second byte of a double-byte character, wherever the
// search itself starts.

// Walks character starts from the subject's start; the first one at or past
// `at` (a position inside a pair moves to the next character).
std::size_t character_start_from(std::string_view text, std::size_t at) {
  std::size_t p = 0;
  while (p < at) p += (sjis_is_lead(static_cast<unsigned char>(text[p])) && p + 1 < text.size()) ? 2 : 1;
  return p;
}

std::size_t next_character(std::string_view text, std::size_t p) {
  return p + ((sjis_is_lead(static_cast<unsigned char>(text[p])) && p + 1 < text.size()) ? 2 : 1);
}

bool matches_at(std::string_view text, std::size_t p, std::string_view needle) {
  return std::memcmp(text.data() + p, needle.data(), needle.size()) == 0;
}

// The first occurrence starting at or after `from`; -1 when none.
std::int32_t search_forward(std::string_view text, std::size_t from, std::string_view needle) {
  if (needle.empty()) return static_cast<std::int32_t>(from);
  if (needle.size() > text.size() - from) return -1;
  std::size_t last = text.size() - needle.size();
  for (std::size_t p = character_start_from(text, from); p <= last; p = next_character(text, p))
    if (matches_at(text, p, needle)) return static_cast<std::int32_t>(p);
  return -1;
}

// The last occurrence lying wholly before `end`; -1 when none.
std::int32_t search_backward(std::string_view text, std::size_t end, std::string_view needle) {
  if (needle.empty()) return static_cast<std::int32_t>(end);
  if (needle.size() > end) return -1;
  std::size_t last = end - needle.size();
  std::int32_t found = -1;
  for (std::size_t p = 0; p <= last; p = next_character(text, p))
    if (matches_at(text, p, needle)) found = static_cast<std::int32_t>(p);
  return found;
}

std::int64_t clamp(std::int64_t v, std::int64_t low, std::int64_t high) { return v < low ? low : v > high ? high : v; }

// ---------------------------------------------------------------------------
// Conversions and the rest.

// A string read as a decimal integer the way the 16-bit C library's atoi did:
// leading blanks, a sign, digits; the value wraps at 16 bits.
std::int16_t decimal16(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::uint16_t v = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) v = static_cast<std::uint16_t>(v * 10u + static_cast<unsigned>(s[i] - '0'));
  if (negative) v = static_cast<std::uint16_t>(0u - v);
  return static_cast<std::int16_t>(v);
}

// Waits until the time-of-day clock has advanced `seconds` whole seconds past
// `start`. A signal that interrupts the wait goes to the safe point; once a
// script handler has run there the wait ends early.
void sleep_until_advanced(std::time_t start, std::int32_t seconds) {
  if (seconds <= 0) return;
  std::time_t goal = start + seconds;
  struct timespec until{};
  until.tv_sec = goal;
  for (;;) {
    if (std::time(nullptr) >= goal) return;
    int rc = clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr);
    if (rc == EINTR) {
      if (g_platform.any_pending) {
        signal_safe_point();
        return;
      }
      continue;
    }
    if (rc != 0) return;
    // The seconds clock can trail the precise one by a tick: poll it.
    struct timespec tick{0, 1000000};
    if (std::time(nullptr) < goal) nanosleep(&tick, nullptr);
  }
}

Count convert_time(EvalFrame& f, bool local) {
  std::time_t t;
  if (slot_count(f) >= 1) {
    t = static_cast<std::int32_t>(bits_of(f, 1));
  } else {
    t = std::time(nullptr);
  }
  struct tm parts{};
  bool converted;
  if (local) {
    // The zone is read from the environment at each conversion, so a
    // script's change to $ENV{TZ} takes effect.
    tzset();
    converted = localtime_r(&t, &parts) != nullptr;
  } else {
    converted = gmtime_r(&t, &parts) != nullptr;
  }
  if (f.context != Context::List || !converted) {
    scalar_copy(f.target, &undefined_scalar);
    set_magic(f.target);
    return exit_normal(f);
  }
  const int fields[9] = {parts.tm_sec,  parts.tm_min,  parts.tm_hour, parts.tm_mday, parts.tm_mon,
                         parts.tm_year, parts.tm_wday, parts.tm_yday, parts.tm_isdst};
  Count top = f.base;
  for (int field : fields) top = stack_push(top, scalar_make_mortal(scalar_make_number(field)));
  f.top = top;
  return exit_list(f);
}

// The message number of LOG and SQRT, in the interpreter's number format.
std::string number_text(double d) {
  char text[64];
  std::size_t n = format_number(text, sizeof text, d);
  return std::string(text, n < sizeof text ? n : sizeof text - 1);
}

}  // namespace

// Only the assignable form of substr and vec has an LvalueString as its
// result: the constructor that enlarges the result marks the node as an
// assignment target (the common flag) and makes slot 1 an lvalue slot.
bool lvalue_string_form(ExprNode* node) {
  if (!(node->header.flags & node_flag::kCommon) || node_count(node) < 1) return false;
  switch (arg_kind(node_arg(node, 1))) {
    case ArgKind::LVAL:
    case ArgKind::LEXPR:
    case ArgKind::LARYSTAB:
    case ArgKind::LARYLEN:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Arithmetic.

Count do_pow(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, std::pow(a, b));
}

Count do_multiply(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, a * b);
}

Count do_divide(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  if (b == 0.0) fatal_error("Illegal division by zero");
  return exit_number(f, a / b);
}

Count do_modulo(EvalFrame& f) {
  std::uint32_t right = bits_of(f, 2);
  if (right == 0) fatal_error("Illegal modulus zero");
  std::uint32_t left = bits_of(f, 1);
  return exit_number(f, unsigned_value(arith_modulo(left, right)));
}

Count do_add(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, a + b);
}

Count do_subtract(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, a - b);
}

Count do_negate(EvalFrame& f) { return exit_number(f, -number(f, 1)); }

Count do_not(EvalFrame& f) { return exit_number(f, truth(!scalar_true(frame_value(f, 1)))); }

// ---------------------------------------------------------------------------
// Shifts and bit operations.

Count do_left_shift(EvalFrame& f) {
  std::uint32_t v = bits_of(f, 1);
  std::uint32_t count = bits_of(f, 2);
  return exit_number(f, unsigned_value(arith_shift_left(v, count)));
}

Count do_right_shift(EvalFrame& f) {
  std::uint32_t v = bits_of(f, 1);
  std::uint32_t count = bits_of(f, 2);
  return exit_number(f, unsigned_value(arith_shift_right(v, count)));
}

Count do_bit_and(EvalFrame& f) { return bitwise(f, Op::BIT_AND); }
Count do_xor(EvalFrame& f) { return bitwise(f, Op::XOR); }
Count do_bit_or(EvalFrame& f) { return bitwise(f, Op::BIT_OR); }

Count do_complement(EvalFrame& f) {
  ScalarValue* a = frame_value(f, 1);
  if (!g_lex.vec_seen || a->number_valid) return exit_number(f, unsigned_value(~bits_of(f, 1)));
  ScalarValue* t = f.target;
  if (a != t) scalar_copy(t, a);
  if (!scalar_is_shared(t)) {
    scalar_string(t);
    scalar_bytes_changed(t);
    for (StrLen i = 0; i < t->length; ++i) t->buffer[i] = static_cast<char>(~static_cast<unsigned char>(t->buffer[i]));
  }
  set_magic(t);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// Comparisons.

Count do_lt(EvalFrame& f) { return compare_numbers(f, Relation::Less); }
Count do_gt(EvalFrame& f) { return compare_numbers(f, Relation::Greater); }
Count do_le(EvalFrame& f) { return compare_numbers(f, Relation::LessEqual); }
Count do_ge(EvalFrame& f) { return compare_numbers(f, Relation::GreaterEqual); }
Count do_ne(EvalFrame& f) { return compare_numbers(f, Relation::NotEqual); }

Count do_eq(EvalFrame& f) {
  if (g_diag.warnings && (scalar_string_like(frame_value(f, 1)) || scalar_string_like(frame_value(f, 2))))
    emit_warning("Possible use of == on string value");
  return compare_numbers(f, Relation::Equal);
}

Count do_ncmp(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, arith_ncmp(a, b));
}

Count do_slt(EvalFrame& f) { return compare_strings(f, Relation::Less); }
Count do_sgt(EvalFrame& f) { return compare_strings(f, Relation::Greater); }
Count do_sle(EvalFrame& f) { return compare_strings(f, Relation::LessEqual); }
Count do_sge(EvalFrame& f) { return compare_strings(f, Relation::GreaterEqual); }
Count do_seq(EvalFrame& f) { return compare_strings(f, Relation::Equal); }
Count do_sne(EvalFrame& f) { return compare_strings(f, Relation::NotEqual); }

Count do_scmp(EvalFrame& f) {
  ScalarValue* a = frame_value(f, 1);
  ScalarValue* b = frame_value(f, 2);
  scalar_string(a);
  return exit_number(f, scalar_compare(a, b));
}

// ---------------------------------------------------------------------------
// Concatenation and repetition.

Count do_concat(EvalFrame& f) {
  ScalarValue* a = frame_value(f, 1);
  ScalarValue* b = frame_value(f, 2);
  ScalarValue* t = f.target;
  if (a != t && b == t) {
    // `x . $t` into $t itself: the second operand is taken before the copy.
    std::string tail(scalar_view(b));
    scalar_copy(t, a);
    scalar_cat_bytes(t, tail.data(), static_cast<std::uint32_t>(tail.size()));
  } else {
    if (a != t) scalar_copy(t, a);
    scalar_cat_scalar(t, b);
  }
  set_magic(t);
  return exit_normal(f);
}

Count do_repeat(EvalFrame& f) {
  Count count = double_to_count(scalar_number(slot_last_value(f, 2)));
  if (f.context == Context::List && (node_arg(f.node, 1).flags & arg_flag::kListOk)) {
    // (list) x n: the run of item pointers is repeated in place.
    Count items = count_of(f.marks[1] - f.base);
    if (count < 1 || items <= 0) {
      f.top = f.base;
      return exit_list(f);
    }
    std::int64_t new_top = std::int64_t{f.base} + std::int64_t{items} * count;
    // A stack past the mode's index range cannot be allocated: growing it
    // to the highest index already meets the memory routines' refusal.
    const std::int64_t highest = g_width.count_max;
    stack_reserve(count_of(new_top > highest ? highest : new_top));
    if (new_top > highest) mem_out_of_memory();
    // The same scalars now stand several times: none may give its buffer
    // away as a temporary does when copied.
    for (Count i = 1; i <= items; ++i) {
      ScalarValue* s = stack_get(count_of(f.base + i));
      if (s && !scalar_is_shared(s)) s->string_flags &= static_cast<std::uint8_t>(~string_flag::kTemporary);
    }
    for (std::int64_t r = 1; r < count; ++r)
      for (Count i = 1; i <= items; ++i) stack_set(count_of(f.base + r * items + i), stack_get(count_of(f.base + i)));
    f.top = count_of(new_top);
    return exit_list(f);
  }
  ScalarValue* t = f.target;
  ScalarValue* source = slot_last_value(f, 1);
  if (source != t) scalar_copy(t, source);
  scalar_repeat(t, count);
  set_magic(t);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// Strings.

Count do_length(EvalFrame& f) { return exit_number(f, scalar_length(operand_or_default(f))); }

Count do_substr(EvalFrame& f) {
  std::int64_t array_base = g_magic.array_base;
  bool lvalue = lvalue_string_form(f.node);
  // The numbers are read before the source's bytes are looked at: reading a
  // number may move the bytes of the scalar it reads. Positions are worked
  // out in 64 bits: $[ may move them outside the mode's range.
  std::int64_t pos = double_to_count(number(f, 2)) - array_base;
  bool has_length = slot_count(f) >= 3;
  std::int64_t length = has_length ? double_to_count(number(f, 3)) : 0;
  // The assignable form writes the node's own result (an LvalueString),
  // whatever the current target is; a link left from an earlier
  // evaluation is given up first.
  ScalarValue* target = lvalue ? node_result(f.node) : f.target;
  if (lvalue) lvalue_unlink(target);
  f.target = target;
  ScalarValue* source = frame_value(f, 1);
  std::string_view text = scalar_view(source);
  auto n = static_cast<std::int64_t>(text.size());
  if (pos < 0) pos += n + array_base;
  if (pos < 0 || pos > n) {
    scalar_set_bytes(target, "", 0);
    return exit_normal(f);
  }
  if (!has_length) length = n;
  if (length < 0) length = 0;
  std::int64_t taken = length < n - pos ? length : n - pos;
  scalar_set_bytes(target, text.data() + pos, static_cast<std::uint32_t>(taken));
  if (lvalue && !scalar_is_shared(source)) {
    // Assigning to the target replaces these bytes of the source (the "s"
    // store).
    auto* place = reinterpret_cast<LvalueString*>(target);
    place->offset = static_cast<StrLen>(pos);
    place->length = static_cast<StrLen>(taken);
    lvalue_link(target, source, 's');
  }
  return exit_normal(f);
}

Count do_index(EvalFrame& f) {
  std::int64_t array_base = g_magic.array_base;
  bool has_start = slot_count(f) >= 3;
  std::int64_t start = has_start ? double_to_count(number(f, 3)) - array_base : 0;
  std::string_view text = scalar_view(frame_value(f, 1));
  std::string_view needle = scalar_view(frame_value(f, 2));
  start = clamp(start, 0, static_cast<std::int64_t>(text.size()));
  std::int64_t found = search_forward(text, static_cast<std::size_t>(start), needle);
  return exit_number(f, static_cast<double>(found + array_base));
}

Count do_rindex(EvalFrame& f) {
  std::int64_t array_base = g_magic.array_base;
  bool has_end = slot_count(f) >= 3;
  std::int64_t end = has_end ? double_to_count(number(f, 3)) - array_base : 0;
  std::string_view text = scalar_view(frame_value(f, 1));
  std::string_view needle = scalar_view(frame_value(f, 2));
  auto n = static_cast<std::int64_t>(text.size());
  end = has_end ? clamp(end + static_cast<std::int64_t>(needle.size()), 0, n) : n;
  std::int64_t found = search_backward(text, static_cast<std::size_t>(end), needle);
  return exit_number(f, static_cast<double>(found + array_base));
}

Count do_ord(EvalFrame& f) { return exit_number(f, arith_ord(scalar_view(operand_or_default(f)))); }

Count do_hex(EvalFrame& f) {
  const char* text = scalar_string(operand_or_default(f));
  return exit_number(f, unsigned_value(scan_hex(text, 99, nullptr)));
}

Count do_oct(EvalFrame& f) {
  const char* p = scalar_string(operand_or_default(f));
  while (is_space(*p) || *p == '0') ++p;
  std::uint32_t v = *p == 'x' ? scan_hex(p + 1, 99, nullptr) : scan_octal(p, 99, nullptr);
  return exit_number(f, unsigned_value(v));
}

Count do_crypt(EvalFrame& f) {
  const char* key = scalar_string(frame_value(f, 1));
  const char* salt = scalar_string(frame_value(f, 2));
  if (g_diag.warnings && crypt_salt_is_short(salt)) emit_warning("Short salt in crypt padded with \".\"");
  // The hash is a static text; the target may be one of the operands.
  const char* hash = crypt_password(key, salt);
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_string(f.target, hash);
  set_magic(f.target);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// Numeric functions.

Count do_int(EvalFrame& f) { return exit_number(f, arith_int(scalar_number(operand_or_default(f)))); }

Count do_atan2(EvalFrame& f) {
  double a = number(f, 1);
  double b = number(f, 2);
  return exit_number(f, std::atan2(a, b));
}

Count do_sin(EvalFrame& f) { return exit_number(f, std::sin(scalar_number(operand_or_default(f)))); }
Count do_cos(EvalFrame& f) { return exit_number(f, std::cos(scalar_number(operand_or_default(f)))); }
Count do_exp(EvalFrame& f) { return exit_number(f, std::exp(scalar_number(operand_or_default(f)))); }

Count do_log(EvalFrame& f) {
  double v = scalar_number(operand_or_default(f));
  if (v <= 0) fatal_error("Can't take log of %s\n", number_text(v).c_str());
  return exit_number(f, std::log(v));
}

Count do_sqrt(EvalFrame& f) {
  double v = scalar_number(operand_or_default(f));
  if (v < 0) fatal_error("Can't take sqrt of %s\n", number_text(v).c_str());
  return exit_number(f, std::sqrt(v));
}

// ---------------------------------------------------------------------------
// Random numbers: one generator for the run, the same sequence in both
// width modes.

Count do_rand(EvalFrame& f) {
  double limit = slot_count(f) >= 1 ? number(f, 1) : 1.0;
  if (limit == 0) limit = 1.0;
  double r = static_cast<double>(random_next(g_random));
  return exit_number(f, std::ldexp(r, -31) * limit);
}

// The seed is the 16-bit conversion of the operand (it wraps: 65537 seeds
// as 1); without one, the low 16 bits of the time, so only 65,536
// sequences: rand is no source of secrets.
Count do_srand(EvalFrame& f) {
  std::uint32_t seed = slot_count(f) >= 1 ? bits_of(f, 1) : static_cast<std::uint32_t>(std::time(nullptr) & 0xFFFF);
  random_seed(g_random, seed);
  return exit_yes(f);
}

// ---------------------------------------------------------------------------
// Time.

Count do_time(EvalFrame& f) { return exit_number(f, static_cast<double>(std::time(nullptr))); }

// There are no process times to report: the empty list, or undef where a
// scalar is expected.
Count do_times(EvalFrame& f) {
  if (f.context != Context::List) return exit_undefined(f);
  f.top = f.base;
  return exit_list(f);
}

Count do_localtime(EvalFrame& f) { return convert_time(f, true); }
Count do_gmtime(EvalFrame& f) { return convert_time(f, false); }

Count do_sleep(EvalFrame& f) {
  std::int32_t seconds = 32767;
  if (slot_count(f) >= 1) {
    std::string_view text = scalar_view(frame_value(f, 1));
    if (!text.empty()) seconds = decimal16(text);
  }
  std::time_t before = std::time(nullptr);
  sleep_until_advanced(before, seconds);
  std::time_t after = std::time(nullptr);
  return exit_number(f, static_cast<double>(after - before));
}
