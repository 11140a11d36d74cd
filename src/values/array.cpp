// values/array.cpp: ArrayValue, the growable vector of scalar pointers behind
// array variables, the result stack and the save stack.
//
// A block is allocated at base; items (index 0) lies at or after it, and the
// slots between are front room left by shifts, reused by unshift and given
// back by compaction before the block grows. Slots 0..max exist; 0..fill are
// in use, and a null slot there is an element never created. Slots above
// fill may keep leftovers of a lowered last index until fill moves over them
// again, when they are freed.
//
// Ownership: an owning array frees what it replaces, clears and outlives. A
// borrowing array (the argument array of a call) shows its caller's scalars
// in slots 0..borrowed-1 and never frees those; whatever it stores at or
// above `borrowed` is its own. Two invariants keep that one mark enough:
// every slot above fill is owned (borrowed <= fill + 1), and a borrowed run
// never ends in a null slot (the mark sinks over nulls).
//
// Block sizes are counted at four bytes a slot against the mode's allocation
// limit (65,536 bytes in the default mode) by the slot allocators, so a huge
// index ends the program with the allocator's message instead of wrapping
// the mode's max.
#include <cstring>

#include "values/values.h"

namespace {

bool owns_all(const ArrayValue* a) { return (a->flags & array_flag::kOwnsElements) != 0; }

// Is the element in this slot the array's to free?
bool slot_owned(const ArrayValue* a, std::int32_t index) { return owns_all(a) || index >= a->borrowed; }

Count front_room(const ArrayValue* a) { return static_cast<Count>(a->items - a->base); }

// Empties a slot, freeing the element if it is the array's own.
void release_slot(ArrayValue* a, std::int32_t index) {
  ScalarValue* s = a->items[index];
  if (!s) return;
  a->items[index] = nullptr;
  if (slot_owned(a, index)) scalar_free(s);
}

// Lowers the borrowed mark over null slots: an empty slot needs no owner.
void settle_borrowed(ArrayValue* a) {
  while (a->borrowed > 0 && !a->items[a->borrowed - 1]) a->borrowed = static_cast<Count>(a->borrowed - 1);
}

// After fill came down: the caller's scalars above it are dropped at once
// (not freed), so that every slot above fill stays owned.
void drop_borrowed_above_fill(ArrayValue* a) {
  if (owns_all(a)) return;
  for (std::int32_t i = a->fill + 1; i < a->borrowed; ++i) a->items[i] = nullptr;
  settle_borrowed(a);
}

// Gives the front room back: items moves to base and max grows by the room.
// The slots there are null (shift nulls what it passes).
void reclaim_front_room(ArrayValue* a) {
  Count room = front_room(a);
  if (room == 0) return;
  a->items = a->base;
  a->max = static_cast<Count>(a->max + room);
  if (a->borrowed > 0) a->borrowed = static_cast<Count>(a->borrowed + room);
}

ScalarValue* make_length_scalar(Symbol* owner) {
  ScalarValue* length = scalar_new(0);
  scalar_attach_magic(length, owner, '#', nullptr, 0);
  return length;
}

// Makes room for slot `index` (index > max).
void grow(ArrayValue* a, Count index) {
  // in 64 bits: near the top of wide mode's range the sum passes 2^31, and
  // the allocator refuses the block
  std::int64_t new_max;
  if (a->items != a->base) {
    // compact: slide the block down over the front room
    Count room = front_room(a);
    std::memmove(a->base, a->items, (static_cast<std::size_t>(a->max) + 1) * sizeof(ScalarValue*));
    std::memset(a->base + a->max + 1, 0, static_cast<std::size_t>(room) * sizeof(ScalarValue*));
    a->items = a->base;
    a->max = static_cast<Count>(a->max + room);
    if (index <= a->max - 10) return;
    new_max = std::int64_t{index} + a->max;
  } else if (a->base) {
    new_max = std::int64_t{index} + a->max / 5;
  } else {
    // first block
    new_max = index > 4 ? index : 4;
    auto* block = static_cast<ScalarValue**>(mem_alloc_slots(static_cast<std::uint64_t>(new_max) + 1));
    std::memset(block, 0, (static_cast<std::size_t>(new_max) + 1) * sizeof(ScalarValue*));
    a->items = a->base = block;
    a->max = count_of(new_max);
    return;
  }
  // resize; the allocator refuses any block that the mode's max cannot index
  auto* block = static_cast<ScalarValue**>(mem_realloc_slots(a->base, static_cast<std::uint64_t>(new_max) + 1));
  std::memset(block + a->max + 1, 0, static_cast<std::size_t>(new_max - a->max) * sizeof(ScalarValue*));
  a->items = a->base = block;
  a->max = count_of(new_max);
}

}  // namespace

ArrayValue* array_new(Symbol* owner) {
  auto* a = static_cast<ArrayValue*>(mem_alloc(sizeof(ArrayValue)));
  *a = ArrayValue{};
  a->length_scalar = make_length_scalar(owner);
  a->flags = array_flag::kOwnsElements;
  return a;
}

