// lexer/lexer.h: what the rest of the interpreter uses of the lexer: the
// tokenizer the grammar pulls from, the scanners the grammar and the
// pattern operators call on texts of their own, run-time interpolation, and
// the start of formats. The pieces the lexer's files share among themselves
// are in the private headers lexer_internal.h (the tokenizer's steps),
// scan.h (the scanners), interp.h (the interpolation compiler) and format.h
// (the compiled form of formats).
//
// The lexer works on one buffer, the current-line buffer g_lex.buffer: a
// script line (with its newline), or the whole text of an eval string.
// Positions into it are offsets, never pointers, because reading the next
// line or rewriting the text in place can move the buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "parser/parser.h"
#include "skua.h"

enum Token : int {
  END_OF_INPUT = 0,
  ERROR_TOKEN = 1,
#define TOKEN(name, code) name = code,
#include "lexer/tokens.def"
#undef TOKEN
};
static_assert(BAREWORD == 258 && DECREMENT == 328);

// The value the last token carries.
struct TokenValue {
  std::int32_t integer = 0;  // a line number, an op code, a save-stack level
  char* text = nullptr;      // BAREWORD: a private copy of the word (mem_alloc)
  Symbol* symbol = nullptr;
  ExprNode* node = nullptr;
  FormatLine* format = nullptr;
};

constexpr int kNameBufferSize = 260;
// The pending statement line when no line is pending: compares highest.
constexpr LineNumber kNoPendingLine = kNoLine;

struct LexState {
  // The script's input lives here only: the current-line buffer (made by
  // start-up) and the script stream.
  ScalarValue* buffer = nullptr;  // the current-line buffer
  std::int32_t position = 0;      // where the next token starts
  std::int32_t end = 0;           // end of the valid text
  std::int32_t previous_start = 0;
  std::int32_t start_before_previous = 0;
  bool expect_term = true;
  LineNumber pending_line = kNoPendingLine;
  TokenValue value;
  char name[kNameBufferSize] = {};  // words and variable names, zero-terminated
  std::int32_t reparse = -1;        // set by the name scanner for ${expr}; -1 when clear
  bool format_pending = false;
  bool first_line = true;
  bool vec_seen = false;
  std::int32_t study_count = 0;
  // The subroutine being defined: "main" at start, "?" for a definition
  // without a name. Always a mem_alloc'ed text: `sub` saves the slot as an
  // owned text, and the grammar's restore frees the newer name.
  char* sub_name = nullptr;
  LineNumber sub_start_line = 0;    // 0 outside any subroutine body
  IoStream* stream = nullptr;       // the script stream; null when none is open
  bool in_eval = false;             // tokenising an eval, do FILE or require text
  bool fold_seen = false;           // a pattern with /i was compiled (read by study)
  // The "(" right after a list operator that the keyword step has already
  // answered with "(" (the operator is read again before it): its offset,
  // -1 when none. It stands for the marker the keyword writes.
  std::int32_t list_paren = -1;
  std::int8_t list_paren_age = 0;  // calls left before a stale mark is dropped
  // The token next_token returned last (0 before the first), and the
  // integer it carried (a list operator's op).
  int last_token = 0;
  std::int32_t last_integer = 0;
  // `name(...)` of a declared subroutine reads as `&name(...)`: the word's
  // offset, where AMPERSAND_CALL was answered and the word is read again as
  // a BAREWORD; -1 when none.
  std::int32_t call_word = -1;
};
extern LexState g_lex;

// The compile state that a nested compilation changes - eval, do FILE and
// require, and the list parse of run-time interpolation: the lexer's
// positions, input stream and flags, and the parser's current and compiling
// statement, tree root and error count, with the debugger switch that
// decides whether statements get debugger hooks. The text in g_lex.buffer
// is not part of it: a nested compilation writes its own text there, and
// the outer one has finished with its line by then.
struct CompileState {
  std::int32_t position = 0;
  std::int32_t end = 0;
  std::int32_t previous_start = 0;
  std::int32_t start_before_previous = 0;
  IoStream* stream = nullptr;
  bool in_eval = false;
  bool expect_term = true;
  LineNumber pending_line = kNoPendingLine;
  bool format_pending = false;
  std::int32_t reparse = -1;
  std::int32_t list_paren = -1;
  int last_token = 0;
  std::int32_t last_integer = 0;
  std::int32_t call_word = -1;
  Command* current = nullptr;
  Symbol* compiling_file = nullptr;
  LineNumber compiling_line = 0;
  Command* eval_root = nullptr;
  int error_count = 0;
  bool debugger = false;
};
CompileState compile_state_save();
void compile_state_restore(const CompileState& state);

