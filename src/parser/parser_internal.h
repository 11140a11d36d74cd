// parser/parser_internal.h: the small slot and list helpers that the
// parser's own files share (the constructors, folding and the printable
// forms). Nothing outside parser/ includes it.
#pragma once

#include <cstdint>

#include "parser/parser.h"

// A slot whose kind word carries the don't-evaluate bit is left to the op.
inline bool dont_evaluate(const ExprArg& a) { return (a.kind & arg_bits::kDontEvaluate) != 0; }
inline void set_kind_evaluated(ExprArg& a, ArgKind k) { a.kind = static_cast<std::uint16_t>(k); }
inline void empty_slot(ExprArg& a) { a = ExprArg{}; }

// The first statement of the list `c` belongs to.
inline Command* list_head(Command* c) { return c->head ? c->head : c; }

// Whether running the list could run it, or the code around it, again
// before it ends (a call, an eval, a sort, a format write, a file run, a
// goto anywhere in it).
bool stmt_list_may_reenter(Command* list);
