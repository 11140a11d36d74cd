// exec/eval.cpp: the evaluator. `evaluate` runs one expression node: it
// evaluates the node's argument slots in order, each by its kind, pushing
// their values onto the result stack, and then computes the node's op from
// those values, here or in the op routine of the component that owns it.
//
// The result stack is one interpreter-wide array of borrowed scalar
// pointers. An evaluation is handed a base (the last slot it must leave
// alone), pushes its values at base + 1 onwards and returns the index of the
// last one; a scalar result always stands at base + 1. The stack's storage
// moves when it grows, and any nested evaluation can grow it, so everything
// here holds indices into it, never addresses.
//
// Each node owns one result scalar, reused by every evaluation. An lvalue
// slot makes its scalar the current target instead, so an op writes into
// the variable itself (`$x += 1`); the pre- and post-increment forms hand
// the node's own scalar back. Nodes rewrite themselves for good at their
// first evaluation (ASSIGN into SASSIGN, AASSIGN or LOCAL); the short-circuit
// ops re-evaluate a later slot as ITEM2/ITEM3 for one evaluation only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "exec/ops.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/pattern_ops.h"
#include "values/values.h"

namespace {

using arg_bits::kDontEvaluate;
using arg_bits::kKindMask;

// Labels of the loop-stack entries that are no loops: a subroutine body
// holding `return`, and the protection of eval, do FILE and require.
constexpr std::string_view kSubLabel = "_SUB_";
constexpr std::string_view kEvalLabel = "_EVAL_";

// The highest index the result stack can reach: its block is counted at
// four bytes a slot and must stay below the mode's allocation limit.
std::int64_t highest_stack_index() { return static_cast<std::int64_t>(g_width.allocation_limit / kSlotBytes) - 2; }
constexpr std::int32_t kStackHeadroom = 64;

constexpr char kAbortText[] = "abnormal program termination\n";


ArrayValue* result_stack() {
  if (!g_exec.stack) {
    auto* a = static_cast<ArrayValue*>(mem_alloc(sizeof(ArrayValue)));
    *a = ArrayValue{};  // borrows every entry: flags 0
    g_exec.stack = a;
  }
  return g_exec.stack;
}

// The string of a value (a key, a reset list), never without bytes to
// point at.
std::string_view string_of(ScalarValue* v) {
  // A key is mostly a string already: no call for it.
  if (v && v != &undefined_scalar && (v->string_flags & string_flag::kValid) && v->buffer)
    return {v->buffer, static_cast<std::size_t>(v->length)};
  std::string_view key = scalar_view(v);
  return key.data() ? key : std::string_view("", 0);
}

// A subscript: the count conversion of the value, minus `$[`, in the
// mode's width.
Count subscript_of(ScalarValue* v) {
  return count_of(std::int64_t{double_to_count(scalar_number(v))} - g_magic.array_base);
}

Count constant_subscript(const ExprArg& a) { return count_of(std::int64_t{a.length} - g_magic.array_base); }

ArrayValue* array_of(Symbol* s) { return symbol_array(s)->array_slot; }

// The slot's symbol of the aggregate ops (slot 1, left to the op).
Symbol* slot_symbol(const EvalFrame& f, int i) { return node_arg(f.node, i).payload.symbol; }

// The constant text of a slot left to the op (a label, a goto target);
// empty when the slot is missing or holds no constant.
std::string_view slot_constant(const EvalFrame& f, int i) {
  if (node_count(f.node) < i) return {};
  const ExprArg& a = node_arg(f.node, i);
  if (arg_kind(a) == ArgKind::SINGLE && a.payload.scalar) return scalar_view(a.payload.scalar);
  return scalar_view(value_at(count_of(f.base + i)));
}


void push(EvalFrame& f, ScalarValue* v) { f.top = stack_push(f.top, v); }

// The increment step: x becomes the current lvalue; a pre- or post-
// operation changes it and gives the target back to the node. The entry
// pushed (or, with `replace_top`, the entry at the top replaced) is x, or
// for a post-operation a temporary copy of its old value.
void lvalue_step(EvalFrame& f, std::uint16_t flags, ScalarValue* x, bool replace_top) {
  f.assigning = true;
  f.target = x;
  ScalarValue* entry = x;
  if (flags & (arg_flag::kPreIncrement | arg_flag::kPostIncrement)) {
    if (!(flags & arg_flag::kPreIncrement)) {
      // A lone `x++` in scalar context: the old value goes straight into
      // the node's result, which is where ITEM would copy it anyway.
      if (f.op == Op::ITEM && f.context == Context::Scalar && node_count(f.node) == 1) {
        entry = node_result(f.node);
        scalar_copy(entry, x);
      } else {
        entry = scalar_mortal(x);
      }
    }
    if (!scalar_is_shared(x)) {
      if (flags & arg_flag::kIncrement) {
        scalar_increment(x);
      } else {
        scalar_decrement(x);
      }
      set_magic(x);
    }
    f.target = node_result(f.node);
  }
  if (replace_top) {
    stack_set(f.top, entry);
  } else {
    push(f, entry);
  }
}

[[noreturn]] void non_creatable_index(Count index) {
  fatal_error("Assignment to non-creatable value, subscript %d", static_cast<int>(index));
}

// The key is written by its length: it may hold NUL bytes.
[[noreturn]] void non_creatable_key(std::string_view key) {
  std::string text = "Assignment to non-creatable value, subscript \"";
  text.append(key.data(), key.size());
  text += '"';
  fatal_error_text(text);
}

// Evaluates one argument slot onto the stack.
void evaluate_slot(EvalFrame& f, const ExprArg& a) {
  std::uint16_t code = a.kind & kKindMask;
  if ((a.kind & kDontEvaluate) || code >= static_cast<std::uint16_t>(ArgKind::COUNT_)) {
    push(f, &undefined_scalar);
    return;
  }
  switch (static_cast<ArgKind>(code)) {
    case ArgKind::A_NULL:
    case ArgKind::SPAT:
    case ArgKind::WORD:
    case ArgKind::COUNT_:
      // patterns and bare names are read from the payload by their ops
      push(f, &undefined_scalar);
      return;
    case ArgKind::EXPR:
      f.top = evaluate(a.payload.node, (a.flags & arg_flag::kListOk) ? Context::List : Context::Scalar, f.top);
      return;
    case ArgKind::CMD:
      f.top = cmd_exec(a.payload.cmd, f.context, f.top);
      return;
    case ArgKind::STAB:
      push(f, symbol_value(a.payload.symbol));
      return;
    case ArgKind::LVAL: {
      Symbol* s = a.payload.symbol;
      if (!s || !s->scalar_slot) fatal_error("panic: A_LVAL");
      lvalue_step(f, a.flags, symbol_value(s), false);
      return;
    }
    case ArgKind::SINGLE:
      push(f, a.payload.scalar);
      return;
    case ArgKind::DOUBLE:
      // The list of the compiled text is evaluated above the current top;
      // the values it leaves there are spliced in before anything else runs.
      if (!interpolate(f.target, a.payload.scalar, f.top)) scalar_set_bytes(f.target, "", 0);
      push(f, f.target);
      return;
    case ArgKind::READ:
    case ArgKind::INDREAD:
      f.top = do_line_input(f, a);
      return;
    case ArgKind::GLOB:
      f.top = do_glob_input(f, a);
      return;
    case ArgKind::BACKTICK:
      if (!interpolate(f.target, a.payload.scalar, f.top)) scalar_set_bytes(f.target, "", 0);
      f.top = do_command_output(f, f.target);
      return;
    case ArgKind::LEXPR:
      if (a.flags & arg_flag::kListOk) {
        f.top = evaluate(a.payload.node, Context::List, f.top);
        return;
      }
      f.top = evaluate(a.payload.node, Context::Scalar, f.top);
      lvalue_step(f, a.flags, value_at(f.top), true);
      return;
    case ArgKind::ARYLEN: {
      ArrayValue* array = array_of(a.payload.symbol);
      scalar_set_number(array->length_scalar, static_cast<double>(array->fill) + g_magic.array_base);
      push(f, array->length_scalar);
      return;
    }
    case ArgKind::LARYLEN: {
      ArrayValue* array = array_of(a.payload.symbol);
      ScalarValue* length = array->length_scalar;
      if (!length) fatal_error("panic: A_LEXPR");
      // a plain assignment overwrites it anyway
      if (f.op != Op::SASSIGN || (a.flags & (arg_flag::kPreIncrement | arg_flag::kPostIncrement))) {
        scalar_set_number(length, static_cast<double>(array->fill) + g_magic.array_base);
      }
      lvalue_step(f, a.flags, length, false);
      return;
    }
    case ArgKind::ARYSTAB:
      // a re-evaluated slot keeps its own subscript in its length field
      push(f, array_fetch(array_of(a.payload.symbol), constant_subscript(a), false));
      return;
    case ArgKind::LARYSTAB: {
      Count index = constant_subscript(a);
      ScalarValue* element = array_fetch(array_of(a.payload.symbol), index, true);
      if (element == &undefined_scalar) non_creatable_index(index);
      lvalue_step(f, a.flags, element, false);
      return;
    }
    case ArgKind::STAR: {
      // a glob value carries every kind of object
      Symbol* s = a.payload.symbol;
      symbol_array(s);
      symbol_hash(s);
      symbol_io(s);
      push(f, s->holder);
      return;
    }
    case ArgKind::LSTAR:
      f.assigning = true;
      f.target = a.payload.symbol->holder;
      push(f, f.target);
      return;
    case ArgKind::WANTARRAY:
      push(f, call_wants_list() ? &true_scalar : &false_scalar);
      return;
    case ArgKind::LENSTAB: {
      Symbol* s = a.payload.symbol;
      ScalarValue* v = s->scalar_slot;
      StrLen length = 0;
      if ((s->symbol_flags & symbol_flag::kMagicScalar) && v && v->magic) {
        length = magic_length(v->magic);
      } else if (scalar_defined(v)) {
        length = scalar_length(v);
      }
      scalar_set_number(f.target, length);
      push(f, f.target);
      return;
    }
  }
}

// Short-circuit: slot i is evaluated now as the only slot, with the stack
// back at the base; the op is ITEM2 or ITEM3 for the rest of this
// evaluation. In list context its values are the result, otherwise the
// last of them is copied into the target.
Count reevaluate(EvalFrame& f, int i, Op as) {
  f.op = as;
  f.top = f.base;
  ExprArg slot = node_arg(f.node, i);
  slot.kind = static_cast<std::uint16_t>(slot.kind & ~kDontEvaluate);
  if (f.context == Context::List) slot.flags = static_cast<std::uint16_t>(slot.flags | arg_flag::kListOk);
  evaluate_slot(f, slot);
  for (Count& mark : f.marks) mark = f.top;
  f.marks[0] = f.base;
  if (f.context == Context::List) return exit_list(f);
  ScalarValue* last = f.top > f.base ? value_at(f.top) : &undefined_scalar;
  if (last != f.target) scalar_copy(f.target, last);
  set_magic(f.target);
  return exit_normal(f);
}

// AND and OR: `decided` says the first value settles the answer itself.
Count short_circuit(EvalFrame& f, bool decided) {
  ScalarValue* first = value_at(count_of(f.base + 1));
  if (!decided) return reevaluate(f, 2, Op::ITEM2);
  if (f.assigning) {
    scalar_copy(f.target, first);
    set_magic(f.target);
  } else {
    f.target = first;
  }
  return exit_normal(f);
}

// ITEM in scalar context and SCALAR: the first value, copied into the target.
// A bare `scalar` has no operand: its value is undefined. (The slot above
// the base belongs to no one then; it may still point at a temporary of an
// earlier statement that is gone.)
Count first_value(EvalFrame& f) {
  ScalarValue* first = node_count(f.node) > 0 ? value_at(count_of(f.base + 1)) : &undefined_scalar;
  if (first != f.target) scalar_copy(f.target, first);
  set_magic(f.target);
  return exit_normal(f);
}

// An assignment made of one slot (an lvalue operand turned into an
// assignment, as a bare local(...) is) has an empty right side.
Count assign_scalar(EvalFrame& f) {
  ScalarValue* value = node_count(f.node) >= 2 ? value_at(count_of(f.base + 2)) : &undefined_scalar;
  if (scalar_is_shared(f.target)) f.target = node_result(f.node);
  if (value != f.target) scalar_copy(f.target, value);
  set_magic(f.target);
  return exit_normal(f);
}

// DEFINED and UNDEF of a scalar: the current lvalue is the first value.
Count undefine(EvalFrame& f) {
  ScalarValue* x = value_at(count_of(f.base + 1));
  Symbol* underscore = symbol_lookup("_", 0);
  bool default_variable = underscore && underscore->scalar_slot == x;
  if (!scalar_is_shared(x) && !default_variable) {
    scalar_grow(x, 0);  // leaves the offset state: the buffer is its allocation again
    if (x->buffer && x->capacity) mem_free(x->buffer);
    x->buffer = nullptr;
    x->capacity = 0;
    x->length = 0;
    x->string_flags = 0;
    x->number_valid = 0;
    x->glob = false;
    set_magic(x);
  }
  return exit_undefined(f);
}

// The hash of an element op's symbol for reading: a missing hash is empty.
HashTable* hash_to_read(Symbol* s) { return s->hash_slot; }

// LHELEM: an element to assign, created on demand, with the magic that
// makes stores into %ENV, %SIG, DBM files and the debugger's line arrays
// take effect.
Count assignable_hash_element(EvalFrame& f) {
  Symbol* s = slot_symbol(f, 1);
  HashTable* table = symbol_hash(s)->hash_slot;
  std::string_view key = string_of(value_at(count_of(f.base + 2)));
  StrLen key_length = static_cast<StrLen>(key.size());
  ScalarValue* element = hash_fetch(table, key.data(), key_length, true);
  if (!element || element == &undefined_scalar) non_creatable_key(key);
  // This runs for every element assigned: the name's first byte settles
  // most hashes without comparing the name.
  int kind = table->dbm ? 'D' : 0;
  const std::string_view name = symbol_name(s);
  if (!name.empty() && (name[0] == 'E' || name[0] == 'S' || name[0] == '_')) {
    const bool in_main = s->package_slot == g_symbols.main_table;
    if (in_main && name == "ENV") {
      kind = 'E';
    } else if (in_main && name == "SIG") {
      kind = 'S';
    } else if (!kind && name.substr(0, 2) == "_<") {
      kind = 'L';
    }
  }
  if (kind) scalar_attach_magic(element, s, kind, key.data(), key_length);
  f.target = element;
  return exit_normal(f);
}

Count delete_element(EvalFrame& f) {
  Symbol* s = slot_symbol(f, 1);
  std::string_view key = string_of(value_at(count_of(f.base + 2)));
  ScalarValue* deleted = hash_delete(hash_to_read(s), key.data(), static_cast<StrLen>(key.size()));
  if (symbol_is_main(s, "ENV")) env_set(key, nullptr, 0);
  if (!deleted) return exit_undefined(f);
  f.target = deleted;
  return exit_normal(f);
}

// `%h` in scalar context: 0 while no bucket is in use, else "used/buckets".
Count hash_in_scalar(EvalFrame& f) {
  HashTable* table = hash_to_read(slot_symbol(f, 1));
  if (!table || !table->buckets || table->fill == 0) return exit_number(f, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(table->fill), static_cast<int>(table->max) + 1);
  scalar_set_string(f.target, text);
  set_magic(f.target);
  return exit_normal(f);
}

// PUSH and UNSHIFT of exactly one value; more values go to the list
// operators.
Count push_one(EvalFrame& f) {
  if (f.top - f.marks[1] != 1) return do_push(f);
  ScalarValue* copy = scalar_new(0);
  scalar_copy(copy, stack_get(f.top));
  array_push(array_of(slot_symbol(f, 1)), copy);
  f.target = copy;
  return exit_normal(f);
}

Count unshift_one(EvalFrame& f) {
  if (f.top - f.marks[1] != 1) return do_unshift(f);
  ArrayValue* array = array_of(slot_symbol(f, 1));
  ScalarValue* copy = scalar_new(0);
  scalar_copy(copy, stack_get(f.top));
  array_unshift(array, 1);
  array_store(array, 0, copy);
  return exit_number(f, static_cast<double>(array->fill) + 1);
}

// POP and SHIFT: the element leaves the array; when the array owned it, it
// lives on as a temporary until the statement ends.
Count take_element(EvalFrame& f, bool from_end) {
  ArrayValue* array = array_of(slot_symbol(f, 1));
  if (array->fill < 0) return exit_undefined(f);
  bool owned = (array->flags & array_flag::kOwnsElements) || (from_end ? array->fill : 0) >= array->borrowed;
  ScalarValue* element = from_end ? array_pop(array) : array_shift(array);
  if (!element) return exit_undefined(f);
  if (owned) scalar_make_mortal(element);
  f.target = element;
  return exit_normal(f);
}

// A loop-stack entry that is a loop or bare block of the script.
bool is_loop_entry(const LoopEntry& e) {
  std::string_view label = e.label ? std::string_view(e.label) : std::string_view();
  return label != kSubLabel && label != kEvalLabel;
}

bool entry_matches(const LoopEntry& e, std::string_view label, bool internal) {
  if (!e.label) return false;
  if (internal) return label == e.label;
  return is_loop_entry(e) && label == e.label;
}

}  // namespace

