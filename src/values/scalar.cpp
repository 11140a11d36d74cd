// values/scalar.cpp: the scalar record, its free list, the temporaries
// stack, and every operation that reads, sets, appends to, compares,
// increments or reads lines into a scalar.
//
// Invariants kept here: while string-valid the byte after the string is a
// zero byte; setting a string drops the cached number and setting a number
// drops the string; conversions cache the other form without dropping the
// first. The shared undefined scalar is never changed. In the offset state
// the allocation starts `offset` bytes before `buffer`; it is undone before
// any growth, and never applies to a string compiled for fast search.
#include <cstdio>
#include <cstring>
#include <string>

#include "chars.h"
#include "io/io.h"
#include "values/values.h"

ValuesState g_values;
ScalarValue undefined_scalar;
ScalarValue true_scalar;
ScalarValue false_scalar;
void (*g_release_arg_list)(void* list) = nullptr;

namespace {

using namespace string_flag;

// The largest buffer the mode's limit allows.
std::uint64_t largest_capacity() { return g_width.allocation_limit - 1; }
constexpr std::uint32_t kNumberRoom = 30;
// A freed record keeps a buffer smaller than this for its next user.
[[maybe_unused]] constexpr StrLen kKeptBufferSize = 128;
// A recycled record that becomes a hash or array element (which may live as
// long as the program) keeps a buffer only up to a short string's size: a
// line-sized work buffer behind every counter would double a hash's memory.
constexpr StrLen kLastingBufferSize = 32;

bool in_offset_state(const ScalarValue* s) {
  return s->state == static_cast<std::uint8_t>(ScalarState::Offset) && !(s->string_flags & kFastSearch);
}

// Bytes about to be copied into s may lie inside s's own allocation, which
// a growth can move; such a source is copied aside first.
bool overlaps(const ScalarValue* s, const char* bytes) {
  if (!s->buffer || !bytes) return false;
  // After a front cut the allocation begins before the buffer, while capacity counts from the
  // buffer itself, so the two ends are found differently.
  const char* start = s->buffer - (in_offset_state(s) ? s->offset : 0);
  return bytes >= start && bytes < s->buffer + s->capacity;
}

// The capacity and length, never negative, as unsigned sizes for the
// 64-bit size arithmetic.
std::uint64_t capacity_of(const ScalarValue* s) { return static_cast<std::uint64_t>(s->capacity); }
std::uint64_t length_of(const ScalarValue* s) { return static_cast<std::uint64_t>(s->length); }

// Slides the string back to the true start of its block, which realloc and free need. With 20
// bytes allocated and 5 cut, a string of length 4 moves as 5 bytes and capacity goes from 15 back
// to 20. Pointers into the old position no longer match the text.
void undo_offset(ScalarValue* s) {
  if (!in_offset_state(s)) return;
  std::uint32_t cut = s->offset;
  char* start = s->buffer - cut;
  std::uint32_t keep = (s->string_flags & kValid) ? s->length + 1u : 0u;
  if (keep) std::memmove(start, s->buffer, keep);
  s->buffer = start;
  s->capacity = static_cast<StrLen>(s->capacity + cut);
  s->offset = 0;
  s->state = static_cast<std::uint8_t>(ScalarState::Normal);
}

// The flags are assigned, not or-ed, so kTemporary and kFastSearch go as well. A temporary that is
// rewritten this way is afterwards copied by scalar_copy instead of robbed of its buffer.
void set_string_only(ScalarValue* s) {
  s->string_flags = kValid;
  s->number_valid = 0;
}

// The temporaries' room grows in steps of 128 slots, by half again once it
// is large, so a statement that makes a million temporaries does not copy
// the run at every step. Near the allocation limit the steps are 128 slots
// again, so the size the limit refuses is the one 128-slot steps meet.
constexpr std::int32_t kTemporariesStep = 128;

[[gnu::noinline]] void temporaries_grow(ValuesState& v) {
  std::uint64_t slots = static_cast<std::uint64_t>(v.temporaries_room) + kTemporariesStep;
  std::uint64_t half_again = static_cast<std::uint64_t>(v.temporaries_room) * 3 / 2;
  half_again -= half_again % kTemporariesStep;
  if (half_again > slots && half_again * kSlotBytes < g_width.allocation_limit) slots = half_again;
  v.temporaries = static_cast<ScalarValue**>(v.temporaries ? mem_realloc_slots(v.temporaries, slots)
                                                           : mem_alloc_slots(slots));
  v.temporaries_room = static_cast<std::int32_t>(slots);
}

void temporaries_push(ScalarValue* s) {
  ValuesState& v = g_values;
  const std::int32_t top = v.temporaries_top + 1;
  // The block grows before the top moves: a growth refused as too large
  // leaves the stack as it was for whoever catches the error.
  if (top >= v.temporaries_room) temporaries_grow(v);
  v.temporaries[top] = s;
  v.temporaries_top = top;
}

bool letters_then_digits(const char* p, StrLen n) {
  StrLen i = 0;
  while (i < n && is_letter(p[i])) ++i;
  while (i < n && is_digit(p[i])) ++i;
  return i == n;
}

}  // namespace

