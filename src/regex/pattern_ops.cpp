// regex/pattern_ops.cpp: the match operator (MATCH, NMATCH) and `study`, and
// the pattern state every pattern operator shares: the last successful and
// the current pattern, the hint of a statement's quick check, the run-time
// compile of interpolated patterns, the constant pre-check, the position a
// global match goes on from, and what the match variables read.
//
// Match variables. $&, $`, $', $+ and $1 ... read the current pattern's
// regex lazily: values/magic.cpp calls pattern_refresh_last_match (through
// g_magic.last_match.refresh, installed at start-up), which fills g_magic.last_match from the regex's positions only when something
// changed since it last did. A match therefore costs nothing for the
// variables unless they are read. The regex's positions are trusted only
// while they point into the regex's own copy of the subject; a match that
// becomes the current pattern without a copy (a global match, which runs
// with the safe-base flag) gets one copy at the end of the operation when
// the regex has groups or the script reads $&, $` or $' (so a later change
// of the subject never reaches $1). The executor's sure matches keep their
// own copy of the subject here.
//
// Global matches. The position a /g match goes on from is kept per written
// pattern as an offset together with the subject scalar (held by a
// reference), its text address and its length; a different scalar, or one
// whose text moved or changed its length, starts again at 0. Empty matches
// terminate: after a match that ended where it started, the next search from
// that place must end at least one character further (a double-byte
// character counts as one), so a pattern that can match the empty string
// finds one empty match at each position, the end of the subject included,
// and then stops. A scalar `while (/.../g)` loop follows the same rule
// through the kept position.
//
// The subject begin handed to the matcher is always the start of the
// subject, also when a global match goes on from the previous end: "^" and
// "\b" are judged there by the real byte before, never as if the subject
// started at the previous end.
#include "regex/pattern_internal.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "driver/driver.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "regex/regex.h"
#include "values/values.h"

PatternState g_patterns;