// Finds the entry that loop control resumes: the innermost loop without a
// label, else the innermost entry with the label (user labels never name
// the internal entries). The entries above it are dropped.
Count find_loop_entry(std::string_view label, bool labelled, bool internal) {
  for (std::int32_t i = g_exec.loop_top; i >= 0; --i) {
    const LoopEntry& e = g_exec.loops[i];
    if (labelled ? entry_matches(e, label, internal) : is_loop_entry(e)) {
      g_exec.loop_top = count_of(i);
      return count_of(i);
    }
  }
  if (internal && label == kSubLabel) fatal_error("Can't return outside a subroutine");
  if (!labelled) fatal_error("Bad label: %s", "<null>");
  std::string text = "Bad label: ";
  text.append(label.data(), label.size());
  fatal_error_text(text);
}

namespace {

[[noreturn]] void loop_control(EvalFrame& f) {
  bool labelled = node_count(f.node) >= 1;
  std::string_view label = labelled ? slot_constant(f, 1) : std::string_view();
  Count entry = find_loop_entry(label, labelled, false);
  throw LoopResume{entry, static_cast<int>(f.op)};
}

// RETURN: the values go to the subroutine's caller through the last-
// statement registers, and the "_SUB_" entry is resumed as by `last`. A
// call made in list context gets the values of slot 2 moved down to the
// entry's stack position; any other gets a copy of the last one.
[[noreturn]] void return_from_sub(EvalFrame& f) {
  Count entry = find_loop_entry(kSubLabel, true, true);
  Count first = count_of(f.marks[1] + 1);
  Count count = count_of(f.marks[2] - f.marks[1]);
  if (call_wants_list()) {
    g_exec.last_value = nullptr;
    g_exec.last_count = count;
    Count to = g_exec.loops[entry].stack_position;
    for (Count k = 0; k < count; ++k) stack_set(count_of(to + 1 + k), scalar_mortal(value_at(count_of(first + k))));
  } else {
    g_exec.last_value = scalar_mortal(count > 0 ? value_at(f.marks[2]) : &undefined_scalar);
    g_exec.last_count = 0;
  }
  throw LoopResume{entry, static_cast<int>(Op::LAST)};
}

void set_goto_target(std::string_view label) {
  mem_free(g_exec.goto_target);
  g_exec.goto_target = label.empty() ? nullptr : save_bytes(label.data(), static_cast<std::uint32_t>(label.size()));
}

// The run-time abort: its message straight to descriptor 2 and status 3,
// leaving every buffered stream unflushed.
[[noreturn]] void abort_program() {
  plat_write(2, kAbortText, sizeof kAbortText - 1);
  plat_terminals_restore();
  std::_Exit(3);
}

// DIE and WARN: one value is the message itself; several are joined with
// nothing between them (slot 1 is left unevaluated, so the separator at
// mark 1 is the undefined scalar).
std::string_view user_message(EvalFrame& f, std::string_view fallback) {
  ScalarValue* message;
  if (f.marks[2] - f.marks[1] == 1) {
    message = value_at(f.marks[2]);
  } else {
    join_stack(f.target, stack_get(f.marks[1]), count_of(f.marks[1] + 1), f.marks[2]);
    message = f.target;
  }
  std::string_view text = scalar_view(message);
  return text.empty() ? fallback : text;
}

[[noreturn]] void exit_with_status(EvalFrame& f) {
  int status = node_count(f.node) >= 1 ? double_to_count(scalar_number(value_at(count_of(f.base + 1)))) : 0;
  exit_program(status & 0xff);
}

Count reset(EvalFrame& f) {
  std::string text;
  if (node_count(f.node) >= 1) {
    std::string_view v = string_of(value_at(count_of(f.base + 1)));
    text.assign(v.data(), v.size());
  }
  Command* statement = g_parser.current;
  SymbolTable* package = statement && statement->package ? statement->package : g_symbols.main_table;
  // Without a text, reset makes the package's ?pattern? operators match once again.
  if (text.empty())
    pattern_reset_once(package);
  else
    reset_variables(text.c_str(), package);
  return exit_number(f, 1);
}

// eval, do FILE and require: the text or file name is the first value, or
// `$_` when there is none.
ScalarValue* code_text(const EvalFrame& f) {
  if (node_count(f.node) >= 1 && arg_kind(node_arg(f.node, 1)) != ArgKind::A_NULL) {
    return value_at(count_of(f.base + 1));
  }
  return symbol_value(symbol_underscore());
}

SymbolTable* statement_package() {
  Command* statement = g_parser.current;
  return statement && statement->package ? statement->package : g_symbols.current_package;
}

// `eval` of a constant text compiles it once: the node becomes a TRY of the
// compiled statements. A nested evaluation of the same node may have done
// so already; then the newer tree is not needed.
Count eval_once(EvalFrame& f) {
  Command* tree = nullptr;
  Count top = run_code(code_text(f), Op::EVAL, statement_package(), &tree, f.context, f.marks);
  if (!tree) return top;
  ExprArg& slot = node_arg(f.node, 1);
  if (node_op(f.node) != Op::EVALONCE || arg_kind(slot) != ArgKind::SINGLE) {
    stmt_list_free(tree);
    return top;
  }
  scalar_free(slot.payload.scalar);
  slot.payload.cmd = tree;
  slot.kind = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ArgKind::CMD) | kDontEvaluate);
  node_set_op(f.node, Op::TRY);
  return top;
}

