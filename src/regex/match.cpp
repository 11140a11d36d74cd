// regex/match.cpp: the backtracking matcher. regex_exec runs a compiled
// program over a subject: the program's hints (required literal, anchoring,
// start literal, start class, minimum length) choose the candidate start
// positions, regex_try runs the node chain from one of them, and a success
// leaves the match and its groups in the program - in a private copy of the
// subject when the positions must outlive the caller's text.
//
// One file on purpose, although a long one: the walk, the choice of
// candidate starts and the facts remembered of a program (start filter,
// class tables, lone repeat) work on the one matcher record and call each
// other on the hot path - a class table is asked for inside every repeat,
// the start filter inside the candidate loop - where the compiler inlines
// them only within one translation unit.
//
// Invariants kept here:
// - Bytes are read only inside the text being searched (the subject from the
//   search start to its end, or the folded copy of that stretch) and the one
//   byte before the search start. "Past the end" is a bounds test; the byte
//   there reads as 0 without being read.
// - No match starts, and no repeat ends, on the second byte of a Shift-JIS
//   pair: a lead byte with another byte after it inside the text is one
//   character, however the walk meets it.
// - Every next offset is checked against the program before it is followed,
//   and only a loop back may point backwards, so a damaged program ends with
//   one of the fatal texts instead of a wild read or an endless walk.
// - Calls do not nest, so one working record serves every call. The
//   tentative group arrays it holds only grow; the entries a program can
//   read (up to its group count) are emptied at the start of each call, so a
//   back reference can never reach into a text an earlier call searched
//   (possibly freed since).
// - The short cuts (what is remembered of a program: its start filter, its
//   class tables, the lone repeat; the end node after a repeat) only spare
//   work whose outcome is known: every result, every group position and
//   every fatal text is the plain walk's. With the hints disabled they are
//   left out, so the test aid compares them with the plain walk.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "chars.h"
#include "platform/platform.h"
#include "regex/regex.h"
#include "regex/regex_internal.h"
#include "values/values.h"

namespace {

// One pass of a loop back on the current path: where the input stood when
// it passed. A loop back that meets its own mark at the same position made
// no progress and fails, so an iteration that can match empty (a quantified
// back reference to an empty group) cannot loop for ever.
struct LoopMark {
  const std::uint8_t* loop = nullptr;
  const char* position = nullptr;
  const LoopMark* outer = nullptr;
};

struct MatcherState {
  RegexProgram* program = nullptr;
  const std::uint8_t* program_end = nullptr;
  const char* input = nullptr;       // the input position
  const char* text_start = nullptr;  // the search start, or its folded copy
  const char* text_end = nullptr;
  int previous_byte = '\n';    // what "^" judges by at text_start
  bool previous_word = false;  // what "\b" judges by at text_start
  bool multiline = false;      // $* as it stood when the call began
  std::int32_t must_reach = 0; // the match must end this many bytes after text_start or later
  const char** tentative_starts = nullptr;
  const char** tentative_ends = nullptr;
  std::int32_t tentative_size = 0;
  const LoopMark* loops = nullptr;  // innermost loop-back pass of the current path
  // The repeat node of a lone-repeat program (see lone_repeat_of), when
  // this call's tries take the short way; else null.
  const std::uint8_t* lone_repeat = nullptr;
  // The final arrays may hold positions not yet cleared in this call. They
  // are written only while a successful path unwinds, so a try that fails
  // leaves them as it found them and one clearing serves every such try.
  bool finals_dirty = false;
  bool tried = false;  // a try ran (or was skipped as sure to fail) in this call
  // The last run a byte-wise repeat counted without a maximum: a count of
  // the same node from anywhere inside it ends at the same byte, so trying
  // start after start does not count the same run over and over.
  const std::uint8_t* run_node = nullptr;
  const char* run_from = nullptr;
  const char* run_to = nullptr;
  char* folded = nullptr;           // the folded copy, kept for the next call
  std::uint32_t folded_size = 0;
  ProgramFacts* facts = nullptr;  // what is known of this call's program
  // The accelerators that rest on what the matcher learns of a program
  // (the start filter, the class tables, the lone repeat and the end node
  // after a repeat) are left out when the hints are disabled, so that the
  // test aid compares them too with the plain walk.
  bool accelerate = true;
};

MatcherState g_matcher;

constexpr std::int32_t kMinimumTentative = 10;

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// Lead bytes are 0x81 and above: the cheap test spares the call for text.
inline bool lead_byte(unsigned char b) { return b >= 0x81 && sjis_is_lead(b); }

[[noreturn]] void program_fault(const char* what) {
  const RegexProgram* program = g_matcher.program;
  if (program == nullptr || program->pattern_text == nullptr) fatal_error("//: %s", what);
  fatal_error("/%.*s/: %s", static_cast<int>(program->pattern_length), program->pattern_text, what);
}

// Bytes of the character at p (p inside the text).
inline int char_width(const char* p) {
  return (lead_byte(byte_at(p)) && p + 1 < g_matcher.text_end) ? 2 : 1;
}

// Lead bytes directly before p, not counting below `from`. An odd run means
// p is the second byte of a pair (walking forwards from `from`).
std::int32_t lead_run(const char* from, const char* p) {
  std::int32_t run = 0;
  while (p > from && lead_byte(byte_at(p - 1))) {
    --p;
    ++run;
  }
  return run;
}

inline bool second_byte(const char* from, const char* p) { return lead_run(from, p) % 2 == 1; }

// The word-ness of the character before p (p after text_start): the second
// byte of a pair belongs to a double-byte character, which is never a word
// character.
bool word_before(const char* p) {
  const MatcherState& m = g_matcher;
  if (!is_word(byte_at(p - 1))) return false;
  return !(p - 1 > m.text_start && lead_byte(byte_at(p - 2)) && second_byte(m.text_start, p - 1));
}

// The node must have `bytes` bytes inside the program.
inline void need(const std::uint8_t* node, std::int32_t bytes) {
  if (g_matcher.program_end - node < bytes) program_fault("regexp memory corruption");
}

// The node that follows in sequence; only a loop back may point backwards.
inline const std::uint8_t* follow(const std::uint8_t* node) {
  const RegexProgram* program = g_matcher.program;
  const std::int32_t offset = rx::node_next_offset(program, node);
  // the checks of rx::node_next, on the one offset read
  const std::int64_t at = (node - program->program) + std::int64_t{offset};
  if (offset == 0 || at < 1 || at > program->program_size - rx::kNodeHeader ||
      (offset < 0 && rx::node_op(node) != RX_LOOP_BACK))
    program_fault("corrupted regexp pointers");
  return program->program + at;
}

// The next alternative of an alternative node, or null when the next node
// is none or not an alternative.
const std::uint8_t* sibling_alternative(const std::uint8_t* node) {
  if (rx::node_next_offset(g_matcher.program, node) <= 0) return nullptr;
  const std::uint8_t* next = rx::node_next(g_matcher.program, node);
  if (next == nullptr || rx::node_op(next) != RX_ALTERNATIVE) return nullptr;
  need(next, rx::kContainedNode + rx::kNodeHeader);
  return next;
}

[[noreturn]] void class_fault() { fatal_error("internal error CCL"); }

// The class list at `list` accepts the character code.
bool class_accepts(const std::uint8_t* list, std::uint16_t code) {
  const std::uint8_t* end = g_matcher.program_end;
  if (list >= end) class_fault();
  const bool negated = *list++ == class_byte::kNegated;
  for (;;) {
    if (list >= end) class_fault();
    const std::uint8_t entry = *list++;
    if (entry == class_byte::kEnd) return negated;
    if (entry == class_byte::kSingle) {
      if (end - list < 2) class_fault();
      const std::uint16_t single = static_cast<std::uint16_t>((list[0] << 8) | list[1]);
      list += 2;
      if (code == single) return !negated;
    } else if (entry == class_byte::kRange) {
      if (end - list < 4) class_fault();
      const std::uint16_t low = static_cast<std::uint16_t>((list[0] << 8) | list[1]);
      const std::uint16_t high = static_cast<std::uint16_t>((list[2] << 8) | list[3]);
      list += 4;
      if (low <= code && code <= high) return !negated;
    } else {
      class_fault();
    }
  }
}

// Code of the character at p (p inside the text) and its width.
inline std::uint16_t char_code(const char* p, int width) {
  return width == 2 ? static_cast<std::uint16_t>((byte_at(p) << 8) | byte_at(p + 1)) : byte_at(p);
}

// ---------------------------------------------------------------------------
// What the matcher learns from a program once and reuses over many calls:
// which bytes can start a match (the start filter), whether the program is
// a lone repeat (lone_repeat_of) and, per class node, a table of the
// single-byte codes the class accepts. All are pure functions of the
// program (its bytes never change once compiled) and the double-byte
// switch, so they live in the program record itself, made on first need,
// freed with the program, and learnt again when the switch has turned.
// Nothing here changes a result: the filter skips only tries that are sure
// to fail, a lone repeat's try takes the walk's own steps, and a table
// answers exactly as the class list. The three records are named outside
// this file's private names because the program record holds one.

}  // namespace

