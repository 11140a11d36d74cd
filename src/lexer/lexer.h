// lexer/lexer.h: the tokenizer, the keyword table, the scanners for quoted
// texts, numbers, patterns, substitutions and transliterations, and the
// compilation of interpolated strings.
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
void lex_set_line(LineNumber line);
// Makes the pending statement line the smaller of itself and the current line.
void lex_note_line();
// The name of the file being compiled ("" while none).
std::string_view lex_file_name();
// Where messages take their position from: the statement being executed,
// else the one being compiled (line 0 before the first line is read). The
// diagnostics reach them through g_diag.statement_file and statement_line.
std::string_view lex_statement_file();
LineNumber lex_statement_line();

// Reads one line of script text from the script stream into `into` from
// `append_offset` on, always with a "\n" separator whatever $/ holds; one
// "\r" directly before the final "\n" is dropped. Returns null at the end of
// the stream or with no stream open. A read error on the stream is fatal.
char* lex_read_script_line(ScalarValue* into, std::uint32_t append_offset);
// Reads the next script line into the current-line buffer: the current line
// number goes up by 1 (also when the stream has ended), with -d a copy is
// kept for the debugger, and the buffer end is set. The positions are left
// to the caller. Returns false at the end of the stream.
bool lex_next_line();
// With -d: keeps a copy of `line` as script line `number` of the file being
// compiled.
void lex_keep_debug_line(std::string_view line, LineNumber number);

// The variable-name scanner: reads a name after a sigil at `from` into the
// name buffer and returns the offset after it; sets g_lex.reparse when a
// braced name holds more than a name. The name is empty only when the sigil
// stands at the end of the text (the end is never consumed). An unclosed
// braced name leaves g_lex.reparse at -2.
std::int32_t scan_variable_name(std::int32_t from);
// The same over any text (interpolation and formats): `text` up to `end`,
// the sigil at `from`; the re-parse offset (or -1, or -2 for an unclosed
// brace) is stored in *reparse.
std::int32_t scan_variable_name_in(const char* text, std::int32_t from, std::int32_t end, std::int32_t* reparse);

// Whether a word would be read as something other than a BAREWORD (a
// keyword, or one that starts a scanner), without any of the keyword
// actions. `expect_term` decides `x`.
bool keyword_classify(std::string_view word, bool expect_term);

// Shared by the lexer's own files: the byte at an offset of the current
// buffer (0 at or past the end), the buffer's bytes for rewriting, the
// offset after blanks, and the token returns. A token return stores the
// position after the token and applies the token's rules for the
// expect-term flag and the pending statement line; lex_return_as gives them
// explicitly.
enum class LexNext : std::uint8_t { Term, Operator, Same };
unsigned char lex_at(std::int32_t at);
char* lex_chars();
std::int32_t lex_skip_blanks(std::int32_t at);
int lex_return(int token, std::int32_t after);
int lex_return_as(int token, std::int32_t after, LexNext next, bool note_line);
// The BAREWORD for the word in the name buffer, ending at `after`.
int lex_bareword(std::int32_t after);
// Runs a scanner at `at` and returns its token with the node, or
// ERROR_TOKEN when the scanner has reported an error.
int lex_scanned(int token, std::int32_t (*scanner)(std::int32_t at, ExprNode** node), std::int32_t at);
// The keyword step for the word in the name buffer, read from `start` to
// `after`: runs the keyword's actions and returns its token, or -1 when the
// word is no keyword.
int keyword_step(std::int32_t start, std::int32_t after);

// The scanners and the interpolation compiler.
#include "lexer/scan.h"
#include "lexer/interp.h"
#include "lexer/format.h"
