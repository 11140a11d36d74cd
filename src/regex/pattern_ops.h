// regex/pattern_ops.h: the operators that run patterns: MATCH/NMATCH,
// SPLIT, STUDY, SUBST/NSUBST and TRANS/NTRANS, called from the evaluator's switch, and the
// pattern state they keep (the last successful pattern, the current pattern
// whose regex the match variables read, the hint a statement's quick check
// leaves), which eval, do FILE and require save and restore.
//
// They sit above the engine of regex/regex.h: they evaluate their operands
// and write their results through the evaluator's exits, so the scanners,
// which only compile patterns, never see them.
#pragma once

#include <cstdint>

#include "skua.h"

struct EvalFrame;

struct PatternState {
  // The PatternOp of the last successful match (constant successes and the
  // executor's sure matches included). An empty pattern uses it instead of
  // itself. Patterns live as long as the program, so this is never stale.
  PatternOp* last = nullptr;
  // The PatternOp whose regex holds the positions $&, $`, $', $+ and $1 ...
  // read; set by a successful match that made a private copy of the subject
  // or that is global; null after a sure match of the executor (which then
  // keeps its own copy of the matched text). cmd_exec saves and restores it
  // around blocks.
  PatternOp* current = nullptr;
  // The hint: the executor found the statement's constant at this offset of
  // this subject. The scalar is only compared, never followed. -1: none.
  ScalarValue* hint_subject = nullptr;
  std::int32_t hint_offset = -1;
};
extern PatternState g_patterns;

// MATCH/NMATCH, SPLIT, STUDY and SUBST/NSUBST. The N forms turn the result
// into yes/no. The pattern operators own the last and the current pattern,
// the hint left by a statement's quick check, and the study tables' use.
Count do_match(EvalFrame& f);
Count do_split(EvalFrame& f);
Count do_study(EvalFrame& f);
Count do_subst(EvalFrame& f);
// TRANS/NTRANS (tr/// and y///): the count of characters translated or
// deleted, or yes/no.
Count do_trans(EvalFrame& f);
// A fresh pattern state (called by exec_init).
void pattern_ops_init();
// A pattern is about to be freed (its tree is released): the pattern state
// forgets it, so no last, current or global position refers to it.
void pattern_forget(PatternOp* pattern);

// What the statement executor's short-cuts use. pattern_search finds the
// constant in the subject (through the study tables when the subject is
// studied): the offset of the first occurrence, or -1. pattern_set_hint:
// the constant was found at `offset`, and the match that follows may start
// its search there. pattern_sure_match: a short-cut decided that `pattern`
// (null when it was freed) matched `length` bytes at `offset` of the
// subject; it becomes the last successful pattern and, when the script
// reads $&, $` or $', the current pattern is cleared and those are set from
// that place.
std::int32_t pattern_search(ScalarValue* subject, ScalarValue* constant);
void pattern_set_hint(ScalarValue* subject, std::int32_t offset);
void pattern_sure_match(ScalarValue* subject, std::int32_t offset, std::int32_t length, PatternOp* pattern);
// The current pattern, kept around blocks, loop passes and eval.
PatternOp* pattern_current();
void pattern_restore_current(PatternOp* pattern);
// Brings g_magic.last_match up to date from the current match before the
// match variables read it (a match fills nothing until then); the magic
// fetch reaches it through g_magic.last_match.refresh.
void pattern_refresh_last_match();
// `reset` without letters: the one-shot ?pattern? operators compiled in
// `package` can match once again.
void pattern_reset_once(SymbolTable* package);