// Which bytes a try needs at its start position for its first node to have
// a chance, found through groups and multi-way alternatives down to the
// first node that consumes (a literal, a class, a one-byte class op, or a
// repeat that needs at least one of those). A try at any other position
// fails before it consumes anything, and its only lasting effect is the
// tentative start of each group it opens on the way, which the walk records
// itself when it skips the try. The analysis never reports a damaged
// program: it gives up instead (every bound a try would check is checked
// here first), and the tries run and report it.
struct StartFilter {
  bool active = false;
  bool bytes[256] = {};
  std::uint16_t groups[8] = {};
  int group_count = 0;
  int budget = 64;  // nodes the analysis may look at
  // When every first node that decides is a literal: where they stand in
  // the program (offsets of the nodes), so that a position where none of
  // them is in the text is skipped as well - its try fails on a literal.
  static constexpr int kLiterals = 8;
  bool only_literals = true;
  int literal_count = 0;
  std::int32_t literals[kLiterals] = {};
  // The bytes of `bytes`, when there are at most three (else 0).
  int member_count = 0;
  unsigned char members[3] = {};
};

// The single-byte codes (0..255) a class accepts, as class_accepts answers
// them; only made from a class list that is well formed up to its end byte.
struct ClassTable {
  std::int32_t offset = -1;  // of the class node in the program
  bool usable = false;       // false: the list is damaged, ask class_accepts
  bool accepts[256] = {};
};

constexpr int kClassTables = 4;

struct ProgramFacts {
  bool sjis = false;  // the double-byte switch the facts were learnt under
  bool filter_ready = false;
  StartFilter filter;
  bool shape_ready = false;
  std::int32_t lone_repeat = -1;  // offset of the repeat of a lone-repeat program, or -1
  // A lone repeat of one byte-wise node that needs at least one of it (see
  // lone_scan_of): its bytes, as the node accepts them outside a pair.
  bool lone_scan = false;
  std::int32_t lone_minimum = 0;
  std::int32_t lone_maximum = 0;  // 0: no limit
  bool lone_accepts[256] = {};
  int class_count = 0;
  ClassTable classes[kClassTables];
  std::int32_t last_class = -1;  // the class asked for last, and its table
  const ClassTable* last_table = nullptr;
};