namespace {

using namespace pattern_flag;

// Where a global match goes on.
struct GlobalPosition {
  ScalarValue* subject = nullptr;  // referenced while kept
  const char* text = nullptr;      // the subject's text address at the match
  std::int32_t length = -1;        // its length then
  std::int32_t end = 0;            // offset of the previous match's end
  bool empty = false;              // that match was empty
};

// The text of an executor's sure match, for the match variables.
struct SureMatch {
  char* text = nullptr;  // mem_alloc'ed, grown, never shrunk
  std::uint32_t capacity = 0;
  std::int32_t length = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  bool set = false;
};

struct MatchState {
  std::unordered_map<PatternOp*, GlobalPosition> positions;
  SureMatch sure;
  // Changes whenever anything the match variables read may have changed.
  std::uint32_t generation = 1;
  std::uint32_t filled_generation = 1;
  // Some match was recorded here: until then g_magic.last_match is left as
  // it stands.
  bool recorded = false;
  // The offset arrays behind g_magic.last_match.
  std::int32_t* starts = nullptr;
  std::int32_t* ends = nullptr;
  std::int32_t slots = 0;
  // Scratch copy of a run-time pattern's text (the compiler rewrites its
  // input while compiling).
  char* scratch = nullptr;
  std::uint32_t scratch_size = 0;
};
MatchState g_match;

const char kEmptyText[] = "";

// mem_realloc refuses a null block.
void* grow_block(void* block, std::uint32_t size) { return block ? mem_realloc(block, size) : mem_alloc(size); }

// Copies the text and a zero byte after it into the block, grown as needed.
void copy_into(char** block, std::uint32_t* size, std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  if (n + 1 > *size) {
    *block = static_cast<char*>(grow_block(*block, n + 1));
    *size = n + 1;
  }
  if (n) std::memcpy(*block, text.data(), n);
  (*block)[n] = '\0';
}


void changed() {
  ++g_match.generation;
  g_match.recorded = true;
}

std::int32_t usefulness(const ScalarValue* v) { return static_cast<std::int32_t>(v->usefulness); }

// The subject's text; an undefined value is the empty text (never null, the
// matcher refuses a null subject).
std::string_view subject_text(ScalarValue* s) {
  std::string_view v = scalar_view(s);
  if (!v.data()) return {kEmptyText, 0};
  return v;
}

// Bytes of the character at p (a double-byte character is two), 1 at the end.
std::int32_t char_length(const char* p, const char* end) {
  if (p + 1 < end && sjis_is_lead(static_cast<unsigned char>(*p))) return 2;
  return 1;
}

// ---------------------------------------------------------------------------
// Global positions.

void position_clear(GlobalPosition& g) {
  ScalarValue* old = g.subject;
  g = GlobalPosition{};
  if (old) scalar_free(old);
}

void position_set(GlobalPosition& g, ScalarValue* subject, std::string_view text, std::int32_t end, bool empty) {
  if (g.subject != subject) {
    ScalarValue* old = g.subject;
    g.subject = scalar_is_shared(subject) ? nullptr : scalar_ref(subject);
    if (old) scalar_free(old);
  }
  g.text = text.data();
  g.length = static_cast<std::int32_t>(text.size());
  g.end = end;
  g.empty = empty;
}

bool position_applies(const GlobalPosition& g, ScalarValue* subject, std::string_view text) {
  return g.subject && g.subject == subject && g.text == text.data() &&
         g.length == static_cast<std::int32_t>(text.size()) && g.end >= 0 && g.end <= g.length;
}

// ---------------------------------------------------------------------------
// The match variables.

void ensure_slots(std::int32_t n) {
  if (n <= g_match.slots) return;
  std::int32_t want = n < 16 ? 16 : n;
  g_match.starts = static_cast<std::int32_t*>(grow_block(g_match.starts, static_cast<std::uint32_t>(want) * 4));
  g_match.ends = static_cast<std::int32_t*>(grow_block(g_match.ends, static_cast<std::uint32_t>(want) * 4));
  g_match.slots = want;
}

// The regex's positions are its own: they point into its subject copy.
bool positions_owned(const RegexProgram* r) {
  return r->subject_copy && r->subject_begin == r->subject_copy && r->subject_end >= r->subject_begin;
}

// Copies [begin, end) into the regex's subject copy (reusing its block) and
// moves every position that lies there into the copy; others are cleared.
void copy_into_regex(RegexProgram* r, const char* begin, const char* end) {
  auto n = static_cast<std::uint32_t>(end - begin);
  auto address = [](const char* x) { return reinterpret_cast<std::uintptr_t>(x); };
  char* old = r->subject_copy;
  // the text may lie in the old copy: then the old block goes only after
  bool inside_old = old && address(begin) >= address(old) && address(begin) <= address(r->subject_end) &&
                    r->subject_begin == old;
  // nothing to keep (a failed match cleared the groups): any old block
  // holds the one zero byte
  char* copy = static_cast<char*>(inside_old    ? mem_alloc(n + 1)
                                  : old && n == 0 ? old
                                                  : grow_block(old, n + 1));
  if (n) std::memcpy(copy, begin, n);
  copy[n] = '\0';
  auto in = [&](const char* x) { return address(x) >= address(begin) && address(x) <= address(end); };
  if (r->group_starts && r->group_ends) {
    for (std::int32_t g = 0; g <= r->group_count; ++g) {
      const char* s = r->group_starts[g];
      const char* t = r->group_ends[g];
      if (s && t && in(s) && in(t)) {
        r->group_starts[g] = copy + (s - begin);
        r->group_ends[g] = copy + (t - begin);
      } else {
        r->group_starts[g] = nullptr;
        r->group_ends[g] = nullptr;
      }
    }
  }
  if (inside_old) mem_free(old);
  if (copy != old || n > 0) r->subject_copy_size = n + 1;  // else the old block, as it was
  ++r->copy_serial;
  r->subject_copy = copy;
  r->subject_begin = copy;
  r->subject_end = copy + n;
  changed();
}

// ---------------------------------------------------------------------------
// Results.

ScalarValue* new_field(const char* bytes, std::uint32_t n) {
  ScalarValue* s = scalar_new(n);
  scalar_set_bytes(s, n ? bytes : "", n);
  return s;
}

// The scalar answer: the target holds "1" or "" (inverted for NMATCH) and
// stands at base + 1.
Count answer(EvalFrame& f, ScalarValue* target, bool yes, bool negated) {
  scalar_copy(target, (yes != negated) ? &true_scalar : &false_scalar);
  set_magic(target);
  stack_set(static_cast<Count>(f.base + 1), target);
  return static_cast<Count>(f.base + 1);
}

PatternOp* pattern_of(EvalFrame& f) {
  if (node_count(f.node) < 2) return nullptr;
  const ExprArg& a = node_arg(f.node, 2);
  return arg_kind(a) == ArgKind::SPAT ? a.payload.pattern : nullptr;
}

}  // namespace