namespace {
// Storage of the shared constants and of the default record separator.
char g_empty_text[1] = "";
char g_one_text[2] = "1";
char g_newline_text[2] = "\n";
}  // namespace

// The constants point at static arrays, so their buffers must not reach mem_realloc or mem_free.
// True and false have both forms valid from the start, so reading either form writes nothing into
// them.
void scalar_init() {
  char* empty = g_empty_text;
  char* one = g_one_text;
  undefined_scalar = ScalarValue{};
  true_scalar = ScalarValue{};
  true_scalar.buffer = one;
  true_scalar.capacity = 2;
  true_scalar.length = 1;
  true_scalar.string_flags = kValid;
  true_scalar.number = 1;
  true_scalar.number_valid = 1;
  false_scalar = ScalarValue{};
  false_scalar.buffer = empty;
  false_scalar.capacity = 1;
  false_scalar.length = 0;
  false_scalar.string_flags = kValid;
  false_scalar.number = 0;
  false_scalar.number_valid = 1;
  g_values.separator = g_newline_text;
  g_values.separator_length = 1;
  // Must equal the last byte of the separator: scalar_read_line searches for this byte and
  // compares the full separator only when it is longer than one byte.
  g_values.separator_last = '\n';
}

namespace {
#ifndef SKUA_NO_POOL
// Freed records go to the free list and are never given back, so new ones
// are cut from blocks of many: a record then costs its own size only, not
// the allocator's header and rounding as well.
constexpr std::size_t kScalarsPerBlock = 64;
ScalarValue* g_block_next = nullptr;
ScalarValue* g_block_end = nullptr;
#endif

ScalarValue* fresh_scalar() {
#ifdef SKUA_NO_POOL
  return static_cast<ScalarValue*>(mem_alloc(sizeof(ScalarValue)));
#else
  if (g_block_next == g_block_end) {
    g_block_next = static_cast<ScalarValue*>(mem_alloc(kScalarsPerBlock * sizeof(ScalarValue)));
    g_block_end = g_block_next + kScalarsPerBlock;
  }
  return g_block_next++;
#endif
}
}  // namespace

ScalarValue* scalar_new(std::uint32_t minimum) {
  ScalarValue* s = g_values.free_list;
  if (s) {
    g_values.free_list = s->magic;
    s->magic = nullptr;
    s->state = static_cast<std::uint8_t>(ScalarState::Normal);
  } else {
    s = fresh_scalar();
    *s = ScalarValue{};
  }
  if (minimum) scalar_grow(s, std::uint64_t{minimum} + 1);
  return s;
}

ScalarValue* scalar_new_lasting() {
  ScalarValue* s = scalar_new(0);
  if (s->capacity > kLastingBufferSize) {
    mem_free(s->buffer);
    s->buffer = nullptr;
    s->capacity = 0;
  }
  return s;
}

void scalar_free(ScalarValue* s) {
  if (!s || scalar_is_shared(s) || s->state == static_cast<std::uint8_t>(ScalarState::Free)) return;
  if (s->references) {
    --s->references;
    return;
  }
  undo_offset(s);
  if (s->magic && s->magic_owned) scalar_free(s->magic);
  s->magic = nullptr;
  s->magic_owned = false;
  if ((s->string_flags & kInterpolation) && s->carrier) g_release_arg_list(s->carrier);
  s->carrier = nullptr;
  s->symbol = nullptr;
  s->glob = false;
  s->length = 0;
  s->string_flags = 0;
  s->number_valid = 0;
  s->rare = 0;
  s->state = static_cast<std::uint8_t>(ScalarState::Free);
#ifdef SKUA_NO_POOL
  mem_free(s->buffer);
  mem_free(s);
#else
  if (s->capacity >= kKeptBufferSize) {
    mem_free(s->buffer);
    s->buffer = nullptr;
    s->capacity = 0;
  } else if (s->buffer) {
    s->buffer[0] = '\0';
  }
  s->magic = g_values.free_list;
  g_values.free_list = s;
#endif
}

