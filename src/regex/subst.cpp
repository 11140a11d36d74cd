// regex/subst.cpp: the substitution operator s/pattern/replacement/flags
// (SUBST, and NSUBST which answers yes/no). It rewrites the current lvalue
// of the node and yields the number of replacements as a number.
//
// Three strategies:
// - in place, when the replacement is constant and never longer than the
//   shortest possible match: no allocation; a single replacement shortens
//   the subject from whichever end moves fewer bytes (cutting the front off
//   with scalar_chop_front), a global one compacts the subject as it goes;
// - rebuild, otherwise: the result grows in a new scalar that the subject
//   takes over at the end (scalar_replace);
// - evaluated replacements (anything that is not constant) are evaluated
//   after every match, so that $1 ... refer to that match.
//
// Safety rules kept here:
// - Script code (a run-time pattern, a replacement) may run between two
//   matches and can change or free the subject or recompile the regex. So
//   nothing is held across an evaluation but offsets and buffers this file
//   owns: an evaluated replacement works on a private copy of the subject,
//   the regex is read again from its pattern after each evaluation, and the
//   subject is held by a reference until the operation ends.
// - The in-place global loop may already have overwritten the byte before
//   the next search start; the original byte is handed to the matcher as
//   the explicit previous byte, so "^" and "\b" judge by the old text.
// - After an empty match the next search must end at least one byte
//   further (minimum end offset 1), so s/x*/-/g on "abc" gives "-a-b-c-".
// - The subject is only changed, and its set magic only run, when at least
//   one replacement was made; every rewrite drops the cached number and the
//   studied and fast-search states.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "exec/exec.h"
#include "regex/pattern_internal.h"
#include "parser/parser.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();


// Keeps the subject alive for the length of the operation: a replacement
// that deletes the variable only drops this reference.
struct SubjectHold {
  ScalarValue* subject;
  explicit SubjectHold(ScalarValue* s) : subject(scalar_ref(s)) {}
  ~SubjectHold() { scalar_free(subject); }
  SubjectHold(const SubjectHold&) = delete;
  SubjectHold& operator=(const SubjectHold&) = delete;
};

// The buffers of a rebuild, released on every way out (a fatal error in the
// replacement unwinds through here).
struct RebuildBuffers {
  ScalarValue* out = nullptr;  // the result under construction
  char* own = nullptr;         // private copy of the subject for evaluated replacements
  RebuildBuffers() = default;
  ~RebuildBuffers() {
    if (out) scalar_free(out);
    mem_free(own);
  }
  RebuildBuffers(const RebuildBuffers&) = delete;
  RebuildBuffers& operator=(const RebuildBuffers&) = delete;
};

// Appends to the result, growing it by half again when it must grow, so a
// long rebuild does not reallocate at every match. The result is this
// file's own scalar and the bytes never lie inside it.
void append(ScalarValue* out, const char* bytes, std::uint32_t n) {
  if (n == 0) return;
  // 32 bits hold these sums: a length and n are both below 2^31
  const auto length = static_cast<std::uint32_t>(out->length);
  std::uint32_t needed = length + n + 1;
  const auto capacity = static_cast<std::uint32_t>(out->capacity);
  if (needed > capacity) {
    std::uint32_t want = capacity + capacity / 2;
    if (want < needed) want = needed;
    // never ask for more than the largest buffer unless the text needs it
    // (the allocator then refuses it as too large)
    const std::uint64_t limit = g_width.allocation_limit;
    if (want >= limit && needed < limit) want = static_cast<std::uint32_t>(limit - 1);
    scalar_grow(out, want);
  }
  std::memcpy(out->buffer + length, bytes, n);
  out->length = static_cast<StrLen>(length + n);
  out->buffer[out->length] = '\0';
}

// The bytes of a constant replacement, copied aside only in the one case
// where they could move under the rewrite (the replacement is the subject).
struct ConstantText {
  const char* bytes = "";
  std::uint32_t length = 0;
  std::string aside;
};

void take_constant(ConstantText* c, ScalarValue* value, ScalarValue* subject) {
  std::string_view v = scalar_view(value);
  if (!v.data()) return;
  c->bytes = v.data();
  c->length = static_cast<std::uint32_t>(v.size());
  if (value == subject) {
    c->aside.assign(v.data(), v.size());
    c->bytes = c->aside.data();
  }
}

// Offsets of the whole match of the last successful pattern_exec, relative
// to the text the regex reports its positions in.
struct MatchSpan {
  std::int32_t start = 0;
  std::int32_t end = 0;
};

MatchSpan match_span(const RegexProgram* r, std::int32_t length) {
  const char* base = r->subject_begin;
  if (!base || !r->group_starts || !r->group_ends || !r->group_starts[0] || !r->group_ends[0]) {
    fatal_error("panic: do_subst");
  }
  MatchSpan m{static_cast<std::int32_t>(r->group_starts[0] - base), static_cast<std::int32_t>(r->group_ends[0] - base)};
  if (m.start < 0 || m.start > m.end || m.end > length) fatal_error("panic: do_subst");
  return m;
}

