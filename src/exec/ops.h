// exec/ops.h: the op bodies that evaluate's switch dispatches to, and what
// the executor's own files share about them: the list, scalar and
// input/output operators, the aggregate markers of list assignment, join and
// chop on the result stack, and the short-cut copy of a flip-flop
// statement. Each do_<op> has one caller, the switch in exec/eval.cpp, so
// none of this is seen outside exec/; the pattern operators, which live in
// regex/, are declared in regex/pattern_ops.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "skua.h"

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

// ---------------------------------------------------------------------------
// --- binary records (pack_ops.cpp): pack, unpack and vec.
//
// pack builds a record from a template and the items of slot 2; unpack
// pushes the fields of a record as temporaries (in scalar context the first
// field only). Fixed-width fields are written and read byte by byte in the
// record's own order, whatever the host's. A 'p' field holds a token of the
// run's table of packed strings, never an address.
Count do_pack(EvalFrame& f);      // "X outside of string", "% may only be used in unpack"
Count do_unpack(EvalFrame& f);    // "x outside of string", "X ...", "@ outside of string"
// vec: the bit field's value; the assignable form links its LvalueString to
// the source ("v"), growing the source with zero bytes to the field.
Count do_vec(EvalFrame& f);
// Whether a SUBSTR or VEC node is the assignable form, whose result is an
// LvalueString linked to the source.
bool lvalue_string_form(ExprNode* node);

// Values that script code sees as aliases (grep's `$_`, sort's `$a` and
// `$b`, a subroutine's `@_`). A reference taken with scalar_ref is given
// up with release_hold: when nobody else holds the scalar any more it
// becomes a temporary, freed when the statement ends.
void release_hold(ScalarValue* s);
// The literal constants a list expression (an argument slot) can hand over
// as values: its constants, and the elements of a constant range, which is
// made once into an array the node yields from then on. A program's
// constants never change through an alias: `aliasable` gives the value
// itself, or a temporary copy standing in for a constant or a shared one.
// With `with_results` the result scalars of the list's own nodes count as
// constants too: a subroutine's `@_` must not alias them, since the node
// writes its result again whenever it runs, also inside the call (`&f($_[0]
// - 1)` in f's own body would change the outer call's `$_[0]`).
struct Constants {
  std::vector<const ScalarValue*> items;  // sorted
  explicit Constants(const ExprArg* list, bool with_results = false);
  bool contains(const ScalarValue* s) const;
};
ScalarValue* aliasable(ScalarValue* v, const Constants& constants);

// ---------------------------------------------------------------------------
// --- subroutine calls (sub_call.cpp)
//
// One active call. It lives on the save stack (a Frame record) from the
// call until the stack is restored past it, which undoes it whatever the
// way out: the end of the body, `return`, an error unwinding into an eval,
// loop control or the end of the program passing through.
struct CallFrame {
  SubroutineDef* sub = nullptr;    // what runs: the debugger's routine for a debugger call
  Symbol* symbol = nullptr;        // the name the call used
  CallFrame* outer = nullptr;      // the frame current before this call
  Command* statement = nullptr;    // the calling statement (caller's package, file and line)
  ArrayValue* saved_args = nullptr;  // `@_` before the call
  ArrayValue* args = nullptr;      // the `@_` made for the call (borrowing the caller's scalars)
  std::int32_t depth = 0;          // the subroutine's depth before the call
  Context context = Context::Scalar;
  bool has_args = false;           // &name(...) rather than &name
  // The scalars `@_` aliases, each referenced for the call: a callee that
  // frees the caller's variable (delete, shift of the caller's array) leaves
  // `$_[i]` valid until the call ends.
  ScalarValue** held = nullptr;
  Count held_count = 0;
  // The copies made for the call, standing in for the program's constants
  // and its nodes' results (see `Constants`): freed when the call ends, so
  // calls in a running statement leave no temporaries behind for them.
  ScalarValue** copies = nullptr;
  Count copies_count = 0;
};

