// exec/list_ops.cpp: the operators that take or make lists: list assignment
// (and `local`), slices, splice, push and unshift of lists, grep, reverse,
// sort, the range operator with its flip-flop form, keys, values, each and
// %hash as a list, and defined/undef of arrays, hashes and subroutines.
//
// Each routine runs in the op phase of `evaluate` on the values the argument
// slots left on the result stack (slot i's values lie at mark(i-1)+1 ..
// mark(i)) and returns the new top. Everything here addresses the stack by
// index: grep tests and sort comparators evaluate script code, which can
// grow the stack and move its storage.
//
// Holding values while script code runs. grep aliases `$_` to each value and
// sort aliases `$a`/`$b`; the code may free the variable behind a value (it
// can clear the array being sorted). Both take a reference on every value
// for the duration; when the last reference is theirs, the value lives on
// as a temporary until the statement ends instead of being freed under the
// caller. A literal constant of the program (or a shared constant) is never
// bound: a copy stands in for it, so no alias can change the program.
//
// List assignment copies every right-side value before it stores any of
// them into an array or hash, so `@a = reverse @a` or `%h = (%h, 'k', 1)`
// never read a value the clearing freed, whatever the common flag says.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

using arg_bits::kDontEvaluate;
using string_flag::kTemporary;
using string_flag::kValid;

// The highest index of the mode.
std::int64_t highest_index() { return g_width.count_max; }

// Ends the program as the slot allocator does for a block of `slots`
// slots that no index of the mode reaches: it refuses it with its message.
[[noreturn]] void refuse_slots(std::int64_t slots) {
  mem_free(mem_alloc_slots(static_cast<std::uint64_t>(slots)));
  mem_out_of_memory();
}

// Makes index `top` usable. A top no index of the mode reaches asks the
// slot allocator for the block it would take, which refuses it and ends
// the program with its message.
void reserve_to(std::int64_t top) {
  if (top > highest_index()) refuse_slots(top + 1);
  if (top >= 0) stack_reserve(count_of(top));
}

Count push_value(std::int32_t top, ScalarValue* v) {
  reserve_to(std::int64_t{top} + 1);
  stack_set(count_of(top + 1), v);
  return count_of(top + 1);
}

// A subscript: the count conversion of the value minus `$[`; beyond the
// mode's indices it selects nothing, like a negative one.
std::int64_t subscript_of(ScalarValue* v) {
  return std::int64_t{double_to_count(scalar_number(v))} - g_magic.array_base;
}

// The magic kind that makes stores into a hash's elements reach further:
// the environment, the signal handlers, a DBM file.
int hash_magic_kind(Symbol* s, HashTable* t) {
  if (symbol_is_main(s, "ENV")) return 'E';
  if (symbol_is_main(s, "SIG")) return 'S';
  if (t && t->dbm) return 'D';
  return 0;
}

ScalarValue* new_copy(ScalarValue* v) {
  ScalarValue* s = scalar_new(0);
  if (v) scalar_copy(s, v);
  return s;
}

// A temporary holding a copy of the bytes of s (or its number), taken
// without the buffer hand-over that copying from a temporary does.
ScalarValue* temp_copy(ScalarValue* s) {
  ScalarValue* t = scalar_new(0);
  if (s && (s->string_flags & kValid)) {
    scalar_set_bytes(t, s->buffer, s->length);
  } else if (s) {
    scalar_copy(t, s);
  }
  return scalar_make_mortal(t);
}

// The scalars bound while script code runs, released on every way out.
struct Holds {
  std::vector<ScalarValue*> values;
  Holds() = default;
  Holds(const Holds&) = delete;
  Holds& operator=(const Holds&) = delete;
  ~Holds() {
    for (ScalarValue* v : values) release_hold(v);
  }
  void hold(ScalarValue* v) {
    scalar_ref(v);
    values.push_back(v);
  }
};

// Undoes the save records pushed since `level` when a non-local exit
// leaves the routine; the normal way out restores them itself first.
struct SaveScope {
  Count level;
  SaveScope() : level(save_level()) {}
  SaveScope(const SaveScope&) = delete;
  SaveScope& operator=(const SaveScope&) = delete;
  ~SaveScope() {
    // already unwinding: a second error here has nowhere to go
    if (save_level() > level) {
      try {
        restorelist(level);
      } catch (...) {
      }
    }
  }
  void restore() {
    if (save_level() > level) restorelist(level);
  }
};

// A borrowing array (the argument array of a call) about to be rearranged
// takes a reference on the caller's scalars it shows and owns them from
// here on: freeing one through the array then only drops the reference.
void adopt_elements(ArrayValue* a) {
  if (a->flags & array_flag::kOwnsElements) return;
  for (Count i = 0; i < a->borrowed; ++i)
    if (a->items[i]) scalar_ref(a->items[i]);
  a->borrowed = 0;
  a->flags |= array_flag::kOwnsElements;
}

// The value of an element the array gave up: it lives on as a temporary
// until the statement ends. A scalar someone else still holds keeps its
// buffer (no hand-over when it is copied).
ScalarValue* released_element(ScalarValue* s) {
  if (!s) return &undefined_scalar;
  bool shared = s->references > 0;
  scalar_make_mortal(s);
  if (shared) s->string_flags &= static_cast<std::uint8_t>(~kTemporary);
  return s;
}

// The value of a hash key in a table's memory, without asking a DBM file.
ScalarValue* memory_value(HashTable* t, std::string_view key) {
  return hash_fetch_memory(t, key.data(), static_cast<StrLen>(key.size()));
}