void pattern_refresh_last_match() {
  if (!g_match.recorded || g_match.filled_generation == g_match.generation) return;
  g_match.filled_generation = g_match.generation;
  LastMatch& m = g_magic.last_match;
  PatternOp* p = g_patterns.current;
  if (!p) {
    const SureMatch& s = g_match.sure;
    if (!s.set) {
      m.succeeded = false;
      return;
    }
    ensure_slots(1);
    m.succeeded = true;
    m.text = s.text;
    m.text_length = static_cast<StrLen>(s.length);
    m.kept_from = 0;
    m.group_count = 0;
    m.last_group = 0;
    g_match.starts[0] = s.start;
    g_match.ends[0] = s.end;
    m.starts = g_match.starts;
    m.ends = g_match.ends;
    return;
  }
  RegexProgram* r = p->regex;
  if (!r || !r->group_starts || !r->group_ends) {
    m.succeeded = false;
    return;
  }
  std::int32_t n = r->group_count > 0x7ffe ? 0x7ffe : r->group_count;
  ensure_slots(n + 1);
  m.succeeded = true;
  m.group_count = static_cast<Count>(n);
  m.last_group = static_cast<Count>(r->last_group > n ? n : r->last_group);
  m.starts = g_match.starts;
  m.ends = g_match.ends;
  m.kept_from = 0;
  bool owned = positions_owned(r);
  const char* b = r->subject_begin;
  const char* e = r->subject_end;
  m.text = owned ? r->subject_copy : nullptr;
  m.text_length = owned ? static_cast<StrLen>(e - b) : 0;
  for (std::int32_t g = 0; g <= n; ++g) {
    const char* s = r->group_starts[g];
    const char* t = r->group_ends[g];
    // pointers into another block are compared as addresses only
    auto in = [&](const char* x) {
      auto a = reinterpret_cast<std::uintptr_t>(x);
      return a >= reinterpret_cast<std::uintptr_t>(b) && a <= reinterpret_cast<std::uintptr_t>(e);
    };
    if (owned && s && t && in(s) && in(t)) {
      g_match.starts[g] = static_cast<std::int32_t>(s - b);
      g_match.ends[g] = static_cast<std::int32_t>(t - b);
    } else {
      g_match.starts[g] = -1;
      g_match.ends[g] = -1;
    }
  }
}

// ---------------------------------------------------------------------------
// What the statement executor's short-cuts, `reset` and eval use.

std::int32_t pattern_search(ScalarValue* subject, ScalarValue* constant) {
  if (!subject || !constant) return -1;
  std::string_view text = subject_text(subject);
  const char* found;
  if ((subject->string_flags & string_flag::kStudied) && g_study.subject == subject) {
    if (g_study.first[constant->rare] < 0) return -1;
    found = studied_search(subject, constant);
  } else {
    found = fast_search(text.data(), text.data() + text.size(), constant);
  }
  return found ? static_cast<std::int32_t>(found - text.data()) : -1;
}

void pattern_set_hint(ScalarValue* subject, std::int32_t offset) {
  g_patterns.hint_subject = subject;
  g_patterns.hint_offset = offset;
}