char* scalar_grow(ScalarValue* s, std::uint64_t needed) {
  if (needed >= g_width.allocation_limit) {
    char text[64];
    std::snprintf(text, sizeof text, "Allocation too large: %lx\n", static_cast<unsigned long>(needed));
    if (g_io.standard_error) {
      io_stream_write(g_io.standard_error, text, std::strlen(text));
    } else {
      std::fputs(text, stderr);
    }
    exit_program(1);
  }
  if (s == &undefined_scalar) return s->buffer;
  if (in_offset_state(s)) {
    undo_offset(s);
    // Over-allocate after a front cut so that further appends do not copy
    // again; never past the largest legal size, never below the request.
    if (needed > capacity_of(s)) {
      std::uint64_t raised = needed + 10u * (needed > length_of(s) ? needed - length_of(s) : 0u);
      needed = raised > largest_capacity() ? largest_capacity() : raised;
    }
  }
  if (needed > capacity_of(s)) {
    s->buffer = static_cast<char*>(s->capacity ? mem_realloc(s->buffer, needed) : mem_alloc(needed));
    s->capacity = static_cast<StrLen>(needed);
  }
  return s->buffer;
}

namespace {

// scalar_set_bytes when the buffer must grow or leave the offset state: a
// source inside the old allocation is copied aside first.
[[gnu::noinline]] void set_bytes_growing(ScalarValue* s, const char* bytes, std::uint32_t n) {
  std::string aside;
  if (overlaps(s, bytes)) {
    aside.assign(bytes, n);
    bytes = aside.data();
  }
  scalar_grow(s, std::uint64_t{n} + 1);
  if (bytes) std::memmove(s->buffer, bytes, n);
  s->buffer[n] = '\0';
  s->length = static_cast<StrLen>(n);
  set_string_only(s);
  s->glob = false;
}

}  // namespace

void scalar_set_bytes(ScalarValue* s, const char* bytes, std::uint32_t n) {
  if (s == &undefined_scalar) return;
  if (!s->buffer || n >= capacity_of(s) || in_offset_state(s)) {
    set_bytes_growing(s, bytes, n);
    return;
  }
  // The bytes fit where they are going: nothing moves, and memmove copes
  // with a source inside the buffer itself.
  if (bytes) std::memmove(s->buffer, bytes, n);
  s->buffer[n] = '\0';
  s->length = static_cast<StrLen>(n);
  set_string_only(s);
  s->glob = false;
}

// Measures up to the first zero byte; text that may contain zero bytes has to go through
// scalar_set_bytes or scalar_set_view.
void scalar_set_string(ScalarValue* s, const char* text) {
  if (!text) text = "";
  scalar_set_bytes(s, text, static_cast<std::uint32_t>(std::strlen(text)));
}

void scalar_set_view(ScalarValue* s, std::string_view text) {
  scalar_set_bytes(s, text.data(), static_cast<std::uint32_t>(text.size()));
}

void scalar_set_number(ScalarValue* s, double d) {
  if (s == &undefined_scalar) return;
  if (s->string_flags & kValid) {
    // Done while the state still says Offset; once it is set to Normal below, the true start of
    // the block could no longer be found. The buffer itself is kept for later strings.
    undo_offset(s);
    s->string_flags = 0;
  }
  s->glob = false;
  s->number = d;
  s->state = static_cast<std::uint8_t>(ScalarState::Normal);
  s->number_valid = 1;
}

namespace {

// A record whose bytes went to another scalar takes that scalar's old
// buffer, holding no text: the record is about to be recycled, and one
// that keeps a buffer needs no new allocation when it is used again.
void hand_back_buffer(ScalarValue* s, char* buffer, StrLen capacity) {
  s->buffer = buffer;
  s->capacity = buffer ? capacity : 0;
  if (buffer) buffer[0] = '\0';
  s->length = 0;
  s->offset = 0;
  s->string_flags = 0;
}

}  // namespace