// Evaluates argument slot i now, in scalar context above `top`. A slot of a
// kind only the argument loop knows is turned once into a one-slot item.
Count evaluate_slot_now(ExprNode* node, int i, std::int32_t top) {
  ExprArg& a = node_arg(node, i);
  switch (arg_kind(a)) {
    case ArgKind::SINGLE:
      return push_value(top, a.payload.scalar);
    case ArgKind::EXPR:
      return evaluate(a.payload.node, Context::Scalar, count_of(top));
    default: {
      ensure_subnode(node, i);
      ExprArg& inner = node_arg(a.payload.node, 1);
      inner.kind = static_cast<std::uint16_t>(inner.kind & ~kDontEvaluate);
      inner.flags = static_cast<std::uint16_t>(inner.flags & ~arg_flag::kListOk);
      return evaluate(a.payload.node, Context::Scalar, count_of(top));
    }
  }
}

// ---------------------------------------------------------------------------
// List assignment.

// The switches a list assignment holds while it stores: localizing (for
// `local`) and the delayed identity changes. Put back on every way out.
struct AssignSwitches {
  bool localizing = g_magic.localizing;
  int delay = g_magic.delay;
  explicit AssignSwitches(bool local) {
    g_magic.localizing = local;
    g_magic.delay = 1;
  }
  AssignSwitches(const AssignSwitches&) = delete;
  AssignSwitches& operator=(const AssignSwitches&) = delete;
  ~AssignSwitches() { restore(); }
  void restore() {
    g_magic.localizing = localizing;
    g_magic.delay = delay;
  }
};

// Replaces the right-side entries first..last by new scalar copies (a null
// entry gives an empty scalar); the array takes them in order.
void assign_array(Symbol* s, bool local, std::int32_t first, std::int32_t last) {
  for (std::int32_t i = first; i <= last; ++i) stack_set(count_of(i), new_copy(stack_get(count_of(i))));
  ArrayValue* a;
  if (local) {
    a = save_array(s);
  } else {
    a = symbol_array(s)->array_slot;
    array_take_ownership(a);
    // The old elements may still stand on the result stack as values of
    // this statement (print(@s, @s = ...)): they are freed at its end.
    for (Count i = 0; i <= a->max; ++i) {
      if (ScalarValue* old = a->items[i]) {
        a->items[i] = nullptr;
        scalar_free_later(old);
      }
    }
    array_set_last_index(a, -1);
  }
  for (std::int32_t i = first; i <= last; ++i) array_store(a, count_of(i - first), stack_get(count_of(i)));
}

// Pairs of first..last go into the hash; an odd last value is ignored. In
// list context the keys and the odd value are replaced by temporary copies
// (they may be values of the hash that the clearing frees) and each value
// entry by the scalar the hash holds for its key at the end.
void assign_hash(Symbol* s, bool local, std::int32_t first, std::int32_t last, bool list) {
  std::vector<std::string> keys;
  for (std::int32_t i = first; i + 1 <= last; i += 2) {
    std::string_view key = scalar_view(value_at(i));
    keys.emplace_back(key.data(), key.size());
    stack_set(count_of(i + 1), new_copy(stack_get(count_of(i + 1))));
  }
  if (list) {
    for (std::int32_t i = first; i <= last; i += 2)
      if (ScalarValue* v = stack_get(count_of(i))) stack_set(count_of(i), temp_copy(v));
  }
  HashTable* t;
  int kind = 0;
  if (local) {
    t = save_hash(s);
  } else {
    t = symbol_hash(s)->hash_slot;
    kind = hash_magic_kind(s, t);
    if (kind == 'E') env_clear();
    if (kind == 'S') signal_reset_all();
    hash_clear(t, kind == 'D');
  }
  std::size_t k = 0;
  for (std::int32_t i = first; i + 1 <= last; i += 2, ++k) {
    const std::string& key = keys[k];
    auto length = static_cast<StrLen>(key.size());
    ScalarValue* value = stack_get(count_of(i + 1));
    // a repeated key frees the value stored before: its entry shows the new one
    ScalarValue* replaced = memory_value(t, key);
    hash_store(t, key.data(), length, value, 0);
    if (replaced && list) {
      for (std::int32_t j = first + 1; j < i + 1; j += 2)
        if (stack_get(count_of(j)) == replaced) stack_set(count_of(j), value);
    }
    if (kind) {
      scalar_attach_magic(value, s, kind, key.data(), length);
      set_magic(value);
    }
  }
}

// The identity change a list assignment to `$<`, `$>`, `$(` or `$)`
// recorded. Setting an id succeeds only where it asks for the id the
// process has.
void apply_identity_changes(int delay) {
  if (!(delay & (list_delay::kUserIds | list_delay::kGroupIds))) return;
  PlatformIds ids = plat_ids();
  if (delay & list_delay::kUserIds) {
    if (g_magic.uid != g_magic.euid || g_magic.uid != ids.uid || g_magic.euid != ids.euid)
      fatal_error("No setreuid available");
  }
  if (delay & list_delay::kGroupIds) {
    if (g_magic.gid != g_magic.egid || g_magic.gid != ids.gid || g_magic.egid != ids.egid)
      fatal_error("No setregid available");
  }
}

}  // namespace

void list_marker_make(ScalarValue* target, Symbol* symbol, bool hash) {
  // the offset state would be lost with the state byte
  scalar_bytes_changed(target);
  target->string_flags = static_cast<std::uint8_t>(target->string_flags & ~kValid);
  target->number_valid = 0;
  target->symbol = symbol;
  target->state = hash ? kHashMarker : kArrayMarker;
}

Symbol* list_marker_symbol(const ScalarValue* s, bool* hash) {
  if (!s || (s->state != kArrayMarker && s->state != kHashMarker)) return nullptr;
  if (hash) *hash = s->state == kHashMarker;
  return s->symbol;
}

