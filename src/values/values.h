// values/values.h: scalar values, arrays, hashes, symbols and magic, the
// diagnostics and memory routines, the process environment and the
// Shift-JIS helpers: the run-time services every other folder calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "skua.h"

// ---------------------------------------------------------------------------
// Memory. None of these returns null; exhaustion and oversized requests end
// the program (status 1) without unwinding into eval.

[[noreturn]] void mem_out_of_memory();
// Sizes are 64-bit so that a sum or product asked for in full width is
// refused by the mode's limit instead of wrapping.
void* mem_alloc(std::uint64_t size);
void* mem_realloc(void* block, std::uint64_t size);
void mem_free(void* block);
// Runs of pointer slots (arrays, stacks, bucket heads): the size is counted
// at kSlotBytes a slot against the limit, whatever the host pointer size.
void* mem_alloc_slots(std::uint64_t slots);
void* mem_realloc_slots(void* block, std::uint64_t slots);
// A block of size bytes behind a host record of header bytes, in one
// allocation: only size counts against the limit, as it did apart.
void* mem_alloc_behind(std::size_t header, std::uint64_t size);
char* save_text(const char* text);
char* save_bytes(const char* bytes, std::uint32_t n);
std::uint32_t grow_buffer(char** buffer, std::uint32_t* size, std::uint32_t needed);

// ---------------------------------------------------------------------------
// Diagnostics.

// Where a message takes its position from. The lexer and the executor keep
// these current; start-up sets the compiling statement before anything can
// fail, so switch errors carry no position (line 0).
struct DiagState {
  // (Upward calls into the statement layer, installed at start-up; the
  // handle last read comes from g_magic.last_read.)
  std::string_view (*statement_file)() = nullptr;  // script file of the current statement
  LineNumber (*statement_line)() = nullptr;        // its line, 0 while none
  // While set, messages show fixed_line instead (the typo check reports
  // the line where a name was first seen).
  bool line_fixed = false;
  LineNumber fixed_line = 0;
  // Code running inside eval catches fatal errors; set by the eval operator.
  int in_eval = 0;
  // Unwinds a fatal error inside eval: stores the message in $@, pops the
  // loop stack down to "_EVAL_" and throws (an upward call into eval,
  // installed at start-up).
  // It never returns (a noreturn attribute cannot stand on a pointer).
  void (*unwind_into_eval)(const char* message, std::size_t length) = nullptr;
  // The child status ($?), shifted by fatal exits.
  std::uint32_t child_status = 0;
  // The warning switch (-w).
  std::uint8_t warnings = 0;  // $^W keeps the low byte it was given
  // Set while main stands ready to catch ProgramExit; otherwise exiting
  // calls exit directly (unit tests).
  bool main_catches_exit = false;
  std::int32_t depth = 0;  // nesting of guarded recursions
};
extern DiagState g_diag;