// The innermost active call, or null.
CallFrame* call_current();
// Whether the innermost active call was made in list context (wantarray,
// and the form of `return`'s values).
bool call_wants_list();
// SUBR, DBSUBR and CALLER.
Count do_subr(EvalFrame& f);
Count do_caller(EvalFrame& f);
// The subroutine a call node names: slot 1's bare word, or the symbol
// named by the string of slot 1's variable (looked up and created); null
// when the variable holds no value.
Symbol* call_symbol(ExprNode* call);
// Undoes a Frame record (restorelist): the current statement and frame,
// the subroutine's depth, `@_`, the references on the arguments. A
// subroutine that was redefined or undefined while it ran is freed when
// its last call ends. The save stack frees the frame itself afterwards.
void frame_restore(CallFrame* frame);

// A subroutine body run outside a call of its own (a sort comparator)
// counts as active meanwhile: it is not freed under the sort if the script
// redefines it, and when it is also running as a call, the node results of
// that activation are saved (like a recursive entry) until the scope's
// save records are restored.
struct SubroutineInUse {
  SubroutineDef* sub;
  explicit SubroutineInUse(SubroutineDef* s);
  ~SubroutineInUse();
  SubroutineInUse(const SubroutineInUse&) = delete;
  SubroutineInUse& operator=(const SubroutineInUse&) = delete;
};

// ---------------------------------------------------------------------------
// --- scalar operators: arithmetic, shifts and bit operations, numeric and
// string comparison, concatenation and repetition, substrings and searches,
// conversions, password hashing, the mathematical functions, random
// numbers, time and sleep. Each is called from evaluate's switch with the
// frame after the argument slots and returns the new top. Integer work
// follows the 32-bit and 16-bit conversions; DIVIDE and MODULO test the
// divisor before operating.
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
// Whether the slot is a later argument of its node (a copy made for a
// short-circuit re-evaluation stands alone and counts as the first).
bool later_slot(const EvalFrame& f, const ExprArg& a);
// The glob operator (<*.c>, a GLOB slot, dir_ops.cpp): the pattern is
// interpolated and expanded on the first read; the names are handed out
// one per read in scalar context (the undefined value after the last, and
// the next read expands again) or all at once in list context (only in
// the node's first slot).
Count do_glob_input(EvalFrame& f, const ExprArg& a);
// The handle of the op: `fallback` serves an op without slots, `null_word`
// a WORD slot that holds no symbol (`eof()`, `close()`, `print` without a
// handle).
Symbol* select_handle(const EvalFrame& f, Symbol* fallback, Symbol* null_word);
// The selected output handle (STDOUT until select chooses another).
Symbol* default_output();
// A string result ("1" or "") in the target, with its set magic.
Count exit_truth_string(EvalFrame& f, bool truth);
Count do_select(EvalFrame& f);    // the old default output's full name; a slot selects anew
// write (format_ops.cpp): fills the handle's format and prints it with the
// page handling; "1", or "" when the handle has no record, no format or
// no output stream.
Count do_write(EvalFrame& f);
Count do_print(EvalFrame& f);     // PRINT and PRINTF: 1 or 0
// print (with $, and $\) or printf of the values at stack indices
// first..last on the stream; true when every write succeeded. `node` is the
// PRINT or PRINTF node (null prints).
bool print_list(ExprNode* node, IoStream* f, Count first, Count last);
// sprintf (sprintf.cpp), and printf's formatting: the values at stack
// indices first..last, the format first, formatted into target (missing
// arguments read as ""); the target's set magic runs.
Count do_sprintf(EvalFrame& f);
void sprintf_stack(ScalarValue* target, Count first, Count last);
// The same formatting into a buffer of the caller's (printf writes it out
// without storing it); the target only names the result in the message
// about a result beyond the buffer limit.
struct FormattedText {
  std::string text;
  FormattedText();
  ~FormattedText();
  FormattedText(const FormattedText&) = delete;
  FormattedText& operator=(const FormattedText&) = delete;
};
void format_stack(FormattedText& out, ScalarValue* target, Count first, Count last);
Count do_open(EvalFrame& f);      // 1 (and $. of the handle reset) or undef
Count do_close(EvalFrame& f);     // "1" or ""; no slot: the default output
Count do_eof(EvalFrame& f);       // no slot: the last handle read; eof(): the end of <>
Count do_tell(EvalFrame& f);
Count do_seek(EvalFrame& f);
Count do_getc(EvalFrame& f);      // default STDIN; getc(): the ARGV handle
Count do_fileno(EvalFrame& f);
// Directory handles (dir_ops.cpp).
Count do_opendir(EvalFrame& f);
Count do_readdir(EvalFrame& f);  // both contexts
Count do_telldir(EvalFrame& f);
Count do_seekdir(EvalFrame& f);
Count do_rewinddir(EvalFrame& f);
Count do_closedir(EvalFrame& f);
Count do_binmode(EvalFrame& f);   // "1" for a handle with a stream, else undef
Count do_control(EvalFrame& f);   // FCNTL (refused) and SYSIOCTL: undef, "0 but true" or the number
// READ, SYSREAD and RECV: a negative length or offset is undef with EINVAL;
// bytes between the buffer's old end and the offset are zero filled.
Count do_read(EvalFrame& f);
// SYSWRITE and SEND: an offset outside the data or a negative length is
// undef with EINVAL; at most the data past the offset is written.
Count do_syswrite(EvalFrame& f);
Count do_dbmopen(EvalFrame& f);
Count do_dbmclose(EvalFrame& f);
Count do_chdir(EvalFrame& f);     // empty or missing: $ENV{HOME}, then $ENV{LOGDIR}

