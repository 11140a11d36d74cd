// exec/exec.h: the executor's shared state and the save stack behind
// `local` and every other scoped change (the package of a block, the
// subroutine being compiled, the foreach variable and counter, call frames,
// the handle `$.` counts).
//
// Whoever changes such a value first pushes a save record saying how to put
// it back; whoever ends the scope calls restorelist with the level it
// remembered at the start (save_level()), and every record above that level
// is undone, newest first.
//
// The stack is an ArrayValue of carrier scalars recycled through the scalar
// free list; each carrier's buffer holds one tagged record. A scalar save
// keeps the saved scalar itself and a copy of its value: the scalar keeps its
// identity (other structures point at it), only its value moves back, and
// its set magic runs again on the way (so restoring `$/`, `$,`, `$0` or a
// %ENV element has the side effects of assigning the old value).
#pragma once

#include <cstdint>

#include "parser/parser.h"
#include "skua.h"
#include "values/values.h"

// The record kinds. The numbers 0 to 10 are the classic ones; 1 is unused
// here (a scalar save is one record holding both the scalar and its copy);
// 11 and up save places the classic kinds had no width for.
enum class SaveKind : std::uint8_t {
  Scalar = 0,        // save_scalar, save_scalar_list: the scalar and a copy of its value
  Array = 2,         // save_array: a symbol and its previous array
  Hash = 3,          // save_hash: a symbol and its previous hash
  Int = 4,           // save_int: a 16-bit variable
  Long = 5,          // save_long: a 32-bit variable
  ScalarPtr = 6,     // save_scalar_ptr: a ScalarValue pointer
  HashPtr = 7,       // save_hash_ptr: a HashTable pointer
  SymbolClear = 8,   // save_symbol_clear: a symbol to clear
  Frame = 9,         // save_frame: a subroutine call frame
  ArrayPtr = 10,     // save_array_ptr: an ArrayValue pointer
  SymbolPtr = 11,    // save_symbol_ptr: a Symbol pointer (`local $.`)
  TextPtr = 12,      // save_text_ptr: a text pointer; the texts belong to others
  OwnedText = 13,    // save_owned_text: a text pointer whose texts the slot owns
  SymbolRelease = 14,  // g_symbols.schedule_release: a detached copy of old slots
};

// The stack of save records undone at the end of a scope.
using SaveStack = ArrayValue;

// One entry of the loop stack: a loop or bare block that cmd_exec entered,
// or an "_EVAL_" / "_SUB_" entry. Control reaches an entry by throwing
// LoopResume (or EvalUnwind) with its index; the frame that pushed it
// catches it.
struct LoopEntry {
  const char* label = nullptr;  // not owned
  Count stack_position = 0;     // the result stack's top at entry
};

// The executor's shared state.
struct ExecState {
  // The save stack: its fill is the level scopes remember (-1 when empty).
  SaveStack* save_stack = nullptr;
  // The result stack: borrowed scalar pointers, addressed by index only
  // (a nested evaluation can move its storage).
  ArrayValue* stack = nullptr;
  // The loop stack.
  LoopEntry* loops = nullptr;
  Count loop_top = -1;
  Count loop_slots = 0;
  // A goto's target label, searched for from the top level; null when none.
  char* goto_target = nullptr;
  // The value of the last statement evaluated: in scalar context the
  // scalar; in list context null with the stack base and the count.
  ScalarValue* last_value = nullptr;
  Count last_base = 0;
  Count last_count = 0;
};
extern ExecState g_exec;

// Creates the save stack (room for 64 records, empty) or, when it exists,
// restores it to empty.
void save_stack_init();

// The current level: the stack's fill, -1 when empty.
Count save_level();

// Scalars. save_scalar keeps the scalar alive (a reference) until its record
// is undone, so a scalar its owner frees inside the scope (a deleted element)
// is never written after it is gone. Shared constants are not saved.
void save_scalar(ScalarValue* s);
// Saves run[1] .. run[n] (index 0 is not used; null entries are skipped) and
// sets each one's 32-bit usefulness count to -1 afterwards, so that a
// recursive activation starts its foreach counters afresh.
void save_scalar_list(ScalarValue** run, Count n);
// `local $a[i]` and `local $h{k}`: fetches the element for assignment, saves
// it and returns it.
ScalarValue* save_array_element(ArrayValue* a, Count index);
ScalarValue* save_hash_element(HashTable* t, const char* key, StrLen key_length);

// Aggregates: the symbol's array (hash) is set aside and the symbol gets a
// new empty one, which is returned. Undoing frees the inner one (when it is
// still the symbol's) and puts the old one back untouched.
ArrayValue* save_array(Symbol* s);
HashTable* save_hash(Symbol* s);

// Plain places: the value at the address is put back.
void save_int(std::int16_t* place);
void save_long(std::int32_t* place);
// A 32-bit count kept unsigned (a foreach counter in a scalar's usefulness).
inline void save_long(std::uint32_t* place) { save_long(reinterpret_cast<std::int32_t*>(place)); }
void save_scalar_ptr(ScalarValue** place);
void save_hash_ptr(HashTable** place);
void save_array_ptr(ArrayValue** place);
void save_symbol_ptr(Symbol** place);
void save_text_ptr(const char** place);
inline void save_text_ptr(char** place) { save_text_ptr(const_cast<const char**>(place)); }
// A text slot that owns its texts (mem_alloc'ed copies): undoing frees the
// text the slot holds then (unless it is the saved one) and puts the saved
// one back. Every text the slot takes while saved must be mem_alloc'ed.
void save_owned_text(char** place);

// The current package and its name, restored together.
void save_current_package();