void scalar_copy(ScalarValue* d, const ScalarValue* s) {
  if (s == d || d == &undefined_scalar) return;
  if (!s) {
    d->string_flags = 0;
    d->number_valid = 0;
    d->glob = false;
    return;
  }
  if (s->string_flags & kValid) {
    if ((s->string_flags & kTemporary) && !scalar_is_shared(s)) {
      // A temporary gives its buffer away instead of being copied, and
      // takes the old one in exchange: it dies soon.
      auto* from = const_cast<ScalarValue*>(s);
      undo_offset(d);
      char* old = d->buffer;
      const auto old_capacity = d->capacity;
      d->buffer = from->buffer;
      d->capacity = from->capacity;
      d->length = from->length;
      d->offset = from->offset;
      d->state = from->state;
      d->string_flags = static_cast<std::uint8_t>(from->string_flags & ~kTemporary);
      hand_back_buffer(from, old, old_capacity);
      from->state = static_cast<std::uint8_t>(ScalarState::Normal);
    } else {
      if (d->buffer) undo_offset(d);
      scalar_set_bytes(d, s->buffer, s->length);
    }
    d->number_valid = s->number_valid;
    d->number = s->number;
    d->glob = s->glob;
    if (s->glob) {
      d->symbol = s->symbol;
      // A copied glob keeps the name of the symbol it was, for messages.
      if (!s->number_valid && !d->magic && s->magic) {
        d->magic = scalar_duplicate(s->magic);
        if (d->magic) {
          d->magic->rare = 'X';
          d->magic_owned = true;
        }
      }
    }
  } else if (s->number_valid) {
    scalar_set_number(d, s->number);
  } else {
    undo_offset(d);
    d->number = s->number;
    d->string_flags = 0;
    d->number_valid = 0;
    d->glob = false;
  }
}

void scalar_cat_bytes(ScalarValue* s, const char* bytes, std::uint32_t n) {
  if (s == &undefined_scalar) return;
  if (!(s->string_flags & kValid)) scalar_string(s);
  std::string aside;
  if (overlaps(s, bytes)) {
    aside.assign(bytes, n);
    bytes = aside.data();
  }
  std::uint32_t length = s->length;
  scalar_grow(s, std::uint64_t{length} + n + 1);
  if (n) std::memcpy(s->buffer + length, bytes, n);
  s->length = static_cast<StrLen>(length + n);
  s->buffer[s->length] = '\0';
  set_string_only(s);
  s->glob = false;
}

void scalar_cat_string(ScalarValue* s, const char* text) {
  if (!text) return;
  scalar_cat_bytes(s, text, static_cast<std::uint32_t>(std::strlen(text)));
}

void scalar_cat_scalar(ScalarValue* d, ScalarValue* s) {
  if (!s) return;
  const char* text = scalar_string(s);
  // The length is read after scalar_string, which may have just produced the text. Shared
  // undefined yields "" without storing a length, hence the explicit 0. If d and s are the same
  // record, scalar_cat_bytes copies the text aside.
  scalar_cat_bytes(d, text, s == &undefined_scalar ? 0 : s->length);
}

// Drops leading bytes without moving any. new_start must point into the current string, which is
// not checked. Cutting 5 bytes from capacity 20 and length 12 leaves 15, 7 and offset 5; a further
// cut of 3 makes the offset 8.
void scalar_chop_front(ScalarValue* s, char* new_start) {
  if (!new_start || s == &undefined_scalar || !(s->string_flags & kValid)) return;
  std::uint32_t delta = static_cast<std::uint32_t>(new_start - s->buffer);
  s->capacity = static_cast<StrLen>(s->capacity - delta);
  s->length = static_cast<StrLen>(s->length - delta);
  s->buffer = new_start;
  if (in_offset_state(s)) {
    s->offset += delta;
  } else {
    s->offset = delta;
    s->state = static_cast<std::uint8_t>(ScalarState::Offset);
  }
  // Also clears kFastSearch, without which in_offset_state would ignore the cut just recorded.
  set_string_only(s);
}

// For callers that have written straight into the buffer: it discards what was derived from the
// old bytes but leaves length and terminator as the caller set them.
void scalar_bytes_changed(ScalarValue* s) {
  if (s == &undefined_scalar) return;
  s->string_flags = static_cast<std::uint8_t>(s->string_flags & kValid);
  s->number_valid = 0;
  s->glob = false;
}

void scalar_zero_extend(ScalarValue* s, std::uint64_t n) {
  if (s == &undefined_scalar) return;
  if (!(s->string_flags & kValid)) scalar_string(s);
  std::uint64_t length = length_of(s);
  if (length >= n) return;
  scalar_grow(s, n + 1);
  std::memset(s->buffer + length, 0, static_cast<std::size_t>(n - length + 1));
  s->length = static_cast<StrLen>(n);
  set_string_only(s);
  s->glob = false;
}

