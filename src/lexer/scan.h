// lexer/scan.h: the scanners for what is not a plain token: numbers, quoted
// texts (' " ` q qq qx), input expressions (<FH>, <$fh>, <*.c>),
// here-documents, match patterns, substitutions and transliterations.
// Private to lexer/: the grammar and the pattern operators use the entry
// points of lexer/lexer.h.
//
// Each scanner starts at an offset into g_lex.buffer, consumes the construct
// (a quoted text may read further script lines, which replaces the buffer),
// stores the node it built in *node (and in g_lex.value.node) and returns the
// offset after the construct in the buffer as it then is. A null node means
// that a syntax error has been reported; the lexer returns ERROR_TOKEN.
#pragma once

#include <cstdint>

#include "lexer/lexer.h"
#include "skua.h"

// LITERAL: `at` is a digit, a "." before a digit, a double quote, a single
// quote, a backquote, a "<" where a term is expected (input expression, or a
// here-document when another "<" follows), or the first letter of `q`, `qq`
// or `qx`.
std::int32_t scan_number_or_quote(std::int32_t at, ExprNode** node);
// MATCH_OP: `at` is the "/" or "?" that opens the pattern, or the "m" of
// `m` (its delimiter is the byte after it).
std::int32_t scan_pattern(std::int32_t at, ExprNode** node);
// SUBST_OP: `at` is the first delimiter after `s` (the "s" itself is also
// accepted).
std::int32_t scan_substitution(std::int32_t at, ExprNode** node);
// TRANS_OP: `at` is the first delimiter after `tr` or `y` (the keyword
// itself is also accepted).
std::int32_t scan_transliteration(std::int32_t at, ExprNode** node);

// The runaway-string record of syntax errors (g_parser.string_*): where the
// last quoted text began and ended, and its delimiters.
void scan_record_string(LineNumber start_line, LineNumber end_line, int open, int close);

// A lead byte that has its second byte inside [.., n).
bool scan_pair_at(const char* text, std::int32_t i, std::int32_t n);
// Frees a pattern's constant and clears its length.
void scan_drop_constant(PatternOp* pattern);

// The raw constant of a fixed pattern (scan_fixed_constant in lexer.h
// filters it): sets constant, constant length, all and scan-first.
void scan_extract_constant(PatternOp* pattern, const char* text, std::int32_t length);