// Starts the lexer on the script stream with the (empty) current-line
// buffer: positions at 0, a term expected, no pending line, the first-line
// flag set, the subroutine name "main". The file of the compiling statement
// is the script's file symbol (made if start-up has not set it), and from
// here on messages take their position from the statement being compiled.
void lex_start(ScalarValue* buffer, IoStream* stream);
int next_token();
// The current line number: that of the statement being compiled.
LineNumber lex_line();
// The name of the file being compiled ("" while none).
std::string_view lex_file_name();
// Where messages take their position from: the statement being executed,
// else the one being compiled (line 0 before the first line is read). The
// diagnostics reach them through g_diag.statement_file and statement_line.
std::string_view lex_statement_file();
LineNumber lex_statement_line();

// The byte at an offset of the current buffer (0 at or past the end), and
// the buffer's bytes for rewriting.
unsigned char lex_at(std::int32_t at);
char* lex_chars();

// The variable-name scanner over any text (interpolation, formats, the
// assignable-form checks): reads the name after the sigil at `from` in
// `text` up to `end` into the name buffer and returns the offset after it;
// the re-parse offset (or -1, or -2 for an unclosed brace) is stored in
// *reparse.
std::int32_t scan_variable_name_in(const char* text, std::int32_t from, std::int32_t end, std::int32_t* reparse);

// ---------------------------------------------------------------------------
// Scanning texts that do not stand in the script, and pattern constants.

// Scans a text that does not stand in the script ("/\s+/" for a bare
// `split`, "1" for an empty `for(;;)` test) as if it did, leaving the
// lexer's buffer, positions, pending line and the runaway-string record as
// they were. Returns the node, or null after a reported error.
ExprNode* scan_pattern_text(const char* text);
ExprNode* scan_constant_text(const char* text);

// The constant of a fixed pattern, also used when a run-time pattern with /o
// is compiled for good.
// Extraction as done for a pattern written in the script: with fold, a
// constant that does not cover the whole unanchored pattern is not kept.
void scan_fixed_constant(PatternOp* pattern, const char* text, std::int32_t length);
// After compilation: takes the regex's start or must-have string when it is
// the better pre-check. Does nothing while the regex services are missing.
void scan_choose_constant(PatternOp* pattern);

// ---------------------------------------------------------------------------
// Run-time interpolation. A double-quoted, backquoted or glob text (or a
// run-time pattern) is compiled at its first use into a template and one
// list expression, and each use splices the list's values
// into the template.

// The stoppers while a run-time pattern is interpolated: a "$" followed by
// one of them is the end-of-line anchor, not a variable.
inline constexpr const char* kPatternStoppers = "|)";

// The values a list evaluation left on the result stack, in order.
struct InterpValues {
  ScalarValue* const* items = nullptr;
  Count count = 0;
};

struct InterpState {
  // "" while strings are interpolated; kPatternStoppers while the pattern
  // operators interpolate a run-time pattern.
  const char* stoppers = "";
  // Calls up the layers, installed at start-up. The grammar
  // (parse_program): parses the lexer's current text, which the lexer reads
  // as an eval string, and returns 0 when it was accepted; the statements
  // land in g_parser.eval_root.
  int (*parse_list_hook)() = nullptr;
  // The evaluator (evaluate_list): evaluates a LIST node in list context at
  // the stack base and returns the values above the base (valid until the
  // next evaluation).
  InterpValues (*evaluate_list_hook)(ExprNode* list, Count base) = nullptr;
  // The loop stack of eval: pushes an "_EVAL_" entry and returns its index;
  // pops the entries from the top down to below that index (nothing when
  // the stack is already lower). A fatal error during parse_list's parse
  // unwinds to that entry as EvalUnwind.
  Count (*eval_entry_push)() = nullptr;
  void (*eval_entry_pop)(Count entry) = nullptr;
};
extern InterpState g_interp;

// Interpolates `source` into `destination`, compiling it first when needed
// (names resolve in the package of the statement being executed). Returns
// the destination; null, doing nothing, when the destination or the source
// is the shared undefined scalar.
ScalarValue* interpolate(ScalarValue* destination, ScalarValue* source, Count base);

