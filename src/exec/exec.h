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
  // The subroutine layer: undoes one call frame when the stack is restored
  // past it (the current statement and frame, the subroutine's depth, the
  // argument array and `@_`). The frame itself is freed by the save stack
  // afterwards; while this is unset a frame is only freed.
  void (*restore_frame)(CallFrame* frame) = nullptr;
};
extern ExecState g_exec;

// Creates the save stack (room for 64 records, empty) or, when it exists,
// restores it to empty; installs g_symbols.schedule_release and
// g_magic.save_last_read.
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
void stack_reserve(Count needed_top);
ScalarValue* stack_get(Count index);
void stack_set(Count index, ScalarValue* value);
// Pushes at top + 1 (growing as needed) and returns the new top.
Count stack_push(Count top, ScalarValue* value);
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
// --- list operators (list assignment, slices, splice, push/unshift of
// lists, grep, reverse, sort, ranges and flip-flops, keys/values/each and
// %hash as a list, defined/undef of containers) and join.
//
// Aggregate markers. On the left of a list assignment and in `local`, an
// array or hash stands as a marker scalar that LARRAY/LHASH make of their
// target: both validity flags cleared (string_flags kValid and
// number_valid), the Symbol in the scalar's `symbol` field, and the state
// byte kArrayMarker (254) or kHashMarker (253). Any state of 252 or less is
// an ordinary scalar to assign. list_marker_make builds one;
// list_marker_symbol answers the marker's symbol (null for anything else)
// and whether it names a hash.
constexpr std::uint8_t kArrayMarker = 254;
constexpr std::uint8_t kHashMarker = 253;
void list_marker_make(ScalarValue* target, Symbol* symbol, bool hash);
Symbol* list_marker_symbol(const ScalarValue* s, bool* hash);

// Op routines, called from evaluate's switch with the frame after the
// argument slots; each returns the new top.
Count do_aassign(EvalFrame& f);
Count do_local(EvalFrame& f);  // sets mark 2 = mark 1 (empty right side), then as do_aassign
Count do_lslice(EvalFrame& f);
Count do_aslice(EvalFrame& f);
Count do_hslice(EvalFrame& f);
Count do_laslice(EvalFrame& f);
Count do_lhslice(EvalFrame& f);
Count do_splice(EvalFrame& f);
Count do_push(EvalFrame& f);     // any number of values (one included)
Count do_unshift(EvalFrame& f);  // any number of values; the result is the element count
Count do_grep(EvalFrame& f);
Count do_reverse(EvalFrame& f);
Count do_sort(EvalFrame& f);
Count do_range(EvalFrame& f);
Count do_flip_or_range(EvalFrame& f);
Count do_flip(EvalFrame& f);
Count do_flop(EvalFrame& f);
Count do_keys(EvalFrame& f);
Count do_values(EvalFrame& f);
Count do_each(EvalFrame& f);
Count do_hash(EvalFrame& f);  // both contexts: the list, or 0 / "used/buckets"
// DEFINED and UNDEF whose slot 1 carries the don't-evaluate bit (an array,
// a hash or a subroutine): the answer 1/0, or 0 after undefining.
Count do_defined_container(EvalFrame& f);
Count do_undef_container(EvalFrame& f);

// join (also for die and warn): the separator is the string of the last
// value of slot 1, the items the values of slot 2.
Count do_join(EvalFrame& f);
// The same on a run of the result stack: items first..last (null entries
// count as empty) joined with `separator` (null: nothing) into target; the
// target's set magic runs.
void join_stack(ScalarValue* target, ScalarValue* separator, Count first, Count last);

// chop: every operand (each element of an array marker, each value of a
// hash marker) loses its last character into the node's result, which is
// the result: the character removed from the last operand.
Count do_chop(EvalFrame& f);
// One scalar loses its last character: the last byte, or both bytes of a
// Shift-JIS character that ends it. The removed bytes go into `removed`
// (empty when nothing was removed); the string's number is dropped and its
// set magic runs. Returns the number of bytes removed. The FAST_CHOP
// short-cut uses it too.
int chop_scalar(ScalarValue* removed, ScalarValue* s);