namespace {

// The facts of this call's program, kept in the program record and made
// on first need; learnt again when the double-byte switch has turned.
inline ProgramFacts* call_facts() {
  MatcherState& m = g_matcher;
  if (m.facts == nullptr) {
    RegexProgram* program = m.program;
    const bool sjis = sjis_enabled();
    ProgramFacts* f = program->facts;
    if (f == nullptr) {
      f = new (mem_alloc(sizeof(ProgramFacts))) ProgramFacts{};
      program->facts = f;
      f->sjis = !sjis;
    }
    if (f->sjis != sjis) *f = ProgramFacts{};
    f->sjis = sjis;
    m.facts = f;
  }
  return m.facts;
}

// Fills `accepts` from the class list at `list`; false when the list is not
// well formed up to its end byte inside the program.
bool class_table_fill(const std::uint8_t* list, bool* accepts) {
  const std::uint8_t* end = g_matcher.program_end;
  if (list >= end) return false;
  const bool negated = *list++ == class_byte::kNegated;
  bool member[256] = {};
  for (;;) {
    if (list >= end) return false;
    const std::uint8_t entry = *list++;
    if (entry == class_byte::kEnd) break;
    if (entry == class_byte::kSingle) {
      if (end - list < 2) return false;
      const std::uint16_t single = static_cast<std::uint16_t>((list[0] << 8) | list[1]);
      list += 2;
      if (single < 256) member[single] = true;
    } else if (entry == class_byte::kRange) {
      if (end - list < 4) return false;
      const std::uint16_t low = static_cast<std::uint16_t>((list[0] << 8) | list[1]);
      const std::uint16_t high = static_cast<std::uint16_t>((list[2] << 8) | list[3]);
      list += 4;
      for (std::uint32_t code = low; code <= high && code < 256; ++code) member[code] = true;
    } else {
      return false;
    }
  }
  for (int b = 0; b < 256; ++b) accepts[b] = member[b] != negated;
  return true;
}

// Makes the table of a class node not met before in this entry (null: a
// damaged list, or no room left).
const ClassTable* class_table_add(ProgramFacts* f, std::int32_t offset, const std::uint8_t* node) {
  if (f->class_count == kClassTables) return nullptr;
  ClassTable& t = f->classes[f->class_count++];
  t.offset = offset;
  t.usable = class_table_fill(rx::node_operand(node), t.accepts);
  return t.usable ? &t : nullptr;
}

// The table of the class node, or null (a damaged list, a program beyond
// the limit, or no room left).
inline const ClassTable* class_table(const std::uint8_t* node) {
  const MatcherState& m = g_matcher;
  if (!m.accelerate) return nullptr;
  ProgramFacts* f = call_facts();
  const auto offset = static_cast<std::int32_t>(node - m.program->program);
  if (offset == f->last_class) return f->last_table;
  int i = 0;
  while (i < f->class_count && f->classes[i].offset != offset) ++i;
  const ClassTable* table = i < f->class_count ? (f->classes[i].usable ? &f->classes[i] : nullptr)
                                               : class_table_add(f, offset, node);
  f->last_class = offset;
  f->last_table = table;
  return table;
}

bool regex_match_node(const std::uint8_t* node);

// Counts how often the single-position node matches from the input
// position, never beyond the end nor beyond `maximum` bytes (when above 0),
// and moves the input position past the run.
std::int32_t regex_repeat(const std::uint8_t* node, std::int32_t maximum) {
  MatcherState& m = g_matcher;
  const char* start = m.input;
  const char* end = m.text_end;
  const char* limit = (maximum > 0 && maximum < end - start) ? start + maximum : end;
  const char* p = start;
  need(node, rx::kNodeHeader);
  const std::uint8_t op = rx::node_op(node);
  const bool bytewise = maximum == 0 && (op == RX_ANY_CHAR || op == RX_LITERAL || op == RX_WORD_CHAR ||
                                         op == RX_SPACE_CHAR || op == RX_DIGIT_CHAR);
  if (bytewise && node == m.run_node && m.run_from <= start && start <= m.run_to) {
    m.input = m.run_to;
    return static_cast<std::int32_t>(m.run_to - start);
  }
  switch (op) {
    case RX_ANY_CHAR:
      // bytes, not characters: the back-off keeps the run off second bytes
      while (p < limit && *p != '\n') ++p;
      break;
    case RX_CHAR_CLASS:
      if (const ClassTable* table = class_table(node)) {
        while (p < limit) {
          const unsigned char b = byte_at(p);
          if (lead_byte(b) && p + 1 < end) {
            if (p + 2 > limit || !class_accepts(rx::node_operand(node), char_code(p, 2))) break;
            p += 2;
          } else {
            if (!table->accepts[b]) break;
            ++p;
          }
        }
        break;
      }
      while (p < end) {
        const int w = char_width(p);
        if (p + w > limit || !class_accepts(rx::node_operand(node), char_code(p, w))) break;
        p += w;
      }
      break;
    case RX_LITERAL: {
      need(node, rx::kContainedNode + 1);
      if (node[3] != 1) program_fault("internal regexp foulup");
      const char wanted = static_cast<char>(node[4]);
      while (p < limit && *p == wanted) ++p;
      break;
    }
    case RX_WORD_CHAR:
      while (p < limit && is_word(byte_at(p))) ++p;
      break;
    case RX_SPACE_CHAR:
      while (p < limit && is_space(byte_at(p))) ++p;
      break;
    case RX_DIGIT_CHAR:
      while (p < limit && is_digit(byte_at(p))) ++p;
      break;
    case RX_NONWORD_CHAR:
    case RX_NONSPACE_CHAR:
    case RX_NONDIGIT_CHAR: {
      // whole characters, so that a pair whose second byte looks like a
      // word byte or a digit does not cut the run short
      while (p < end) {
        const unsigned char b = byte_at(p);
        if ((op == RX_NONWORD_CHAR && is_word(b)) || (op == RX_NONSPACE_CHAR && is_space(b)) ||
            (op == RX_NONDIGIT_CHAR && is_digit(b)))
          break;
        const int w = char_width(p);
        if (p + w > limit) break;
        p += w;
      }
      break;
    }
    default:
      program_fault("internal regexp foulup");
  }
  if (bytewise) {
    m.run_node = node;
    m.run_from = start;
    m.run_to = p;
  }
  m.input = p;
  return static_cast<std::int32_t>(p - start);
}

// What a repeat node (RX_REPEAT_ANY, RX_REPEAT_SOME, RX_REPEAT_N_M) repeats
// and how often: maximum 0 is no bound. The caller has checked that an
// RX_REPEAT_N_M node's counts lie inside the program.
struct RepeatShape {
  const std::uint8_t* inner;
  std::int32_t minimum;
  std::int32_t maximum;
};

RepeatShape repeat_shape(const std::uint8_t* node) {
  switch (rx::node_op(node)) {
    case RX_REPEAT_SOME: return {rx::node_contained(node), 1, 0};
    case RX_REPEAT_N_M: return {node + 8, rx::read_u16(node + 3), rx::read_u16(node + 5)};
    default: return {rx::node_contained(node), 0, 0};
  }
}

// RX_REPEAT_ANY, RX_REPEAT_SOME and RX_REPEAT_N_M: count greedily, then try
// the follower after each count from the longest down to the minimum.
bool match_repeat(const std::uint8_t* node) {
  MatcherState& m = g_matcher;
  if (rx::node_op(node) == RX_REPEAT_N_M) need(node, 8 + rx::kNodeHeader);
  const RepeatShape shape = repeat_shape(node);
  const std::uint8_t* inner = shape.inner;
  std::int32_t minimum = shape.minimum;
  const std::int32_t maximum = shape.maximum;
  need(inner, rx::kNodeHeader);
  const std::uint8_t* follower = follow(node);
  int quick = -1;  // a following literal's first byte rejects counts at once
  if (rx::node_op(follower) == RX_LITERAL) {
    need(follower, rx::kContainedNode + 1);
    quick = follower[4];
  }
  // The end node as follower succeeds at once: its walk would only pass
  // the depth guard (at the bound it runs, and reports it).
  const bool at_end = m.accelerate && rx::node_op(follower) == RX_END && g_diag.depth < kMaxDepth;
  const char* start = m.input;
  const std::int32_t count = regex_repeat(inner, maximum);
  // Without $* a "$" after the run can only hold at its far end.
  if (!m.multiline && rx::node_op(follower) == RX_LINE_END && count > minimum) minimum = count;
  if (count < minimum) return false;
  const char* floor = start + minimum;
  const char* p = start + count;
  std::int32_t run = lead_run(start, p);  // an odd run: p is a second byte
  for (;;) {
    if (quick >= 0) {
      // every count whose next byte is not the quick byte fails: go to the
      // highest one that has it
      const char* top = p;
      if (top == m.text_end) {
        if (top == floor) return false;
        --top;
      }
      const void* hit = memrchr(floor, quick, static_cast<std::size_t>(top - floor) + 1);
      if (hit == nullptr) return false;
      if (static_cast<const char*>(hit) != p) {
        p = static_cast<const char*>(hit);
        run = lead_run(start, p);
      }
    }
    if (run % 2 == 0) {
      m.input = p;
      if (at_end) return true;
      if (regex_match_node(follower)) return true;
    }
    if (p == floor) return false;
    --p;
    run = lead_byte(byte_at(p)) ? run - 1 : lead_run(start, p);
  }
}

// A multi-way alternative: each choice from the same input position. A
// choice that begins with a literal whose first byte is not the one here
// would fail at once without touching any state, so it is not entered.
bool match_alternatives(const std::uint8_t* node) {
  MatcherState& m = g_matcher;
  const char* saved = m.input;
  const int here = saved < m.text_end ? byte_at(saved) : -1;
  for (const std::uint8_t* choice = node; choice != nullptr; choice = sibling_alternative(choice)) {
    const std::uint8_t* first = rx::node_contained(choice);
    if (rx::node_op(first) == RX_LITERAL && m.program_end - first > rx::kContainedNode && first[4] != here) continue;
    m.input = saved;
    if (regex_match_node(first)) return true;
  }
  return false;
}

bool match_loop_back(const std::uint8_t* node) {
  MatcherState& m = g_matcher;
  for (const LoopMark* mark = m.loops; mark != nullptr; mark = mark->outer) {
    if (mark->loop == node) {
      if (mark->position == m.input) return false;  // no progress since the last pass
      break;
    }
  }
  const std::uint8_t* target = follow(node);
  LoopMark mark{node, m.input, m.loops};
  m.loops = &mark;
  const bool matched = regex_match_node(target);
  m.loops = mark.outer;
  return matched;
}

std::uint16_t group_number(const std::uint8_t* node) {
  need(node, rx::kNodeHeader + 2);
  const std::uint16_t n = rx::read_u16(node + 3);
  if (n == 0 || n > g_matcher.program->group_count) program_fault("regexp memory corruption");
  return n;
}

bool match_backref(const std::uint8_t* node) {
  MatcherState& m = g_matcher;
  need(node, rx::kNodeHeader + 2);
  const std::uint16_t n = rx::read_u16(node + 3);
  // a group the program does not have took no part
  if (n > m.program->group_count || n >= m.tentative_size) return false;
  const char* from = m.tentative_starts[n];
  const char* to = m.tentative_ends[n];
  if (from == nullptr || to == nullptr || to < from) return false;
  const std::int32_t length = static_cast<std::int32_t>(to - from);
  if (length == 0) return true;
  if (m.text_end - m.input < length || *m.input != *from) return false;
  if (std::memcmp(m.input, from, static_cast<std::size_t>(length)) != 0) return false;
  m.input += length;
  return true;
}

// The shared depth guard (DepthGuard) with its common case inline: the
// counter rises and falls the same way, and past the bound depth_enter
// gives the one message and status.
struct MatchDepth {
  MatchDepth() {
    if (g_diag.depth >= kMaxDepth) depth_enter();
    else ++g_diag.depth;
  }
  ~MatchDepth() { depth_leave(); }
  MatchDepth(const MatchDepth&) = delete;
  MatchDepth& operator=(const MatchDepth&) = delete;
};

// Walks the chain from `node`; true when it reaches RX_END.
bool regex_match_node(const std::uint8_t* node) {
  // Every nested call holds one choice point on the C stack, and how many
  // nest grows with the subject (each alternative, group boundary, loop
  // iteration and repeat continuation adds one): a pattern like (a|b)* on a
  // long subject would otherwise exhaust the stack. The shared depth guard
  // ends such a match with the interpreter's one message and status.
  MatchDepth guard;
  // Every way a match can take long (backtracking, counted repeats) passes
  // here; the one flag read keeps an interrupt without a handler from
  // waiting for the match to end. Handlers run after the match, never in it.
  if (g_platform.urgent) signal_end_if_urgent();
  MatcherState& m = g_matcher;
  RegexProgram* program = m.program;
  need(node, rx::kNodeHeader);
  for (;;) {
    const char* in = m.input;
    const bool more = in < m.text_end;
    const unsigned char c = more ? byte_at(in) : 0;
    switch (rx::node_op(node)) {
      case RX_END:
        return true;
      case RX_LINE_START:
        if (in == m.text_start) {
          if (m.previous_byte != '\n') return false;
        } else if (!m.multiline || in[-1] != '\n' || !more) {
          return false;
        }
        break;
      case RX_LINE_END:
        if (more && c != '\n') return false;
        if (!m.multiline && m.text_end - in > 1) return false;
        break;
      case RX_ANY_CHAR:
        if (!more || c == '\n') return false;
        m.input = in + char_width(in);
        break;
      case RX_CHAR_CLASS: {
        if (!more) return false;
        const int w = char_width(in);
        if (!class_accepts(rx::node_operand(node), char_code(in, w))) return false;
        m.input = in + w;
        break;
      }
      case RX_LITERAL: {
        need(node, rx::kContainedNode);
        const std::int32_t length = node[3];
        need(node, rx::kContainedNode + length);
        if (length == 0 || m.text_end - in < length || c != node[4]) return false;
        if (std::memcmp(in, node + 4, static_cast<std::size_t>(length)) != 0) return false;
        m.input = in + length;
        break;
      }
      case RX_WORD_CHAR:
        if (!more || !is_word(c)) return false;
        m.input = in + 1;
        break;
      case RX_NONWORD_CHAR:
        if (!more || is_word(c)) return false;
        m.input = in + char_width(in);
        break;
      case RX_SPACE_CHAR:
        if (!more || !is_space(c)) return false;
        m.input = in + 1;
        break;
      case RX_NONSPACE_CHAR:
        if (!more || is_space(c)) return false;
        m.input = in + char_width(in);
        break;
      case RX_DIGIT_CHAR:
        if (!more || !is_digit(c)) return false;
        m.input = in + 1;
        break;
      case RX_NONDIGIT_CHAR:
        if (!more || is_digit(c)) return false;
        m.input = in + char_width(in);
        break;
      case RX_WORD_BOUNDARY:
      case RX_NOT_BOUNDARY: {
        const bool before = in == m.text_start ? m.previous_word : word_before(in);
        const bool boundary = before != is_word(c);
        if (boundary != (rx::node_op(node) == RX_WORD_BOUNDARY)) return false;
        break;
      }
      case RX_BACKREF:
        if (!match_backref(node)) return false;
        break;
      case RX_GROUP_OPEN: {
        const std::uint16_t n = group_number(node);
        m.tentative_starts[n] = in;
        if (!regex_match_node(follow(node))) return false;
        // the deepest pass (the last iteration) is written first and kept
        if (program->group_starts[n] == nullptr) program->group_starts[n] = in;
        return true;
      }
      case RX_GROUP_CLOSE: {
        const std::uint16_t n = group_number(node);
        m.tentative_ends[n] = in;
        if (!regex_match_node(follow(node))) return false;
        if (program->group_ends[n] == nullptr) {
          program->group_ends[n] = in;
          if (n > program->last_group) program->last_group = n;
        }
        return true;
      }
      case RX_ALTERNATIVE:
        need(node, rx::kContainedNode + rx::kNodeHeader);
        if (sibling_alternative(node) != nullptr) return match_alternatives(node);
        node = rx::node_contained(node);
        continue;
      case RX_LOOP_BACK:
        return match_loop_back(node);
      case RX_EMPTY:
        break;
      case RX_REPEAT_ANY:
      case RX_REPEAT_SOME:
      case RX_REPEAT_N_M:
        need(node, rx::kContainedNode + rx::kNodeHeader);
        return match_repeat(node);
      default:
        program_fault("regexp memory corruption");
    }
    node = follow(node);
  }
}

void clear_final_groups(RegexProgram* program) {
  const auto entries = static_cast<std::size_t>(program->group_count) + 1;
  std::fill_n(program->group_starts, entries, nullptr);
  std::fill_n(program->group_ends, entries, nullptr);
  program->last_group = 0;
}

// The try of a lone-repeat program: what match_repeat does for its repeat
// when the follower is the program's end, which succeeds at once - the
// longest count the back-off allows wins.
bool lone_repeat_try(const std::uint8_t* node) {
  MatcherState& m = g_matcher;
  const auto [inner, minimum, maximum] = repeat_shape(node);
  const char* start = m.input;
  const std::int32_t count = regex_repeat(inner, maximum);
  if (count < minimum) return false;
  const char* floor = start + minimum;
  const char* p = start + count;
  std::int32_t run = lead_run(start, p);
  for (;;) {
    if (run % 2 == 0) {
      m.input = p;
      return true;
    }
    if (p == floor) return false;
    --p;
    run = lead_byte(byte_at(p)) ? run - 1 : lead_run(start, p);
  }
}

// One candidate start. A try that fails leaves the final arrays empty, also
// when its path reached the end too early for the must-reach position.
bool regex_try(const char* s) {
  MatcherState& m = g_matcher;
  RegexProgram* program = m.program;
  m.input = s;
  m.tried = true;
  if (m.finals_dirty) {
    clear_final_groups(program);
    m.finals_dirty = false;
  }
  if (m.lone_repeat != nullptr ? !lone_repeat_try(m.lone_repeat) : !regex_match_node(rx::program_first_node(program)))
    return false;
  if (m.input - m.text_start < m.must_reach) {
    clear_final_groups(program);
    return false;
  }
  program->group_starts[0] = s;
  program->group_ends[0] = m.input;
  return true;
}

void prepare_tentative(std::int32_t group_count) {
  MatcherState& m = g_matcher;
  const std::int32_t wanted = group_count + 1 > kMinimumTentative ? group_count + 1 : kMinimumTentative;
  if (m.tentative_size < wanted) {
    const auto slots = static_cast<std::uint32_t>(wanted);
    if (m.tentative_starts == nullptr) {
      m.tentative_starts = static_cast<const char**>(mem_alloc_slots(slots));
      m.tentative_ends = static_cast<const char**>(mem_alloc_slots(slots));
    } else {
      m.tentative_starts = static_cast<const char**>(mem_realloc_slots(m.tentative_starts, slots));
      m.tentative_ends = static_cast<const char**>(mem_realloc_slots(m.tentative_ends, slots));
    }
    m.tentative_size = wanted;
  }
  // entries above the group count are never read (a back reference to a
  // group the program does not have took no part)
  // one fill of each array, group 0 included: the compiler makes each a
  // single block clear
  const auto entries = static_cast<std::size_t>(group_count) + 1;
  std::fill_n(m.tentative_starts, entries, nullptr);
  std::fill_n(m.tentative_ends, entries, nullptr);
}

// Copies [from, from + length) into the folded buffer with "A" to "Z"
// lowered; a pair is copied as it is. Kept out of line: only /i needs it,
// and inlined into regex_exec it made the unfolded search slower.
[[gnu::noinline]] const char* fold_text(const char* from, std::int32_t length) {
  MatcherState& m = g_matcher;
  const auto needed = static_cast<std::uint32_t>(length) + 1;
  if (m.folded_size < needed) {
    std::uint32_t size = needed < 256 ? 256 : needed;
    if (size > needed && size >= g_width.allocation_limit) size = needed;
    m.folded = static_cast<char*>(m.folded ? mem_realloc(m.folded, size) : mem_alloc(size));
    m.folded_size = size;
  }
  char* out = m.folded;
  std::int32_t i = 0;
  while (i < length) {
    const unsigned char b = byte_at(from + i);
    if (lead_byte(b) && i + 1 < length) {
      out[i] = from[i];
      out[i + 1] = from[i + 1];
      i += 2;
    } else {
      out[i] = static_cast<char>(to_lower(b));
      ++i;
    }
  }
  out[length] = 0;
  return out;
}

// Finds the required literal in the text; null when absent.
const char* find_must_literal(ScalarValue* must, ScalarValue* studied, const char* search_start,
                              const char* subject_begin) {
  const MatcherState& m = g_matcher;
  if (studied != nullptr && search_start == subject_begin && studied->buffer == subject_begin &&
      (studied->string_flags & string_flag::kStudied) != 0 && g_study.subject == studied &&
      (must->string_flags & string_flag::kFastSearch) != 0) {
    const char* found = studied_search(studied, must);
    if (found == nullptr) return nullptr;
    const std::int32_t at = static_cast<std::int32_t>(found - studied->buffer);
    if (at >= 0 && at + must->length <= m.text_end - m.text_start) return m.text_start + at;
    // a find outside this text: search it the ordinary way
  }
  return fast_search(m.text_start, m.text_end, must);
}

// Which characters a start class of this op stands for.
bool start_class_member(std::uint8_t op, unsigned char b) {
  switch (op) {
    case RX_WORD_CHAR:
      return is_word(b);
    case RX_NONWORD_CHAR:
      return !is_word(b);
    case RX_SPACE_CHAR:
      return is_space(b);
    case RX_NONSPACE_CHAR:
      return !is_space(b);
    case RX_DIGIT_CHAR:
      return is_digit(b);
    default:
      return !is_digit(b);
  }
}

// The analysis of the start filter (see StartFilter). Every read stays
// inside the program; whatever a try would report as damage makes the
// analysis give up.
inline bool inside(const std::uint8_t* node, std::int32_t bytes) { return g_matcher.program_end - node >= bytes; }

// The next alternative as sibling_alternative finds it, without reporting
// damage: *damaged is set when sibling_alternative would report it.
const std::uint8_t* quiet_sibling(const std::uint8_t* node, bool* damaged) {
  if (rx::node_next_offset(g_matcher.program, node) <= 0) return nullptr;
  const std::uint8_t* next = rx::node_next(g_matcher.program, node);
  if (next == nullptr || rx::node_op(next) != RX_ALTERNATIVE) return nullptr;
  if (!inside(next, rx::kContainedNode + rx::kNodeHeader)) *damaged = true;
  return next;
}

// A repeat's follower passes the checks match_repeat makes before it counts.
bool follower_sound(const std::uint8_t* node) {
  const std::uint8_t* next = rx::node_next(g_matcher.program, node);
  if (next == nullptr || rx::node_next_offset(g_matcher.program, node) < 0 || !inside(next, rx::kNodeHeader)) return false;
  return rx::node_op(next) != RX_LITERAL || inside(next, rx::kContainedNode + 1);
}

// Marks the bytes at which the single-position node can match one
// character (as the first count of a repeat or on its own); false for a
// node the filter does not know.
bool start_bytes_of(const std::uint8_t* node, bool in_repeat, StartFilter& f) {
  if (!inside(node, rx::kNodeHeader)) return false;
  const std::uint8_t op = rx::node_op(node);
  if (op != RX_LITERAL) f.only_literals = false;
  switch (op) {
    case RX_LITERAL:
      if (!inside(node, rx::kContainedNode + 1) || node[3] == 0) return false;
      if (in_repeat ? node[3] != 1 : !inside(node, rx::kContainedNode + node[3])) return false;
      f.bytes[node[4]] = true;
      if (in_repeat || f.literal_count == StartFilter::kLiterals) {
        f.only_literals = false;
      } else {
        f.literals[f.literal_count++] = static_cast<std::int32_t>(node - g_matcher.program->program);
      }
      return true;
    case RX_CHAR_CLASS: {
      const ClassTable* table = class_table(node);
      if (table == nullptr) return false;
      for (int b = 0; b < 256; ++b) {
        // a lead byte may start a pair, whose code the table does not hold
        if (table->accepts[b] || lead_byte(static_cast<unsigned char>(b))) f.bytes[b] = true;
      }
      return true;
    }
    case RX_WORD_CHAR:
    case RX_NONWORD_CHAR:
    case RX_SPACE_CHAR:
    case RX_NONSPACE_CHAR:
    case RX_DIGIT_CHAR:
    case RX_NONDIGIT_CHAR:
      for (int b = 0; b < 256; ++b) {
        if (start_class_member(op, static_cast<unsigned char>(b))) f.bytes[b] = true;
      }
      return true;
    default:
      return false;
  }
}

bool collect_start(const std::uint8_t* node, StartFilter& f) {
  const MatcherState& m = g_matcher;
  while (node != nullptr && --f.budget > 0 && inside(node, rx::kContainedNode + 1)) {
    switch (rx::node_op(node)) {
      case RX_LITERAL:
      case RX_CHAR_CLASS:
      case RX_WORD_CHAR:
      case RX_NONWORD_CHAR:
      case RX_SPACE_CHAR:
      case RX_NONSPACE_CHAR:
      case RX_DIGIT_CHAR:
      case RX_NONDIGIT_CHAR:
        return start_bytes_of(node, false, f);
      case RX_REPEAT_SOME:
        // at least one count: a try fails where the first one cannot match
        if (!inside(node, rx::kContainedNode + rx::kNodeHeader) || !follower_sound(node)) return false;
        return start_bytes_of(rx::node_contained(node), true, f);
      case RX_REPEAT_N_M:
        if (!inside(node, 8 + rx::kNodeHeader) || rx::read_u16(node + 3) == 0 || !follower_sound(node)) return false;
        return start_bytes_of(node + 8, true, f);
      case RX_GROUP_OPEN: {
        const std::uint16_t n = rx::read_u16(node + 3);
        if (n == 0 || n > m.program->group_count || f.group_count == 8 || rx::node_next_offset(m.program, node) <= 0) return false;
        f.groups[f.group_count++] = n;
        node = rx::node_next(m.program, node);
        continue;
      }
      case RX_ALTERNATIVE: {
        if (!inside(node, rx::kContainedNode + rx::kNodeHeader)) return false;
        bool damaged = false;
        if (quiet_sibling(node, &damaged) == nullptr) {
          node = rx::node_contained(node);
          continue;
        }
        for (const std::uint8_t* choice = node; choice != nullptr && !damaged; choice = quiet_sibling(choice, &damaged))
          if (!collect_start(rx::node_contained(choice), f)) return false;
        return !damaged;
      }
      default:
        return false;
    }
  }
  return false;
}

// The start filter of this call's program, or null when it has none.
const StartFilter* start_filter() {
  if (!g_matcher.accelerate) return nullptr;
  ProgramFacts* facts = call_facts();
  if (!facts->filter_ready) {
    facts->filter = StartFilter{};
    StartFilter& f = facts->filter;
    f.active = collect_start(rx::program_first_node(g_matcher.program), f);
    int members = 0;
    for (int b = 0; b < 256; ++b) {
      if (!f.bytes[b]) continue;
      if (members < 3) f.members[members] = static_cast<unsigned char>(b);
      ++members;
    }
    f.member_count = members <= 3 ? members : 0;
    if (f.literal_count == 0) f.only_literals = false;
    facts->filter_ready = true;
  }
  return facts->filter.active ? &facts->filter : nullptr;
}

// A lone-repeat program is a repeat of a single-position node followed by
// the program's end, as for [0-9]+ or \s*, with nothing around it but the
// top alternative that has no sibling. Its try is the repeat's count and
// back-off alone (lone_repeat_try); the nodes would only add the walk to
// the end node. Every check the walk makes on the way, and that could
// report a damaged program, is made here: a program that fails one is not
// taken as a lone repeat, and its tries walk the nodes and report it.
std::int32_t lone_repeat_of() {
  const MatcherState& m = g_matcher;
  const std::uint8_t* node = rx::program_first_node(m.program);
  if (!inside(node, rx::kNodeHeader)) return -1;
  if (rx::node_op(node) == RX_ALTERNATIVE) {
    bool damaged = false;
    if (!inside(node, rx::kContainedNode + rx::kNodeHeader) || quiet_sibling(node, &damaged) != nullptr || damaged)
      return -1;
    node = rx::node_contained(node);
    if (!inside(node, rx::kNodeHeader)) return -1;
  }
  const std::uint8_t op = rx::node_op(node);
  if (op != RX_REPEAT_ANY && op != RX_REPEAT_SOME && op != RX_REPEAT_N_M) return -1;
  if (!inside(node, rx::kContainedNode + rx::kNodeHeader)) return -1;
  const std::uint8_t* inner = rx::node_contained(node);
  if (op == RX_REPEAT_N_M) {
    if (!inside(node, 8 + rx::kNodeHeader)) return -1;
    inner = node + 8;
  }
  if (!inside(inner, rx::kNodeHeader) || !follower_sound(node)) return -1;
  if (rx::node_op(rx::node_next(m.program, node)) != RX_END) return -1;
  switch (rx::node_op(inner)) {
    case RX_ANY_CHAR:
    case RX_WORD_CHAR:
    case RX_NONWORD_CHAR:
    case RX_SPACE_CHAR:
    case RX_NONSPACE_CHAR:
    case RX_DIGIT_CHAR:
    case RX_NONDIGIT_CHAR:
      break;
    case RX_LITERAL:
      if (!inside(inner, rx::kContainedNode + 1) || inner[3] != 1) return -1;
      break;
    case RX_CHAR_CLASS:
      // a class list that is well formed never reports damage
      if (class_table(inner) == nullptr) return -1;
      break;
    default:
      return -1;
  }
  return static_cast<std::int32_t>(node - m.program->program);
}

// Fills the facts' scan table when the lone repeat needs at least one
// character and its node judges a byte on its own (a class, ".", \w, \s,
// \d, a one-byte literal): then a try from a byte the node rejects fails at
// once, and one from a byte it accepts takes the run.
void lone_scan_of(ProgramFacts* f) {
  const MatcherState& m = g_matcher;
  f->lone_scan = false;
  if (f->lone_repeat < 0) return;
  const std::uint8_t* node = m.program->program + f->lone_repeat;
  const auto [inner, minimum, maximum] = repeat_shape(node);
  if (minimum < 1) return;
  const std::uint8_t op = rx::node_op(inner);
  const ClassTable* table = op == RX_CHAR_CLASS ? class_table(inner) : nullptr;
  if (op == RX_CHAR_CLASS && table == nullptr) return;
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    bool accepted = false;
    switch (op) {
      case RX_CHAR_CLASS: accepted = table->accepts[b]; break;
      case RX_ANY_CHAR: accepted = c != '\n'; break;
      case RX_WORD_CHAR: accepted = is_word(c); break;
      case RX_SPACE_CHAR: accepted = is_space(c); break;
      case RX_DIGIT_CHAR: accepted = is_digit(c); break;
      case RX_LITERAL: accepted = c == inner[4]; break;
      default: return;
    }
    f->lone_accepts[b] = accepted;
  }
  f->lone_minimum = minimum;
  f->lone_maximum = maximum;
  f->lone_scan = true;
}