// The op phase. One case per op; ops that belong to other components call
// their routines.
Count compute(EvalFrame& f) {
  switch (f.op) {
    // values and lists
    case Op::NULL_:
    case Op::COUNT_:
      return exit_normal(f);
    case Op::ITEM:
      return f.context == Context::List ? exit_list(f) : first_value(f);
    case Op::SCALAR:
      return first_value(f);
    case Op::ITEM2:
    case Op::ITEM3:
      if (f.context == Context::List) return exit_list(f);
      if (f.top > f.base && value_at(f.top) != f.target) scalar_copy(f.target, value_at(f.top));
      set_magic(f.target);
      return exit_normal(f);
    case Op::LIST:
      if (f.context == Context::List) return exit_list(f);
      stack_set(count_of(f.base + 1), f.top > f.base ? value_at(f.top) : &undefined_scalar);
      return count_of(f.base + 1);
    case Op::COMMA:
      if (f.context == Context::List) return exit_list(f);
      stack_set(count_of(f.base + 1), value_at(count_of(f.base + 2)));
      return count_of(f.base + 1);
    case Op::RCAT:
      // the line-input slot has appended to the variable already
      set_magic(f.target);
      return exit_normal(f);

    // short-circuit ops
    case Op::AND:
      return short_circuit(f, !scalar_true(value_at(count_of(f.base + 1))));
    case Op::OR:
      return short_circuit(f, scalar_true(value_at(count_of(f.base + 1))));
    case Op::COND_EXPR:
      return scalar_true(value_at(count_of(f.base + 1))) ? reevaluate(f, 2, Op::ITEM2) : reevaluate(f, 3, Op::ITEM3);

    // assignment
    case Op::ASSIGN:
      // rewritten at entry; a node never reaches here as ASSIGN
      return exit_normal(f);
    case Op::SASSIGN:
      return assign_scalar(f);
    case Op::AASSIGN:
      return do_aassign(f);
    case Op::LOCAL:
      return do_local(f);
    case Op::LARRAY:
    case Op::LHASH:
      list_marker_make(f.target, slot_symbol(f, 1), f.op == Op::LHASH);
      return exit_normal(f);

    // operand-modifying ops
    case Op::DEFINED:
      if (node_count(f.node) >= 1 && (node_arg(f.node, 1).kind & kDontEvaluate)) return do_defined_container(f);
      return scalar_defined(value_at(count_of(f.base + 1))) ? exit_yes(f) : exit_no(f);
    case Op::UNDEF:
      if (node_count(f.node) >= 1 && (node_arg(f.node, 1).kind & kDontEvaluate)) return do_undef_container(f);
      return undefine(f);

    // arrays and hashes
    case Op::ARRAY: {
      ArrayValue* array = array_of(slot_symbol(f, 1));
      std::int64_t n = std::int64_t{array->fill} + 1;
      if (f.context != Context::List) return exit_number(f, static_cast<double>(n));
      std::int64_t last = std::int64_t{f.base} + n;
      const std::int64_t highest = highest_stack_index();
      stack_reserve(count_of(last > highest ? highest + 1 : last));
      for (std::int64_t i = 0; i < n; ++i) stack_set(count_of(f.base + 1 + i), array->items[i]);
      return count_of(last);
    }
    case Op::AELEM:
      f.target = array_fetch(array_of(slot_symbol(f, 1)), subscript_of(value_at(count_of(f.base + 2))), false);
      return exit_normal(f);
    case Op::LAELEM: {
      Count index = subscript_of(value_at(count_of(f.base + 2)));
      ScalarValue* element = array_fetch(array_of(slot_symbol(f, 1)), index, true);
      if (element == &undefined_scalar) non_creatable_index(index);
      f.target = element;
      return exit_normal(f);
    }
    case Op::HASH:
      return f.context == Context::List ? do_hash(f) : hash_in_scalar(f);
    case Op::HELEM: {
      std::string_view key = string_of(value_at(count_of(f.base + 2)));
      f.target = hash_fetch(hash_to_read(slot_symbol(f, 1)), key.data(), static_cast<StrLen>(key.size()), false);
      return exit_normal(f);
    }
    case Op::LHELEM:
      return assignable_hash_element(f);
    case Op::DELETE:
      return delete_element(f);
    case Op::PUSH:
      return push_one(f);
    case Op::POP:
      return take_element(f, true);
    case Op::SHIFT:
      return take_element(f, false);
    case Op::UNSHIFT:
      return unshift_one(f);

    // loop control and exits
    case Op::NEXT:
    case Op::LAST:
    case Op::REDO:
      loop_control(f);
    case Op::RETURN:
      return_from_sub(f);
    case Op::GOTO:
      set_goto_target(slot_constant(f, 1));
      throw GotoRestart{};
    case Op::DUMP:
      set_goto_target(slot_constant(f, 1));
      abort_program();
    case Op::EXIT:
      exit_with_status(f);
    case Op::DIE:
      fatal_error_text(user_message(f, "Died"));
    case Op::WARN:
      emit_warning_text(user_message(f, "Warning: something's wrong"));
      return exit_yes(f);
    case Op::RESET:
      return reset(f);

    // list operators
    case Op::LSLICE:
      return do_lslice(f);
    case Op::ASLICE:
      return do_aslice(f);
    case Op::HSLICE:
      return do_hslice(f);
    case Op::LASLICE:
      return do_laslice(f);
    case Op::LHSLICE:
      return do_lhslice(f);
    case Op::SPLICE:
      return do_splice(f);
    case Op::GREP:
      return do_grep(f);
    case Op::REVERSE:
      return do_reverse(f);
    case Op::SORT:
      return do_sort(f);
    case Op::RANGE:
      return do_range(f);
    case Op::FLIP_OR_RANGE:
      return do_flip_or_range(f);
    case Op::FLIP:
      return do_flip(f);
    case Op::FLOP:
      return do_flop(f);
    case Op::KEYS:
      return do_keys(f);
    case Op::VALUES:
      return do_values(f);
    case Op::EACH:
      return do_each(f);
    case Op::JOIN:
      return do_join(f);

    // scalar operators
    case Op::POW:
      return do_pow(f);
    case Op::MULTIPLY:
      return do_multiply(f);
    case Op::DIVIDE:
      return do_divide(f);
    case Op::MODULO:
      return do_modulo(f);
    case Op::ADD:
      return do_add(f);
    case Op::SUBTRACT:
      return do_subtract(f);
    case Op::LEFT_SHIFT:
      return do_left_shift(f);
    case Op::RIGHT_SHIFT:
      return do_right_shift(f);
    case Op::LT:
      return do_lt(f);
    case Op::GT:
      return do_gt(f);
    case Op::LE:
      return do_le(f);
    case Op::GE:
      return do_ge(f);
    case Op::EQ:
      return do_eq(f);
    case Op::NE:
      return do_ne(f);
    case Op::NCMP:
      return do_ncmp(f);
    case Op::BIT_AND:
      return do_bit_and(f);
    case Op::XOR:
      return do_xor(f);
    case Op::BIT_OR:
      return do_bit_or(f);
    case Op::NEGATE:
      return do_negate(f);
    case Op::NOT:
      return do_not(f);
    case Op::COMPLEMENT:
      return do_complement(f);
    case Op::CONCAT:
      return do_concat(f);
    case Op::REPEAT:
      return do_repeat(f);
    case Op::SLT:
      return do_slt(f);
    case Op::SGT:
      return do_sgt(f);
    case Op::SLE:
      return do_sle(f);
    case Op::SGE:
      return do_sge(f);
    case Op::SEQ:
      return do_seq(f);
    case Op::SNE:
      return do_sne(f);
    case Op::SCMP:
      return do_scmp(f);
    case Op::LENGTH:
      return do_length(f);
    case Op::SUBSTR:
      return do_substr(f);
    case Op::INDEX:
      return do_index(f);
    case Op::RINDEX:
      return do_rindex(f);
    case Op::ORD:
      return do_ord(f);
    case Op::HEX:
      return do_hex(f);
    case Op::OCT:
      return do_oct(f);
    case Op::INT:
      return do_int(f);
    case Op::ATAN2:
      return do_atan2(f);
    case Op::SIN:
      return do_sin(f);
    case Op::COS:
      return do_cos(f);
    case Op::EXP:
      return do_exp(f);
    case Op::LOG:
      return do_log(f);
    case Op::SQRT:
      return do_sqrt(f);
    case Op::RAND:
      return do_rand(f);
    case Op::SRAND:
      return do_srand(f);
    case Op::TIME:
      return do_time(f);
    case Op::TIMES:
      return do_times(f);
    case Op::LOCALTIME:
      return do_localtime(f);
    case Op::GMTIME:
      return do_gmtime(f);
    case Op::SLEEP:
      return do_sleep(f);
    case Op::CRYPT:
      return do_crypt(f);

    // run-time compilation
    case Op::EVAL:
    case Op::DOFILE:
    case Op::REQUIRE:
      return run_code(code_text(f), f.op, statement_package(), nullptr, f.context, f.marks);
    case Op::EVALONCE:
      return eval_once(f);
    case Op::TRY:
      return run_block(node_arg(f.node, 1).payload.cmd, f.context, f.marks);

    // pattern operators
    case Op::MATCH:
    case Op::NMATCH:
      return do_match(f);
    case Op::SUBST:
    case Op::NSUBST:
      return do_subst(f);
    case Op::STUDY:
      return do_study(f);
    case Op::SPLIT:
      return do_split(f);
    case Op::TRANS:
    case Op::NTRANS:
      return do_trans(f);

    // string built-ins
    case Op::CHOP:
      return do_chop(f);
    case Op::SPRINTF:
      return do_sprintf(f);
    case Op::PACK:
      return do_pack(f);
    case Op::UNPACK:
      return do_unpack(f);
    case Op::VEC:
      return do_vec(f);

    // subroutine calls
    case Op::SUBR:
    case Op::DBSUBR:
      return do_subr(f);
    case Op::CALLER:
      return do_caller(f);

    // input/output and system operators
    case Op::SELECT:
      return do_select(f);
    case Op::DBMOPEN:
      return do_dbmopen(f);
    case Op::DBMCLOSE:
      return do_dbmclose(f);
    case Op::OPEN:
      return do_open(f);
    case Op::CLOSE:
      return do_close(f);
    case Op::PRINT:
    case Op::PRINTF:
      return do_print(f);
    case Op::CHDIR:
      return do_chdir(f);
    case Op::EOF_:
      return do_eof(f);
    case Op::GETC:
      return do_getc(f);
    case Op::TELL:
      return do_tell(f);
    case Op::RECV:
    case Op::READ:
    case Op::SYSREAD:
      return do_read(f);
    case Op::SYSWRITE:
    case Op::SEND:
      return do_syswrite(f);
    case Op::SEEK:
      return do_seek(f);
    case Op::TRUNCATE:
      return do_truncate(f);
    case Op::UNLINK:
    case Op::CHMOD:
    case Op::UTIME:
      return do_file_list(f);
    case Op::RENAME:
      return do_rename(f);
    case Op::MKDIR:
      return do_mkdir(f);
    case Op::RMDIR:
      return do_rmdir(f);
    case Op::FILENO:
      return do_fileno(f);
    case Op::OPENDIR:
      return do_opendir(f);
    case Op::READDIR:
      return do_readdir(f);
    case Op::TELLDIR:
      return do_telldir(f);
    case Op::SEEKDIR:
      return do_seekdir(f);
    case Op::REWINDDIR:
      return do_rewinddir(f);
    case Op::CLOSEDIR:
      return do_closedir(f);
    case Op::BINMODE:
      return do_binmode(f);
    case Op::FCNTL:
    case Op::SYSIOCTL:
      return do_control(f);
    case Op::SYSTEM:
    case Op::EXEC:
      return do_run_program(f);
    case Op::LSTAT:
    case Op::STAT:
      return do_stat(f);
    case Op::FTRREAD:
    case Op::FTRWRITE:
    case Op::FTREXEC:
    case Op::FTEREAD:
    case Op::FTEWRITE:
    case Op::FTEEXEC:
    case Op::FTIS:
    case Op::FTEOWNED:
    case Op::FTROWNED:
    case Op::FTZERO:
    case Op::FTSIZE:
    case Op::FTMTIME:
    case Op::FTATIME:
    case Op::FTCTIME:
    case Op::FTSOCK:
    case Op::FTCHR:
    case Op::FTBLK:
    case Op::FTFILE:
    case Op::FTDIR:
    case Op::FTPIPE:
    case Op::FTLINK:
    case Op::FTSUID:
    case Op::FTSGID:
    case Op::FTSVTX:
    case Op::FTTTY:
    case Op::FTTEXT:
    case Op::FTBINARY:
      return do_file_test(f);
    case Op::WRITE:
      return do_write(f);
    case Op::VEXA_INIT:
      return do_vexa_init(f);
    case Op::VEXA_SEND:
      return do_vexa_send(f);
    case Op::VEXA_RECV:
      return do_vexa_recv(f);
    case Op::VEXA_LOG:
      return do_vexa_log(f);
    case Op::VEXA_GETCD:
      return do_vexa_getcd(f);

    // functions the platform the system was made for does not offer
    case Op::ALARM:
    case Op::FORK:
    case Op::WAIT:
    case Op::WAITPID:
    case Op::CHOWN:
    case Op::KILL:
    case Op::UMASK:
    case Op::MSGGET:
    case Op::SHMGET:
    case Op::SEMGET:
    case Op::MSGCTL:
    case Op::SHMCTL:
    case Op::SEMCTL:
    case Op::MSGSND:
    case Op::MSGRCV:
    case Op::SEMOP:
    case Op::SHMREAD:
    case Op::SHMWRITE:
    case Op::LINK:
    case Op::SYMLINK:
    case Op::READLINK:
    case Op::GETPPID:
    case Op::GETPGRP:
    case Op::SETPGRP:
    case Op::GETPRIORITY:
    case Op::SETPRIORITY:
    case Op::CHROOT:
    case Op::FLOCK:
    case Op::PIPE:
    case Op::SOCKET:
    case Op::BIND:
    case Op::CONNECT:
    case Op::LISTEN:
    case Op::ACCEPT:
    case Op::GHBYNAME:
    case Op::GHBYADDR:
    case Op::GHOSTENT:
    case Op::GNBYNAME:
    case Op::GNBYADDR:
    case Op::GNETENT:
    case Op::GPBYNAME:
    case Op::GPBYNUMBER:
    case Op::GPROTOENT:
    case Op::GSBYNAME:
    case Op::GSBYPORT:
    case Op::GSERVENT:
    case Op::SHOSTENT:
    case Op::SNETENT:
    case Op::SPROTOENT:
    case Op::SSERVENT:
    case Op::EHOSTENT:
    case Op::ENETENT:
    case Op::EPROTOENT:
    case Op::ESERVENT:
    case Op::SOCKPAIR:
    case Op::SHUTDOWN:
    case Op::GSOCKOPT:
    case Op::SSOCKOPT:
    case Op::GETSOCKNAME:
    case Op::GETPEERNAME:
    case Op::SSELECT:
    case Op::GPWNAM:
    case Op::GPWUID:
    case Op::GPWENT:
    case Op::SPWENT:
    case Op::EPWENT:
    case Op::GGRNAM:
    case Op::GGRGID:
    case Op::GGRENT:
    case Op::SGRENT:
    case Op::EGRENT:
    case Op::GETLOGIN:
    case Op::SYSCALL:
      return do_unavailable(f);
  }
  fatal_error("panic: evaluate");
}

}  // namespace

