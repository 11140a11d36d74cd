// lexer/interp.h: interpolated strings: the compiler that turns a
// double-quoted, backquoted or glob text (or a run-time pattern) into a
// template and one list expression, the run-time splicing of the list's
// values into the template with the case escapes, and the list parser that
// formats share. Private to lexer/: the rest of the interpreter calls
// interpolate (lexer/lexer.h).
//
// A compiled text is the same scalar: its bytes are the template, its
// `carrier` the LIST node (null when the text names no variable), and the
// string flag kInterpolation is set. Template markers, the only places a "$"
// stands in a template:
//   "$a"      append the next value of the list
//   "$b" x    append the byte x
//   "$c" x    a case escape, x one of l u L U E
#pragma once

#include <cstdint>
#include <string>

#include "lexer/lexer.h"
#include "skua.h"

// Compiles a text in place; leaves it untouched when it names variables and
// no list parser is installed.
void compile_interpolation(ScalarValue* source);

// Parses "(" expression ... ")" ";" as one list expression; null while the
// grammar is not installed.
ExprNode* parse_list(ScalarValue* text);

// The first stage of compile_interpolation, without the parse: fills
// `template_text` and `expression_text` (the latter empty when the text names
// no variable, otherwise "(" refs ",$$);"). Decisions about "@name" and
// subscripts follow the symbols that exist now.
void interp_compile_text(const char* text, StrLen length, ScalarValue* template_text,
                         ScalarValue* expression_text);

// The run-time walk: splices `values` into the template and applies the case
// escapes; the destination is set, not appended to.
void interp_fill(ScalarValue* destination, const char* template_text, StrLen length, InterpValues values);

// Weighs the text between the brackets of `$name[...]` in a pattern: 0 or
// more means a character class, below 0 an element subscript. `open` is the
// offset of "[" and `close` that of the matching "]" in `text`.
int interp_weigh_subscript(const char* text, StrLen length, std::int32_t open, std::int32_t close);

// A printable form of a template: markers as they stand, other bytes
// outside " ".."~" as \xHH, and " +list" when a list is attached.
std::string interp_dump(const ScalarValue* compiled);