// The search of a lone-repeat program with a scan table, over text without
// lead bytes: the first start from `start` whose run of accepted bytes
// reaches the minimum, the run (up to the maximum) its match - what the
// candidate walk and the repeat's try find there, since a lone byte is a
// whole character. Leaves the match in the program and returns 1; returns
// -1 (nothing changed) when it meets a lead byte, the run is too short for
// the must-reach position, or no match lies in the text: the ordinary
// search then decides.
int lone_scan_search(const ProgramFacts& f, std::int32_t start, std::int32_t last) {
  MatcherState& m = g_matcher;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(m.text_start);
  const auto length = static_cast<std::int32_t>(m.text_end - m.text_start);
  std::int32_t q = start;
  while (q < length && q <= last) {
    unsigned char b = text[q];
    if (!f.lone_accepts[b]) {
      if (lead_byte(b)) return -1;
      ++q;
      continue;
    }
    std::int32_t p = q + 1;
    while (p < length && f.lone_accepts[text[p]]) ++p;
    if (p < length && lead_byte(text[p])) return -1;
    // a lead byte inside the run would be half of a pair
    for (std::int32_t i = q; i < p; ++i)
      if (lead_byte(text[i])) return -1;
    if (p - q >= f.lone_minimum) {
      if (f.lone_maximum > 0 && p - q > f.lone_maximum) p = q + f.lone_maximum;
      if (p < m.must_reach) return -1;
      RegexProgram* program = m.program;
      clear_final_groups(program);
      program->group_starts[0] = m.text_start + q;
      program->group_ends[0] = m.text_start + p;
      return 1;
    }
    q = p;  // every later start inside the run has a shorter run
  }
  return -1;
}