InterpValues evaluate_list(ExprNode* list, Count base) {
  Count top = evaluate(list, Context::List, base);
  for (Count i = count_of(base + 1); i <= top; ++i) {
    if (!stack_get(i)) stack_set(i, &undefined_scalar);
  }
  if (top <= base) return InterpValues{};
  return InterpValues{g_exec.stack->items + base + 1, count_of(top - base)};
}

void stack_grow(Count needed_top) {
  ArrayValue* s = result_stack();
  if (needed_top <= s->max) return;
  std::size_t slot = sizeof(ScalarValue*);
  if (s->items != s->base) {
    // front room goes back to the top end first
    Count room = count_of(s->items - s->base);
    std::memmove(s->base, s->items, (static_cast<std::size_t>(s->max) + 1) * slot);
    std::memset(s->base + s->max + 1, 0, static_cast<std::size_t>(room) * slot);
    s->items = s->base;
    s->max = count_of(s->max + room);
    if (needed_top <= s->max) return;
  }
  std::int64_t want = std::int64_t{needed_top} + kStackHeadroom + s->max / 2;
  const std::int64_t highest = highest_stack_index();
  if (want > highest) want = needed_top > highest ? needed_top : highest;
  // a block past the limit is refused by the allocator, ending the program
  auto slots = static_cast<std::uint64_t>(want) + 1;
  auto* block = static_cast<ScalarValue**>(s->base ? mem_realloc_slots(s->base, slots) : mem_alloc_slots(slots));
  std::memset(block + s->max + 1, 0, static_cast<std::size_t>(want - s->max) * slot);
  s->items = s->base = block;
  s->max = count_of(want);
}

