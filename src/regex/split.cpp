// regex/split.cpp: `split` (the op SPLIT): cuts the subject into fields at
// each match of the pattern and stores them into the destination array or
// onto the result stack.
//
// The field finder is chosen by the pattern: the source "\s+" (which a
// single space becomes) and "^" have their own byte loops, a one-byte
// constant is a byte search that passes over the second bytes of
// double-byte characters (as the matcher and the fast search do), a longer
// constant takes the fast search, anything else the matcher with a minimum
// end offset of 1, so no empty match is taken at the place a field starts.
//
// The limit counts fields between delimiters: each delimiter found uses one
// unit, and the fields of the pattern's groups that come with it use none,
// so split(/(,)/, "a,b,c", 2) gives "a", ",", "b,c".
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chars.h"
#include "exec/exec.h"
#include "regex/pattern_internal.h"
#include "parser/parser.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {

// The blanks (tab, line feed, vertical tab, form feed, carriage return and
// space) of up to 64 bytes at p as a bit mask, bit i for byte i.
std::uint64_t blank_bits_scalar(const char* p, std::uint32_t n) {
  std::uint64_t bits = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    bits |= static_cast<std::uint64_t>(is_space(p[i])) << i;
  return bits;
}

#if defined(__SSE2__)
// Sixteen bytes at once: a space, or a byte from tab to carriage return
// (the byte minus 9, unsigned, at most 4).
std::uint64_t blank_bits_16(const char* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(9));
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(space, control)));
}

std::uint64_t blank_bits_64(const char* p) {
  return blank_bits_16(p) | blank_bits_16(p + 16) << 16 | blank_bits_16(p + 32) << 32 | blank_bits_16(p + 48) << 48;
}
#else
std::uint64_t blank_bits_64(const char* p) { return blank_bits_scalar(p, 64); }
#endif

// Finds blanks and non-blanks in [begin, end) a 64-byte block at a time:
// the split at white space spends most of its time looking for the ends
// of short fields. A block shorter than 64 bytes at the end is read as the
// last 64 bytes of the subject when it has that many, shifted into place.
struct BlankScanner {
  const char* begin;
  const char* end;
  const char* block;
  std::size_t length = 0;  // bytes described by the masks
  std::uint64_t blank = 0;  // the blanks of [block, block + length)
  std::uint64_t other = 0;  // the other bytes there

  BlankScanner(const char* b, const char* e) : begin(b), end(e), block(b) {}

  void load(const char* p) {
    block = p;
    length = static_cast<std::size_t>(end - p);
    if (length >= 64) {
      length = 64;
      blank = blank_bits_64(p);
      other = ~blank;
      return;
    }
    if (end - begin >= 64) {
      blank = blank_bits_64(end - 64) >> (64 - length);
    } else {
      blank = blank_bits_scalar(p, static_cast<std::uint32_t>(length));
    }
    other = ~blank & ((std::uint64_t{1} << length) - 1);
  }

  // The first blank (or other byte) at or after p, or end.
  const char* next_blank(const char* p) { return next(p, true); }
  const char* next_other(const char* p) { return next(p, false); }

  const char* next(const char* p, bool want_blank) {
    for (;;) {
      auto at = static_cast<std::size_t>(p - block);
      if (at < length) {
        std::uint64_t found = (want_blank ? blank : other) >> at;
        if (found) return p + std::countr_zero(found);
        p = block + length;
      } else if (p >= end) {
        return end;
      } else {
        load(p);
      }
    }
  }
};

bool source_is(const RegexProgram* r, const char* text) {
  std::size_t n = std::strlen(text);
  return r->pattern_text && static_cast<std::size_t>(r->pattern_length) == n && std::memcmp(r->pattern_text, text, n) == 0;
}