// Finds the next byte of the filter at or after a position: with at most
// three filter bytes through the C library's byte search (remembering for
// each byte where it stands next, so no stretch is searched twice), else
// through the byte table.
struct StartBytes {
  const StartFilter& filter;
  const unsigned char* text;
  std::int32_t stop;
  std::int32_t next[3] = {-1, -1, -1};

  // The first position at or after q (below stop) whose byte is in the
  // filter, or stop.
  std::int32_t find(std::int32_t q) {
    if (filter.member_count == 0) {
      while (q < stop && !filter.bytes[text[q]]) ++q;
      return q;
    }
    std::int32_t first = stop;
    for (int i = 0; i < filter.member_count; ++i) {
      if (next[i] < q) {
        const void* hit = std::memchr(text + q, filter.members[i], static_cast<std::size_t>(stop - q));
        next[i] = hit != nullptr ? static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - text) : stop;
      }
      if (next[i] < first) first = next[i];
    }
    return first;
  }
};

// Some literal of the filter stands in the text at c.
bool literal_here(const StartFilter& filter, std::int32_t c) {
  const MatcherState& m = g_matcher;
  const char* at = m.text_start + c;
  const std::ptrdiff_t room = m.text_end - at;
  for (int i = 0; i < filter.literal_count; ++i) {
    const std::uint8_t* node = m.program->program + filter.literals[i];
    const std::int32_t n = node[3];
    if (n <= room && static_cast<unsigned char>(*at) == node[4] &&
        std::memcmp(at, node + 4, static_cast<std::size_t>(n)) == 0)
      return true;
  }
  return false;
}

