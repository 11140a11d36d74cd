// lexer/format.h: the format reader, which builds the FormatLine chain
// (lexer/lexer.h) from a format's picture lines while the script is
// compiled, and the chain's printable form for tests.
#pragma once

#include <string>

#include "lexer/lexer.h"
#include "skua.h"

// Reads the lines of a format after the line holding `format NAME =`: from
// the script stream (with one open) or from the eval text at the lexer's
// position. Leaves the position at the start of the "." line that ended the
// format and returns the chain (null when it has no lines). Errors are
// syntax errors; the chain built so far is still returned.
FormatLine* read_format();

// A printable form of a chain for tests, one element a line:
//   "LITERAL" KIND SIZE[.DECIMALS] [FLAGS] [values LINE "TEXT"]
// with KIND one of end left right centre lines numeric, FLAGS letters of
// c(hop) s(uppress) e(llipsis) r(epeat) d(ecimal point) after "/", and the
// texts written with C escapes.
std::string format_dump(const FormatLine* lines);
