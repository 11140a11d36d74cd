// exec/cmd_exec.cpp: the statement executor. It runs statement lists along
// their next pointers, decides conditions by their pre-analysed short-cuts
// (falling back to the evaluator), runs blocks and loops by calling itself
// on the nested lists, owns the loop stack that `next`, `last`, `redo` and
// `return` unwind to, searches for a goto's label, and frees the statement
// temporaries before every evaluation.
//
// One call of cmd_exec is an activation. It has at most one loop entry of
// its own at a time (the statement being run, while LABEL_PUSHED is set in
// its working flags); a LoopResume for that entry is caught here and
// resumes the loop, anything else passes through after the activation has
// put back what it changed: the save stack down to its first level, the
// loop stack below its entry, the foreach alias it holds, the package.
//
// A foreach variable is an alias of the element it visits. The activation
// that runs the loop statement holds a reference to that element, so that
// the variable never points at a freed scalar when the body empties the
// array; later passes (made by the loop's end statement, in nested
// activations) find that hold through the loop's counter.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
#include "parser/parser.h"
#include "regex/pattern_ops.h"
#include "platform/platform.h"
#include "values/values.h"


namespace {

using namespace stmt_flag;
using namespace shortcut;

constexpr Count kLoopGrowth = 128;

struct ForeachHold {
  ScalarValue* counter = nullptr;  // the loop's counter: identifies the loop
  ScalarValue* alias = nullptr;    // the element the variable points at, referenced
  ForeachHold* outer = nullptr;
};

struct StatementState {
  // What a `chop` condition removed.
  ScalarValue* chop_result = nullptr;
  // The foreach holds of the running activations, innermost first.
  ForeachHold* holds = nullptr;
  // The loop entry whose body (or continue part) the next activation
  // runs; -1 for any other call.
  Count body_entry = -1;
  // A plain `last`, `next` or `redo` for that entry, handed back by a
  // normal return instead of an unwinding (the same effect, far cheaper
  // for the end of every loop): the op, 0 for none.
  int pending_resume = 0;
};
StatementState g_statements;

enum class Step : std::uint8_t {
  Statement,     // the next statement, or the end of the list
  Test,          // current statement, condition
  Run,           // by kind
  Body,          // a loop's body
  Continue,      // a loop's continue part
  EndIteration,  // after one pass of a loop
  Modifier,      // a statement modifier loop tests again
  Leave,         // on to the next statement
  Done,
};

// How a condition was decided.
enum class Decision : std::uint8_t {
  Sure,       // by the short-cut alone: the flip-flop step follows
  Evaluated,  // by the evaluator
  Direct,     // foreach and the flip-flop's closing half: straight to the test
  Skip,       // a debugger hook that has nothing to do
};

struct Activation {
  Context context = Context::Scalar;
  Count sp = 0;
  Count first_level = -1;
  Command* cmd = nullptr;
  std::uint16_t flags = 0;  // the working copy of the statement's flags
  ScalarValue* result = &undefined_scalar;
  Count newsp = -2;  // the last value left in place; -2 for none
  bool match = false;
  Step step = Step::Statement;
  Count returned = 0;
  // The loop entry of the statement being run, while LABEL_PUSHED is set.
  Count entry = -1;
  // Remembered at the start of each pass of that loop.
  Count iteration_level = -1;
  PatternOp* iteration_pattern = nullptr;
  // The loop statement is being searched for the goto target.
  bool searching = false;
  // A foreach loop run by this activation.
  bool foreach_saved = false;
  Count foreach_level = -1;
  ForeachHold hold;
  bool hold_linked = false;
  // The package current when the activation began.
  SymbolTable* package = nullptr;
  const char* package_name = nullptr;
  // The loop entry whose body this activation runs, -1 when it is not a
  // loop's body.
  Count body_of = -1;
};


bool wants_list(const Activation& a) { return a.context == Context::List && (a.flags & VALUE_WANTED); }

// A short-cut's variable: the symbol's value, or the undefined scalar when
// there is no symbol or it has no scalar.
ScalarValue* variable_value(Symbol* s) {
  if (!s || !s->scalar_slot) return &undefined_scalar;
  return symbol_value(s);
}

// The first n bytes agree (an empty text may have no bytes at all).
bool same_bytes(std::string_view a, std::string_view b, std::size_t n) {
  return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
}

// ---------------------------------------------------------------------------
// Statement temporaries.

// Frees the temporaries above their base. Those that are among the n
// scalars of `keep` stay alive and become temporaries again, to be freed at
// the next boundary: they are the value just recorded for the last
// statement, which a `last` in the statement now starting hands on to its
// loop. `keep` is only compared, never followed: it may name scalars that
// are gone. A run of more than one is sorted here.
void free_temporaries_keeping(ScalarValue** keep, std::size_t n) {
  std::int32_t base = g_values.temporaries_base;
  if (g_values.temporaries_top <= base) return;
  if (n > 1) {
    std::sort(keep, keep + n);
    n = static_cast<std::size_t>(std::unique(keep, keep + n) - keep);
  }
  // A scalar that stands among the temporaries several times (a reference
  // taken in each pass of a loop) is kept once: keeping every entry would
  // let a one-statement loop grow the stack by one entry a pass.
  if (n <= 1) {  // the usual case: no lists to build
    ScalarValue* kept = nullptr;
    for (std::int32_t i = base + 1; n == 1 && i <= g_values.temporaries_top; ++i) {
      if (g_values.temporaries[i] == keep[0]) {
        kept = scalar_ref(keep[0]);
        break;
      }
    }
    scalar_free_temporaries(base);
    if (kept) scalar_make_mortal(kept);
    return;
  }
  std::vector<bool> taken(n, false);
  std::vector<ScalarValue*> kept;
  for (std::int32_t i = base + 1; n > 0 && i <= g_values.temporaries_top; ++i) {
    ScalarValue* t = g_values.temporaries[i];
    if (!t) continue;
    ScalarValue** at = std::lower_bound(keep, keep + n, t);
    if (at == keep + n || *at != t || taken[static_cast<std::size_t>(at - keep)]) continue;
    taken[static_cast<std::size_t>(at - keep)] = true;
    kept.push_back(scalar_ref(t));
  }
  scalar_free_temporaries(base);
  // the sweep took the references instead of the scalars
  for (ScalarValue* t : kept) scalar_make_mortal(t);
}

void free_temporaries() { scalar_free_temporaries(g_values.temporaries_base); }

// The bookkeeping before an evaluation: the value of the statement before
// is recorded for `last`, then the temporaries are freed.
void record_and_free_all(Activation& a) {
  bool any = g_values.temporaries_top > g_values.temporaries_base;
  if (a.context == Context::List) {
    g_exec.last_value = nullptr;
    g_exec.last_base = a.sp;
    g_exec.last_count = a.newsp > a.sp ? static_cast<Count>(a.newsp - a.sp) : Count{0};
    if (!any) return;
    std::vector<ScalarValue*> keep;
    for (std::int32_t i = a.sp + 1; i <= a.newsp; ++i) {
      ScalarValue* v = stack_get(static_cast<Count>(i));
      if (v && !scalar_is_shared(v)) keep.push_back(v);
    }
    free_temporaries_keeping(keep.data(), keep.size());
  } else {
    g_exec.last_value = a.result;
    if (!any) return;
    ScalarValue* keep = a.result;
    free_temporaries_keeping(&keep, keep && !scalar_is_shared(keep) ? 1 : 0);
  }
}

// The usual case, a scalar statement with no temporaries, is decided here
// without a call.
inline void record_and_free(Activation& a) {
  if (a.context != Context::List) {
    g_exec.last_value = a.result;
    if (g_values.temporaries_top <= g_values.temporaries_base) return;
  }
  record_and_free_all(a);
}

// ---------------------------------------------------------------------------
// Pattern state kept around blocks.

PatternOp* current_pattern() { return pattern_current(); }

void restore_pattern(PatternOp* p) { pattern_restore_current(p); }

// ---------------------------------------------------------------------------
// Foreach holds.

ForeachHold* find_hold(ScalarValue* counter) {
  for (ForeachHold* h = g_statements.holds; h; h = h->outer)
    if (h->counter == counter) return h;
  return nullptr;
}

void hold_alias(ForeachHold* h, ScalarValue* element) {
  if (!h) return;
  ScalarValue* old = h->alias;
  h->alias = scalar_ref(element);
  if (!old) return;
  // Mostly the array still holds the old element: only the count drops.
  if (old->references && !scalar_is_shared(old) && old->state != static_cast<std::uint8_t>(ScalarState::Free)) {
    --old->references;
  } else {
    scalar_free(old);
  }
}

void link_hold(Activation& a, ScalarValue* counter) {
  if (a.hold_linked) return;
  a.hold = ForeachHold{counter, nullptr, g_statements.holds};
  g_statements.holds = &a.hold;
  a.hold_linked = true;
}

// The variable no longer points at the element (its slot was restored):
// the reference goes.
void release_hold(Activation& a) {
  if (!a.hold_linked) return;
  for (ForeachHold** p = &g_statements.holds; *p; p = &(*p)->outer) {
    if (*p == &a.hold) {
      *p = a.hold.outer;
      break;
    }
  }
  a.hold_linked = false;
  ScalarValue* alias = a.hold.alias;
  a.hold.alias = nullptr;
  if (alias) scalar_free(alias);
}

// Step 10's undoing of a foreach: the variable and the counter come back.
void end_foreach(Activation& a) {
  if (a.foreach_saved && save_level() > a.foreach_level) restorelist(a.foreach_level);
  a.foreach_saved = false;
  release_hold(a);
}

// ---------------------------------------------------------------------------
// Conditions.

// `truth`: whether the match is wanted (a plain expression statement goes
// on either way).
void evaluate_condition(Activation& a, bool truth = true) {
  record_and_free(a);
  Command* c = a.cmd;
  bool list = wants_list(a) && c->kind == StmtKind::S_EXPR && !c->part2.expr;
  Count top = evaluate(c->condition, list ? Context::List : Context::Scalar, a.sp);
  a.newsp = top;
  if (top > a.sp) {
    a.result = value_at(top);
    a.match = truth && scalar_true(a.result);
  } else {
    a.result = &undefined_scalar;
    a.match = false;
  }
}

Decision sure_outcome(Activation& a, bool match) {
  a.match = match;
  a.result = match ? &true_scalar : &false_scalar;
  a.newsp = -2;
  return Decision::Sure;
}

// The usefulness count of a search constant, read as signed.
std::int32_t usefulness(const ScalarValue* v) { return static_cast<std::int32_t>(v->usefulness); }

// FAST_SCAN: the constant searched for anywhere in the variable.
Decision decide_scan(Activation& a) {
  Command* c = a.cmd;
  if (!c->shortcut_value) {
    evaluate_condition(a);
    return Decision::Evaluated;
  }
  ScalarValue* subject = variable_value(c->shortcut_symbol);
  std::int32_t found = pattern_search(subject, c->shortcut_value);
  bool negated = (a.flags & FIRST_NEGATED) != 0;
  ScalarValue* count = c->shortcut_value;
  if (found >= 0 && (a.flags & SURE_IF_MATCH)) {
    // a match the short-cut decided is recorded by the pattern layer
    pattern_sure_match(subject, found, c->shortcut_length, c->shortcut_pattern);
    count->usefulness += 1;
    return sure_outcome(a, !negated);
  } else if (found >= 0) {
    pattern_set_hint(subject, found);
  } else if (a.flags & SURE_IF_NO_MATCH) {
    count->usefulness += 1;
    return sure_outcome(a, negated);
  } else {
    count->usefulness -= 1;
    if (usefulness(count) < 0) {
      // never decisive: the test is given up for good
      stmt_set_shortcut(c, FAST_EVAL);
      c->flags &= static_cast<std::uint16_t>(~LABEL_PUSHED);
    }
  }
  evaluate_condition(a);
  return Decision::Evaluated;
}

// FAST_STRING_CMP, and FAST_ANCHORED as a prefix test.
Decision decide_string(Activation& a, bool anchored) {
  Command* c = a.cmd;
  ScalarValue* subject = variable_value(c->shortcut_symbol);
  std::string_view s = scalar_view(subject);
  std::string_view k = c->shortcut_value ? scalar_view(c->shortcut_value) : std::string_view{};
  std::size_t n = c->shortcut_length > 0 ? static_cast<std::size_t>(c->shortcut_length) : 0;
  bool agrees;
  if (anchored) {
    agrees = s.size() >= n && k.size() >= n && same_bytes(s, k, n);
  } else {
    // the terminating zero takes part: the lengths must be equal
    agrees = s.size() + 1 == n && k.size() == s.size() && same_bytes(s, k, s.size());
  }
  bool negated = (a.flags & FIRST_NEGATED) != 0;
  if (agrees && (a.flags & SURE_IF_MATCH)) {
    if (anchored) pattern_sure_match(subject, 0, static_cast<std::int32_t>(n), c->shortcut_pattern);
    return sure_outcome(a, !negated);
  } else if (!agrees && (a.flags & SURE_IF_NO_MATCH)) {
    return sure_outcome(a, negated);
  }
  evaluate_condition(a);
  return Decision::Evaluated;
}

Decision decide_number(Activation& a) {
  Command* c = a.cmd;
  ScalarValue* v = variable_value(c->shortcut_symbol);
  Op op = static_cast<Op>(c->shortcut_length);
  if (op == Op::EQ && g_diag.warnings && scalar_string_like(v))
    emit_warning("Possible use of == on string value");
  double x = scalar_number(v);
  double y = c->shortcut_value ? scalar_number(c->shortcut_value) : 0.0;
  bool t;
  switch (op) {
    case Op::LT: t = x < y; break;
    case Op::GT: t = x > y; break;
    case Op::LE: t = x <= y; break;
    case Op::GE: t = x >= y; break;
    case Op::EQ: t = x == y; break;
    case Op::NE: t = x != y; break;
    default:
      evaluate_condition(a);
      return Decision::Evaluated;
  }
  if (t && (a.flags & SURE_IF_MATCH)) return sure_outcome(a, true);
  if (!t && (a.flags & SURE_IF_NO_MATCH)) return sure_outcome(a, false);
  evaluate_condition(a);
  return Decision::Evaluated;
}

// The read at the foot of a `while (<FH>)` loop whose body is one statement
// that does nothing unless $_ holds a fixed string (`print if /word/`): the
// buffered lines that lack the string would each be read and passed over
// to no effect, so they are passed over at once and counted for $. . Not
// while a signal waits, nor for a tied $_, a record separator other than a
// newline, or a line longer than one read could hold.
std::int32_t pass_unmatched_lines(const Command* c, IoStream* f, ScalarValue* line) {
  if (c->kind != StmtKind::S_EXPR || !(c->flags & INVERTED) || c->part1.any) return 0;
  const Command* body = c->next;
  if (!body || body == c || body->next != c || body->kind != StmtKind::S_EXPR) return 0;
  constexpr std::uint16_t kNever = FIRST_NEGATED | INVERTED | LOOPS | FLIP_FLOP | DEBUG_STMT;
  if ((body->flags & kShortcutMask) != FAST_SCAN || (body->flags & kNever) ||
      (body->flags & (SURE_IF_NO_MATCH | HAS_COND)) != (SURE_IF_NO_MATCH | HAS_COND))
    return 0;
  ScalarValue* needle = body->shortcut_value;
  if (!needle || !needle->buffer || needle->length <= 0 || (needle->string_flags & string_flag::kFastFolded)) return 0;
  if (g_platform.any_pending || line->magic || g_values.separator_length != 1 || g_values.separator_last != '\n') return 0;
  if (variable_value(body->shortcut_symbol) != line) return 0;
  // a line of the window's size would not fit one record
  auto window = static_cast<std::int64_t>(g_width.allocation_limit) - 2;
  // a compiled needle knows its rarest byte
  std::size_t rare = (needle->string_flags & string_flag::kFastSearch) ? needle->state : 0;
  if (rare >= static_cast<std::size_t>(needle->length) || needle->buffer[rare] != static_cast<char>(needle->rare)) rare = 0;
  std::int32_t lines = io_stream_pass_lines_without(f, std::string_view(needle->buffer, static_cast<std::size_t>(needle->length)), rare, window);
  // the short-cut decided each of them
  needle->usefulness += static_cast<std::uint32_t>(lines);
  return lines;
}

// FAST_READ and FAST_INDIRECT_READ: one line into $_. The argument handle
// before its first file (and at the end of each file) takes the full
// evaluation, which opens the next file.
Decision decide_read(Activation& a, bool indirect) {
  Command* c = a.cmd;
  Symbol* handle = c->shortcut_symbol;
  if (indirect) {
    ScalarValue* name = variable_value(c->shortcut_symbol);
    handle = symbol_lookup(scalar_defined(name) ? scalar_string(name) : "", lookup_flag::kCreate);
    symbol_io(handle);
  }
  IoHandle* io = handle ? handle->io_slot : nullptr;
  bool argument_list = io && (io->io_flags & io_flag::kArgvList);
  if (handle) g_magic.last_read = handle;
  a.newsp = -2;
  if (io && io->in_stream) {
    Symbol* underscore = symbol_underscore();
    ScalarValue* line = underscore->scalar_slot;
    // at the end of each argument file the next one is opened and read;
    // after the last the handle is closed and marked for a restart
    if (line && io->in_stream->readable) io->lines += pass_unmatched_lines(c, io->in_stream, line);
    while (line && io->in_stream && io->in_stream->readable) {
      if (scalar_read_line(line, io->in_stream, 0)) {
        io->lines += 1;
        if (line->magic) set_magic(line);
        a.result = line;
        a.match = !(line->length == 1 && line->buffer[0] == '0');
        return Decision::Sure;
      }
      io->in_stream->at_eof = false;
      io->in_stream->error = false;
      if (!argument_list) break;
      if (!io_next_argv(handle)) {
        io_close(handle, false);
        io->io_flags |= io_flag::kArgvStart;
        break;
      }
    }
    a.result = &undefined_scalar;
    a.match = false;
    return Decision::Sure;
  }
  if (argument_list && c->condition) {
    evaluate_condition(a);
    return Decision::Evaluated;
  }
  a.result = &undefined_scalar;
  a.match = false;
  return Decision::Sure;
}

Decision decide_chop(Activation& a) {
  if (!g_statements.chop_result) g_statements.chop_result = scalar_new(0);
  a.result = g_statements.chop_result;
  a.newsp = -2;
  a.match = chop_scalar(g_statements.chop_result, variable_value(a.cmd->shortcut_symbol)) != 0;
  return Decision::Sure;
}

Decision decide_foreach(Activation& a) {
  Command* c = a.cmd;
  ScalarValue* counter = c->shortcut_value;
  Symbol* variable = c->shortcut_symbol;
  Count i = count_of(counter->usefulness);
  bool first = i < 0;
  bool loop_statement = c->kind == StmtKind::S_WHILE;
  if (first) {
    a.foreach_level = save_level();
    a.foreach_saved = true;
    save_scalar_ptr(&variable->scalar_slot);
    save_long(&counter->usefulness);
    if (loop_statement) link_hold(a, counter);
  } else if (!loop_statement && save_level() > a.first_level) {
    // the body's local changes go before the array is read again
    restorelist(a.first_level);
  }
  ArrayValue* array = nullptr;
  ExprNode* list = c->condition;
  if (list && node_count(list) >= 1) {
    Symbol* s = node_arg(list, 1).payload.symbol;
    if (s) array = symbol_array(s)->array_slot;
  }
  a.newsp = -2;
  if (array && i < array->fill) {
    i = static_cast<Count>(i + 1);
    ScalarValue* element = array_fetch(array, i, true);
    ForeachHold* hold = loop_statement && first ? &a.hold : find_hold(counter);
    hold_alias(hold, element);
    variable->scalar_slot = element;
    counter->usefulness = static_cast<std::uint32_t>(static_cast<std::int32_t>(i));
    a.match = true;
    return Decision::Direct;
  }
  if (first) {
    if (save_level() > a.foreach_level) restorelist(a.foreach_level);
    a.foreach_saved = false;
    release_hold(a);
  }
  a.result = &undefined_scalar;
  counter->usefulness = 0xFFFFFFFFu;
  a.match = false;
  return Decision::Direct;
}

bool debugger_idle() {
  for (const char* name : {"DB'single", "DB'trace", "DB'signal"}) {
    Symbol* s = symbol_lookup(name, 0);
    if (s && s->scalar_slot && scalar_number(s->scalar_slot) != 0) return false;
  }
  return true;
}

// A flip-flop statement takes the short-cut of the half that applies now:
// keeps the statement's LABEL_PUSHED, HAS_COND and LOOPS flags, ORs in the
// copy's flags, takes the copy's short-cut value, length and symbol, and
// returns the new flags.
std::uint16_t copy_shortcut(Command* statement, Command* copy) {
  statement->flags &= static_cast<std::uint16_t>(LABEL_PUSHED | HAS_COND | LOOPS);
  statement->flags |= copy->flags;
  statement->shortcut_value = copy->shortcut_value;
  statement->shortcut_length = copy->shortcut_length;
  statement->shortcut_symbol = copy->shortcut_symbol;
  return statement->flags;
}

std::uint16_t shortcut_of(std::uint16_t flags) { return flags & kShortcutMask; }

Decision decide_condition(Activation& a) {
  Command* c = a.cmd;
  switch (shortcut_of(a.flags)) {
    case FAST_FALSE:
      a.result = c->shortcut_value ? c->shortcut_value : &undefined_scalar;
      a.newsp = -2;
      a.match = false;
      if (a.flags & SURE_IF_NO_MATCH) return Decision::Sure;
      break;
    case FAST_TRUE:
      a.result = c->shortcut_value ? c->shortcut_value : &undefined_scalar;
      a.newsp = -2;
      a.match = true;
      if (a.flags & SURE_IF_MATCH) return Decision::Sure;
      break;
    case FAST_SCALAR:
      a.result = variable_value(c->shortcut_symbol);
      a.newsp = -2;
      a.match = scalar_true(a.result);
      if (((a.flags & SURE_IF_MATCH) && a.match) || ((a.flags & SURE_IF_NO_MATCH) && !a.match)) return Decision::Sure;
      break;
    case FAST_ANCHORED:
      if (g_magic.multiline) {
        // a line may start anywhere: search for it, unless the search
        // could only decide a failure
        if (c->shortcut_length > 0 && !(a.flags & SURE_IF_MATCH)) return decide_scan(a);
        break;
      }
      return decide_string(a, true);
    case FAST_STRING_CMP:
      return decide_string(a, false);
    case FAST_SCAN:
      return decide_scan(a);
    case FAST_NUM_CMP:
      return decide_number(a);
    case FAST_READ:
      return decide_read(a, false);
    case FAST_INDIRECT_READ:
      return decide_read(a, true);
    case FAST_UNFLIP: {
      free_temporaries();
      Count top = evaluate(c->condition, wants_list(a) ? Context::List : Context::Scalar, a.sp);
      a.newsp = top;
      a.result = top > a.sp ? value_at(top) : &undefined_scalar;
      a.match = top > a.sp && scalar_true(a.result);
      ExprNode* flip = c->condition;
      if (flip && node_op(flip) == Op::FLIP) {
        // the range closed: the opening half's test again
        Command* opening = node_arg(flip, 3).payload.cmd;
        if (opening) a.flags = static_cast<std::uint16_t>(copy_shortcut(c, opening) | (a.flags & LABEL_PUSHED));
      }
      return Decision::Direct;
    }
    case FAST_CHOP:
      return decide_chop(a);
    case FAST_FOREACH:
      return decide_foreach(a);
    case FAST_DEBUG_OFF:
      if (debugger_idle()) return Decision::Skip;
      break;
    default:
      break;
  }
  evaluate_condition(a);
  return Decision::Evaluated;
}

// After a sure outcome (and a read or chop): a flip-flop condition turns
// itself over and the statement takes the short-cut of the half that now
// applies.
void flip_flop_step(Activation& a) {
  if (!(a.flags & FLIP_FLOP)) return;
  Command* c = a.cmd;
  ExprNode* flip = c->condition;
  if (!flip) return;
  if (a.match) {
    free_temporaries();
    if (node_op(flip) == Op::FLOP) {
      evaluate(flip, Context::Scalar, a.sp);
      Command* opening = node_arg(flip, 3).payload.cmd;
      if (opening) a.flags = static_cast<std::uint16_t>(copy_shortcut(c, opening) | (a.flags & LABEL_PUSHED));
    } else {
      evaluate(flip, Context::Scalar, a.sp);
      if (node_op(flip) == Op::FLOP) {
        Command* closing = node_arg(flip, 4).payload.cmd;
        if (closing) a.flags = static_cast<std::uint16_t>(copy_shortcut(c, closing) | (a.flags & LABEL_PUSHED));
      }
    }
  } else if (node_op(flip) == Op::FLOP) {
    // the range is open
    a.match = true;
  }
}

// After a full evaluation of a flip-flop condition: when the range opened
// or closed in it, the statement takes the short-cut of the half that now
// applies, as the flip-flop step does after a sure outcome. Without this a
// range closed by the evaluator would go on testing for its end.
void flip_flop_follow(Activation& a, bool was_open) {
  if (!(a.flags & FLIP_FLOP)) return;
  Command* c = a.cmd;
  ExprNode* flip = c->condition;
  if (!flip || node_count(flip) != 2) return;
  bool open = node_op(flip) == Op::FLOP;
  if (open == was_open) return;
  Command* copy = node_arg(flip, open ? 4 : 3).payload.cmd;
  if (copy) a.flags = static_cast<std::uint16_t>(copy_shortcut(c, copy) | (a.flags & LABEL_PUSHED));
}

// ---------------------------------------------------------------------------
// Running statements.

// Runs a nested list with the activation's stack position; its value
// becomes the result.
void run_list(Activation& a, Command* list) {
  Count top = cmd_exec(list, wants_list(a) ? Context::List : Context::Scalar, a.sp);
  a.newsp = top;
  a.result = top > a.sp ? value_at(top) : &undefined_scalar;
}

// S_IF and S_ELSE: the true block in a scope of its own.
void run_true_block(Activation& a, ScalarValue* result) {
  PatternOp* pattern = current_pattern();
  Count level = save_level();
  a.result = result;
  a.newsp = -2;
  if (a.cmd->part1.block) run_list(a, a.cmd->part1.block);
  restore_pattern(pattern);
  if (save_level() > level) restorelist(level);
}

Count switch_index(double v, const Command* c) {
  double i = v - c->part2.range.offset;
  if (i < 0) i = 0;
  if (i > c->part2.range.max) i = c->part2.range.max;
  return double_to_i16(i);
}

void run_switch(Activation& a) {
  Command* c = a.cmd;
  Command* target = nullptr;
  if (c->kind == StmtKind::S_NUM_SWITCH) {
    double v = scalar_number(variable_value(c->shortcut_symbol));
    // a value between two whole numbers could satisfy a test the table
    // skips: the tests run one by one
    if (std::isfinite(v) && v == std::trunc(v)) target = c->part1.table[switch_index(v, c)];
  } else if (!(shortcut_of(c->flags) == FAST_ANCHORED && g_magic.multiline)) {
    ScalarValue* v = variable_value(c->shortcut_symbol);
    std::string_view text = scalar_view(v);
    int byte = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    target = c->part1.table[switch_index(byte, c)];
  }
  a.cmd = target ? target : c->next;
  a.step = Step::Statement;
}

void resume(Activation& a, int value);
void unwind(Activation& a);

// An unlabelled `last`, `next` or `redo` statement in the body list of the
// loop it resumes: the activation ends with a normal return and the loop's
// activation resumes, exactly as the unwinding would have done.
bool handed_to_loop(Activation& a, ExprNode* e) {
  if (a.body_of < 0 || node_count(e) != 0) return false;
  Op op = node_op(e);
  if (op != Op::LAST && op != Op::NEXT && op != Op::REDO) return false;
  if (find_loop_entry(std::string_view(), false, false) != a.body_of) return false;
  unwind(a);
  g_statements.pending_resume = static_cast<int>(op);
  a.returned = a.sp;
  a.step = Step::Done;
  return true;
}

void run_statement(Activation& a) {
  Command* c = a.cmd;
  switch (c->kind) {
    case StmtKind::S_EXPR:
      if (c->part2.expr) {
        record_and_free(a);
        if (handed_to_loop(a, c->part2.expr)) return;
        Count top = evaluate(c->part2.expr, wants_list(a) ? Context::List : Context::Scalar, a.sp);
        a.newsp = top;
        a.result = top > a.sp ? value_at(top) : &undefined_scalar;
      }
      a.step = Step::Modifier;
      return;
    case StmtKind::S_NUM_SWITCH:
    case StmtKind::S_CHAR_SWITCH:
      run_switch(a);
      return;
    case StmtKind::S_NEXT:
      a.cmd = c->part2.alternative;
      a.step = Step::Statement;
      return;
    case StmtKind::S_ELSIF:
      fatal_error("panic: ELSIF");
    case StmtKind::S_IF:
      run_true_block(a, &true_scalar);
      a.cmd = c->part2.alternative;
      a.step = Step::Statement;
      return;
    case StmtKind::S_ELSE:
      run_true_block(a, &undefined_scalar);
      a.step = Step::Modifier;
      return;
    case StmtKind::S_BLOCK:
    case StmtKind::S_WHILE:
      if (!(a.flags & LABEL_PUSHED)) {
        a.flags |= LABEL_PUSHED;
        a.entry = loop_push(c->label, a.sp);
      }
      a.iteration_pattern = current_pattern();
      a.iteration_level = save_level();
      a.step = Step::Body;
      return;
    case StmtKind::NONE:
      break;
  }
  fatal_error("panic: cmd_exec");
}

// Moves on to `next` while searching: the first statement of a closed loop
// means the whole list has been searched.
void search_on(Activation& a, Command* next) {
  if (next && next->head == next) {
    a.returned = a.sp;
    a.step = Step::Done;
    return;
  }
  a.cmd = next;
  a.step = Step::Statement;
}

// A loop statement searched without finding the target: its entry goes.
void pass_over_loop(Activation& a) {
  a.searching = false;
  if (a.flags & LABEL_PUSHED) loop_pop_to(static_cast<Count>(a.entry - 1));
  a.entry = -1;
  a.flags &= static_cast<std::uint16_t>(~LABEL_PUSHED);
  search_on(a, a.cmd->next);
}

bool label_is(const Command* c, const char* label) { return c->label && label && std::strcmp(c->label, label) == 0; }

void found_target() {
  mem_free(g_exec.goto_target);
  g_exec.goto_target = nullptr;
}

// While a goto's label is pending, statements are searched, not run.
void search_statement(Activation& a) {
  Command* c = a.cmd;
  if (label_is(c, g_exec.goto_target)) {
    found_target();
    a.step = Step::Test;
    return;
  }
  switch (c->kind) {
    case StmtKind::S_IF:
    case StmtKind::S_ELSE: {
      run_true_block(a, c->kind == StmtKind::S_IF ? &true_scalar : &undefined_scalar);
      Command* next = c->kind == StmtKind::S_IF ? c->part2.alternative : c->next;
      if (g_exec.goto_target) {
        search_on(a, next);
      } else {
        a.cmd = next;
        a.step = Step::Statement;
      }
      return;
    }
    case StmtKind::S_BLOCK:
    case StmtKind::S_WHILE:
      a.searching = true;
      a.step = Step::Run;
      return;
    default:
      search_on(a, c->next);
      return;
  }
}

void start_statement(Activation& a) {
  if (!a.cmd) {
    if (a.context == Context::List && a.newsp > -2) {
      a.returned = a.newsp;
    } else {
      a.returned = stack_push(a.sp, a.result);
    }
    a.step = Step::Done;
    return;
  }
  a.flags = a.cmd->flags;
  if (g_exec.goto_target) {
    search_statement(a);
    return;
  }
  a.step = Step::Test;
}

// Step 4: the statement becomes the current one.
void enter_statement(Command* c) {
  if (g_platform.any_pending) signal_safe_point();
  g_parser.current = c;
  if (c->package) {
    g_symbols.current_package = c->package;
    if (c->package->package_name) g_symbols.current_package_name = c->package->package_name;
  }
}

// An expression statement with nothing but its expression (no short-cut,
// no modifier loop, no flip-flop, no part 2): whatever its value, the next
// statement follows. This is most statements, so they skip the steps.
bool plain_expression(const Activation& a) {
  constexpr std::uint16_t kTested = kShortcutMask | HAS_COND | FLIP_FLOP | LOOPS | LABEL_PUSHED;
  return (a.flags & kTested) == (HAS_COND | FAST_EVAL) && a.cmd->kind == StmtKind::S_EXPR && !a.cmd->part2.expr;
}

void run_plain_expression(Activation& a) {
  Command* c = a.cmd;
  enter_statement(c);
  evaluate_condition(a, false);
  a.cmd = c->next;
  a.step = Step::Statement;
}

void test_statement(Activation& a) {
  Command* c = a.cmd;
  enter_statement(c);
  bool has_cond = (a.flags & HAS_COND) != 0;
  if (has_cond) {
    bool was_open = (a.flags & FLIP_FLOP) && c->condition && node_op(c->condition) == Op::FLOP;
    switch (decide_condition(a)) {
      case Decision::Sure:
        flip_flop_step(a);
        break;
      case Decision::Evaluated:
        flip_flop_follow(a, was_open);
        break;
      case Decision::Direct:
        break;
      case Decision::Skip:
        a.step = Step::Leave;
        return;
    }
  }
  if (a.flags & INVERTED) a.match = !a.match;
  a.step = has_cond && !a.match ? Step::Leave : Step::Run;
}

// Runs the body or the continue part of the activation's loop; true when
// it ended with a `last`, `next` or `redo` for this loop, which has then
// been resumed.
bool run_loop_list(Activation& a, Command* list) {
  g_statements.body_entry = a.entry;
  run_list(a, list);
  g_statements.body_entry = -1;
  int op = g_statements.pending_resume;
  if (!op) return false;
  g_statements.pending_resume = 0;
  resume(a, op);
  return true;
}

void run_body(Activation& a) {
  Command* c = a.cmd;
  bool searching = a.searching;
  if (c->part1.block && run_loop_list(a, c->part1.block)) return;
  if (!searching) {
    a.step = Step::Continue;
    return;
  }
  if (!g_exec.goto_target) {
    // found in the body: on as after a normal pass of the body
    a.searching = false;
    a.step = Step::Continue;
    return;
  }
  if (c->part2.alternative) run_list(a, c->part2.alternative);
  if (!g_exec.goto_target) {
    a.searching = false;
    a.step = Step::EndIteration;
    return;
  }
  pass_over_loop(a);
}

void run_continue(Activation& a) {
  if (a.cmd->part2.alternative && run_loop_list(a, a.cmd->part2.alternative)) return;
  a.step = Step::EndIteration;
}

void end_iteration(Activation& a) {
  restore_pattern(a.iteration_pattern);
  if (save_level() > a.iteration_level) {
    if (a.flags & VALUE_WANTED) {
      // the values must survive the restore
      for (std::int32_t i = a.sp + 1; i <= a.newsp; ++i) {
        ScalarValue* v = stack_get(static_cast<Count>(i));
        if (v) stack_set(static_cast<Count>(i), scalar_mortal(v));
      }
      if (a.newsp > a.sp) a.result = value_at(a.newsp);
    }
    restorelist(a.iteration_level);
  }
  a.step = a.cmd->kind == StmtKind::S_BLOCK ? Step::Modifier : Step::Test;
}

void leave_statement(Activation& a) {
  if (a.flags & LABEL_PUSHED) {
    loop_pop_to(static_cast<Count>(a.entry - 1));
    a.entry = -1;
    if (shortcut_of(a.flags) == FAST_FOREACH) end_foreach(a);
  }
  a.cmd = a.cmd->next;
  a.step = Step::Statement;
}

void run(Activation& a) {
  for (;;) {
    switch (a.step) {
      case Step::Statement:
        start_statement(a);
        if (a.step == Step::Test && plain_expression(a)) run_plain_expression(a);
        break;
      case Step::Test:
        test_statement(a);
        break;
      case Step::Run:
        run_statement(a);
        break;
      case Step::Body:
        run_body(a);
        break;
      case Step::Continue:
        run_continue(a);
        break;
      case Step::EndIteration:
        end_iteration(a);
        break;
      case Step::Modifier:
        if (a.flags & LOOPS) {
          a.flags |= HAS_COND;
          a.step = Step::Test;
        } else {
          a.step = Step::Leave;
        }
        break;
      case Step::Leave:
        leave_statement(a);
        break;
      case Step::Done:
        return;
    }
  }
}

// The activation's loop entry was resumed with `value`.
void resume(Activation& a, int value) {
  g_exec.loop_top = a.entry;
  a.searching = false;
  if (save_level() > a.iteration_level) restorelist(a.iteration_level);
  switch (value) {
    case static_cast<int>(Op::LAST):
      if (g_exec.last_value) {
        a.result = g_exec.last_value;
        a.newsp = -2;
      } else {
        a.newsp = static_cast<Count>(a.sp + g_exec.last_count);
        a.result = a.newsp > a.sp ? value_at(a.newsp) : &undefined_scalar;
      }
      restore_pattern(a.iteration_pattern);
      a.step = Step::Leave;
      return;
    case static_cast<int>(Op::NEXT):
      a.result = &undefined_scalar;
      a.newsp = -2;
      a.step = Step::Continue;
      return;
    case static_cast<int>(Op::REDO):
      a.result = &undefined_scalar;
      a.newsp = -2;
      a.step = Step::Body;
      return;
    default:
      fatal_error("longjmp returned bad value (%d)", value);
  }
}

void restore_package(const Activation& a) {
  g_symbols.current_package = a.package;
  g_symbols.current_package_name = a.package_name;
}

// Control leaves the activation through an unwinding: what it changed goes
// back before the catcher sees the state.
void unwind(Activation& a) {
  if (a.entry >= 0 && g_exec.loop_top >= a.entry) g_exec.loop_top = static_cast<Count>(a.entry - 1);
  a.entry = -1;
  if (save_level() > a.first_level) restorelist(a.first_level);
  a.foreach_saved = false;
  release_hold(a);
  restore_package(a);
}

}  // namespace

