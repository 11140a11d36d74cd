// lexer/format.h: the compiled form of a format: the chain of FormatLine
// elements that the format reader builds from a format's picture lines while
// the script is compiled, the values lines kept for parsing at first use,
// the binding of a chain to a symbol's format slot, and freeing. Private
// to lexer/ until the output side of formats is built; the grammar binds a
// chain with format_define (lexer/lexer.h).
//
// A picture line becomes one element per field plus a last element (kind
// kNone) that carries the rest of the line, newline included. The chain runs
// through all picture lines of the format. The first field element of a
// picture line holds its values line until it is parsed.
#pragma once

#include <cstdint>
#include <string>

#include "lexer/lexer.h"
#include "skua.h"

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
};

// Reads the lines of a format after the line holding `format NAME =`: from
// the script stream (with one open) or from the eval text at the lexer's
// position. Leaves the position at the start of the "." line that ended the
// format and returns the chain (null when it has no lines). Errors are
// syntax errors; the chain built so far is still returned.
FormatLine* read_format();

// Parses the values line held by the first field of a picture line and
// gives each field its expression. Fatal errors for a count that does not
// match the fields and for a ^ field without a scalar lvalue.
void prepare_values(FormatLine* first);

// A printable form of a chain for tests, one element a line:
//   "LITERAL" KIND SIZE[.DECIMALS] [FLAGS] [values LINE "TEXT"]
// with KIND one of end left right centre lines numeric, FLAGS letters of
// c(hop) s(uppress) e(llipsis) r(epeat) d(ecimal point) after "/", and the
// texts written with C escapes.
std::string format_dump(const FormatLine* lines);