ScalarValue* slot_last_value(const EvalFrame& f, int k) {
  return f.marks[k] > f.marks[k - 1] ? value_at(f.marks[k]) : &undefined_scalar;
}

void stack_index_fault(Count index) { fatal_error("panic: result stack index %d", static_cast<int>(index)); }

void set_magic(ScalarValue* s) {
  if (s && s->magic && !scalar_is_shared(s)) magic_store(s->magic, s);
}

Count exit_normal(EvalFrame& f) {
  stack_set(f.base + 1, f.target ? f.target : &undefined_scalar);
  return f.base + 1;
}

Count exit_number(EvalFrame& f, double value) {
  if (!f.target || scalar_is_shared(f.target)) f.target = node_result(f.node);
  scalar_set_number(f.target, value);
  set_magic(f.target);
  return exit_normal(f);
}

Count exit_yes(EvalFrame& f) {
  stack_set(f.base + 1, &true_scalar);
  return f.base + 1;
}

Count exit_no(EvalFrame& f) {
  stack_set(f.base + 1, &false_scalar);
  return f.base + 1;
}

Count exit_undefined(EvalFrame& f) {
  stack_set(f.base + 1, &undefined_scalar);
  return f.base + 1;
}

Count exit_list(EvalFrame& f) { return f.top; }