// ---------------------------------------------------------------------------

Count loop_push(const char* label, Count stack_position) {
  if (g_exec.loop_top + 1 >= g_exec.loop_slots) {
    std::int32_t slots = std::int32_t{g_exec.loop_slots} + kLoopGrowth;
    if (slots > g_width.count_max) fatal_error("panic: loop stack overflow");
    // an entry counts as two pointer slots against the allocation limit
    static_assert(sizeof(LoopEntry) <= 2 * sizeof(void*));
    auto n = static_cast<std::uint32_t>(slots) * 2;
    void* block = g_exec.loops ? mem_realloc_slots(g_exec.loops, n) : mem_alloc_slots(n);
    g_exec.loops = static_cast<LoopEntry*>(block);
    g_exec.loop_slots = static_cast<Count>(slots);
  }
  g_exec.loop_top = static_cast<Count>(g_exec.loop_top + 1);
  g_exec.loops[g_exec.loop_top] = LoopEntry{label, stack_position};
  return g_exec.loop_top;
}

void loop_pop_to(Count entry) {
  if (entry < -1) entry = -1;
  if (g_exec.loop_top > entry) g_exec.loop_top = entry;
}

void last_value_keep_alive() {
  if (g_exec.last_value) {
    if (!scalar_is_shared(g_exec.last_value)) g_exec.last_value = scalar_mortal(g_exec.last_value);
    return;
  }
  for (std::int32_t i = std::int32_t{g_exec.last_base} + 1; i <= std::int32_t{g_exec.last_base} + g_exec.last_count; ++i) {
    ScalarValue* v = stack_get(count_of(i));
    if (v && !scalar_is_shared(v)) stack_set(count_of(i), scalar_mortal(v));
  }
}