Count do_aassign(EvalFrame& f) {
  std::uint16_t flags = f.node->header.flags;
  bool local = (flags & node_flag::kLocal) != 0;
  bool list = f.context == Context::List;
  std::int32_t m0 = f.marks[0], m1 = f.marks[1], m2 = f.marks[2];
  AssignSwitches switches(local);
  // the same variable may stand on both sides: the values go first. A
  // left side that is one array or hash copies every value itself before
  // it changes anything, so that copy is not made twice.
  const bool one_aggregate = m1 == m0 + 1 && list_marker_symbol(stack_get(count_of(m1)), nullptr) != nullptr;
  if ((flags & node_flag::kCommon) && !one_aggregate) {
    for (std::int32_t i = m1 + 1; i <= m2; ++i)
      if (ScalarValue* v = stack_get(count_of(i))) stack_set(count_of(i), scalar_mortal(v));
  }
  std::int32_t next = m1 + 1;  // the next unused right-side entry
  std::int32_t end = m2;       // the right-side list's last entry
  for (std::int32_t li = m0 + 1; li <= m1; ++li) {
    ScalarValue* left = stack_get(count_of(li));
    bool hash = false;
    if (Symbol* s = list_marker_symbol(left, &hash)) {
      if (hash) {
        assign_hash(s, local, next, end, list);
      } else {
        assign_array(s, local, next, end);
      }
      next = end + 1;
      continue;
    }
    if (!left) continue;
    if (left->state > 252) fatal_error("panic: do_assign");
    if (scalar_is_shared(left)) {
      // a place that cannot be assigned takes its value and keeps nothing
      if (next <= end) ++next;
      continue;
    }
    if (local) save_scalar(left);
    if (next <= end) {
      scalar_copy(left, stack_get(count_of(next)));
      stack_set(count_of(next), left);
      ++next;
    } else {
      scalar_copy(left, &undefined_scalar);
      if (list) {
        end = push_value(end, left);
        next = end + 1;
      }
    }
    set_magic(left);
  }
  int delay = g_magic.delay;
  switches.restore();
  apply_identity_changes(delay);
  if (list) {
    std::int32_t n = end - m1;
    for (std::int32_t k = 0; k < n; ++k) stack_set(count_of(m0 + 1 + k), stack_get(count_of(m1 + 1 + k)));
    return count_of(m0 + n);
  }
  ScalarValue* result = node_result(f.node);
  scalar_set_number(result, m2 - m1);
  stack_set(count_of(m0 + 1), result);
  return count_of(m0 + 1);
}

Count do_local(EvalFrame& f) {
  f.marks[2] = f.marks[1];
  return do_aassign(f);
}

// ---------------------------------------------------------------------------
// Slices.

namespace {

enum class SliceKind { Hash, Array, List };

Count slice(EvalFrame& f, SliceKind kind, bool lvalue) {
  std::int32_t m1 = f.marks[1], m2 = f.marks[2];
  Symbol* s = kind == SliceKind::List ? nullptr : node_arg(f.node, 1).payload.symbol;
  ArrayValue* array = kind == SliceKind::Array ? symbol_array(s)->array_slot : nullptr;
  HashTable* table = kind == SliceKind::Hash ? symbol_hash(s)->hash_slot : nullptr;
  int magic_kind = kind == SliceKind::Hash && lvalue ? hash_magic_kind(s, table) : 0;
  std::int32_t list_first = m2 + 1;
  std::int32_t list_count = kind == SliceKind::List ? f.marks[3] - m2 : 0;
  auto element = [&](ScalarValue* subscript) -> ScalarValue* {
    if (!subscript) return &undefined_scalar;
    if (kind == SliceKind::Hash) {
      std::string_view key = scalar_view(subscript);
      auto length = static_cast<StrLen>(key.size());
      ScalarValue* e = hash_fetch(table, key.data(), length, lvalue);
      if (magic_kind && e != &undefined_scalar) scalar_attach_magic(e, s, magic_kind, key.data(), length);
      return e;
    }
    std::int64_t index = subscript_of(subscript);
    if (kind == SliceKind::List) {
      if (index < 0 || index >= list_count) return &undefined_scalar;
      return value_at(count_of(list_first + index));
    }
    // a negative subscript selects nothing, and nothing can be assigned there
    if (index < 0 || index > highest_index()) {
      if (lvalue) fatal_error("Assignment to non-creatable value, subscript %d", static_cast<int>(index));
      return &undefined_scalar;
    }
    return array_fetch(array, count_of(index), lvalue);
  };
  if (f.context == Context::List) {
    for (std::int32_t j = m1 + 1; j <= m2; ++j) stack_set(count_of(j - 1), element(stack_get(count_of(j))));
    return count_of(m2 - 1);
  }
  stack_set(count_of(m1), m2 > m1 ? element(stack_get(count_of(m2))) : &undefined_scalar);
  return count_of(m1);
}

}  // namespace

Count do_lslice(EvalFrame& f) { return slice(f, SliceKind::List, false); }
Count do_aslice(EvalFrame& f) { return slice(f, SliceKind::Array, false); }
Count do_hslice(EvalFrame& f) { return slice(f, SliceKind::Hash, false); }
Count do_laslice(EvalFrame& f) { return slice(f, SliceKind::Array, true); }
Count do_lhslice(EvalFrame& f) { return slice(f, SliceKind::Hash, true); }

// ---------------------------------------------------------------------------
// splice, push, unshift.