// ---------------------------------------------------------------------------
// --- operators on files (file_ops.cpp)
//
// Every file test letter (FTxxx ops): yes, no, a number (-s, -M, -A, -C) or
// undef when the status cannot be had; -l, -u, -g and -k never answer yes.
Count do_file_test(EvalFrame& f);
Count do_stat(EvalFrame& f);      // STAT and LSTAT
Count do_truncate(EvalFrame& f);  // a WORD handle, or a file name
// UNLINK, CHMOD and UTIME: the number of names processed without failure
// (for root a directory is never unlinked; utime needs two times and a name).
Count do_file_list(EvalFrame& f);
Count do_rename(EvalFrame& f);
Count do_mkdir(EvalFrame& f);
Count do_rmdir(EvalFrame& f);     // no slot: $_
// system and exec in their three forms; $? is the status.
Count do_run_program(EvalFrame& f);
// The output of a command (back-quotes, qx); $? is its status.
Count do_command_output(EvalFrame& f, ScalarValue* command);

// ---------------------------------------------------------------------------
// --- loop control (eval.cpp)
//
// The loop-stack entry that `last`, `next` or `redo` resumes: the innermost
// loop without a label, else the innermost entry with the label (user
// labels never name the internal "_SUB_" and "_EVAL_" entries); the
// entries above it are dropped. No such entry is fatal ("Bad label: ...").
Count find_loop_entry(std::string_view label, bool labelled, bool internal);

// ---------------------------------------------------------------------------
// --- the device link (device_ops.cpp)
//
// vexa_init, vexa_log and vexa_getcd answer "1" or ""; vexa_send returns its
// target unchanged; vexa_recv answers the received text (its one operand is
// the terminator, default "\n"), undef when the link was never set up.
Count do_vexa_init(EvalFrame& f);
Count do_vexa_send(EvalFrame& f);
Count do_vexa_recv(EvalFrame& f);
Count do_vexa_log(EvalFrame& f);
Count do_vexa_getcd(EvalFrame& f);

// ---------------------------------------------------------------------------
// --- functions the system does not offer (unavailable_ops.cpp)
//
// Each stops with its fixed message (a fatal error an eval catches), after
// its operands were evaluated; readlink answers undef.
Count do_unavailable(EvalFrame& f);