void exec_init() {
  if (!g_exec.save_stack) save_stack_init();
  if (!g_exec.stack) {
    auto* stack = static_cast<ArrayValue*>(mem_alloc(sizeof(ArrayValue)));
    *stack = ArrayValue{};  // borrows every entry
    g_exec.stack = stack;
  }
  stack_reserve(63);
  if (!g_exec.loops) {
    g_exec.loops = static_cast<LoopEntry*>(mem_alloc_slots(static_cast<std::uint32_t>(kLoopGrowth) * 2));
    g_exec.loop_slots = kLoopGrowth;
  }
  g_exec.loop_top = -1;
  if (!g_statements.chop_result) g_statements.chop_result = scalar_new(0);
  pattern_ops_init();
}

Count cmd_exec(Command* list, Context context, Count sp) {
  DepthGuard depth;
  Activation a;
  a.context = context;
  a.sp = sp;
  a.first_level = save_level();
  a.cmd = list;
  a.package = g_symbols.current_package;
  a.package_name = g_symbols.current_package_name;
  a.body_of = g_statements.body_entry;
  g_statements.body_entry = -1;
  g_exec.last_count = 0;
  bool resumed = false;
  int resume_value = 0;
  for (;;) {
    try {
      if (resumed) {
        resumed = false;
        resume(a, resume_value);
      }
      run(a);
      release_hold(a);
      restore_package(a);
      return a.returned;
    } catch (const LoopResume& r) {
      if (a.entry >= 0 && r.entry == a.entry) {
        resumed = true;
        resume_value = r.value;
        continue;
      }
      unwind(a);
      throw;
    } catch (...) {
      unwind(a);
      throw;
    }
  }
}