void str_insert(ScalarValue* b, std::uint32_t offset, std::uint32_t length, const char* bytes, std::uint32_t n) {
  if (b == &undefined_scalar) return;
  if (!(b->string_flags & kValid)) scalar_string(b);
  if (std::uint64_t{offset} + length > length_of(b)) fatal_error("panic: str_insert");
  std::string aside;
  if (overlaps(b, bytes)) {
    aside.assign(bytes, n);
    bytes = aside.data();
  }
  set_string_only(b);
  b->glob = false;
  std::uint32_t end = b->length;
  if (n > length) {
    std::uint32_t grow_by = n - length;
    scalar_grow(b, std::uint64_t{end} + grow_by + 1);
    std::memmove(b->buffer + offset + n, b->buffer + offset + length, end - (offset + length) + 1);
    std::memcpy(b->buffer + offset, bytes, n);
    b->length = static_cast<StrLen>(end + grow_by);
  } else if (n == length) {
    std::memmove(b->buffer + offset, bytes, n);
  } else {
    std::uint32_t mid = offset, midend = offset + length;
    std::uint32_t after = end - midend;
    if (mid > after) {
      std::memmove(b->buffer + mid, bytes, n);
      std::memmove(b->buffer + mid + n, b->buffer + midend, after + 1);
      b->length = static_cast<StrLen>(mid + n + after);
    } else {
      // Shorten from the front: move the short head up and cut the front.
      std::uint32_t shift = length - n;
      std::memmove(b->buffer + shift, b->buffer, mid);
      scalar_chop_front(b, b->buffer + shift);
      std::memmove(b->buffer + mid, bytes, n);
    }
  }
  if (b->magic) magic_store(b->magic, b);
}

void scalar_replace(ScalarValue* d, ScalarValue* s) {
  if (d == &undefined_scalar || !s || s == d) return;
  undo_offset(d);
  undo_offset(s);
  char* old = d->buffer;
  const StrLen old_capacity = d->capacity;
  d->buffer = s->buffer;
  d->capacity = s->capacity;
  d->length = s->length;
  d->string_flags = s->string_flags;
  d->number_valid = s->number_valid;
  d->number = s->number;
  d->offset = s->offset;
  d->usefulness = s->usefulness;
  d->carrier = s->carrier;
  d->glob = s->glob;
  if (s->glob) d->symbol = s->symbol;
  // The source record goes back to the free list holding the old buffer,
  // for the next work scalar (a substitution's or a transliteration's per
  // line).
  hand_back_buffer(s, old, old_capacity);
  s->number_valid = 0;
  s->carrier = nullptr;
  s->glob = false;
  s->references = 0;
  scalar_free(s);
}

// Returns the text and caches it, so a number is formatted once and an unset scalar warns once,
// then holds "". The pointer holds good until the scalar is changed or grown.
const char* scalar_string(ScalarValue* s) {
  if (!s) return "";
  if (s->string_flags & kValid) return s->buffer;
  if (s->number_valid) {
    scalar_grow(s, kNumberRoom);
    s->length = static_cast<StrLen>(format_number(s->buffer, kNumberRoom, s->number));
  } else {
    if (s == &undefined_scalar) return "";
    if (g_diag.warnings) emit_warning("Use of uninitialized variable");
    scalar_grow(s, kNumberRoom);
    s->length = 0;
  }
  s->buffer[s->length] = '\0';
  // Or-ed in, with number_valid untouched, so a formatted number keeps both forms.
  s->string_flags |= kValid;
  return s->buffer;
}

std::string_view scalar_view(ScalarValue* s) {
  const char* text = scalar_string(s);
  if (!s || s == &undefined_scalar || !(s->string_flags & kValid)) return {};
  return {text, static_cast<std::size_t>(s->length)};
}

// Reads the leading numeric part and caches it: "12abc" gives 12 and "abc" gives 0. An unset
// scalar becomes the number 0, so its warning is not repeated by later reads.
double scalar_number(ScalarValue* s) {
  if (!s) return 0;
  if (s->number_valid) return s->number;
  if (s == &undefined_scalar) return 0;
  undo_offset(s);
  s->state = static_cast<std::uint8_t>(ScalarState::Normal);
  double value = 0;
  if (s->capacity && (s->string_flags & kValid)) {
    value = parse_number(s->buffer, s->length, nullptr);
  } else if (g_diag.warnings) {
    emit_warning("Use of uninitialized variable");
  }
  s->number = value;
  s->number_valid = 1;
  return value;
}