// Copies a field into a buffer it does not overlap. Most fields are short:
// those up to 16 bytes take two overlapping moves of 8 or 4 bytes, or a
// byte loop below 4, instead of a call.
void copy_field(char* to, const char* from, std::uint32_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Where the fields go: the destination array, or the stack above the base.
struct Fields {
  ArrayValue* array = nullptr;  // the real array, or null
  Count reusable = -1;          // the last index that may hold an element
  ScalarValue** items = nullptr;  // the array's items, reloaded after a store
  Count index = -1;             // the array's last stored index
  Count sp = 0;                 // the stack's top
  std::int32_t count = 0;

  void store(const char* bytes, std::uint32_t n) {
    if (array) {
      index = static_cast<Count>(index + 1);
      // An element nobody else holds (no alias, no magic, not the subject,
      // which is referenced while the split runs) takes the new field's
      // bytes itself: the same value, without a free and an allocation per
      // field.
      ScalarValue* old = index <= reusable ? items[index] : nullptr;
      if (old && !scalar_is_shared(old) && old->references == 0 && !old->magic && !old->glob &&
          !(old->string_flags & string_flag::kTemporary) && old->state == 0) {
        if (n < static_cast<std::uint32_t>(old->capacity)) {
          // what scalar_set_bytes does when the bytes fit, short of a call
          copy_field(old->buffer, bytes, n);
          old->buffer[n] = '\0';
          old->length = static_cast<StrLen>(n);
          old->string_flags = string_flag::kValid;
          old->number_valid = 0;
        } else {
          scalar_set_bytes(old, n ? bytes : "", n);
        }
        array->fill = index;
      } else {
        ScalarValue* s = scalar_new(n);
        scalar_set_bytes(s, n ? bytes : "", n);
        array_store(array, index, s);
        items = array->items;
      }
    } else {
      ScalarValue* s = scalar_new(n);
      scalar_set_bytes(s, n ? bytes : "", n);
      sp = stack_push(sp, scalar_make_mortal(s));
    }
    ++count;
  }

  std::uint32_t last_length() {
    ScalarValue* s = array ? array->items[index] : stack_get(sp);
    return s ? scalar_length(s) : 0;
  }

  void drop_last() {
    if (array) {
      ScalarValue* s = array->items[index];
      array->items[index] = nullptr;
      scalar_free(s);
      index = static_cast<Count>(index - 1);
    } else {
      sp = static_cast<Count>(sp - 1);
    }
    --count;
  }
};

}  // namespace