Count finish(EvalFrame& f, std::int32_t count) {
  if (f.op == Op::NSUBST) return count ? exit_no(f) : exit_yes(f);
  ScalarValue* result = node_result(f.node);
  scalar_set_number(result, static_cast<double>(count));
  stack_set(static_cast<Count>(f.base + 1), result);
  return static_cast<Count>(f.base + 1);
}

// The single in-place replacement of [m, d) by c.
void replace_once_in_place(ScalarValue* subject, char* m, char* d, const ConstantText& c) {
  char* orig = subject->buffer;
  char* end = orig + subject->length;
  std::uint32_t clen = c.length;
  std::ptrdiff_t prefix = m - orig;
  std::ptrdiff_t tail = end - d;
  if (prefix > tail) {
    // fewer bytes behind the match: copy c over it and pull the tail down
    std::memmove(m, c.bytes, clen);
    std::memmove(m + clen, d, static_cast<std::size_t>(tail) + 1);
    subject->length = static_cast<StrLen>(prefix + static_cast<std::ptrdiff_t>(clen) + tail);
  } else if (prefix > 0) {
    // fewer bytes before it: move the prefix up and cut the front off
    char* new_start = d - clen - prefix;
    std::memmove(new_start, orig, static_cast<std::size_t>(prefix));
    scalar_chop_front(subject, new_start);
    std::memmove(d - clen, c.bytes, clen);
  } else if (clen > 0) {
    scalar_chop_front(subject, d - clen);
    std::memmove(d - clen, c.bytes, clen);
  } else {
    scalar_chop_front(subject, d);
  }
}

// The global in-place rewrite, from the first match [m, e) on. d is the
// write position, s the read position; d never passes s because no match
// is shorter than c. Returns the count.
std::int32_t replace_all_in_place(PatternOp* p, ScalarValue* subject, char* start, char* m, char* e,
                                  const ConstantText& c, std::int32_t maxiters) {
  char* orig = subject->buffer;
  char* end = orig + subject->length;
  std::uint32_t clen = c.length;
  char* d = start;
  char* s = start;
  std::int32_t count = 0;
  for (;;) {
    if (count > maxiters) fatal_error("Substitution loop");
    if (e - m < static_cast<std::ptrdiff_t>(clen)) fatal_error("panic: do_subst");
    // the byte the next search judges "^" and "\b" by, before it can be
    // overwritten
    std::int32_t previous = e > orig ? static_cast<unsigned char>(e[-1]) : -1;
    std::size_t gap = static_cast<std::size_t>(m - s);
    if (d != s) std::memmove(d, s, gap);
    d += gap;
    std::memmove(d, c.bytes, clen);
    d += clen;
    bool empty = e == m;
    s = e;
    ++count;
    RegexProgram* r = p->regex;
    if (!pattern_exec(r, s, end, orig, empty ? 1 : 0, nullptr, true, previous)) break;
    MatchSpan next = match_span(r, static_cast<std::int32_t>(end - orig));
    m = orig + next.start;
    e = orig + next.end;
  }
  if (d != s) {
    std::memmove(d, s, static_cast<std::size_t>(end - s) + 1);
    subject->length = static_cast<StrLen>((d - orig) + (end - s));
  }
  return count;
}

}  // namespace