// The string form decides when there is one: "" and "0" are false, while "0.0" and "00" are true.
// Nothing is converted, so an unset scalar is false without a warning.
bool scalar_true(ScalarValue* s) {
  if (!s) return false;
  if (s->string_flags & kValid) {
    if (s->length == 0) return false;
    return static_cast<signed char>(s->buffer[0]) > '0' || s->length > 1 || s->buffer[0] != '0';
  }
  if (s->number_valid) return s->number != 0.0;
  return false;
}

// A number is measured by its text, so 10 has length 2; the conversion stays cached.
StrLen scalar_length(ScalarValue* s) {
  if (!s) return 0;
  scalar_string(s);
  if (!s->buffer || !(s->string_flags & kValid)) return 0;
  return s->length;
}

namespace {
// Only null and the shared undefined scalar count as nothing. Another record without a value goes
// through scalar_view and may warn.
bool is_nothing(const ScalarValue* s) { return !s || s == &undefined_scalar; }
}  // namespace

// Compares text, not values: the number 1 equals "1" but not "1.0". Nothing equals an empty
// string.
bool scalar_equal(ScalarValue* a, ScalarValue* b) {
  if (is_nothing(a)) return is_nothing(b) || scalar_length(b) == 0;
  if (is_nothing(b)) return scalar_length(a) == 0;
  std::string_view x = scalar_view(a), y = scalar_view(b);
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
}