ArrayValue* array_wrap(Symbol* owner, Count n, ScalarValue** items) {
  if (n < 0) n = 0;
  auto* a = static_cast<ArrayValue*>(mem_alloc(sizeof(ArrayValue)));
  *a = ArrayValue{};
  auto* block = static_cast<ScalarValue**>(mem_alloc_slots(static_cast<std::uint32_t>(n) + 1));
  if (n > 0) std::memcpy(block, items, static_cast<std::size_t>(n) * sizeof(ScalarValue*));
  block[n] = nullptr;
  a->items = a->base = block;
  a->length_scalar = make_length_scalar(owner);
  a->max = a->fill = static_cast<Count>(n - 1);
  a->flags = 0;
  a->borrowed = n;
  settle_borrowed(a);
  // the array shows these scalars now: the end-of-statement sweep must not
  // take their buffers
  for (Count i = 0; i < n; ++i)
    if (block[i]) block[i]->string_flags &= static_cast<std::uint8_t>(~string_flag::kTemporary);
  return a;
}

void array_take_ownership(ArrayValue* a) {
  if (!a || owns_all(a)) return;
  for (Count i = 0; i < a->borrowed; ++i) a->items[i] = nullptr;
  a->borrowed = 0;
  a->flags |= array_flag::kOwnsElements;
}

ScalarValue* array_fetch(ArrayValue* a, Count index, bool for_assignment) {
  if (index < 0) return &undefined_scalar;
  if (index <= a->fill && a->items[index]) return a->items[index];
  if (!for_assignment) return &undefined_scalar;
  // A new element at or above the borrowed mark is the array's own. In a
  // never-created slot among the caller's scalars (only a wrapped list with
  // a hole has one) it is never freed: a kept scalar is safer than a slot
  // that outlives its element.
  ScalarValue* s = scalar_new(0);
  array_store(a, index, s);
  return s;
}

bool array_store(ArrayValue* a, Count index, ScalarValue* value) {
  if (index < 0) return false;
  if (index > a->max) grow(a, index);
  // Leftovers between the old fill and the index become never-created.
  while (a->fill < index) {
    a->fill = static_cast<Count>(a->fill + 1);
    if (a->fill < index) release_slot(a, a->fill);
  }
  bool freed = false;
  ScalarValue* old = a->items[index];
  if (old && old != value && slot_owned(a, index)) {
    scalar_free(old);
    freed = true;
  }
  a->items[index] = value;
  return freed;
}

bool array_push(ArrayValue* a, ScalarValue* value) {
  // array_store raises the fill once the slot exists: a refused growth
  // (the allocation limit) must leave the fill inside the block
  return array_store(a, static_cast<Count>(a->fill + 1), value);
}

ScalarValue* array_pop(ArrayValue* a) {
  if (a->fill < 0) return nullptr;
  ScalarValue* s = a->items[a->fill];
  a->items[a->fill] = nullptr;
  a->fill = static_cast<Count>(a->fill - 1);
  drop_borrowed_above_fill(a);
  return s;
}

ScalarValue* array_shift(ArrayValue* a) {
  if (a->fill < 0) return nullptr;
  ScalarValue* s = a->items[0];
  a->items[0] = nullptr;
  ++a->items;
  a->max = static_cast<Count>(a->max - 1);
  a->fill = static_cast<Count>(a->fill - 1);
  if (a->borrowed > 0) a->borrowed = static_cast<Count>(a->borrowed - 1);
  settle_borrowed(a);
  return s;
}

void array_unshift(ArrayValue* a, Count n) {
  if (n <= 0) return;
  Count old_fill = a->fill;
  if (front_room(a) >= n) {
    a->max = static_cast<Count>(a->max + n);
    a->fill = static_cast<Count>(a->fill + n);
    a->items -= n;
    for (Count i = 0; i < n; ++i) a->items[i] = nullptr;
  } else {
    std::int64_t top = std::int64_t{old_fill} + n;
    if (top > g_width.count_max) {
      // no index of the mode reaches that far: the block it would take is
      // refused and the program ends
      mem_free(mem_alloc_slots(static_cast<std::uint64_t>(top) + 1));
      return;
    }
    array_store(a, count_of(top), nullptr);
    a->fill = count_of(top);
    for (std::int32_t i = old_fill; i >= 0; --i) a->items[i + n] = a->items[i];
    for (Count i = 0; i < n; ++i) a->items[i] = nullptr;
  }
  // The caller's scalars moved up by n; the new slots below them count with
  // them, so what the caller stores there is never freed by this array.
  if (a->borrowed > 0) a->borrowed = static_cast<Count>(a->borrowed + n);
}

Count array_last_index(const ArrayValue* a) { return a->fill; }

void array_set_last_index(ArrayValue* a, Count n) {
  if (n < 0) n = -1;
  if (n > a->max) {
    array_store(a, n, nullptr);
    return;
  }
  if (n > a->fill) {
    // raising: the slots coming back into use were cleared, not kept
    for (std::int32_t i = a->fill + 1; i <= n; ++i) release_slot(a, i);
    a->fill = n;
    return;
  }
  a->fill = n;
  drop_borrowed_above_fill(a);
}

void array_clear(ArrayValue* a) {
  if (!a || !owns_all(a) || a->max < 0) return;
  reclaim_front_room(a);
  for (std::int32_t i = 0; i <= a->max; ++i) scalar_free(a->items[i]);
  a->fill = -1;
  std::memset(a->items, 0, (static_cast<std::size_t>(a->max) + 1) * sizeof(ScalarValue*));
}

void array_free(ArrayValue* a) {
  if (!a) return;
  reclaim_front_room(a);
  for (std::int32_t i = 0; i <= a->max; ++i)
    if (slot_owned(a, i)) scalar_free(a->items[i]);
  scalar_free(a->length_scalar);
  mem_free(a->base);
  mem_free(a);
}