void pattern_sure_match(ScalarValue* subject, std::int32_t offset, std::int32_t length, PatternOp* pattern) {
  if (pattern) g_patterns.last = pattern;
  if (!g_regex.ampersand_seen) return;
  std::string_view text = subject_text(subject);
  SureMatch& s = g_match.sure;
  copy_into(&s.text, &s.capacity, text);
  s.length = static_cast<std::int32_t>(text.size());
  s.start = offset < 0 ? 0 : offset > s.length ? s.length : offset;
  s.end = s.start + length > s.length ? s.length : s.start + length;
  s.set = true;
  g_patterns.current = nullptr;
  changed();
}

// `reset` without names: every one-shot pattern of the package may match
// once again.
void pattern_reset_once(SymbolTable* package) {
  for (PatternOp* p = package ? package->pattern_list : nullptr; p; p = p->next) {
    if (p->flags & kOnce) p->flags &= static_cast<std::uint16_t>(~kUsed);
  }
}

PatternOp* pattern_current() { return g_patterns.current; }

void pattern_restore_current(PatternOp* p) {
  if (g_patterns.current == p) return;
  g_patterns.current = p;
  changed();
}

// ---------------------------------------------------------------------------
// The shared steps.

std::int32_t pattern_take_hint(ScalarValue* subject) {
  std::int32_t offset = g_patterns.hint_offset;
  ScalarValue* owner = g_patterns.hint_subject;
  g_patterns.hint_offset = -1;
  g_patterns.hint_subject = nullptr;
  if (offset < 0 || owner != subject) return -1;
  if (offset > static_cast<std::int32_t>(subject_text(subject).size())) fatal_error("panic: hint in do_match");
  return offset;
}

void pattern_runtime_compile(PatternOp* op, Count base, bool for_split) {
  // The stoppers are saved first, so that an error inside the expression
  // puts them back when its eval unwinds.
  Count level = save_level();
  const char* before = g_interp.stoppers;
  save_text_ptr(&g_interp.stoppers);
  g_interp.stoppers = kPatternStoppers;
  Count top = evaluate(op->runtime, Context::Scalar, base);
  if (save_level() == static_cast<Count>(level + 1)) {
    restorelist(level);
  } else {
    g_interp.stoppers = before;
  }
  std::string_view text = subject_text(top > base ? value_at(top) : &undefined_scalar);
  if (for_split && text.size() == 1 && text[0] == ' ') {
    // kept as it always was: skip-white stays set on this pattern, also
    // for later texts that are no single space
    text = "\\s+";
    op->flags |= kSkipWhite;
  }
  copy_into(&g_match.scratch, &g_match.scratch_size, text);
  auto n = static_cast<std::uint32_t>(text.size());
  const bool fold = (op->flags & kFold) != 0;
  RegexProgram* old = op->regex;
  bool same = old && old->pattern_text && static_cast<std::uint32_t>(old->pattern_length) == n && (old->fold_case != 0) == fold &&
              (n == 0 || std::memcmp(old->pattern_text, g_match.scratch, n) == 0);
  if (!same) {
    op->regex = nullptr;
    if (old) regex_free(old);
    changed();
    // the text may be needed again after the compile (constant extraction)
    op->regex = regex_compile(g_match.scratch, g_match.scratch + n, fold);
  }
  bool constant_item = for_split && op->runtime && node_op(op->runtime) == Op::ITEM && node_count(op->runtime) == 1 &&
                       arg_kind(node_arg(op->runtime, 1)) == ArgKind::SINGLE;
  if (!(op->flags & kKeep) && !constant_item) return;
  // compiled once from here on
  tree_free(op->runtime);
  op->runtime = nullptr;
  if (for_split || !op->regex) return;
  RegexProgram* r = op->regex;
  scan_fixed_constant(op, r->pattern_text, r->pattern_length);
  if (op->constant) fast_compile(op->constant, fold);
  if ((op->flags & (kAll | kScanFirst)) != (kAll | kScanFirst)) scan_choose_constant(op);
  // A flip-flop statement is left alone: its analysis makes the copies the
  // executor switches between and may free the pattern being matched.
  Command* current = g_parser.current;
  if (current && current->condition && stmt_shortcut(current) == shortcut::FAST_EVAL &&
      !(current->flags & stmt_flag::FLIP_FLOP)) {
    stmt_set_shortcut(current, 0);
    analyse_condition(current, 1, current->kind == StmtKind::S_EXPR);
  }
}