Count do_splice(EvalFrame& f) {
  std::int32_t m0 = f.marks[0], m1 = f.marks[1], m2 = f.marks[2];
  ArrayValue* a = symbol_array(node_arg(f.node, 1).payload.symbol)->array_slot;
  std::int32_t given = m2 - m1;
  std::int64_t fill = a->fill;
  // in 64 bits: offset and length come from the script and may lie
  // anywhere in the mode's range
  std::int64_t offset = given >= 1 ? subscript_of(value_at(m1 + 1)) : 0;
  if (offset < 0) offset += fill + 1;
  std::int64_t length;
  if (given >= 2) {
    length = double_to_count(scalar_number(value_at(m1 + 2)));
    if (length < 0) length = 0;
  } else {
    length = std::int64_t{a->max} + 1;  // more than the array holds: everything from offset on
  }
  if (offset < 0) {
    length += offset;
    offset = 0;
    if (length < 0) length = 0;
  }
  if (offset > fill + 1) offset = fill + 1;
  std::int64_t after = fill + 1 - (offset + length);
  if (after < 0) {
    length += after;
    after = 0;
    if (a->max < 0) {
      // the array gets its storage, still empty
      array_store(a, 0, nullptr);
      a->fill = -1;
    }
  }
  // the new values are copied before anything moves: they may be elements
  std::vector<ScalarValue*> added;
  for (std::int32_t i = m1 + 3; i <= m2; ++i) added.push_back(new_copy(stack_get(count_of(i))));
  auto added_count = static_cast<std::int32_t>(added.size());
  adopt_elements(a);
  std::vector<ScalarValue*> removed;
  for (std::int64_t i = offset; i < offset + length; ++i) removed.push_back(a->items[i]);
  const std::int64_t diff = added_count - length;
  if (offset < after && (diff <= 0 || a->items - a->base >= diff)) {
    // The elements before the offset are fewer: they move, closing the gap
    // or opening it into the room at the front, and the rest stays put
    // (so splice(@a, 0, 1) costs what shift does).
    if (diff < 0) {
      for (std::int64_t i = offset - 1; i >= 0; --i) a->items[i - diff] = a->items[i];
      for (std::int64_t i = 0; i < -diff; ++i) a->items[i] = nullptr;
      a->items -= diff;
    } else {
      a->items -= diff;
      for (std::int64_t i = 0; i < offset; ++i) a->items[i] = a->items[i + diff];
    }
    a->max = count_of(a->max + diff);
    a->fill = count_of(fill + diff);
    for (std::int32_t k = 0; k < added_count; ++k) a->items[offset + k] = added[static_cast<std::size_t>(k)];
  } else {
    std::vector<ScalarValue*> tail;
    for (std::int64_t i = offset + length; i <= fill; ++i) tail.push_back(a->items[i]);
    for (std::int64_t i = offset; i <= fill; ++i) a->items[i] = nullptr;
    std::int64_t new_fill = offset + added_count + after - 1;
    if (new_fill > highest_index()) refuse_slots(new_fill + 1);
    if (new_fill > fill) {
      // slots beyond the old fill come into use: leftovers there are freed
      array_store(a, count_of(new_fill), nullptr);
    } else {
      a->fill = count_of(new_fill);
    }
    for (std::int32_t k = 0; k < added_count; ++k) a->items[offset + k] = added[static_cast<std::size_t>(k)];
    for (std::size_t k = 0; k < tail.size(); ++k) a->items[offset + added_count + static_cast<std::int64_t>(k)] = tail[k];
  }
  for (ScalarValue*& r : removed) r = released_element(r);
  if (f.context == Context::List) {
    reserve_to(m0 + length);
    for (std::int64_t k = 0; k < length; ++k) stack_set(count_of(m0 + 1 + k), removed[static_cast<std::size_t>(k)]);
    return count_of(m0 + length);
  }
  stack_set(count_of(m0 + 1), length > 0 ? removed.back() : &undefined_scalar);
  return count_of(m0 + 1);
}

Count do_push(EvalFrame& f) {
  ArrayValue* a = symbol_array(node_arg(f.node, 1).payload.symbol)->array_slot;
  ScalarValue* last = &undefined_scalar;
  for (std::int32_t i = f.marks[1] + 1; i <= f.top; ++i) {
    last = new_copy(stack_get(count_of(i)));
    array_push(a, last);
  }
  f.target = last;
  return exit_normal(f);
}

Count do_unshift(EvalFrame& f) {
  ArrayValue* a = symbol_array(node_arg(f.node, 1).payload.symbol)->array_slot;
  std::vector<ScalarValue*> added;
  for (std::int32_t i = f.marks[1] + 1; i <= f.top; ++i) added.push_back(new_copy(stack_get(count_of(i))));
  auto n = static_cast<std::int32_t>(added.size());
  if (n > 0) {
    if (std::int64_t{a->fill} + n > highest_index()) refuse_slots(std::int64_t{a->fill} + n + 1);
    adopt_elements(a);
    array_unshift(a, count_of(n));
    for (std::int32_t k = 0; k < n; ++k) array_store(a, count_of(k), added[static_cast<std::size_t>(k)]);
  }
  return exit_number(f, static_cast<double>(a->fill) + 1);
}

// ---------------------------------------------------------------------------
// Values that script code sees as aliases: grep's `$_`, sort's `$a` and
// `$b`, a subroutine's `@_`.

// Gives up a reference taken with scalar_ref. When nobody else holds the
// scalar any more it becomes a temporary, freed when the statement ends.
void release_hold(ScalarValue* s) {
  if (!s || scalar_is_shared(s)) return;
  if (s->references > 0) {
    --s->references;
    return;
  }
  scalar_make_mortal(s);
}

