// regex/pattern_internal.h: what the match, split and substitution
// operators share inside regex/ (the operators themselves and the pattern
// state are declared in regex/pattern_ops.h): the run-time compile of an
// interpolated pattern, the constant pre-check that runs before the
// matcher, and the bookkeeping of a successful match.
//
// The usual order in an operator (the substitution does the same):
//
//   std::int32_t hint = pattern_take_hint(subject);          // always, first
//   if (op->runtime) pattern_runtime_compile(op, base, false);
//   PatternOp* p = pattern_resolve(op);                      // empty pattern -> last
//   PatternStart st;
//   switch (pattern_precheck(p, subject, begin, from, end, hint, true, &st)) { ... }
//   bool ok = pattern_exec(p->regex, st.start, end, begin, 0, studied, safe_base);
//   if (ok) pattern_matched(p, p->regex->copy_made || global);
//   ...
//   pattern_keep_subject(p);                                 // once, at the end
//
// Positions into a subject are never kept across statements as raw
// pointers by this layer: the match variables read the current pattern's
// regex only while its positions point into the regex's own copy of the
// subject (see pattern_keep_subject); anything else reads as no match.
#pragma once

#include <cstdint>

#include "exec/exec.h"
#include "regex/pattern_ops.h"
#include "regex/regex.h"
#include "skua.h"

// Takes the hint and resets it to none; every match and substitution calls
// this first, whether it uses the hint or not. Returns the offset into
// `subject`, or -1 when there is none or it was left for another scalar.
// An offset beyond the subject's length is "panic: hint in do_match".
std::int32_t pattern_take_hint(ScalarValue* subject);

// A pattern with a runtime expression, before each use: evaluates the
// expression in scalar context at `base` with the interpolation stoppers
// "|)" (restored through the save stack, so an error inside cannot leave
// them set) and compiles its text with the fold flag. When the text and the
// fold flag equal the source of the regex the pattern already holds, that
// regex is kept (compile saved, /g position kept). With keep (/o) the
// pattern is made compiled-once: constant extraction as for a pattern in the
// script, the runtime expression freed, the better constant chosen, and the
// current statement's FAST_EVAL short-cut analysed again.
// `for_split`: a text that is a single space becomes "\s+" and sets
// skip-white on the pattern (it stays set); a runtime expression that is a
// plain constant item is also released (compiled once).
// A compile error is fatal (the pattern keeps a null regex).
void pattern_runtime_compile(PatternOp* op, Count base, bool for_split);

// The pattern to match with: the last successful pattern when `op`'s regex
// has an empty source and there is one, else `op`. Null when `op` has no
// regex (the caller reports its own panic: "panic: do_match" or
// "panic: do_subst").
PatternOp* pattern_resolve(PatternOp* op);

// The constant pre-check and the hint, before the matcher runs.
enum class PrecheckResult : std::uint8_t {
  kFail,             // cannot match: usefulness +1 done; the caller fails
  kRun,              // run the matcher from `start`
  kConstantSuccess,  // the constant is the whole pattern and was found at `found`
};
struct PatternStart {
  const char* start = nullptr;  // kRun: the matcher's search start
  const char* found = nullptr;  // kConstantSuccess: where the constant stands
};
// `begin` .. `end` is the whole subject string of scalar `subject` (pass a
// null `subject` when the text is a copy, not the scalar's own); `from`
// (begin <= from <= end) is the earliest allowed search start (a global
// match's previous end, else begin); `hint` as pattern_take_hint returned.
// With a hint the search starts there minus the regex's must_offset (never
// before `from`) and the constant is not looked at. Otherwise with a
// constant: scan-first searches it (through the study tables when the
// subject is studied and `from` is its start); without scan-first the
// subject must start with its first constant-length bytes (unless $* is
// on). The usefulness count is kept here and a useless constant dropped.
// kConstantSuccess is only answered when `allow_constant_success` (the
// match operator; the substitution passes false and runs the matcher from
// the found position instead). Usefulness is counted for it already.
PrecheckResult pattern_precheck(PatternOp* p, ScalarValue* subject, const char* begin, const char* from,
                                const char* end, std::int32_t hint, bool allow_constant_success,
                                PatternStart* out);

// regex_exec with this layer's bookkeeping: when the call made no private
// copy (copy_made false), the regex's subject_begin/subject_end are set to
// [subject_begin, subject_end) so that its positions are known to point
// into the live subject. Every pattern operator runs the matcher through
// this, never through regex_exec directly.
bool pattern_exec(RegexProgram* r, const char* search_start, const char* subject_end,
                  const char* subject_begin, std::int32_t minimum_end_offset, ScalarValue* studied,
                  bool safe_base, std::int32_t previous_byte = -1);

// A successful match of `p` (its regex matched, or its constant was found):
// it becomes the last pattern, and with `make_current` the current pattern.
// The match operator passes (regex copy_made || global); the substitution
// passes what its Part says (in place: false; rebuild: copy_made).
void pattern_matched(PatternOp* p, bool make_current);

// Called once at the end of an operation that used `p` (after the last
// regex_exec of a global list, for example): when `p` is the current
// pattern, its regex's positions point into the live subject (no private
// copy) and the regex has groups or the script reads $&, $` or $', the
// subject [subject_begin, subject_end) is copied into the regex's
// subject_copy and the positions are moved there, so that later changes of
// the subject cannot reach $1 or $&. Does nothing otherwise.
void pattern_keep_subject(PatternOp* p);

// True when the script reads $&, $` or $' (set after compilation).
bool pattern_ampersand_seen();