// A named sort subroutine runs through this hook (the subroutine layer
// installs it): the body in scalar context with base -1 on the current
// result stack, returning the top. While unset, such a sort is the
// "Unsupported operator SORT" error.
extern Count (*g_sort_run_sub)(SubroutineDef* sub, Symbol* name);

// ---------------------------------------------------------------------------
// --- scalar operators: arithmetic, shifts and bit operations, numeric and
// string comparison, concatenation and repetition, substrings and searches,
// conversions, the mathematical functions, time and sleep. Each is called
// from evaluate's switch with the frame after the argument slots and
// returns the new top. Integer work follows the 32-bit and 16-bit
// conversions; DIVIDE and MODULO test the divisor before operating.
// CRYPT, RAND and SRAND stop with "Unsupported operator %s" until the
// password hash and the random-number generator are built.
Count do_pow(EvalFrame& f);
Count do_multiply(EvalFrame& f);
Count do_divide(EvalFrame& f);    // "Illegal division by zero"
Count do_modulo(EvalFrame& f);    // "Illegal modulus zero"
Count do_add(EvalFrame& f);
Count do_subtract(EvalFrame& f);
Count do_negate(EvalFrame& f);
Count do_not(EvalFrame& f);       // the number 1 or 0
Count do_left_shift(EvalFrame& f);
Count do_right_shift(EvalFrame& f);  // logical, unsigned result
Count do_bit_and(EvalFrame& f);   // bytes of strings when vec is used and neither has a number
Count do_xor(EvalFrame& f);
Count do_bit_or(EvalFrame& f);
Count do_complement(EvalFrame& f);
Count do_lt(EvalFrame& f);
Count do_gt(EvalFrame& f);
Count do_le(EvalFrame& f);
Count do_ge(EvalFrame& f);
Count do_eq(EvalFrame& f);        // warns "Possible use of == on string value" under -w
Count do_ne(EvalFrame& f);
Count do_ncmp(EvalFrame& f);
Count do_slt(EvalFrame& f);
Count do_sgt(EvalFrame& f);
Count do_sle(EvalFrame& f);
Count do_sge(EvalFrame& f);
Count do_seq(EvalFrame& f);
Count do_sne(EvalFrame& f);
Count do_scmp(EvalFrame& f);
Count do_concat(EvalFrame& f);
Count do_repeat(EvalFrame& f);    // scalar form, and (list) x n in list context
Count do_length(EvalFrame& f);
Count do_substr(EvalFrame& f);    // the assignable form links its LvalueString to the source ("s")
Count do_index(EvalFrame& f);
Count do_rindex(EvalFrame& f);
Count do_ord(EvalFrame& f);
Count do_hex(EvalFrame& f);
Count do_oct(EvalFrame& f);
Count do_crypt(EvalFrame& f);
Count do_int(EvalFrame& f);
Count do_atan2(EvalFrame& f);
Count do_sin(EvalFrame& f);
Count do_cos(EvalFrame& f);
Count do_exp(EvalFrame& f);
Count do_log(EvalFrame& f);       // "Can't take log of %g\n" (the number as the interpreter prints it)
Count do_sqrt(EvalFrame& f);      // "Can't take sqrt of %g\n"
Count do_rand(EvalFrame& f);
Count do_srand(EvalFrame& f);
Count do_time(EvalFrame& f);
Count do_times(EvalFrame& f);     // the empty list; undef in scalar context
Count do_localtime(EvalFrame& f); // nine numbers in list context, else undef
Count do_gmtime(EvalFrame& f);
Count do_sleep(EvalFrame& f);

// ---------------------------------------------------------------------------
// --- evaluator
//
// Installs the evaluator's services for the lexer's interpolation (the
// evaluation of a compiled text's list); exec_init calls it. Safe to call
// again.
void eval_init();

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

// A flip-flop statement takes the short-cut of the half that applies now:
// keeps the statement's LABEL_PUSHED, HAS_COND and LOOPS flags, ORs in the
// copy's flags, takes the copy's short-cut value, length and symbol, and
// returns the new flags.
std::uint16_t copy_shortcut(Command* statement, Command* copy);