namespace {

// A constant range (`1 .. 3`) is made once into a generated array that the
// node yields from then on: its elements are constants too.
bool is_constant_range(ExprNode* n) {
  if (node_op(n) != Op::ARRAY || node_count(n) < 1 || arg_kind(node_arg(n, 1)) != ArgKind::STAB) return false;
  Symbol* s = node_arg(n, 1).payload.symbol;
  return s && s->array_slot && symbol_name(s).substr(0, 5) == "_GEN_";
}

void collect_constants(const ExprArg& a, bool with_results, std::vector<const ScalarValue*>& out) {
  switch (arg_kind(a)) {
    case ArgKind::SINGLE:
      out.push_back(a.payload.scalar);
      return;
    case ArgKind::EXPR:
    case ArgKind::LEXPR: {
      ExprNode* n = a.payload.node;
      if (!n) return;
      if (is_constant_range(n)) {
        ArrayValue* range = node_arg(n, 1).payload.symbol->array_slot;
        for (std::int32_t i = 0; i <= range->fill; ++i) out.push_back(range->items[i]);
        return;
      }
      // an assignable result (substr's) stays an alias of what it names
      ScalarValue* result = node_result(n);
      if (with_results && result && !result->magic) out.push_back(result);
      for (int i = 1; i <= node_count(n); ++i) collect_constants(node_arg(n, i), with_results, out);
      return;
    }
    default:
      return;
  }
}

}  // namespace

Constants::Constants(const ExprArg* list, bool with_results) {
  if (list) collect_constants(*list, with_results, items);
  std::sort(items.begin(), items.end(), std::less<const ScalarValue*>());
}

bool Constants::contains(const ScalarValue* s) const {
  return std::binary_search(items.begin(), items.end(), s, std::less<const ScalarValue*>());
}

ScalarValue* aliasable(ScalarValue* v, const Constants& constants) {
  if (scalar_is_shared(v) || constants.contains(v)) return scalar_mortal(v);
  return v;
}

// ---------------------------------------------------------------------------
// grep.

namespace {

// The test of a grep: slot 1's expression, made once into a sub-node that
// the op evaluates itself.
ExprNode* grep_test(ExprNode* node) {
  ExprArg& a = node_arg(node, 1);
  if (arg_kind(a) != ArgKind::EXPR) {
    ensure_subnode(node, 1);
    ExprArg& inner = node_arg(a.payload.node, 1);
    inner.kind = static_cast<std::uint16_t>(inner.kind & ~kDontEvaluate);
  }
  a.kind = static_cast<std::uint16_t>(a.kind | kDontEvaluate);
  return a.payload.node;
}

}  // namespace

Count do_grep(EvalFrame& f) {
  std::int32_t m0 = f.marks[0], m1 = f.marks[1], m2 = f.marks[2];
  ExprNode* test = grep_test(f.node);
  Symbol* underscore = symbol_underscore();
  Constants constants(node_count(f.node) >= 2 ? &node_arg(f.node, 2) : nullptr);
  // the values $_ will alias; copies stand in for constants and holes
  Holds holds;
  for (std::int32_t j = m1 + 1; j <= m2; ++j) {
    ScalarValue* v = stack_get(count_of(j));
    v = v ? aliasable(v, constants) : scalar_mortal(&undefined_scalar);
    v->string_flags = static_cast<std::uint8_t>(v->string_flags & ~kTemporary);
    holds.hold(v);
  }
  SaveScope scope;
  save_scalar_ptr(&underscore->scalar_slot);
  save_long(&g_values.temporaries_base);
  g_values.temporaries_base = g_values.temporaries_top;
  std::int32_t kept = 0;
  for (ScalarValue* v : holds.values) {
    underscore->scalar_slot = v;
    Count top = evaluate(test, Context::Scalar, count_of(m2));
    if (top > m2 && scalar_true(value_at(m2 + 1))) stack_set(count_of(m0 + 1 + kept++), v);
  }
  scope.restore();
  if (f.context == Context::List) return count_of(m0 + kept);
  return exit_number(f, kept);
}

// ---------------------------------------------------------------------------
// reverse.

Count do_reverse(EvalFrame& f) {
  std::int32_t m1 = f.marks[1], m2 = f.marks[2];
  if (f.context == Context::List) {
    std::int32_t n = m2 - m1;
    std::vector<ScalarValue*> values;
    for (std::int32_t i = m2; i > m1; --i) values.push_back(stack_get(count_of(i)));
    for (std::int32_t k = 0; k < n; ++k) stack_set(count_of(m1 + k), values[static_cast<std::size_t>(k)]);
    return count_of(m2 - 1);
  }
  std::string text;
  if (m2 > m1) {
    std::string_view last = scalar_view(value_at(m2));
    text.assign(last.rbegin(), last.rend());
  }
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_bytes(f.target, text.data(), static_cast<std::uint32_t>(text.size()));
  set_magic(f.target);
  return exit_normal(f);
}

// ---------------------------------------------------------------------------
// sort.

namespace {

// A merge sort on the pointer run: it never reads outside the run, however
// inconsistent the answers of a script comparator are, and a comparator
// that leaves by an exception leaves nothing half-moved behind (the run is
// a private copy).
template <typename Compare>
void merge_sort(std::vector<ScalarValue*>& run, Compare compare) {
  std::size_t n = run.size();
  std::vector<ScalarValue*> scratch(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      std::size_t mid = lo + width < n ? lo + width : n;
      std::size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) scratch[k++] = compare(run[j], run[i]) < 0 ? run[j++] : run[i++];
      while (i < mid) scratch[k++] = run[i++];
      while (j < hi) scratch[k++] = run[j++];
    }
    run.swap(scratch);
  }
}