// The walk over every character start from `start` up to `last` (the end
// of the text included), trying only where the filter lets a try have a
// chance. It jumps from one possible start byte to the next; whether such a
// byte begins a character is decided from the lead bytes right before it,
// counted back to a position the walk is known to reach, so the text is
// read about once however long it is. A skipped try would only have set the
// tentative starts of the groups it opens: before each try that runs, they
// receive the last skipped position, as the skipped tries left them. After
// the last try nothing reads them (each call starts with cleared arrays),
// so the positions skipped at the end leave nothing.
bool filtered_walk(const StartFilter& filter, std::int32_t start, std::int32_t last) {
  MatcherState& m = g_matcher;
  const char* text = m.text_start;
  const std::int32_t length = static_cast<std::int32_t>(m.text_end - text);
  if (start > last) return false;
  m.tried = true;
  const std::int32_t stop = last < length ? last + 1 : length;  // possible starts lie below it
  StartBytes finder{filter, reinterpret_cast<const unsigned char*>(text), stop};
  std::int32_t q = start;       // a position the walk reaches
  std::int32_t resume = start;  // the walk's first position after the last try
  while (q < stop) {
    const std::int32_t c = finder.find(q);
    if (c >= stop) break;
    if (second_byte(text + q, text + c)) {
      q = c + 1;  // the pair ends there
      continue;
    }
    if (filter.only_literals && !literal_here(filter, c)) {
      q = c + char_width(text + c);
      continue;
    }
    if (c > resume && filter.group_count > 0) {
      const char* skipped = text + c - 1;
      if (second_byte(text + resume, skipped)) --skipped;
      for (int i = 0; i < filter.group_count; ++i) m.tentative_starts[filter.groups[i]] = skipped;
    }
    if (regex_try(text + c)) return true;
    q = c + char_width(text + c);
    resume = q;
  }
  return false;
}