PatternOp* pattern_resolve(PatternOp* op) {
  if (!op || !op->regex) return nullptr;
  if (op->regex->pattern_length == 0 && g_patterns.last && g_patterns.last->regex) return g_patterns.last;
  return op;
}

PrecheckResult pattern_precheck(PatternOp* p, ScalarValue* subject, const char* begin, const char* from,
                                const char* end, std::int32_t hint, bool allow_constant_success,
                                PatternStart* out) {
  RegexProgram* r = p->regex;
  out->start = from;
  out->found = nullptr;
  if (hint >= 0) {
    const char* h = begin + hint;
    if (h < begin || h > end) fatal_error("panic: hint in do_match");
    std::int32_t back = r ? r->must_offset : -1;
    if (back >= 0 && h - back >= from) out->start = h - back;
    return PrecheckResult::kRun;
  }
  ScalarValue* c = p->constant;
  if (!c) return PrecheckResult::kRun;
  if (p->flags & kScanFirst) {
    const char* found;
    bool studied = subject && (subject->string_flags & string_flag::kStudied) && g_study.subject == subject &&
                   from == begin && subject_text(subject).data() == begin;
    if (studied) {
      found = g_study.first[c->rare] < 0 ? nullptr : studied_search(subject, c);
    } else {
      found = fast_search(from, end, c);
    }
    if (!found) {
      c->usefulness += 1;
      return PrecheckResult::kFail;
    }
    if ((p->flags & kAll) && allow_constant_success) {
      c->usefulness += 1;
      out->found = found;
      return PrecheckResult::kConstantSuccess;
    }
    std::int32_t back = r ? r->must_offset : -1;
    if (back >= 0) {
      c->usefulness += 1;
      out->start = found - back < from ? from : found - back;
    }
  } else if (!g_magic.multiline) {
    std::string_view k = scalar_view(c);
    std::int32_t n = p->constant_length > 0 ? p->constant_length : 0;
    if (n > static_cast<std::int32_t>(k.size())) n = static_cast<std::int32_t>(k.size());
    std::int32_t need = n > 0 ? n : 1;
    if (end - from < need || k.empty() || *from != k[0] ||
        (n > 0 && std::memcmp(from, k.data(), static_cast<std::size_t>(n)) != 0)) {
      c->usefulness += 1;
      return PrecheckResult::kFail;
    }
  }
  c->usefulness -= 1;
  if (usefulness(c) < 0) {
    // the pre-check costs more than it saves
    scalar_free(c);
    p->constant = nullptr;
  }
  return PrecheckResult::kRun;
}

bool pattern_exec(RegexProgram* r, const char* search_start, const char* subject_end, const char* subject_begin,
                  std::int32_t minimum_end_offset, ScalarValue* studied, bool safe_base, std::int32_t previous_byte) {
  bool ok = regex_exec(r, search_start, subject_end, subject_begin, minimum_end_offset, studied, safe_base,
                       previous_byte);
  if (!r->copy_made) {
    r->subject_begin = subject_begin;
    r->subject_end = subject_end;
  }
  changed();
  return ok;
}

void pattern_matched(PatternOp* p, bool make_current) {
  g_patterns.last = p;
  if (make_current) g_patterns.current = p;
  changed();
}