// The default order: bytes compared unsigned over the shorter length, the
// shorter string first when that much is equal.
int compare_bytes(ScalarValue* a, ScalarValue* b) {
  std::string_view x = scalar_view(a), y = scalar_view(b);
  std::size_t n = x.size() < y.size() ? x.size() : y.size();
  int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
  if (c) return c;
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Each nesting level of sort gets its own result stack for its comparator,
// kept for the next sort at that level.
struct SortState {
  ArrayValue** stacks = nullptr;  // one per level, made on first use
  std::uint32_t count = 0;
  std::uint32_t depth = 0;
};
SortState g_sort;

struct SortLevel {
  ArrayValue* stack;
  SortLevel() {
    if (g_sort.depth == g_sort.count) {
      std::uint32_t slots = g_sort.count + 1;
      g_sort.stacks = static_cast<ArrayValue**>(g_sort.stacks ? mem_realloc_slots(g_sort.stacks, slots)
                                                              : mem_alloc_slots(slots));
      auto* a = static_cast<ArrayValue*>(mem_alloc(sizeof(ArrayValue)));
      *a = ArrayValue{};  // borrows every entry
      g_sort.stacks[g_sort.count++] = a;
    }
    stack = g_sort.stacks[g_sort.depth];
    ++g_sort.depth;
  }
  SortLevel(const SortLevel&) = delete;
  SortLevel& operator=(const SortLevel&) = delete;
  ~SortLevel() { --g_sort.depth; }
};

// The comparator's answer: its number truncated to an integer, of which
// the mode's count width counts: the low 16 bits in the default mode (65535
// answers as -1 does, 65536 as 0), the low 32 bits in wide mode.
int answer_of(ScalarValue* v) { return double_to_count(scalar_number(v)); }

// Sorts the run with a script comparator: a block (run in `package`) or a
// subroutine's body, with `$a` and `$b` aliased to the two values. A body
// runs without a call of its own (no frame, `@_` stays the caller's), but
// counts as active while the sort uses it.
void sort_with_comparator(std::vector<ScalarValue*>& run, Command* block, SubroutineDef* sub, HashTable* package) {
  Holds holds;
  for (ScalarValue* v : run) holds.hold(v);
  SortLevel level;
  SaveScope scope;
  SubroutineInUse in_use(sub);
  save_array_ptr(&g_exec.stack);
  g_exec.stack = level.stack;
  save_long(&g_values.temporaries_base);
  g_values.temporaries_base = g_values.temporaries_top;
  SymbolTable* current = g_symbols.current_package;
  if (package) g_symbols.current_package = package;
  Symbol* a = symbol_lookup("a", lookup_flag::kCreate);
  Symbol* b = symbol_lookup("b", lookup_flag::kCreate);
  g_symbols.current_package = current;
  save_scalar_ptr(&a->scalar_slot);
  save_scalar_ptr(&b->scalar_slot);
  Command* body = block ? block : sub->body;
  merge_sort(run, [&](ScalarValue* x, ScalarValue* y) {
    a->scalar_slot = x;
    b->scalar_slot = y;
    cmd_exec(body, Context::Scalar, -1);
    int answer = answer_of(value_at(0));
    scalar_free_temporaries(g_values.temporaries_base);
    return answer;
  });
  scope.restore();
}

}  // namespace

Count do_sort(EvalFrame& f) {
  std::int32_t m1 = f.marks[1], m2 = f.marks[2];
  if (f.context != Context::List) {
    if (scalar_is_shared(f.target)) f.target = node_result(f.node);
    scalar_copy(f.target, &undefined_scalar);
    stack_set(count_of(m1), f.target);
    return count_of(m1);
  }
  // the comparator, read before the values move down over slot 1
  const ExprArg& a1 = node_arg(f.node, 1);
  Command* block = nullptr;
  Symbol* name = nullptr;
  if (arg_kind(a1) == ArgKind::CMD && (a1.kind & kDontEvaluate)) {
    block = a1.payload.cmd;
  } else if (arg_kind(a1) == ArgKind::WORD) {
    name = a1.payload.symbol;
  } else if (arg_kind(a1) != ArgKind::A_NULL) {
    std::string text(scalar_view(value_at(m1)));
    if (!text.empty()) name = symbol_lookup(text.c_str(), lookup_flag::kCreate);
  }
  // a comparator sees the values as $a and $b: constants are copied first
  bool aliased = block || name;
  Constants constants(aliased && node_count(f.node) >= 2 ? &node_arg(f.node, 2) : nullptr);
  std::vector<ScalarValue*> run;
  for (std::int32_t j = m1 + 1; j <= m2; ++j) {
    ScalarValue* v = stack_get(count_of(j));
    if (!v) continue;
    if (aliased) v = aliasable(v, constants);
    if (!scalar_is_shared(v)) {
      scalar_string(v);
      v->string_flags = static_cast<std::uint8_t>(v->string_flags & ~kTemporary);
    }
    run.push_back(v);
  }
  auto n = static_cast<std::int32_t>(run.size());
  if (n > 1) {
    SubroutineDef* sub = nullptr;
    if (name) {
      sub = name->sub_slot;
      if (!sub || !sub->body) {
        std::string text = "Undefined subroutine \"";
        std::string_view plain = symbol_name(name);
        text.append(plain.data(), plain.size());
        text += "\" in sort";
        fatal_error_text(text);
      }
    }
    if (block || sub) {
      HashTable* package = block ? (g_parser.current ? g_parser.current->package : nullptr) : name->package_slot;
      sort_with_comparator(run, block, sub, package);
    } else {
      merge_sort(run, compare_bytes);
    }
  }
  for (std::int32_t k = 0; k < n; ++k) stack_set(count_of(m1 + k), run[static_cast<std::size_t>(k)]);
  return count_of(m1 - 1 + n);
}