Count do_subst(EvalFrame& f) {
  PatternOp* op = node_count(f.node) >= 2 ? node_arg(f.node, 2).payload.pattern : nullptr;
  ScalarValue* subject = f.assigning ? f.target : stack_get(static_cast<Count>(f.base + 1));
  if (!op || !subject) fatal_error("panic: do_subst");
  // a shared constant is never rewritten: work on a temporary copy
  if (scalar_is_shared(subject)) subject = scalar_mortal(subject);
  SubjectHold hold(subject);

  std::int32_t hint = pattern_take_hint(subject);
  if (op->runtime) pattern_runtime_compile(op, f.top, false);
  if (!op->regex) fatal_error("panic: do_subst");
  // with an empty source the last successful pattern matches; the
  // replacement and the flags stay this operator's
  PatternOp* p = pattern_resolve(op);
  const bool once = !(op->flags & pattern_flag::kGlobal);
  const bool constant = (op->flags & pattern_flag::kConstReplacement) != 0;

  scalar_string(subject);
  char* begin = subject->buffer;
  std::int32_t length = subject->length;
  if (!begin) fatal_error("panic: do_subst");
  PatternStart st;
  if (pattern_precheck(p, subject, begin, begin, begin + length, hint, false, &st) != PrecheckResult::kRun) {
    return finish(f, 0);
  }
  std::int32_t start = static_cast<std::int32_t>(st.start - begin);

  // A constant replacement is taken once, before matching.
  ConstantText c;
  if (constant) {
    ExprNode* repl = op->replacement;
    ScalarValue* value = &undefined_scalar;
    if (repl && node_count(repl) >= 1 && arg_kind(node_arg(repl, 1)) == ArgKind::SINGLE &&
        node_arg(repl, 1).payload.scalar) {
      value = node_arg(repl, 1).payload.scalar;
    } else if (repl) {
      Count top = evaluate(repl, Context::Scalar, f.top);
      value = top > f.top ? value_at(top) : &undefined_scalar;
      // the evaluation ran script code, which may have changed the
      // subject: look at it afresh and search it from its start
      scalar_string(subject);
      start = 0;
      begin = subject->buffer;
      length = subject->length;
      if (!begin) fatal_error("panic: do_subst");
    }
    take_constant(&c, value, subject);
  }
  // (saturated: a subject of nearly 2^31 bytes must not wrap it)
  const std::int32_t maxiters = length > kMaxCount - 10 ? kMaxCount : length + 10;

  RegexProgram* r = p->regex;
  if (!r) return finish(f, 0);
  ScalarValue* studied = (subject->string_flags & string_flag::kStudied) && start == 0 ? subject : nullptr;
  // set once, after compilation
  const bool ampersand_seen = g_regex.ampersand_seen;
  bool safe_base = r->group_count == 0 && !ampersand_seen;
  if (!pattern_exec(r, begin + start, begin + length, begin, 0, studied, safe_base)) return finish(f, 0);
  MatchSpan m = match_span(r, length);

  if (constant && !r->copy_made && c.length <= static_cast<std::uint32_t>(r->shortest_match) &&
      static_cast<std::int32_t>(c.length) <= m.end - m.start) {
    pattern_matched(p, false);
    scalar_bytes_changed(subject);
    std::int32_t count = 1;
    if (once) {
      replace_once_in_place(subject, begin + m.start, begin + m.end, c);
    } else {
      count = replace_all_in_place(p, subject, begin + start, begin + m.start, begin + m.end, c, maxiters);
    }
    pattern_keep_subject(p);
    set_magic(subject);
    return finish(f, count);
  }

  // Rebuild. `text` holds the subject's bytes for the whole loop: the
  // subject itself while no script code runs, else a private copy. The
  // matcher may report its positions in its own copy of the same bytes;
  // they are taken as offsets, and that copy is passed back as the subject
  // while it is still the regex's (so the matcher reuses it).
  RebuildBuffers buffers;
  const char* text = begin;
  if (!constant) {
    buffers.own = static_cast<char*>(mem_alloc(static_cast<std::uint32_t>(length) + 1));
    std::memcpy(buffers.own, begin, static_cast<std::size_t>(length) + 1);
    text = buffers.own;
  }
  const char* matcher_copy = r->copy_made ? r->subject_begin : nullptr;
  std::uint32_t copy_serial = r->copy_serial;
  const RegexProgram* used = r;
  buffers.out = scalar_new(static_cast<std::uint32_t>(length));
  scalar_set_bytes(buffers.out, text, static_cast<std::uint32_t>(start));
  pattern_matched(p, r->copy_made);
  std::int32_t position = start;
  std::int32_t count = 0;
  for (;;) {
    if (count > maxiters) fatal_error("Substitution loop");
    append(buffers.out, text + position, static_cast<std::uint32_t>(m.start - position));
    position = m.end;
    if (constant) {
      append(buffers.out, c.bytes, c.length);
    } else {
      Count top = evaluate(op->replacement, Context::Scalar, f.top);
      ScalarValue* value = top > f.top ? stack_get(top) : nullptr;
      if (value) {
        std::string_view v = scalar_view(value);
        if (v.data()) append(buffers.out, v.data(), static_cast<std::uint32_t>(v.size()));
      }
    }
    ++count;
    if (once) break;
    r = p->regex;
    if (!r) break;
    // the matcher's copy is passed back only while nothing has touched the
    // regex since (a match inside the replacement may have rewritten it,
    // also in the same block)
    const char* base = text;
    if (matcher_copy && r == used && r->copy_serial == copy_serial && r->subject_copy == matcher_copy &&
        r->subject_begin == matcher_copy &&
        r->subject_end == matcher_copy + length && r->group_starts && r->group_ends &&
        r->group_starts[0] == matcher_copy + m.start && r->group_ends[0] == matcher_copy + m.end) {
      base = matcher_copy;
    }
    // with a constant replacement no script code ran since the last match,
    // so the regex and the flag are as they were
    if (!constant) safe_base = r->group_count == 0 && !ampersand_seen;
    bool empty = m.start == m.end;
    if (!pattern_exec(r, base + position, base + length, base, empty ? 1 : 0, nullptr, safe_base)) break;
    m = match_span(r, length);
    if (m.start < position) fatal_error("panic: do_subst");
    used = r;
    matcher_copy = r->copy_made ? r->subject_begin : nullptr;
    copy_serial = r->copy_serial;
  }
  append(buffers.out, text + position, static_cast<std::uint32_t>(length - position));
  // the match variables must not be left pointing into a buffer that goes
  pattern_keep_subject(p);
  mem_free(buffers.own);
  buffers.own = nullptr;
  scalar_replace(subject, buffers.out);
  buffers.out = nullptr;
  set_magic(subject);
  return finish(f, count);
}