// The candidate strategies. `start` is the first candidate and `last` the
// last one (both offsets from text_start; `last` may lie before `start`).
bool search_candidates(std::int32_t start, std::int32_t last, std::int32_t min_length) {
  const MatcherState& m = g_matcher;
  RegexProgram* program = m.program;
  const char* text = m.text_start;
  const std::int32_t length = static_cast<std::int32_t>(m.text_end - text);

  // anchored: the start, then (with $* or a leading ".*") after each newline
  if ((program->anchoring & anchoring_flag::kLineStart) != 0) {
    if (regex_try(text + start)) return true;
    if (!m.multiline && (program->anchoring & anchoring_flag::kImplicit) == 0) return false;
    for (std::int32_t q = start > 0 ? start - 1 : 0; q < length && q + 1 <= last; ++q) {
      if (text[q] == '\n' && regex_try(text + q + 1)) return true;
    }
    // A leading ".*" never stops on the second byte of a pair, and a lone
    // lead byte that ends the text counts as one: from a line start it
    // cannot reach the end, yet a match can begin there. The end comes last
    // of all starts, so it is tried last.
    if ((program->anchoring & anchoring_flag::kImplicit) != 0 && start < length && last >= length &&
        second_byte(text, text + length)) {
      return regex_try(text + length);
    }
    return false;
  }

  ScalarValue* literal = program->start_literal;
  if (literal != nullptr && literal->buffer != nullptr && literal->length > 0) {
    const char* bytes = literal->buffer;
    if ((program->anchoring & anchoring_flag::kSkipRuns) != 0) {
      // after a failure at a run of the first byte, the rest of the run fails too
      const char first = bytes[0];
      std::int32_t q = start;
      while (q < length && q <= last) {
        if (text[q] == first) {
          if (regex_try(text + q)) return true;
          // past the run of equal bytes, to the first character start at
          // or after its end: a pair that begins with the byte ends the
          // run wherever its second byte differs
          std::int32_t run_end = q;
          while (run_end < length && text[run_end] == first) ++run_end;
          while (q < run_end) q += char_width(text + q);
        } else {
          q += char_width(text + q);
        }
      }
      return false;
    }
    const bool plain = literal->string_flags == (string_flag::kValid | string_flag::kFastSearch);
    std::int32_t q = start;
    while (q <= last) {
      const char* found = plain ? fast_search(text + q, m.text_end, literal)
                                : range_search(text + q, m.text_end, bytes, bytes + literal->length);
      if (found == nullptr) return false;
      q = static_cast<std::int32_t>(found - text);
      if (q > last) return false;
      if (regex_try(found)) return true;
      if (q >= length) return false;
      q += char_width(found);
    }
    return false;
  }

  const std::uint8_t* start_class = program->start_class;
  if (start_class != nullptr) {
    if (start_class <= program->program || start_class >= m.program_end) program_fault("corrupted regexp pointers");
    const std::uint8_t op = rx::node_op(start_class);
    const bool skip_runs = (program->anchoring & anchoring_flag::kSkipRuns) != 0;
    const std::int32_t walk_end = min_length > 0 ? last : length;
    switch (op) {
      case RX_WORD_CHAR:
      case RX_NONWORD_CHAR:
      case RX_SPACE_CHAR:
      case RX_NONSPACE_CHAR:
      case RX_DIGIT_CHAR:
      case RX_NONDIGIT_CHAR: {
        bool in_run = false;
        for (std::int32_t q = start; q < walk_end; q += char_width(text + q)) {
          if (!start_class_member(op, byte_at(text + q))) {
            in_run = false;
            continue;
          }
          if (!(skip_runs && in_run) && regex_try(text + q)) return true;
          in_run = true;
        }
        return false;
      }
      case RX_WORD_BOUNDARY:
      case RX_NOT_BOUNDARY: {
        const bool want_change = op == RX_WORD_BOUNDARY;
        bool before = start == 0 ? m.previous_word : word_before(text + start);
        std::int32_t q = start;
        while (q < walk_end) {
          const int w = char_width(text + q);
          const bool here = w == 1 && is_word(byte_at(text + q));
          if ((here != before) == want_change && regex_try(text + q)) return true;
          before = here;
          q += w;
        }
        // the end of the walk: the trimmed end, or the end of the text where
        // only the last character can make the boundary
        if (q <= last && (min_length > 0 || before == want_change)) return regex_try(text + q);
        return false;
      }
      default:
        break;  // not a class the walk knows: every position
    }
  }

  const StartFilter* filter = start_filter();
  if (filter == nullptr) {
    for (std::int32_t q = start; q <= last; q += char_width(text + q)) {
      if (regex_try(text + q)) return true;
      if (q >= length) break;
    }
    return false;
  }
  return filtered_walk(*filter, start, last);
}