void pattern_keep_subject(PatternOp* p) {
  if (!p || g_patterns.current != p || !p->regex) return;
  RegexProgram* r = p->regex;
  if (positions_owned(r)) return;
  if (r->group_count == 0 && !g_regex.ampersand_seen) return;
  if (!r->subject_begin || !r->subject_end || r->subject_end < r->subject_begin) return;
  const char* from = r->subject_begin;
  const char* to = r->subject_end;
  if (!g_regex.ampersand_seen && r->group_starts && r->group_ends) {
    // Only the groups can be read: the span they cover is enough, which
    // keeps a scalar `while (/(...)/g)` loop from copying the whole
    // subject at every pass.
    auto address = [](const char* x) { return reinterpret_cast<std::uintptr_t>(x); };
    const char* low = nullptr;
    const char* high = nullptr;
    for (std::int32_t g = 0; g <= r->group_count; ++g) {
      const char* a = r->group_starts[g];
      const char* b = r->group_ends[g];
      if (!a || !b || address(a) < address(from) || address(b) > address(to) || address(a) > address(b)) continue;
      if (!low || address(a) < address(low)) low = a;
      if (!high || address(b) > address(high)) high = b;
    }
    if (!low) {
      low = from;
      high = from;
    }
    from = low;
    to = high;
  }
  copy_into_regex(r, from, to);
}

// ---------------------------------------------------------------------------
// The match.

Count do_match(EvalFrame& f) {
  const bool negated = f.op == Op::NMATCH;
  Context context = negated ? Context::Scalar : f.context;
  ScalarValue* target = f.target && !scalar_is_shared(f.target) ? f.target : node_result(f.node);
  ScalarValue* subject = slot_last_value(f, 1);
  std::int32_t hint = pattern_take_hint(subject);
  PatternOp* op = pattern_of(f);
  Count sp = f.base;
  if (!op) return context == Context::List ? sp : answer(f, target, true, negated);
  if (op->flags & kUsed) return context == Context::List ? sp : answer(f, target, false, negated);
  const bool runtime = op->runtime != nullptr;
  if (runtime) pattern_runtime_compile(op, f.top, false);
  PatternOp* p = pattern_resolve(op);
  if (!p) fatal_error("panic: do_match");
  RegexProgram* r = p->regex;
  const bool global = (op->flags & kGlobal) != 0;
  if (!global && r->group_count == 0) context = Context::Scalar;
  const bool list = context == Context::List;
  const bool safe_base = list || global;

  std::string_view text = subject_text(subject);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // The text searched: the subject, or (a folding global list match) the
  // regex's copy of it once the matcher has made one.
  const char* work_begin = begin;
  const char* work_end = end;
  ScalarValue* own = subject;  // null while working on the copy
  const char* from = begin;
  bool after_empty = false;
  GlobalPosition* gp = nullptr;
  if (global) {
    gp = &g_match.positions[op];
    if (position_applies(*gp, subject, text)) {
      from = begin + gp->end;
      after_empty = gp->empty;
    } else if (gp->subject) {
      position_clear(*gp);
    }
  }

  bool first = true;
  for (;;) {
    PatternStart st;
    PrecheckResult check = PrecheckResult::kRun;
    if (first && runtime) {
      st.start = from;
    } else {
      check = pattern_precheck(p, own, work_begin, from, work_end, first ? hint : -1, true, &st);
    }
    first = false;
    const char* mstart;
    const char* mend;
    const char* origin = work_begin;  // what the match positions are offsets from
    if (check == PrecheckResult::kFail) {
      if (r->group_starts) r->group_starts[0] = nullptr;
      if (gp) position_clear(*gp);
      changed();
      pattern_keep_subject(p);
      return list ? sp : answer(f, target, false, negated);
    }
    if (check == PrecheckResult::kConstantSuccess) {
      mstart = st.found;
      mend = st.found + scalar_length(p->constant);
      g_patterns.last = p;
      if (op->flags & kOnce) op->flags |= kUsed;
      if (global) {
        r->subject_begin = work_begin;
        r->subject_end = work_end;
        if (r->group_starts && r->group_ends) {
          r->group_starts[0] = mstart;
          r->group_ends[0] = mend;
        }
        r->last_group = 0;
        pattern_matched(p, true);
      } else {
        if (g_regex.ampersand_seen && r->group_starts && r->group_ends) {
          r->group_starts[0] = mstart;
          r->group_ends[0] = mend;
          r->last_group = 0;
          copy_into_regex(r, work_begin, work_end);
          pattern_matched(p, true);
        } else {
          pattern_matched(p, false);
        }
        return answer(f, target, true, negated);
      }
    } else {
      std::int32_t minimum = after_empty && st.start == from ? char_length(from, work_end) : 0;
      ScalarValue* studied = own && (own->string_flags & string_flag::kStudied) && st.start == work_begin ? own
                                                                                                         : nullptr;
      if (!pattern_exec(r, st.start, work_end, work_begin, minimum, studied, safe_base)) {
        if (global) {
          if (r->group_starts) r->group_starts[0] = nullptr;
          if (gp) position_clear(*gp);
        }
        pattern_keep_subject(p);
        return list ? sp : answer(f, target, false, negated);
      }
      pattern_matched(p, r->copy_made || global);
      if (op->flags & kOnce) op->flags |= kUsed;
      // a copy always holds the whole text from the subject begin
      if (r->copy_made) origin = r->subject_begin;
      if (r->copy_made && list && global && work_begin != r->subject_begin) {
        // go on in the copy: the same bytes, and no new copy per match
        std::int32_t at = static_cast<std::int32_t>(from - work_begin);
        work_begin = r->subject_begin;
        work_end = r->subject_end;
        from = work_begin + at;
        own = nullptr;
      }
      mstart = r->group_starts[0];
      mend = r->group_ends[0];
    }
    if (gp) {
      position_set(*gp, subject, text, static_cast<std::int32_t>(mend - origin), mstart == mend);
    }
    if (!list) {
      pattern_keep_subject(p);
      return answer(f, target, true, negated);
    }
    if (r->group_count > 0) {
      for (std::int32_t g = 1; g <= r->group_count; ++g) {
        const char* s = r->group_starts[g];
        const char* t = r->group_ends[g];
        std::uint32_t n = s && t && t > s ? static_cast<std::uint32_t>(t - s) : 0;
        sp = stack_push(sp, scalar_make_mortal(new_field(s, n)));
      }
    } else {
      sp = stack_push(sp, scalar_make_mortal(new_field(mstart, static_cast<std::uint32_t>(mend - mstart))));
    }
    if (!global) {
      pattern_keep_subject(p);
      return sp;
    }
    from = mend;
    after_empty = mstart == mend;
  }
}