// The goto target (g_exec.goto_target) is a mem_alloc'ed text; cmd_exec
// frees it when it finds the labelled statement.

// What the executor's pattern short-cuts need from the pattern operators.
// While a hook is unset its owner has not landed: a scan short-cut then
// evaluates its condition, a sure anchored match is decided without being
// recorded (or, when the script reads $&, $` or $', evaluated), and the
// current pattern is not kept around blocks.
struct ExecPatternHooks {
  // Finds the constant in the subject (through the study tables when the
  // subject is studied): the offset of the first occurrence, or -1.
  std::int32_t (*search)(ScalarValue* subject, ScalarValue* constant) = nullptr;
  // The constant was found at `offset`; the match that follows may start
  // its search there.
  void (*set_hint)(ScalarValue* subject, std::int32_t offset) = nullptr;
  // A short-cut decided that `pattern` (null when it was freed) matched
  // `length` bytes at `offset` of the subject: it becomes the last
  // successful pattern and, when the script uses the match variables, the
  // current pattern is cleared and $&, $` and $' are set from that place.
  void (*sure_match)(ScalarValue* subject, std::int32_t offset, std::int32_t length, PatternOp* pattern) = nullptr;
  // The current pattern, kept around blocks and loop passes.
  PatternOp* (*current_pattern)() = nullptr;
  void (*restore_current_pattern)(PatternOp* pattern) = nullptr;
};
extern ExecPatternHooks g_exec_patterns;

// ---------------------------------------------------------------------------
// --- input/output operators (io_ops.cpp)
//
// Line input of a READ (<NAME>) or INDREAD (<$var>) argument slot: the
// handle becomes the last one read; the ARGV handle before its first file
// opens the first name of @ARGV ("-" when it is empty). In list context
// (only in the node's first slot) every record is a new temporary pushed
// on the stack; otherwise one record goes into the current target (RCAT:
// appended to it), or the undefined scalar is pushed at end of input. The
// record separator is put back afterwards. Returns the new top.
Count do_line_input(EvalFrame& f, const ExprArg& a);

// The op routines, called from evaluate's switch with the frame after the
// argument slots; each returns the new top. The handle is the WORD symbol
// of slot 1, or the symbol named by the first value, or the op's default.
Count do_select(EvalFrame& f);    // the old default output's full name; a slot selects anew
Count do_print(EvalFrame& f);     // PRINT and PRINTF: 1 or 0
Count do_open(EvalFrame& f);      // 1 (and $. of the handle reset) or undef
Count do_close(EvalFrame& f);     // "1" or ""; no slot: the default output
Count do_eof(EvalFrame& f);       // no slot: the last handle read; eof(): the end of <>
Count do_tell(EvalFrame& f);
Count do_seek(EvalFrame& f);
Count do_getc(EvalFrame& f);      // default STDIN; getc(): the ARGV handle
Count do_fileno(EvalFrame& f);
Count do_binmode(EvalFrame& f);   // "1" for a handle with a stream, else undef
Count do_control(EvalFrame& f);   // FCNTL and SYSIOCTL: undef, "0 but true" or the number
// READ, SYSREAD and RECV: a negative length or offset is undef with EINVAL;
// bytes between the buffer's old end and the offset are zero filled.
Count do_read(EvalFrame& f);
// SYSWRITE and SEND: an offset outside the data or a negative length is
// undef with EINVAL; at most the data past the offset is written.
Count do_syswrite(EvalFrame& f);
Count do_truncate(EvalFrame& f);  // a WORD handle, or a file name
Count do_dbmopen(EvalFrame& f);
Count do_dbmclose(EvalFrame& f);
Count do_chdir(EvalFrame& f);     // empty or missing: $ENV{HOME}, then $ENV{LOGDIR}
// UNLINK, CHMOD and UTIME: the number of names processed without failure
// (a directory is never unlinked; utime needs two times and a name).
Count do_file_list(EvalFrame& f);
Count do_rename(EvalFrame& f);
Count do_mkdir(EvalFrame& f);
Count do_rmdir(EvalFrame& f);     // no slot: $_