Count do_split(EvalFrame& f) {
  PatternOp* op = nullptr;
  if (node_count(f.node) >= 2 && arg_kind(node_arg(f.node, 2)) == ArgKind::SPAT) op = node_arg(f.node, 2).payload.pattern;
  if (!op) fatal_error("panic: do_split");
  ScalarValue* subject = slot_last_value(f, 1);
  // The subject may be an element of the destination array, which the
  // first stored field replaces: it stays alive until the statement ends.
  if (!scalar_is_shared(subject)) scalar_free_later(scalar_ref(subject));
  std::int32_t given = node_count(f.node) >= 3 ? double_to_count(scalar_number(slot_last_value(f, 3))) : 0;
  if (op->runtime) pattern_runtime_compile(op, f.top, true);
  RegexProgram* r = op->regex;
  if (!r) fatal_error("panic: do_split");

  std::string_view text = scalar_view(subject);
  static const char kEmpty[] = "";
  const char* orig = text.data() ? text.data() : kEmpty;
  const char* s = orig;
  const char* end = orig + text.size();
  std::int64_t maxiters = static_cast<std::int64_t>(text.size()) + 10;

  Fields out;
  out.sp = f.base;
  ArrayValue* array = nullptr;
  if (op->replacement && node_count(op->replacement) >= 1) {
    Symbol* sym = node_arg(op->replacement, 1).payload.symbol;
    if (sym) array = sym->array_slot;
  }
  Count old_fill = -1;
  if (array && (f.context == Context::Scalar || (op->flags & pattern_flag::kOnce))) {
    array_take_ownership(array);
    old_fill = array->fill;
    array->fill = -1;
    out.array = array;
    out.reusable = old_fill < array->max ? old_fill : array->max;
    out.items = array->items;
  }

  if (op->flags & pattern_flag::kSkipWhite) {
    while (s < end && is_space(*s)) ++s;
  }
  std::int64_t limit = given ? given : maxiters + 2;
  ScalarValue* constant = op->constant;
  std::uint32_t clen = constant ? scalar_length(constant) : 0;

  if (source_is(r, "\\s+")) {
    BlankScanner blanks(orig, end);
    while (--limit) {
      const char* m = blanks.next_blank(s);
      if (m >= end) break;
      out.store(s, static_cast<std::uint32_t>(m - s));
      // most fields are parted by one blank
      s = m + 1 < end && !is_space(m[1]) ? m + 1 : blanks.next_other(m + 1);
    }
  } else if (source_is(r, "^")) {
    while (--limit) {
      const char* m = s;
      while (m < end && *m != '\n') ++m;
      ++m;
      if (m >= end) break;
      out.store(s, static_cast<std::uint32_t>(m - s));
      s = m;
    }
  } else if (constant && clen == 1) {
    const bool fold = (op->flags & pattern_flag::kFold) != 0;
    auto d = static_cast<unsigned char>(scalar_view(constant)[0]);
    if (fold) d = to_lower(d);
    while (--limit) {
      const char* m = s;
      if (fold) {
        while (m < end) {
          auto c = static_cast<unsigned char>(*m);
          if (c == d || (is_upper(c) && to_lower(c) == d)) break;
          // the second byte of a double-byte character is never a delimiter
          if (sjis_is_lead(c) && m + 1 < end) ++m;
          ++m;
        }
      } else {
        // the second byte of a double-byte character is never a delimiter:
        // a hit that is one is passed over; `boundary` is always the start
        // of a character (the field start, then the byte after such a hit)
        const char* boundary = s;
        for (;;) {
          const void* hit = std::memchr(m, d, static_cast<std::size_t>(end - m));
          if (hit == nullptr) { m = end; break; }
          m = static_cast<const char*>(hit);
          if (sjis_position(boundary, m) != 2) break;
          boundary = ++m;
        }
      }
      if (m >= end) break;
      out.store(s, static_cast<std::uint32_t>(m - s));
      s = m + 1;
    }
  } else if (constant && clen > 1) {
    maxiters += static_cast<std::int64_t>(end - s) * r->group_count;
    const char* m;
    while (s < end && --limit && (m = fast_search(s, end, constant)) != nullptr) {
      out.store(s, static_cast<std::uint32_t>(m - s));
      s = m + clen;
    }
  } else {
    maxiters += static_cast<std::int64_t>(end - s) * r->group_count;
    while (s < end && --limit && pattern_exec(r, s, end, orig, 1, nullptr, true)) {
      if (r->copy_made && r->subject_begin != orig) {
        // the matcher worked on its own copy: go on in it
        const char* copy = r->subject_begin;
        s = copy + (s - orig);
        end = copy + (end - orig);
        orig = copy;
      }
      const char* m = r->group_starts[0];
      out.store(s, static_cast<std::uint32_t>(m - s));
      for (std::int32_t g = 1; g <= r->group_count; ++g) {
        const char* a = r->group_starts[g];
        const char* b = r->group_ends[g];
        out.store(a, a && b && b > a ? static_cast<std::uint32_t>(b - a) : 0);
      }
      s = r->group_ends[0];
    }
  }

  if (out.count > maxiters) fatal_error("Split loop");
  if (s < end || given != 0) {
    out.store(s, static_cast<std::uint32_t>(end - s));
  } else {
    while (out.count > 0 && out.last_length() == 0) out.drop_last();
  }

  if (out.array) {
    array->fill = out.index;
    // what the array held beyond its new end goes
    for (Count i = static_cast<Count>(out.index + 1); i <= old_fill && i <= array->max; ++i) {
      ScalarValue* v = array->items[i];
      array->items[i] = nullptr;
      scalar_free(v);
    }
    if (f.context == Context::List) {
      Count sp = f.base;
      for (Count i = 0; i <= array->fill; ++i) sp = stack_push(sp, array->items[i] ? array->items[i] : &undefined_scalar);
      return sp;
    }
  } else if (f.context == Context::List) {
    return out.sp;
  }
  return exit_number(f, out.count);
}