// ---------------------------------------------------------------------------
// Study.

Count do_study(EvalFrame& f) {
  ScalarValue* subject;
  if (node_count(f.node) >= 1) {
    subject = slot_last_value(f, 1);
  } else {
    Symbol* s = symbol_underscore();
    subject = s && s->scalar_slot ? s->scalar_slot : &undefined_scalar;
  }
  int result = scalar_is_shared(subject) ? 0 : study_subject(subject, g_lex.fold_seen);
  ScalarValue* out = node_result(f.node);
  scalar_set_number(out, result);
  stack_set(static_cast<Count>(f.base + 1), out);
  return static_cast<Count>(f.base + 1);
}

void pattern_forget(PatternOp* pattern) {
  if (!pattern) return;
  if (g_patterns.last == pattern) g_patterns.last = nullptr;
  if (g_patterns.current == pattern) {
    g_patterns.current = nullptr;
    changed();
  }
  auto kept = g_match.positions.find(pattern);
  if (kept != g_match.positions.end()) {
    position_clear(kept->second);
    g_match.positions.erase(kept);
  }
}

void pattern_ops_init() {
  // A fresh start: nothing recorded, no pattern known (the references of
  // kept global positions are left, their scalars may be gone).
  g_patterns = PatternState{};
  g_match.positions.clear();
  g_match.sure.set = false;
  g_match.recorded = false;
  g_match.filled_generation = g_match.generation;
}
