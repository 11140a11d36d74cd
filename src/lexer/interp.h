// lexer/interp.h: interpolated strings: the compiler that turns a
// double-quoted, backquoted or glob text (or a run-time pattern) into a
// template and one list expression, the run-time splicing of the list's
// values into the template with the case escapes, and the list parser that
// formats share.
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

#include "skua.h"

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

// Compiles a text in place.
void compile_interpolation(ScalarValue* source);

// Parses "(" expression ... ")" ";" as one list expression under the
// protection of an "_EVAL_" entry; a text that does not parse as one is
// the fatal "Invalid component in string or format".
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