// The symbol is cleared (symbol_clear) when the record is undone.
void save_symbol_clear(Symbol* s);
// A call frame, allocated with mem_alloc; the stack owns it from here on.
void save_frame(CallFrame* frame);
// Takes a detached copy of a body's slots (holder null, mem_alloc'ed);
// undoing clears the copy (releasing the objects it holds) and frees it.
void save_symbol_release(Symbol* old_slots);

// Undoes every record above the level, newest first. A level below -1 is
// "panic: corrupt saved stack index"; a record of unknown kind is
// "panic: restorelist inconsistency".
void restorelist(Count level);

// ---------------------------------------------------------------------------
// The statement executor and the evaluator.

// Creates the result stack (room for 64 entries, empty) and the loop stack.
void exec_init();
// Runs a statement list; in scalar context leaves one value at sp + 1.
Count cmd_exec(Command* list, Context context, Count sp);

// What one evaluation of a node works with; op routines receive it.
struct EvalFrame {
  ExprNode* node = nullptr;
  Context context = Context::Scalar;
  Count base = 0;
  Count top = 0;            // the current top of the result stack
  Count marks[8] = {};      // mark 0: base; mark i: top after slot i (i <= 7)
  ScalarValue* target = nullptr;  // the current target (starts as the node's result)
  bool assigning = false;
  Op op = Op::NULL_;        // the op being computed (ITEM2/ITEM3 rewrites are local)
};

// Evaluates a node at the given base; returns the new top. A null node
// yields the undefined scalar at base + 1.
Count evaluate(ExprNode* node, Context context, Count base);

// The result stack. Entries are read and written by index; `stack_reserve`
// grows the storage to hold at least `count` entries beyond index 0.
// They run for nearly every value the evaluator moves, so the common case
// is inline; the growth and the faults are not.
void stack_grow(Count needed_top);
[[noreturn]] void stack_index_fault(Count index);
inline void stack_reserve(Count needed_top) {
  const ArrayValue* s = g_exec.stack;
  if (!s || needed_top > s->max) stack_grow(needed_top);
}
inline ScalarValue* stack_get(Count index) {
  const ArrayValue* s = g_exec.stack;
  return s && index >= 0 && index <= s->max ? s->items[index] : nullptr;
}
inline void stack_set(Count index, ScalarValue* value) {
  if (index < 0) stack_index_fault(index);
  stack_reserve(index);
  g_exec.stack->items[index] = value;
}
// Pushes at top + 1 (growing as needed) and returns the new top. Indices
// on the result stack stay below its highest index (the block is refused
// before), so the sum needs no wrap in either mode.
inline Count stack_push(Count top, ScalarValue* value) {
  stack_set(top + 1, value);
  return top + 1;
}
// The value at an index; a null entry (a never-created array element)
// reads as the undefined scalar.
inline ScalarValue* value_at(Count index) {
  ScalarValue* v = stack_get(index);
  return v ? v : &undefined_scalar;
}
// Value k of the op phase (k = 1, 2, ...): the entry at base + k.
inline ScalarValue* frame_value(const EvalFrame& f, int k) { return value_at(static_cast<Count>(f.base + k)); }
// The last value slot k pushed (at mark k); the undefined scalar when it
// pushed none.
ScalarValue* slot_last_value(const EvalFrame& f, int k);

// The exits of the op phase: each stores the result as the evaluator's
// conventions say and returns the new top.
Count exit_normal(EvalFrame& f);
Count exit_number(EvalFrame& f, double value);
Count exit_yes(EvalFrame& f);
Count exit_no(EvalFrame& f);
Count exit_undefined(EvalFrame& f);
Count exit_list(EvalFrame& f);
// Runs the scalar's set magic when it has a magic record.
void set_magic(ScalarValue* s);

// ---------------------------------------------------------------------------
// --- evaluator
//
// Evaluates a LIST node in list context at the stack base and returns the
// values above the base (valid until the next evaluation): run-time
// interpolation reaches it through g_interp.evaluate_list_hook.
struct InterpValues;
InterpValues evaluate_list(ExprNode* list, Count base);

// ---------------------------------------------------------------------------
// --- statement executor (cmd_exec.cpp)
//
// The loop stack: cmd_exec pushes an entry for each loop or bare block it
// enters and pops it when the statement is left; eval, do FILE and require
// push their "_EVAL_" entries with the same routine. loop_push grows the
// stack by 128 entries when it is full and returns the new entry's index;
// loop_pop_to drops every entry above `entry` (-1 empties the stack).
Count loop_push(const char* label, Count stack_position);
void loop_pop_to(Count entry);

// The goto target (g_exec.goto_target) is a mem_alloc'ed text; cmd_exec
// frees it when it finds the labelled statement.

// Loop control leaving code that ran statements of its own inside an
// expression (a subroutine call, eval, do FILE, require) carries the value
// of an inner statement out in the last-statement registers: it is made a
// temporary copy, so that it outlives the tree and the scopes that held it.
void last_value_keep_alive();

// ---------------------------------------------------------------------------
// --- binary records (pack_ops.cpp)
//
// Empties the run's table of strings packed with "p": the tokens packed so
// far read as unknown. For a host that runs several scripts in one process.
void pack_forget_strings();

// ---------------------------------------------------------------------------
// --- subroutine calls (sub_call.cpp)
//
// A %SIG handler: the subroutine is called in scalar context with the
// signal's name as its one argument, on a result stack of its own, so that
// the code it interrupted (between statements, or in a read cut short)
// finds its values, its temporaries, its current statement, its
// last-statement value and its match variables as it left them. The signal
// layer reaches it through g_signals.call_handler (a call up the layers,
// installed at start-up).
void call_signal_handler(Symbol* sub, const char* signal_name);