// ---------------------------------------------------------------------------
// Ranges and flip-flops.

namespace {

// The numeric range of x .. y, or the magic string range when x is a string
// that does not read as a number (or reads as one but begins with "0").
Count push_range(ScalarValue* x, ScalarValue* y, std::int32_t base) {
  bool numeric = x->number_valid || !(x->string_flags & kValid) ||
                 (scalar_looks_numeric(x) && !(x->length > 0 && x->buffer[0] == '0'));
  std::int32_t top = base;
  if (numeric) {
    std::int64_t i = double_to_count(scalar_number(x));
    std::int64_t m = double_to_count(scalar_number(y));
    if (m < i) return count_of(top);
    reserve_to(base + (m - i + 1));
    for (std::int64_t k = i; k <= m; ++k) {
      ++top;
      stack_set(count_of(top), scalar_make_mortal(scalar_make_number(static_cast<double>(k))));
    }
    return count_of(top);
  }
  ScalarValue* last = temp_copy(y);
  std::string_view end = scalar_view(last);
  ScalarValue* s = temp_copy(x);
  auto same = [&](ScalarValue* v) {
    std::string_view text = scalar_view(v);
    return text.size() == end.size() && std::memcmp(text.data(), end.data(), end.size()) == 0;
  };
  while (!s->number_valid && static_cast<std::size_t>(scalar_length(s)) <= end.size() && !same(s)) {
    top = push_value(top, s);
    s = temp_copy(s);
    scalar_increment(s);
  }
  if (same(s)) top = push_value(top, s);
  return count_of(top);
}

// Whether an operand of a flip-flop holds: a constant is compared with the
// line number of the last handle read, anything else is tested for truth.
bool flip_operand_true(ExprNode* node, int i, ScalarValue* value) {
  const ExprArg& a = node_arg(node, i);
  if (arg_kind(a) == ArgKind::SINGLE) {
    Symbol* handle = g_magic.last_read;
    if (!handle || !handle->io_slot) return false;
    // the constant is a count of the mode; the line counter keeps all its
    // 32 bits, so line 65539 is not line 3
    return std::int64_t{double_to_count(scalar_number(a.payload.scalar))} == std::int64_t{handle->io_slot->lines};
  }
  return scalar_true(value);
}

void move_dont_evaluate(ExprNode* node, int from, int to) {
  ExprArg& a = node_arg(node, from);
  ExprArg& b = node_arg(node, to);
  a.kind = static_cast<std::uint16_t>(a.kind & ~kDontEvaluate);
  b.kind = static_cast<std::uint16_t>(b.kind | kDontEvaluate);
}

Count flop_step(EvalFrame& f, ScalarValue* second) {
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_increment(f.target);
  if (flip_operand_true(f.node, 2, second)) {
    node_set_op(f.node, Op::FLIP);
    move_dont_evaluate(f.node, 1, 2);
    scalar_cat_bytes(f.target, "E0", 2);
  }
  return exit_normal(f);
}

Count flip_step(EvalFrame& f, ScalarValue* first) {
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  if (!flip_operand_true(f.node, 1, first)) {
    scalar_set_bytes(f.target, "", 0);
    return exit_normal(f);
  }
  scalar_set_number(f.target, 0);
  node_set_op(f.node, Op::FLOP);
  move_dont_evaluate(f.node, 2, 1);
  Count top = evaluate_slot_now(f.node, 2, f.marks[0] + 1);
  return flop_step(f, value_at(top));
}

}  // namespace

Count do_range(EvalFrame& f) {
  if (f.context != Context::List) fatal_error("panic: do_range");
  return push_range(value_at(f.marks[1]), value_at(f.marks[2]), f.marks[0]);
}

Count do_flip_or_range(EvalFrame& f) {
  ExprNode* node = f.node;
  if (f.context != Context::List) {
    node_set_op(node, Op::FLIP);
    return flip_step(f, value_at(f.marks[1]));
  }
  std::int32_t base = f.marks[0];
  ExprArg& a1 = node_arg(node, 1);
  ExprArg& a2 = node_arg(node, 2);
  if (arg_kind(a1) == ArgKind::SINGLE && arg_kind(a2) == ArgKind::SINGLE && node_count(node) >= 4) {
    // constant bounds: the range is made once, into an array the node yields
    // from now on
    Count top = push_range(a1.payload.scalar, a2.payload.scalar, base);
    Symbol* s = symbol_array(symbol_generate());
    ArrayValue* a = s->array_slot;
    for (std::int32_t i = base + 1; i <= top; ++i) array_push(a, new_copy(stack_get(count_of(i))));
    scalar_free(a1.payload.scalar);
    scalar_free(a2.payload.scalar);
    a1.kind = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ArgKind::STAB) | kDontEvaluate);
    a1.payload.symbol = s;
    a1.flags = 0;
    a1.length = 0;
    a2.kind = static_cast<std::uint16_t>(ArgKind::A_NULL);
    a2.payload.any = nullptr;
    a2.flags = 0;
    node->header.length = 1;
    node_set_op(node, Op::ARRAY);
    for (std::int32_t i = 0; i <= a->fill; ++i) stack_set(count_of(base + 1 + i), a->items[i]);
    return count_of(base + 1 + a->fill);
  }
  node_set_op(node, Op::RANGE);
  if (node_count(node) > 2) node->header.length = 2;
  a2.kind = static_cast<std::uint16_t>(a2.kind & ~kDontEvaluate);
  a2.flags = static_cast<std::uint16_t>(a2.flags & ~arg_flag::kListOk);
  Count top = evaluate_slot_now(node, 2, base + 1);
  return push_range(value_at(base + 1), value_at(top), base);
}