// ---------------------------------------------------------------------------
// Formats.
//
// A format is a chain of FormatLine elements: a picture line becomes one
// element per field plus a last element (kind kNone) that carries the rest
// of the line, newline included. The chain runs through all picture lines of
// the format. The first field element of a picture line holds its values
// line until the first `write` parses it; the output side (exec/) fills the
// fields.

namespace format_kind {
constexpr std::uint8_t kNone = 0;       // only the rest of the line
constexpr std::uint8_t kLeft = 1;       // @<<< (and a lone @)
constexpr std::uint8_t kRight = 2;      // @>>>
constexpr std::uint8_t kCentre = 3;     // @|||
constexpr std::uint8_t kLines = 4;      // @*
constexpr std::uint8_t kNumeric = 5;    // @##.##
}  // namespace format_kind

namespace format_flag {
constexpr std::uint8_t kChop = 0x01;          // ^ field: text is taken out of the variable
constexpr std::uint8_t kSuppressBlank = 0x02; // ~: the line is dropped when it comes out blank
constexpr std::uint8_t kEllipsis = 0x04;      // ... after a ^ field
constexpr std::uint8_t kRepeat = 0x08;        // ~~: the line repeats while not blank
constexpr std::uint8_t kDecimalPoint = 0x10;  // numeric field with a decimal point
}  // namespace format_flag

struct FormatLine {
  FormatLine* next = nullptr;
  // The value of the field: an ITEM node (assignable form for ^ fields),
  // made when the values line is parsed.
  ExprNode* expression = nullptr;
  // First field of a picture line only: the values line prepared for
  // parse_list, with the package it was declared in as its carrier; null
  // once parsed.
  ScalarValue* unparsed = nullptr;
  LineNumber values_line = 0;  // script line of the values line
  char* literal = nullptr;     // text before the field (mem_alloc, zero-terminated)
  Count literal_length = 0;
  Count size = 0;      // columns from the @ or ^ to the end of the field, ... included
  Count decimals = 0;  // digits after the point (numeric fields)
  std::uint8_t kind = format_kind::kNone;
  std::uint8_t flags = 0;
};

// What a symbol's format slot holds: the chain of a declared format. A
// symbol whose format has no lines at all has no FormatDef.
struct FormatDef {
  FormatLine* lines = nullptr;
  // The writes filling this format just now; a format redefined meanwhile
  // (by an eval in a field) is retired and freed when the last one ends.
  std::int32_t users = 0;
  bool retired = false;
};

// Parses the values line held by the first field of a picture line and
// gives each field its expression, in the package the format was declared
// in and with the values line's number for messages. Fatal errors for a
// count that does not match the fields and for a ^ field without a scalar
// lvalue; after one the line is still unparsed and the statement's line
// number is back.
void prepare_values(FormatLine* first);

// Binds a chain of compiled format lines to the symbol's format slot,
// freeing the format it had (the grammar's `format NAME =`).
void format_define(Symbol* symbol, FormatLine* lines);
// Frees a chain: each element's expression, values scalar, literal text and
// the element itself (also what a failed compile leaves on the grammar's stack).
void format_free(FormatLine* lines);
// Frees a definition with its chain, or retires it while a write uses it.
void format_release(FormatDef* format);

// The format is shared by the transliteration scanner, which builds the
// table, and the TRANS operator in regex/, which applies it.
// The translation table of a TRANS node (slot 2, kind "A_NULL"): signed
// 16-bit entries, two header entries first.
//   byte table:  header (-1, -1) in byte mode, (0, 0) otherwise; then 256
//                entries indexed by byte: -1 unchanged, -2 delete, else the
//                replacement (a byte, or a double-byte code lead*256+second,
//                stored as a signed 16-bit value and never -1 or -2).
//   pair list:   header (-2, flags c=4 d=2 s=1); then pairs (search code,
//                replacement code, -1 for none) ending with (-1, -1).
// Slot 2's length holds 2 for "d" plus 1 for "s".
namespace trans_table {
constexpr int kHeader = 2;
constexpr int kByteEntries = 256;
constexpr std::int16_t kUnchanged = -1;
constexpr std::int16_t kDelete = -2;
constexpr std::int16_t kByteModeHeader = -1;
constexpr std::int16_t kPairListHeader = -2;
constexpr std::int16_t kComplement = 4;
constexpr std::int16_t kDeleteFlag = 2;
constexpr std::int16_t kSqueeze = 1;
// Longest expanded search or replacement list, in bytes.
constexpr int kMaxList = 2047;
constexpr int kMaxByteList = 256;
}  // namespace trans_table