// After a success: puts the positions into the program's copy of the
// subject when they must outlive the caller's text, or when they point into
// the folded copy (always translated onto the unfolded text).
void keep_positions(const char* search_start, const char* subject_end, const char* subject_begin, bool folded,
                    bool safe_base) {
  const MatcherState& m = g_matcher;
  RegexProgram* program = m.program;
  if (!folded && (safe_base || (program->group_count == 0 && !g_regex.ampersand_seen))) return;
  const std::int32_t subject_length = static_cast<std::int32_t>(subject_end - subject_begin);
  const char* base = subject_begin;
  if (subject_begin != program->subject_copy) {
    const auto needed = static_cast<std::uint32_t>(subject_length) + 1;
    char* old = program->subject_copy;
    const std::uint32_t size = program->subject_copy_size;
    auto address = [](const char* x) { return reinterpret_cast<std::uintptr_t>(x); };
    // the subject may lie inside the old copy: then the old block goes
    // only after the new one is written; a block far too large for this
    // text is not kept either
    const bool inside = old != nullptr && address(subject_begin) < address(old) + size &&
                        address(subject_end) >= address(old);
    char* copy = old;
    if (old == nullptr || inside || size < needed || size / 4 > needed) {
      std::uint64_t want = std::uint64_t{needed} + needed / 2;
      if (want >= g_width.allocation_limit) want = needed;
      copy = static_cast<char*>(mem_alloc(static_cast<std::uint32_t>(want)));
      program->subject_copy_size = static_cast<std::uint32_t>(want);
    }
    std::memcpy(copy, subject_begin, static_cast<std::size_t>(subject_length));
    copy[subject_length] = 0;
    if (copy != old) {
      mem_free(old);
      program->subject_copy = copy;
    }
    ++program->copy_serial;
    base = copy;
  }
  const std::int32_t skip = static_cast<std::int32_t>(search_start - subject_begin);
  auto moved = [&](const char* position) { return base + skip + (position - m.text_start); };
  for (std::int32_t i = 0; i <= program->group_count; ++i) {
    if (program->group_starts[i] != nullptr) program->group_starts[i] = moved(program->group_starts[i]);
    if (program->group_ends[i] != nullptr) program->group_ends[i] = moved(program->group_ends[i]);
  }
  program->subject_begin = base;
  program->subject_end = base + subject_length;
  program->copy_made = true;
}

}  // namespace

void regex_free_facts(RegexProgram* program) {
  if (!program->facts) return;
  program->facts->~ProgramFacts();
  mem_free(program->facts);
  program->facts = nullptr;
}

bool regex_exec(RegexProgram* program, const char* search_start, const char* subject_end,
                const char* subject_begin, std::int32_t minimum_end_offset, ScalarValue* studied,
                bool safe_base, std::int32_t previous_byte) {
  if (program == nullptr || search_start == nullptr || subject_end == nullptr || subject_begin == nullptr)
    fatal_error("NULL regexp parameter");
  MatcherState& m = g_matcher;
  m.program = program;
  program->copy_made = false;
  if (program->program == nullptr || program->program_size < 1 || program->program[0] != kRegexMarker ||
      program->group_starts == nullptr || program->group_ends == nullptr)
    program_fault("corrupted regexp program");
  m.program_end = program->program + program->program_size;
  if (search_start < subject_begin || search_start > subject_end) return false;

  m.multiline = g_magic.multiline;
  m.loops = nullptr;
  m.finals_dirty = true;
  m.tried = false;
  m.run_node = nullptr;
  m.facts = nullptr;  // looked up when first needed
  m.accelerate = !g_regex.hints_disabled;
  prepare_tentative(program->group_count);

  // the previous byte: a newline at the subject begin; elsewhere the byte
  // before the search start (or the caller's stand-in for it), a newline
  // turning into 0 without $* so that "^" cannot match there
  int previous = '\n';
  bool previous_word = false;
  if (search_start > subject_begin) {
    bool second = false;
    if (previous_byte >= 0 && previous_byte <= 255) {
      previous = previous_byte;
    } else {
      previous = byte_at(search_start - 1);
      second = search_start - 1 > subject_begin && lead_byte(byte_at(search_start - 2)) &&
               second_byte(subject_begin, search_start - 1);
    }
    if (previous == '\n' && !m.multiline) previous = 0;
    previous_word = is_word(static_cast<unsigned char>(previous)) && !second;
  }
  m.previous_byte = previous;
  m.previous_word = previous_word;

  const std::int32_t length = static_cast<std::int32_t>(subject_end - search_start);
  const bool folded = program->fold_case != 0;
  m.text_start = folded ? fold_text(search_start, length) : search_start;
  m.text_end = m.text_start + length;
  m.must_reach = minimum_end_offset > 0 ? minimum_end_offset : 0;

  // the required literal: reject at once, or move the start
  std::int32_t start = 0;
  std::int32_t min_length = program->min_length;
  ScalarValue* must = program->must_literal;
  const bool anchored = (program->anchoring & anchoring_flag::kLineStart) != 0;
  if (must != nullptr && !(anchored && (!m.multiline || program->must_offset < 0))) {
    const char* found = find_must_literal(must, studied, search_start, subject_begin);
    auto usefulness = static_cast<std::int32_t>(must->usefulness);
    if (found == nullptr) {
      if (usefulness < std::numeric_limits<std::int32_t>::max())
        must->usefulness = static_cast<std::uint32_t>(usefulness + 1);
      return false;
    }
    const auto at = static_cast<std::int32_t>(found - m.text_start);
    if (program->must_offset >= 0) {
      start = at > program->must_offset ? at - program->must_offset : 0;
      min_length = program->must_offset + must->length;
    } else {
      --usefulness;
      must->usefulness = static_cast<std::uint32_t>(usefulness);
      if (usefulness < 0) {
        // it never rejects anything here: stop looking for it
        scalar_free(must);
        program->must_literal = nullptr;
      } else {
        min_length = must->length;
      }
    }
    if (start > 0 && second_byte(m.text_start, m.text_start + start)) start = 0;
  }

  const std::int32_t last = min_length > 0 ? length - (min_length - 1) : length;
  m.lone_repeat = nullptr;
  if (m.accelerate) {
    ProgramFacts* facts = call_facts();
    if (!facts->shape_ready) {
      facts->lone_repeat = lone_repeat_of();
      lone_scan_of(facts);
      facts->shape_ready = true;
    }
    // the nodes' walk would go two levels deep (the first node, then the
    // end node): at the depth bound it runs, and reports it
    if (facts->lone_repeat >= 0 && g_diag.depth + 2 <= kMaxDepth) {
      m.lone_repeat = program->program + facts->lone_repeat;
      if (facts->lone_scan && start <= last && lone_scan_search(*facts, start, last) == 1) {
        keep_positions(search_start, subject_end, subject_begin, folded, safe_base);
        return true;
      }
    }
  }
  if (!search_candidates(start, last, min_length)) {
    // as if every try had cleared them
    if (m.tried && m.finals_dirty) clear_final_groups(program);
    return false;
  }
  keep_positions(search_start, subject_end, subject_begin, folded, safe_base);
  return true;
}