Count do_flip(EvalFrame& f) { return flip_step(f, value_at(f.marks[1])); }

Count do_flop(EvalFrame& f) { return flop_step(f, value_at(f.marks[2])); }

// ---------------------------------------------------------------------------
// keys, values, each, %hash.

namespace {

ScalarValue* key_scalar(const HashEntry* e) {
  StrLen length = 0;
  const char* key = hash_iter_key(e, &length);
  ScalarValue* s = scalar_new(0);
  scalar_set_bytes(s, length ? key : "", length);
  return scalar_make_mortal(s);
}

// The list of a hash's entries in its own order: keys, values or both.
Count hash_list(EvalFrame& f, bool keys, bool values) {
  HashTable* t = node_arg(f.node, 1).payload.symbol->hash_slot;
  std::int32_t top = f.marks[0];
  if (!t) return count_of(top);
  hash_iter_init(t);
  while (HashEntry* e = hash_iter_next(t)) {
    if (keys) top = push_value(top, key_scalar(e));
    if (values) top = push_value(top, scalar_mortal(hash_iter_value(t, e)));
  }
  return count_of(top);
}

Count keys_or_values(EvalFrame& f, bool keys) {
  if (f.context == Context::List) return hash_list(f, keys, !keys);
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_copy(f.target, &undefined_scalar);
  return exit_normal(f);
}

}  // namespace

Count do_keys(EvalFrame& f) { return keys_or_values(f, true); }
Count do_values(EvalFrame& f) { return keys_or_values(f, false); }

Count do_hash(EvalFrame& f) {
  if (f.context == Context::List) return hash_list(f, true, true);
  HashTable* t = node_arg(f.node, 1).payload.symbol->hash_slot;
  if (!t || !t->buckets || t->fill == 0) return exit_number(f, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(t->fill), static_cast<int>(t->max) + 1);
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_string(f.target, text);
  set_magic(f.target);
  return exit_normal(f);
}

Count do_each(EvalFrame& f) {
  HashTable* t = node_arg(f.node, 1).payload.symbol->hash_slot;
  HashEntry* e = t ? hash_iter_next(t) : nullptr;
  std::int32_t top = f.marks[0];
  if (!e) {
    // the end of the hash: the empty list, or undefined for a scalar
    if (f.context == Context::List) return count_of(top);
    return exit_undefined(f);
  }
  if (f.context == Context::List) top = push_value(top, key_scalar(e));
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_copy(f.target, hash_iter_value(t, e));
  set_magic(f.target);
  return push_value(top, f.target);
}

// ---------------------------------------------------------------------------
// defined and undef of arrays, hashes and subroutines.

namespace {

// The child node of a container's defined/undef, which must be an LEXPR.
ExprNode* container_child(EvalFrame& f, const char* message) {
  const ExprArg& a = node_arg(f.node, 1);
  if (arg_kind(a) != ArgKind::LEXPR || !a.payload.node) fatal_error("%s", message);
  return a.payload.node;
}

Symbol* child_symbol(ExprNode* child) { return node_count(child) >= 1 ? node_arg(child, 1).payload.symbol : nullptr; }

}  // namespace

Count do_defined_container(EvalFrame& f) {
  ExprNode* child = container_child(f, "Illegal argument to defined()");
  bool yes = false;
  switch (node_op(child)) {
    case Op::ARRAY:
    case Op::LARRAY:
    case Op::ASLICE:
    case Op::LASLICE: {
      Symbol* s = child_symbol(child);
      yes = s && s->array_slot && s->array_slot->max >= 0;
      break;
    }
    case Op::HASH:
    case Op::LHASH:
    case Op::HSLICE:
    case Op::LHSLICE: {
      Symbol* s = child_symbol(child);
      yes = s && s->hash_slot && s->hash_slot->buckets;
      break;
    }
    case Op::SUBR:
    case Op::DBSUBR: {
      Symbol* s = call_symbol(child);
      yes = s && s->sub_slot;
      break;
    }
    default:
      break;
  }
  return exit_number(f, yes ? 1 : 0);
}

Count do_undef_container(EvalFrame& f) {
  ExprNode* child = container_child(f, "Illegal argument to undef()");
  switch (node_op(child)) {
    case Op::ARRAY:
    case Op::LARRAY: {
      // emptied in place, storage and all: the record stays the symbol's,
      // so a call frame holding it as `@_` or a loop walking it never sees
      // it freed
      ArrayValue* a = symbol_array(child_symbol(child))->array_slot;
      adopt_elements(a);
      array_clear(a);
      mem_free(a->base);
      a->items = a->base = nullptr;
      a->max = a->fill = -1;
      break;
    }
    case Op::HASH:
    case Op::LHASH: {
      Symbol* s = child_symbol(child);
      if (symbol_is_main(s, "ENV")) env_clear();
      if (symbol_is_main(s, "SIG")) signal_reset_all();
      if (HashTable* t = s->hash_slot) {
        s->hash_slot = nullptr;
        // the file is emptied and let go with the table
        hash_clear(t, true);
        if (t->dbm) hash_dbm_close(t);
        hash_free(t, false);
      }
      break;
    }
    case Op::SUBR:
    case Op::DBSUBR: {
      Symbol* s = call_symbol(child);
      if (SubroutineDef* sub = s ? s->sub_slot : nullptr) {
        s->sub_slot = nullptr;
        subroutine_release(sub);
      }
      break;
    }
    default:
      fatal_error("Can't undefine that kind of object");
  }
  return exit_number(f, 0);
}