Count evaluate(ExprNode* node, Context context, Count base) {
  if (!node) return stack_push(base, &undefined_scalar);
  DepthGuard depth;
  EvalFrame f;
  f.node = node;
  f.context = context;
  f.base = base;
  f.top = base;
  f.target = node_result(node);
  if (node_op(node) == Op::ASSIGN) {
    // the assignment's form is known once: a list on the left makes it a
    // list assignment (LOCAL when nothing is assigned)
    Op form = Op::SASSIGN;
    if (node_count(node) >= 1 && (node_arg(node, 1).flags & arg_flag::kListOk)) {
      form = node_count(node) == 1 ? Op::LOCAL : Op::AASSIGN;
    }
    node_set_op(node, form);
  }
  f.op = node_op(node);
  if (static_cast<std::uint16_t>(f.op) >= static_cast<std::uint16_t>(Op::COUNT_)) f.op = Op::COUNT_;
  Count n = node_count(node);
  stack_reserve(base + n);
  f.marks[0] = base;
  for (Count i = 1; i <= n; ++i) {
    evaluate_slot(f, node_arg(node, i));
    if (i <= 7) f.marks[i] = f.top;
  }
  // the marks past the last slot all stand at the top (spelled out: this
  // runs for every node)
  switch (n) {
    case 0: f.marks[1] = f.top; [[fallthrough]];
    case 1: f.marks[2] = f.top; [[fallthrough]];
    case 2: f.marks[3] = f.top; [[fallthrough]];
    case 3: f.marks[4] = f.top; [[fallthrough]];
    case 4: f.marks[5] = f.top; [[fallthrough]];
    case 5: f.marks[6] = f.top; [[fallthrough]];
    case 6: f.marks[7] = f.top; [[fallthrough]];
    default: break;
  }
  return compute(f);
}