// Builds a diagnostic: the formatted text, then the position unless the text
// ends in a newline. The result stays valid until the next message.
std::string_view format_message(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string_view format_message_v(const char* pattern, std::va_list args);
void emit_warning(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal_error(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// A user's message (die, warn) with its exact bytes; the pattern is "%s".
void emit_warning_text(std::string_view text);
[[noreturn]] void fatal_error_text(std::string_view text);
// Ends the program: throws ProgramExit to main, which writes out what is
// left (io_finish); without main, flushes the standard streams and exits.
[[noreturn]] void exit_program(int status);
// The status a fatal exit uses: the error number's low byte, else the
// shifted child status's low byte, else 255.
int fatal_exit_status();

// Recursion that input can drive (parser nesting, evaluation, statement
// lists, subroutine calls, pattern matching) shares one depth counter; past
// the bound the program ends with "Recursion too deep\n" and status 1
// instead of overflowing the stack.
// A level can count several units (a subroutine call does, so that the
// bound comes before the interpreter's own stacks run out).
constexpr std::int32_t kMaxDepth = 50000;
void depth_enter(std::int32_t units = 1);
inline void depth_leave(std::int32_t units = 1) { g_diag.depth -= units; }
struct DepthGuard {
  explicit DepthGuard(std::int32_t units = 1) : units_(units) { depth_enter(units); }
  ~DepthGuard() { depth_leave(units_); }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::int32_t units_;
};

// Small conversions shared by the lexer and the built-ins.
std::uint16_t swap16(std::uint16_t v);
std::uint32_t host_to_net32(std::uint32_t v);
std::uint32_t net_to_host32(std::uint32_t v);
void repeat_copy(char* destination, const char* source, std::uint32_t length, std::int32_t count);
std::uint32_t scan_octal(const char* text, std::int32_t max_length, std::int32_t* used);
std::uint32_t scan_hex(const char* text, std::int32_t max_length, std::int32_t* used);

// ---------------------------------------------------------------------------
// The process environment: one private vector, built from the environment
// handed over at start-up, serving %ENV and every child. `environ` points at
// it so the C library's lookups see every change.

void env_init(char** startup_environment);
char** env_vector();
std::int32_t env_index(std::string_view name);
// A null value deletes. Names are stored as given (no case change). Returns
// false, storing nothing, for a name that is empty or holds "=" or NUL.
bool env_set(std::string_view name, const char* value, std::size_t value_length);
void env_clear();

// ---------------------------------------------------------------------------
// Shift-JIS helpers. The one switch is decided once at start-up; with it
// off every byte is one character.

// The start-up decision from the environment's texts (null for unset):
// SKUASJIS "1" or "on" turns recognition on, "0" or "off" off; otherwise it
// is off when the first set, non-empty one of LC_ALL, LC_CTYPE and LANG
// names UTF-8 ("UTF-8" or "utf8" in any case), and on when none names it.
void sjis_init(const char* setting, const char* lc_all = nullptr, const char* lc_ctype = nullptr,
               const char* lang = nullptr);
void sjis_set_enabled(bool on);
bool sjis_enabled();
// The switch, set only by the two routines above; the lead-byte test reads
// it inline, as it runs for nearly every byte the interpreter scans.
struct SjisState {
  bool enabled = true;  // double-byte recognition
};
extern SjisState g_sjis;
inline bool sjis_is_lead(unsigned char byte) {
  return byte >= 0x81 && g_sjis.enabled && (byte <= 0x9F || (byte >= 0xE0 && byte <= 0xFC));
}
int sjis_position(const char* start, const char* position);
const char* sjis_find_char(const char* text, std::uint16_t code);
char* sjis_lower_text(char* text);
void sjis_upper_range(char* start, char* end);
void sjis_lower_range(char* start, char* end);
std::uint16_t sjis_next_code(std::uint16_t code);
const char* sjis_strchr(const char* text, std::uint16_t code);
const char* sjis_strrchr(const char* text, std::uint16_t code);
const char* sjis_strpbrk(const char* text, const char* set);

// ---------------------------------------------------------------------------
// Scalar values.

namespace string_flag {
constexpr std::uint8_t kValid = 0x01;
constexpr std::uint8_t kFastSearch = 0x02;
constexpr std::uint8_t kStudied = 0x04;
constexpr std::uint8_t kFastFolded = 0x08;
constexpr std::uint8_t kInterpolation = 0x10;
constexpr std::uint8_t kFastAnchoredEnd = 0x20;
constexpr std::uint8_t kUsedMore = 0x40;
constexpr std::uint8_t kTemporary = 0x80;
}  // namespace string_flag

enum class ScalarState : std::uint8_t { Normal = 0, Offset = 1, Free = 255 };

// The payload overlay of the 16-bit system is kept as separate fields; which
// of them means something depends on the flags, as the comments say.
struct ScalarValue {
  char* buffer = nullptr;        // string bytes; zero byte after the string while valid
  StrLen capacity = 0;           // bytes allocated at buffer
  StrLen length = 0;             // string bytes, meaningful while string-valid
  double number = 0;             // the number, while number_valid
  std::uint32_t offset = 0;      // offset state: bytes cut off the front of the allocation
  std::uint32_t usefulness = 0;  // fast-search strings: usefulness count
  Symbol* symbol = nullptr;      // magic key record: its symbol; glob value: the symbol it is
  void* carrier = nullptr;       // compiled argument list (flag 0x10) or another Part's pointer
  ScalarValue* magic = nullptr;  // the magic record, or the free-list link
  std::uint8_t string_flags = 0;
  std::uint8_t number_valid = 0;
  std::uint8_t rare = 0;  // magic kind letter, or a fast search's rarest byte
  std::uint8_t state = 0; // ScalarState, or a fast search's back-off
  bool magic_owned = false;  // this scalar made its magic record and frees it
  bool glob = false;         // set only by symbol creation and glob copy
  std::uint32_t references = 0;  // aliases beyond the owner; freeing drops one
};

// Frees the compiled argument list parked on an interpolation string (the
// parser's release_arg_list, a call up the layers installed at start-up);
// values never look inside the list.
extern void (*g_release_arg_list)(void* list);

struct ValuesState {
  ScalarValue* free_list = nullptr;
  ScalarValue** temporaries = nullptr;
  std::int32_t temporaries_top = -1;
  std::int32_t temporaries_room = 0;  // slots allocated at temporaries
  std::int32_t temporaries_base = -1;  // the executor frees above it
  // Record separator for line input, set by the $/ store.
  char* separator = nullptr;
  StrLen separator_length = 1;
  std::int32_t separator_last = '\n';  // 511 when $/ is undefined
};
extern ValuesState g_values;

extern ScalarValue undefined_scalar;
extern ScalarValue true_scalar;
extern ScalarValue false_scalar;

// The three shared constants above are never written, freed or referenced.
inline bool scalar_is_shared(const ScalarValue* s) {
  return s == &undefined_scalar || s == &true_scalar || s == &false_scalar;
}
// Whether the scalar holds a value: a valid string or a number. A null
// scalar holds none.
inline bool scalar_defined(const ScalarValue* s) {
  return s && ((s->string_flags & string_flag::kValid) || s->number_valid);
}

void scalar_init();
ScalarValue* scalar_new(std::uint32_t minimum);
// A new record for an element or a key: a recycled one keeps no large buffer.
ScalarValue* scalar_new_lasting();
void scalar_free(ScalarValue* s);
// One more holder: the next scalar_free only drops the count. Inline: the
// foreach loop takes one for every element it visits.
inline ScalarValue* scalar_ref(ScalarValue* s) {
  if (s && !scalar_is_shared(s)) ++s->references;
  return s;
}
char* scalar_grow(ScalarValue* s, std::uint64_t needed);
void scalar_set_bytes(ScalarValue* s, const char* bytes, std::uint32_t n);
void scalar_set_string(ScalarValue* s, const char* text);
void scalar_set_view(ScalarValue* s, std::string_view text);
void scalar_set_number(ScalarValue* s, double d);
void scalar_copy(ScalarValue* destination, const ScalarValue* source);
void scalar_cat_bytes(ScalarValue* s, const char* bytes, std::uint32_t n);
void scalar_cat_string(ScalarValue* s, const char* text);
void scalar_cat_scalar(ScalarValue* destination, ScalarValue* source);
void scalar_chop_front(ScalarValue* s, char* new_start);
// Extends the string with zero bytes to n bytes (a longer one is left as
// it is); the number is dropped when it grows.
void scalar_zero_extend(ScalarValue* s, std::uint64_t n);
void str_insert(ScalarValue* s, std::uint32_t offset, std::uint32_t length, const char* bytes, std::uint32_t n);
void scalar_replace(ScalarValue* destination, ScalarValue* source);
const char* scalar_string(ScalarValue* s);
std::string_view scalar_view(ScalarValue* s);
double scalar_number(ScalarValue* s);
bool scalar_true(ScalarValue* s);
StrLen scalar_length(ScalarValue* s);
bool scalar_equal(ScalarValue* a, ScalarValue* b);
int scalar_compare(ScalarValue* a, ScalarValue* b);
char* scalar_read_line(ScalarValue* s, IoStream* stream, std::uint32_t append_offset);
const char* scalar_append_till(ScalarValue* s, const char* from, const char* end, int delimiter, const char* keep);
void scalar_increment(ScalarValue* s);
void scalar_decrement(ScalarValue* s);
ScalarValue* scalar_make(const char* bytes, std::uint32_t n);
ScalarValue* scalar_make_view(std::string_view text);
ScalarValue* scalar_make_number(double d);
ScalarValue* scalar_duplicate(const ScalarValue* s);
ScalarValue* scalar_mortal(const ScalarValue* source);
ScalarValue* scalar_make_mortal(ScalarValue* s);
void scalar_attach_magic(ScalarValue* s, Symbol* symbol, int kind, const char* name, std::uint32_t name_length);
// Frees the scalar at the next statement boundary instead of now (it may
// still stand on the result stack); unlike a temporary, its buffer cannot be
// taken over by a copy.
void scalar_free_later(ScalarValue* s);
// Frees the temporaries above the given mark and lowers the top to it.
void scalar_free_temporaries(std::int32_t mark);
// Leaves the offset state and clears the string flags other than string-valid
// and the cached number: the bytes are about to be rewritten in place.
void scalar_bytes_changed(ScalarValue* s);

// Number formatting and parsing shared by every Part that shows or reads
// numbers: "%.20g" with at most 16 significant digits and an exponent of at
// least three digits; decimal-only parsing that never touches errno.
std::size_t format_number(char* out, std::size_t room, double d);
// Formats d by the C conversion conv (one of e E f g G) with the flags
// (any of "-+ #0"), the width and the precision (-1: none) under the
// number rules: at most 16 significant digits (further digit positions
// zero) and an exponent of at least three digits. Appends to out; width
// and precision may be large (the caller bounds them).
void format_float(std::string& out, double d, char conv, std::string_view flags,
                  std::int32_t width, std::int32_t precision);
// Formats d by a number format ($#): literal text, "%%" for "%", and
// conversions %[-+ #0]*digits(.digits)?[eEfgG] through format_float, each
// taking d; any other "%" is copied. Widths and precisions stop at the
// buffer limit. Appends to out.
void format_number_as(std::string& out, std::string_view format, double d);
double parse_number(const char* text, std::size_t length, std::size_t* used);
bool scalar_looks_numeric(ScalarValue* s);
// What the "Possible use of == on string value" warning looks for: a value
// without a number yet whose text does not read as one.
bool scalar_string_like(ScalarValue* s);

// The arithmetic of the scalar operators that constant folding computes
// too: both call these, so that a folded constant is what the run time
// gives. Integer operands are 32-bit patterns as double_to_u32 makes them;
// results read back as unsigned.
// The remainder of `left` (read as signed) by `right` (read as unsigned,
// nonzero): left mod right for left >= 0, else right - ((-left - 1) mod
// right) - 1.
std::uint32_t arith_modulo(std::uint32_t left, std::uint32_t right);
// Shifts by the low 8 bits of `count`, zeros entering; 32 or more places
// leave no bits.
std::uint32_t arith_shift_left(std::uint32_t value, std::uint32_t count);
std::uint32_t arith_shift_right(std::uint32_t value, std::uint32_t count);
// ord: the first byte, 0 ... 255; 0 for the empty string.
double arith_ord(std::string_view text);
// int: truncation toward zero, never a negative zero.
double arith_int(double d);
// <=>: 1, 0 or -1 by the sign of a - b.
double arith_ncmp(double a, double b);
// x: the scalar's string repeated `count` times in place (the count
// conversion, double_to_count); below 1 it becomes the empty string. A
// result of the allocation limit or more is refused by it.
void scalar_repeat(ScalarValue* s, Count count);


// ---------------------------------------------------------------------------
// Arrays: vectors of scalar pointers with room at both ends. An owning array
// frees its elements; a borrowing one (the argument array) never does.

namespace array_flag {
constexpr std::uint8_t kOwnsElements = 0x01;
}

struct ArrayValue {
  ScalarValue** items = nullptr;  // slot of index 0
  ScalarValue** base = nullptr;   // start of the block; items - base is front room
  ScalarValue* length_scalar = nullptr;  // carries "#" magic for $#name
  Count max = -1;                 // highest allocated slot from items
  Count fill = -1;                // last element in use
  std::uint8_t flags = 0;
  // Slots below this index are borrowed; a borrowing array owns what it
  // stores at or above it.
  Count borrowed = 0;
};

ArrayValue* array_new(Symbol* owner);
ArrayValue* array_wrap(Symbol* owner, Count n, ScalarValue** items);
ScalarValue* array_fetch(ArrayValue* a, Count index, bool for_assignment);
bool array_store(ArrayValue* a, Count index, ScalarValue* value);
bool array_push(ArrayValue* a, ScalarValue* value);
ScalarValue* array_pop(ArrayValue* a);
ScalarValue* array_shift(ArrayValue* a);
void array_unshift(ArrayValue* a, Count n);
Count array_last_index(const ArrayValue* a);
void array_set_last_index(ArrayValue* a, Count n);
void array_clear(ArrayValue* a);
void array_free(ArrayValue* a);
// A borrowing array about to be assigned as a whole becomes owning.
void array_take_ownership(ArrayValue* a);

// ---------------------------------------------------------------------------
// Hashes: chained tables with the system's own hash function and growth, so
// that iteration order is the system's. Also the package symbol tables.

struct DbmFile;

struct HashEntry {
  HashEntry* next = nullptr;
  char* key = nullptr;
  ScalarValue* value = nullptr;
  std::int16_t hash = 0;
  // A second hash of the key, kept only by a table past 4,096 buckets (wide
  // mode), where many keys share each 16-bit hash value: it spares most key
  // comparisons and never decides an entry's place.
  std::uint16_t check = 0;
  StrLen key_length = 0;
};

struct HashTable {
  HashEntry** buckets = nullptr;
  Count max = 0;
  Count split_threshold = 0;
  Count fill = 0;
  Count iteration_bucket = -1;
  HashEntry* iteration_entry = nullptr;
  // The iterator's current entry was deleted: the next step starts from
  // here (an entry, or null for "the next bucket").
  bool iteration_resume = false;
  HashEntry* iteration_successor = nullptr;
  PatternOp* pattern_list = nullptr;  // symbol tables: match ops of the package
  char* package_name = nullptr;       // symbol tables: the package's name
  DbmFile* dbm = nullptr;
  std::uint8_t coefficient_count = 0;
  bool checked = false;  // the entries carry their check values
};

HashTable* hash_new(int coefficient_count);
ScalarValue* hash_fetch(HashTable* t, const char* key, StrLen key_length, bool for_assignment);
bool hash_store(HashTable* t, const char* key, StrLen key_length, ScalarValue* value, std::int16_t hash);
ScalarValue* hash_delete(HashTable* t, const char* key, StrLen key_length);
// The value the table holds in memory for the key (a DBM file is not
// asked); null when it holds none.
ScalarValue* hash_fetch_memory(HashTable* t, const char* key, StrLen key_length);
void hash_clear(HashTable* t, bool clear_file);
void hash_free(HashTable* t, bool clear_file);
Count hash_iter_init(HashTable* t);
HashEntry* hash_iter_next(HashTable* t);
const char* hash_iter_key(const HashEntry* e, StrLen* key_length);
ScalarValue* hash_iter_value(HashTable* t, HashEntry* e);
std::int16_t hash_compute(const HashTable* t, const char* key, StrLen key_length);
bool hash_dbm_open(HashTable* t, const char* name, int mode);
void hash_dbm_close(HashTable* t);
bool hash_dbm_store(HashTable* t, const char* key, StrLen key_length, ScalarValue* value);

// ---------------------------------------------------------------------------
// Symbols. The entry scalar of a name in its package table holds the visible
// glob text ("StB", a zero byte, 38 bytes in all), carries the "*" magic
// record with the name, the used-more-than-once flag and a glob tag pointing
// at the body below. Code holds Symbol pointers; the body never moves: a
// glob assignment copies slot pointers into the body, never the body's place.

struct FormatDef;

namespace symbol_flag {
constexpr std::uint8_t kMagicScalar = 0x01;
// The body's objects are another name's too (*a = *b copied them): clearing
// the body leaves them alive for that name.
constexpr std::uint8_t kShared = 0x02;
}
namespace lookup_flag {
constexpr int kCreate = 0x01;
constexpr int kUsedMore = 0x02;
}

// The visible text of a glob value: the marker and zeros, this many bytes.
constexpr StrLen kGlobTextLength = 38;

struct Symbol {
  ScalarValue* scalar_slot = nullptr;
  IoHandle* io_slot = nullptr;
  FormatDef* format_slot = nullptr;
  ArrayValue* array_slot = nullptr;
  HashTable* hash_slot = nullptr;  // a package symbol: the package's table
  SymbolTable* package_slot = nullptr;
  SubroutineDef* sub_slot = nullptr;
  Count last_expr = 0;
  LineNumber first_line = 0;
  std::uint8_t symbol_flags = 0;
  ScalarValue* holder = nullptr;  // the entry scalar in package_slot; null for a detached copy
};

struct SymbolState {
  SymbolTable* main_table = nullptr;
  const char* current_package_name = "main";
  // The package names without a qualifier resolve in: set by `package`
  // while compiling and by the executor for each statement it runs.
  SymbolTable* current_package = nullptr;
  bool all_symbols = false;                // eval, require, format or do FILE seen
  std::int32_t generated = 0;              // _GEN_%d counter
  // The main `_` symbol, cached for the per-line paths (a body never
  // moves); valid while main_table is the table it was found in.
  Symbol* underscore = nullptr;
  SymbolTable* underscore_table = nullptr;
  // The save stack (an upward call, installed at start-up): takes a
  // detached copy of a body's slots (holder null, allocated with mem_alloc)
  // and, at scope exit, calls symbol_clear on it and frees the copy.
  void (*schedule_release)(Symbol* old_slots) = nullptr;
  // The statement layer (a call up the layers, installed at start-up):
  // releases a definition (its statements and saved-scalar list), or, while
  // it runs, leaves it to the end of its last call.
  void (*release_subroutine)(SubroutineDef* sub) = nullptr;
};
extern SymbolState g_symbols;

void symbol_init();
Symbol* symbol_lookup(const char* name, int flags);
// The symbol of `$_` (created when missing), without a table lookup.
Symbol* symbol_underscore();
Symbol* symbol_array(Symbol* s);
Symbol* symbol_hash(Symbol* s);
// Gives the symbol a handle record (zero-filled, page length 60) if it has none.
IoHandle* symbol_io(Symbol* s);
void symbol_make_magic(const char* name);
// Inline: the element store of every hash reads it.
inline std::string_view symbol_name(const Symbol* s) {
  if (!s || !s->holder || !s->holder->magic) return {};
  const ScalarValue* record = s->holder->magic;
  if (!(record->string_flags & string_flag::kValid) || !record->buffer) return {};
  return {record->buffer, static_cast<std::size_t>(record->length)};
}
// Whether the symbol is the main package's one of that name (%ENV, %SIG).
bool symbol_is_main(const Symbol* s, std::string_view name);
void symbol_full_name(ScalarValue* target, const Symbol* s);
Symbol* symbol_file(const char* file_name);
Symbol* symbol_generate();
// Releases what the body owns (closing an open handle) and empties it; the
// objects of a shared body stay alive.
void symbol_clear(Symbol* s);
// The symbol a glob value stands for, or null when the value is no glob.
Symbol* symbol_of_glob(const ScalarValue* value);
// The "*" store: the glob `target` was assigned `value` (its holder, after
// the copy): *a = *b, *a = "b" or *a = "".
void symbol_glob_store(Symbol* target, ScalarValue* value);
void typo_check(int first, int last);
void reset_variables(const char* text, SymbolTable* package);

// ---------------------------------------------------------------------------
// Magic state: the interpreter state behind the magic variables that no
// other subsystem owns. Each field is changed only through the stores in
// values/magic.cpp (and by start-up, which fills the ids, the start time,
// the in-place extension and the argument vector).

// The assignable result of substr and vec in lvalue position: while linked,
// its magic points at the source scalar and its own kind byte is "s" or
// "v". The kind stays with the target, not the source, so two targets
// linked to one string (`(vec($s, 0, 8), vec($s, 1, 8)) = (1, 2)`) each
// make their own store; and the link holds a reference on the source, so a
// source its owner frees before the store (a deleted element) is still
// there to be written, and goes when the link is given up.
struct LvalueString {
  ScalarValue value;
  StrLen offset = 0;
  StrLen length = 0;
};
// Links the target to its source (an earlier link is given up first); the
// first assignment to the target stores into the source and unlinks it.
void lvalue_link(ScalarValue* target, ScalarValue* source, int kind);
// Gives up the target's link, if it has one.
void lvalue_unlink(ScalarValue* target);

// vec's bit fields. A field of `size` bits starts at bit `bit_offset`
// (bit 0 is the low bit of the first byte). Widths below 8 take the bits
// of one byte (a field crossing into the next byte keeps only the first
// byte's part); 8, 16 and 32 bits are whole bytes, big-endian; every other
// width reads as 0 and stores nothing.
//
// The bytes a field needs, (bit_offset + size + 7) / 8, worked out in 64
// bits so that it never wraps.
std::int64_t vec_bytes_needed(std::int64_t bit_offset, std::int64_t size);
// The field's value; 0 when the string is shorter than the bytes the field
// needs, or when the offset is negative or the width below 1.
std::uint32_t vec_read(std::string_view bytes, std::int64_t bit_offset, std::int64_t size);
// The "v" store: the target was assigned a number; its low bits go into the
// linked source at the target's place (the bit offset for widths below 8,
// else the byte offset; the width in the length field). The source is
// extended with zero bytes first when it has shrunk since the fetch; the
// source's own set magic runs afterwards (an %ENV element reaches the
// environment). magic_store calls it and unlinks the target.
void vec_store(ScalarValue* source, LvalueString* target);

// The last successful match, kept for $&, $1..., $+, $` and $'. Offsets count
// from the start of the subject the match ran on; `text` is the kept copy of
// that subject from offset `kept_from` on (null when the match kept none).
// A group that took no part has start -1.
struct LastMatch {
  bool succeeded = false;            // any match has succeeded yet
  char* text = nullptr;              // owned by the matcher
  StrLen text_length = 0;
  std::int32_t kept_from = 0;
  Count group_count = 0;             // groups of the pattern, not counting group 0
  Count last_group = 0;              // highest group that matched
  std::int32_t* starts = nullptr;    // group_count + 1 entries, owned by the matcher
  std::int32_t* ends = nullptr;
  // The pattern operators (an upward call, installed at start-up): bring
  // the fields above up to date from the current match before the match
  // variables read them (a match fills nothing until then).
  void (*refresh)() = nullptr;
};

struct MagicState {
  // $, and $\: owned copies with their lengths; null until first set.
  char* field_separator = nullptr;
  StrLen field_separator_length = 0;
  char* record_separator = nullptr;
  StrLen record_separator_length = 0;
  // $#: the text as stored, and whether it is a format numbers may be
  // printed with (literal text and %% around exactly one conversion of
  // the kind e, E, f, g or G); otherwise numbers print as by default.
  char* number_format = nullptr;
  bool number_format_usable = false;
  // The text behind $/ that g_values.separator points at.
  char* separator_text = nullptr;
  Count array_base = 0;                 // $[
  bool multiline = false;               // $*
  char* break_chars = nullptr;          // $: (an owned copy)
  StrLen break_chars_length = 0;
  char* inplace_extension = nullptr;    // $^I; null while in-place editing is off
  std::int16_t max_system_fd = 2;       // $^F
  std::int32_t debugger = 0;            // $^P
  double start_time = 0;                // $^T
  std::int64_t uid = 0, euid = 0, gid = 0, egid = 0;  // $< $> $( $)
  // Set by a list assignment while it runs: id stores then only record.
  int delay = 0;
  bool localizing = false;              // set while `local` assigns
  Symbol* default_output = nullptr;     // select; print and write without a handle
  // The handle $| $% $= $- $^ $~ act on: the one select chose last, or
  // the one write wrote to last; null means the default output handle.
  Symbol* current_output = nullptr;
  Symbol* last_read = nullptr;          // $.
  // The argument vector start-up retained, and the start-up environment
  // strings, for the area that $0 rewrites.
  char** argv = nullptr;
  int argc = 0;
  char** startup_environment = nullptr;
  char* argument_area = nullptr;
  std::uint32_t argument_area_length = 0;
  bool argument_area_measured = false;
  LastMatch last_match;
  // Calls up the layers, installed at start-up. The save stack: remembers
  // the last-read handle for `local $.`.
  void (*save_last_read)(Symbol** place) = nullptr;
  // The statement layer: a debugger line element was assigned; `element`
  // carries the statement link, `on` is the assigned truth.
  void (*set_breakpoint)(ScalarValue* element, bool on) = nullptr;
};
extern MagicState g_magic;

namespace list_delay {
constexpr int kUserIds = 0x02;
constexpr int kGroupIds = 0x04;
}

void magic_init();
ScalarValue* magic_fetch(ScalarValue* record);
// The scalar of a symbol, brought up to date first when it is magic; null
// when the symbol has none (a cleared glob).
inline ScalarValue* symbol_value(Symbol* s) {
  ScalarValue* v = s->scalar_slot;
  if ((s->symbol_flags & symbol_flag::kMagicScalar) && v && v->magic) {
    if (ScalarValue* fetched = magic_fetch(v->magic)) v = fetched;
  }
  return v;
}
StrLen magic_length(ScalarValue* record);
void magic_store(ScalarValue* record, ScalarValue* assigned);
// Whether a $# text can serve as the number format.
bool magic_number_format_usable(const char* text, std::size_t length);

// Signals. The C handler only records a signal; signal_safe_point, run at
// statement boundaries and after an interrupted blocking read, hands it to
// the script's %SIG handler or ends the program as start-up arranged.
constexpr int kSignalCount = 23;

struct SignalState {
  // The table entry whose %SIG element installed a handler for each host
  // signal number; 0 while the signal has no script handler.
  std::int16_t handler_entry[65] = {};
  // The subroutine call layer (a call up the layers, installed at
  // start-up): calls the handler sub in scalar context with the signal's
  // name as its one argument.
  void (*call_handler)(Symbol* sub, const char* signal_name) = nullptr;
};
extern SignalState g_signals;

// The safe point (g_signal_safe_point of the platform layer). Start-up
// records the interrupt and the floating-point exception; the safe point
// ends the program for them with status 1 while the script has set no
// handler.
void signal_safe_point();
// For code that reaches no safe point for a long time (the regex matcher),
// when g_platform.urgent is set: a recorded signal without a script
// handler ends the program now; a handler still waits for the safe point.
void signal_end_if_urgent();
int signal_number(const char* name);
const char* signal_name(int entry);
// The host's number for a table entry; 0 for a name the host lacks.
int signal_host_number(int entry);
void signal_dispatch(int entry);
// Puts signals 1..22 back to their default action (list assignment to %SIG).
void signal_reset_all();
// The "S" store: key is the signal name, value the assigned element.
void signal_store(std::string_view key, ScalarValue* value);