int scalar_compare(ScalarValue* a, ScalarValue* b) {
  if (is_nothing(a)) return is_nothing(b) || scalar_length(b) == 0 ? 0 : -1;
  if (is_nothing(b)) return scalar_length(a) ? 1 : 0;
  std::string_view x = scalar_view(a), y = scalar_view(b);
  std::size_t n = x.size() < y.size() ? x.size() : y.size();
  // Bytes compare as unsigned text, so 10 sorts before 9, and a string that is a prefix of the
  // other sorts first.
  int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
  if (c) return c < 0 ? -1 : 1;
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

namespace {

// A record that goes on past the buffered bytes grows its scalar by half
// again at least, so a long record (a slurped file) is not copied again at
// every refill; never past the largest buffer the mode allows.
void grow_for_record(ScalarValue* s, std::uint64_t want) {
  const std::uint64_t half_again = capacity_of(s) + capacity_of(s) / 2;
  if (want < half_again) want = half_again;
  scalar_grow(s, want > largest_capacity() ? largest_capacity() : want);
}

}  // namespace

char* scalar_read_line(ScalarValue* s, IoStream* f, std::uint32_t a) {
  if (s == &undefined_scalar || !f) return nullptr;
  set_string_only(s);
  s->glob = false;
  const int last = g_values.separator_last;
  const auto sep_length = static_cast<std::uint32_t>(g_values.separator_length);
  const char* sep = g_values.separator;
  std::uint32_t length = a;
  if (capacity_of(s) < std::uint64_t{a} + 1) scalar_grow(s, std::uint64_t{a} + 1);
  for (;;) {
    if (f->pushed_back >= 0 || io_stream_buffered(f) == 0) {
      int byte = io_stream_refill(f);
      if (byte < 0) break;
      // The refill hands back its first byte; store it like any other.
      std::uint64_t want = std::uint64_t{length} + static_cast<std::uint32_t>(io_stream_buffered(f)) + 2;
      if (want > capacity_of(s)) {
        std::uint64_t need = std::uint64_t{length} + 2;
        if (need >= g_width.allocation_limit) scalar_grow(s, need);
        grow_for_record(s, want);
      }
      s->buffer[length++] = static_cast<char>(byte);
      if (byte == last && (sep_length <= 1 || (length >= sep_length &&
                                               std::memcmp(s->buffer + length - sep_length, sep, sep_length) == 0)))
        break;
      continue;
    }
    const char* from = f->buffer + f->position;
    std::int32_t available = io_stream_buffered(f);
    const char* hit = last < 256 ? static_cast<const char*>(std::memchr(from, last, static_cast<std::size_t>(available)))
                                 : nullptr;
    std::uint32_t chunk = hit ? static_cast<std::uint32_t>(hit - from + 1) : static_cast<std::uint32_t>(available);
    std::uint64_t need = std::uint64_t{length} + chunk + 1;
    if (need > capacity_of(s)) {
      if (need >= g_width.allocation_limit) scalar_grow(s, need);
      grow_for_record(s, std::uint64_t{length} + static_cast<std::uint32_t>(available) + 2);
    }
    std::memcpy(s->buffer + length, from, chunk);
    length += chunk;
    f->position += static_cast<std::int32_t>(chunk);
    if (hit && (sep_length <= 1 ||
                (length >= sep_length && std::memcmp(s->buffer + length - sep_length, sep, sep_length) == 0)))
      break;
  }
  s->buffer[length] = '\0';
  s->length = static_cast<StrLen>(length);
  return length > a ? s->buffer : nullptr;
}

const char* scalar_append_till(ScalarValue* s, const char* from, const char* end, int delimiter, const char* keep) {
  if (s == &undefined_scalar || !from) return nullptr;
  if (!(s->string_flags & kValid)) scalar_string(s);
  std::uint32_t length = s->length;
  scalar_grow(s, std::uint64_t{length} + static_cast<std::uint64_t>(end - from) + 1);
  char* to = s->buffer + length;
  for (; from < end; ++from) {
    unsigned char c = static_cast<unsigned char>(*from);
    if (sjis_is_lead(c) && from + 1 < end) {
      *to++ = *from++;
      *to++ = *from;
      continue;
    }
    if (c == '\\' && from + 1 < end && delimiter != '\\') {
      unsigned char next = static_cast<unsigned char>(from[1]);
      bool keep_backslash = keep ? (next && sjis_find_char(keep, next) != nullptr)
                                 : !(next == static_cast<unsigned char>(delimiter) || next == '\\');
      if (keep_backslash) *to++ = '\\';
      *to++ = static_cast<char>(next);
      ++from;
      // An escaped double-byte character stays whole: its second byte is
      // never a delimiter or a backslash of its own.
      if (sjis_is_lead(next) && from + 1 < end) *to++ = *++from;
      continue;
    }
    if (c == static_cast<unsigned char>(delimiter)) break;
    *to++ = *from;
  }
  *to = '\0';
  s->length = static_cast<StrLen>(to - s->buffer);
  set_string_only(s);
  return from;
}

void scalar_increment(ScalarValue* s) {
  if (!s || s == &undefined_scalar) return;
  if (s->number_valid) {
    scalar_set_number(s, s->number + 1.0);
    return;
  }
  if (!(s->string_flags & kValid) || s->length == 0) {
    scalar_set_number(s, 1.0);
    return;
  }
  undo_offset(s);
  if (!letters_then_digits(s->buffer, s->length)) {
    scalar_set_number(s, parse_number(s->buffer, s->length, nullptr) + 1.0);
    return;
  }
  char* p = s->buffer;
  std::int32_t i = s->length - 1;
  for (; i >= 0; --i) {
    char c = p[i];
    if (c >= '0' && c < '9') { ++p[i]; break; }
    if (c == '9') { p[i] = '0'; continue; }
    if ((c >= 'a' && c < 'z') || (c >= 'A' && c < 'Z')) { ++p[i]; break; }
    p[i] = c == 'z' ? 'a' : 'A';
  }
  if (i < 0) {
    // The carry passed the first byte: the string grows at the front.
    char first = is_digit(p[0]) ? '1' : p[0];
    std::uint32_t n = s->length;
    scalar_grow(s, std::uint64_t{n} + 2);
    std::memmove(s->buffer + 1, s->buffer, n + 1);
    s->buffer[0] = first;
    s->length = static_cast<StrLen>(n + 1);
  }
  set_string_only(s);
}

// There is no textual counterpart to the increment: "az" parses as 0 and becomes -1, as does an
// unset scalar.
void scalar_decrement(ScalarValue* s) {
  if (!s || s == &undefined_scalar) return;
  if (s->number_valid) {
    scalar_set_number(s, s->number - 1.0);
  } else if (s->string_flags & kValid) {
    scalar_set_number(s, parse_number(s->buffer, s->length, nullptr) - 1.0);
  } else {
    scalar_set_number(s, -1.0);
  }
}

ScalarValue* scalar_make(const char* bytes, std::uint32_t n) {
  // A count of 0 means the text is to be measured, so an empty slice of longer text must go
  // through scalar_make_view.
  if (n == 0 && bytes) n = static_cast<std::uint32_t>(std::strlen(bytes));
  ScalarValue* s = scalar_new(0);
  scalar_set_bytes(s, bytes ? bytes : "", n);
  return s;
}

ScalarValue* scalar_make_view(std::string_view text) {
  ScalarValue* s = scalar_new(0);
  scalar_set_view(s, text);
  return s;
}

ScalarValue* scalar_make_number(double d) {
  ScalarValue* s = scalar_new(0);
  scalar_set_number(s, d);
  return s;
}

// The copy gets its own buffer and no extra owners. The source is changed despite const, because
// its front cut is undone; a freed source gives null, which callers must expect.
ScalarValue* scalar_duplicate(const ScalarValue* source) {
  if (!source) return nullptr;
  if (source->state == static_cast<std::uint8_t>(ScalarState::Free)) {
    emit_warning("semi-panic: attempt to dup freed string");
    return nullptr;
  }
  auto* s = const_cast<ScalarValue*>(source);
  undo_offset(s);
  ScalarValue* copy = scalar_new(0);
  // A recycled record may bring a buffer, which the whole-record assignment would lose; it is
  // remembered here and freed below.
  char* kept = copy->buffer;
  *copy = *s;
  copy->buffer = nullptr;
  copy->capacity = 0;
  mem_free(kept);
  if (s->buffer && s->capacity) {
    copy->buffer = static_cast<char*>(mem_alloc(s->capacity));
    copy->capacity = s->capacity;
    std::memcpy(copy->buffer, s->buffer, s->capacity);
  }
  // The copy is not on the temporaries stack, so scalar_copy must not take its buffer.
  copy->string_flags = static_cast<std::uint8_t>(copy->string_flags & ~kTemporary);
  copy->magic_owned = false;  // the record stays the original's
  copy->references = 0;
  // The compiled argument list stays with the original.
  if (copy->string_flags & kInterpolation) {
    copy->string_flags = static_cast<std::uint8_t>(copy->string_flags & ~kInterpolation);
    copy->carrier = nullptr;
  }
  return copy;
}

ScalarValue* scalar_mortal(const ScalarValue* source) {
  ScalarValue* s = scalar_new(0);
  scalar_copy(s, source);
  temporaries_push(s);
  // Set after scalar_copy, which clears the flags. It lets a later scalar_copy take the buffer,
  // which is fine for a value about to be freed.
  if (s->string_flags & kValid) s->string_flags |= kTemporary;
  return s;
}

ScalarValue* scalar_make_mortal(ScalarValue* s) {
  if (!s || scalar_is_shared(s)) return s;
  temporaries_push(s);
  if (s->string_flags & kValid) s->string_flags |= kTemporary;
  return s;
}

// Unlike scalar_make_mortal it does not set kTemporary, so copies made before the release leave
// the value intact.
void scalar_free_later(ScalarValue* s) {
  if (!s || scalar_is_shared(s)) return;
  temporaries_push(s);
}

// mark is the last index to keep: with the top at 7 and mark 4, entries 7, 6 and 5 are released.
// Each gives up one reference, so a scalar with other owners survives.
void scalar_free_temporaries(std::int32_t mark) {
  ValuesState& v = g_values;
  while (v.temporaries_top > mark) {
    ScalarValue* s = v.temporaries[v.temporaries_top];
    // The slot is emptied and the top lowered before the release, so the stack is consistent while
    // scalar_free runs.
    v.temporaries[v.temporaries_top--] = nullptr;
    if (s) scalar_free(s);
  }
}

// A scalar has at most one record: if one is attached, the call does nothing. The name is stored
// as the record's own string.
void scalar_attach_magic(ScalarValue* s, Symbol* symbol, int kind, const char* name, std::uint32_t name_length) {
  if (!s || s == &undefined_scalar || s->magic) return;
  ScalarValue* record = scalar_new(name_length);
  record->symbol = symbol;
  record->rare = static_cast<std::uint8_t>(kind);
  if (name) scalar_set_bytes(record, name, name_length);
  s->magic = record;
  s->magic_owned = true;
}

bool scalar_string_like(ScalarValue* s) { return !s->number_valid && !scalar_looks_numeric(s); }

bool scalar_looks_numeric(ScalarValue* v) {
  if (!v || !(v->string_flags & kValid)) return true;
  const char* p = v->buffer;
  const char* end = p + v->length;
  while (p < end && is_space(*p)) ++p;
  if (p == end) return false;
  if (*p == '+' || *p == '-') ++p;
  while (p < end && is_digit(*p)) ++p;
  if (p == end) return true;
  if (*p == '.') {
    ++p;
  } else if (p == v->buffer) {
    return false;
  }
  while (p < end && is_digit(*p)) ++p;
  if (p == end) return true;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    while (p < end && is_digit(*p)) ++p;
  }
  while (p < end && is_space(*p)) ++p;
  return p == end;
}
