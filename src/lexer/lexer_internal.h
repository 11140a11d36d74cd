// lexer/lexer_internal.h: the tokenizer's steps that the lexer's own files
// share (lexer.cpp, keywords.cpp, the scanners and the format reader): the
// line bookkeeping, reading script lines, the variable-name scanner on the
// current buffer, the keyword test and step, and the token returns.
// Nothing outside lexer/ includes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "lexer/lexer.h"
#include "skua.h"

void lex_set_line(LineNumber line);
// Makes the pending statement line the smaller of itself and the current line.
void lex_note_line();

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

// Whether a word would be read as something other than a BAREWORD (a
// keyword, or one that starts a scanner), without any of the keyword
// actions. `expect_term` decides `x`.
bool keyword_classify(std::string_view word, bool expect_term);

// The offset after blanks, and the token returns. A token return stores the
// position after the token and applies the token's rules for the
// expect-term flag and the pending statement line; lex_return_as gives them
// explicitly.
enum class LexNext : std::uint8_t { Term, Operator, Same };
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
