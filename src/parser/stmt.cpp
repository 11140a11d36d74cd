// parser/stmt.cpp: statement nodes. The constructors the grammar calls, the
// pre-analysis of conditions into short-cuts, jump tables for runs of tests
// on one variable, closing loops into circles, the debugger's hook
// statements, and subroutine and format definitions.
//
// A list is passed around by its last statement while it is being built;
// every statement of it points at the first through its head. Once a loop is
// closed its body is a circle: every walk over a body stops when it comes
// back to the first statement.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "driver/driver.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/parser_internal.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {

using namespace stmt_flag;
using namespace shortcut;

// Both bits together mean that the short-cut alone settles the condition, whichever way its test
// comes out. With one bit, the other outcome still needs the full expression.
constexpr std::uint16_t kSureBoth = SURE_IF_MATCH | SURE_IF_NO_MATCH;

bool debugger_on() { return g_driver.debugger; }

// Built in place on a mem_alloc block so that the member defaults apply. The record has no
// destructor work, so mem_free alone can release it.
Command* stmt_alloc() { return new (mem_alloc(sizeof(Command))) Command{}; }

// The line a new statement gets: the pending statement line when one is
// pending, else the line being compiled. The pending line is used up.
LineNumber take_line() {
  LineNumber pending = g_lex.pending_line;
  g_lex.pending_line = kNoPendingLine;
  // A negative pending line is refused as well as the no-line marker, and both fall back to the
  // line being compiled.
  if (pending >= 0 && pending != kNoPendingLine) return pending;
  return g_parser.compiling.line;
}

// A zeroed statement with the fields every constructor sets.
Command* stmt_new(StmtKind kind, ExprNode* condition) {
  Command* c = stmt_alloc();
  c->kind = kind;
  c->condition = condition;
  if (condition) c->flags |= HAS_COND;
  c->line = take_line();
  c->file = g_parser.compiling.file;
  c->package = g_symbols.current_package;
  return c;
}

Symbol* default_variable() { return symbol_lookup("_", lookup_flag::kCreate); }

bool is_kind(const ExprArg& a, ArgKind k) { return arg_kind(a) == k; }
bool is_scalar_var(const ExprArg& a) { return is_kind(a, ArgKind::STAB) || is_kind(a, ArgKind::LVAL); }
// "exactly": the whole kind word, without the don't-evaluate bit.
bool is_exactly(const ExprArg& a, ArgKind k) { return a.kind == static_cast<std::uint16_t>(k); }

bool is_argument_handle(Symbol* handle) {
  return handle && handle->io_slot && (handle->io_slot->io_flags & io_flag::kArgvList);
}

// The statement owns its short-cut value, so the old one is freed here. Passing the value already
// held is harmless. A record copied from another still shares the pointer, so the copy must clear
// its field before this is called on it.
void replace_value(Command* c, ScalarValue* v) {
  if (c->shortcut_value && c->shortcut_value != v) scalar_free(c->shortcut_value);
  c->shortcut_value = v;
}

// ---------------------------------------------------------------------------
// The debugger's hook statements.

// Puts a call of the debugger in front of the statement's list, once per
// source line that the debugger keeps.
void stmt_debug_hook(Command* c) {
  Command* head = list_head(c);
  if (head->line <= 0 || head->line > g_width.count_max) return;
  Symbol* file = head->file;
  if (!file || !file->array_slot) return;
  ScalarValue* entry = array_fetch(file->array_slot, static_cast<Count>(head->line), false);
  if (!entry || entry == &undefined_scalar || entry->number_valid) return;
  entry->number = head->line;
  entry->number_valid = 1;
  Symbol* db = symbol_lookup("DB'DB", lookup_flag::kCreate);
  ExprNode* call = build_op(Op::SUBR, 2, build_item(ArgKind::WORD, db), nullptr);
  Command* hook = stmt_alloc();
  hook->kind = StmtKind::S_EXPR;
  hook->condition = call;
  hook->flags = DEBUG_STMT | HAS_COND | FAST_DEBUG_OFF;
  hook->line = head->line;
  hook->label = head->label ? save_text(head->label) : nullptr;
  hook->file = head->file;
  hook->package = head->package;
  char text[16];
  int n = std::snprintf(text, sizeof text, "%ld", static_cast<long>(head->line));
  scalar_attach_magic(entry, file, 'L', text, static_cast<std::uint32_t>(n));
  entry->carrier = hook;
  stmt_append(hook, c);
}

Command* constructed(Command* c) {
  if (debugger_on()) stmt_debug_hook(c);
  return c;
}

// ---------------------------------------------------------------------------
// Jump tables.

unsigned char first_byte(ScalarValue* v) {
  if (!v) return 0;
  std::string_view t = scalar_view(v);
  return t.empty() ? 0 : static_cast<unsigned char>(t[0]);
}

// Moves the first statement of a run into a new record right after it; the
// old record becomes the switch and keeps its place, head, line, file and
// package, so that everything pointing at the run now reaches the switch.
Command* make_switch_record(Command* first, StmtKind kind) {
  Command* copy = stmt_alloc();
  *copy = *first;
  // These fields are saved because the old record is reset to defaults before they are put back.
  // The reset also takes condition, label, flags and short-cut value away from it, leaving the
  // copy as their single holder.
  Command* head = first->head;
  LineNumber line = first->line;
  Symbol* file = first->file;
  HashTable* package = first->package;
  *first = Command{};
  first->kind = kind;
  first->next = copy;
  first->shortcut_symbol = copy->shortcut_symbol;
  first->head = head;
  first->line = line;
  first->file = file;
  first->package = package;
  return copy;
}

// Returns the statement after the run, or null when the run ends the list. It must be called
// before make_switch_record, which adds a record to the chain and would make the same number of
// steps end one statement short.
Command* run_follower(Command* first, int count) {
  Command* s = first;
  for (int i = 1; i < count; ++i) s = s->next;
  return s->next;
}

// Builds a table from the first byte of the variable's text to the first statement of the run that
// could match it. The tests that are jumped over would have failed on that byte. Later tests
// remain reachable through next. Slot 0 stands for bytes below the range and the last slot for
// bytes above it.
void build_char_switch(Command* first, int count) {
  Command* follower = run_follower(first, count);
  Command* copy = make_switch_record(first, StmtKind::S_CHAR_SWITCH);
  auto** table = static_cast<Command**>(mem_alloc_slots(258));
  std::memset(table, 0, 258 * sizeof(Command*));
  Command** by_byte = table + 1;  // by_byte[-1] exists
  int lowest = 255, highest = 0;
  bool anchored = false;
  Command* s = copy;
  for (int i = 0; i < count; ++i, s = s->next) {
    std::uint16_t type = stmt_shortcut(s);
    if (type == FAST_ANCHORED) anchored = true;
    // The first statement to claim a byte keeps it, since it comes earlier in the list and must be
    // tried first.
    auto claim = [&](int b) {
      if (!by_byte[b]) by_byte[b] = s;
      if (b < lowest) lowest = b;
      if (b > highest) highest = b;
    };
    if (type == FAST_CHAR_CLASS) {
      std::string_view map = s->shortcut_value ? scalar_view(s->shortcut_value) : std::string_view{};
      // A character class is a bitmap with eight bytes to the map byte, lowest bit first: 'A' is
      // 65, so it is bit 1 of map byte 8. Bytes past the end of a short map count as absent.
      for (int b = 0; b < 256; ++b)
        if (static_cast<std::size_t>(b >> 3) < map.size() && (static_cast<unsigned char>(map[b >> 3]) >> (b & 7)) & 1)
          claim(b);
    } else {
      claim(first_byte(s->shortcut_value));
    }
  }
  // Happens when no byte was claimed, as with classes whose maps are all empty. The range then
  // collapses to byte 0 and all slots lead to the follower.
  if (lowest > highest) lowest = highest = 0;
  int max = highest + 1;
  // Shifts the used part to the start of the block, keeping one spare slot on each side. For tests
  // on 'a', 'b' and 'd' (97, 98, 100) the offset is 96 and the maximum 5: slots 1, 2 and 4 hold
  // the tests, while 0, 3 and 5 hold the follower. When byte 0 is in use nothing moves and the
  // offset is -1.
  if (lowest > 0)
    std::memmove(table, by_byte + lowest - 1, static_cast<std::size_t>(max - lowest + 2) * sizeof(Command*));
  int offset = lowest - 1;
  int maximum = max - offset;
  // At the end of a list the follower is null and these slots stay null. If the list is a loop
  // body, aim_at fills them later.
  for (int i = 0; i <= maximum; ++i)
    if (!table[i]) table[i] = follower;
  table = static_cast<Command**>(mem_realloc_slots(table, static_cast<std::uint32_t>(maximum + 1)));
  first->part1.table = table;
  first->part2.range.offset = static_cast<Count>(offset);
  first->part2.range.max = static_cast<Count>(maximum);
  // A switch on anchored patterns is only valid while $* is off: the
  // executor then falls through to the statements.
  if (anchored) stmt_set_shortcut(first, FAST_ANCHORED);
}

// Each refusal returns before make_switch_record is called, so a run that does not qualify stays
// exactly as it was and is tested statement by statement.
void build_num_switch(Command* first, int count) {
  // Every constant must be a whole number of 16 bits; the values must be
  // dense. The arithmetic is 32-bit.
  std::int32_t lowest = 32767, highest = -32768;
  Command* s = first;
  for (int i = 0; i < count; ++i, s = s->next) {
    // A missing value becomes NaN, which fails both range comparisons and so gives up the table.
    double d = s->shortcut_value ? scalar_number(s->shortcut_value) : std::nan("");
    if (!(d >= -32768.0 && d <= 32767.0) || d != std::trunc(d)) return;
    std::int32_t v = static_cast<std::int32_t>(d);
    Op op = static_cast<Op>(s->shortcut_length);
    // An inclusive bound is counted as the exclusive one next to it, because the end slots already
    // cover everything outside the range. `<= 3` counts as 4 and `>= 8` as 7, which keeps the
    // table as short as possible.
    if (op == Op::LE) v += 1;
    if (op == Op::GE) v -= 1;
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
  }
  // With three tests the bounds may lie at most 16 apart; each further test allows two more. A
  // wider spread would make a mostly empty table.
  if (highest - lowest > 2 * count + 10) return;
  // The offset and the top value must be 16-bit too.
  if (lowest - 1 < -32768 || highest + 1 > 32767) return;
  Command* follower = run_follower(first, count);
  Command* copy = make_switch_record(first, StmtKind::S_NUM_SWITCH);
  // A value x belongs in slot x - lowest + 1, with smaller values in slot 0 and larger ones in
  // slot top. For `<= 3`, `== 5` and `>= 8`, lowest is 4 and highest 7, so the offset is 3 and top
  // is 5: slot 0 leads to the first test, slot 2 to the second, slot 5 to the third, and slots 1,
  // 3 and 4 to the follower.
  std::int32_t top = highest - lowest + 2;
  auto** table = static_cast<Command**>(mem_alloc_slots(static_cast<std::uint32_t>(top + 1)));
  for (std::int32_t i = 0; i <= top; ++i) table[i] = nullptr;
  // Fills the free slots of an inclusive range, clipped to the table. As in the byte table, an
  // earlier statement keeps what it has claimed.
  auto claim = [&](std::int32_t from, std::int32_t to, Command* c) {
    if (from < 0) from = 0;
    if (to > top) to = top;
    for (std::int32_t i = from; i <= to; ++i)
      if (!table[i]) table[i] = c;
  };
  s = copy;
  for (int i = 0; i < count; ++i, s = s->next) {
    // The original constant is read again here, without the shift made for inclusive bounds, so
    // the slot formulas below differ between the strict and the inclusive operators.
    std::int32_t v = static_cast<std::int32_t>(scalar_number(s->shortcut_value));
    switch (static_cast<Op>(s->shortcut_length)) {
      case Op::LT: claim(0, v - lowest, s); break;
      case Op::LE: claim(0, v - lowest + 1, s); break;
      case Op::GT: claim(v - lowest + 2, top, s); break;
      case Op::GE: claim(v - lowest + 1, top, s); break;
      case Op::EQ: claim(v - lowest + 1, v - lowest + 1, s); break;
      default: break;
    }
  }
  claim(0, top, follower);
  first->part1.table = table;
  first->part2.range.offset = static_cast<Count>(lowest - 1);
  first->part2.range.max = static_cast<Count>(top);
}

// The kind of jump table a statement could take part in, or 0xFFFF for none.
constexpr std::uint16_t kNoCandidate = 0xFFFF;

// Byte tests of all three types share one candidate value, so they can be mixed in a run. The two
// negation bits are kept in the switch value on purpose: either one makes it match no case, since
// a negated test succeeds for almost every input. Numeric != is left out for the same reason. A
// mismatch has to settle a statement before a table may jump past it.
std::uint16_t switch_candidate(const Command* c) {
  std::uint16_t k = c->flags & (kShortcutMask | FIRST_NEGATED | INVERTED);
  switch (k) {
    case FAST_CHAR_CLASS: return FAST_STRING_CMP;
    case FAST_ANCHORED:
      // Multi-line matching mentioned anywhere: anchors may match inside.
      if (symbol_lookup("*", 0)) return kNoCandidate;
      return (c->flags & SURE_IF_NO_MATCH) ? FAST_STRING_CMP : kNoCandidate;
    case FAST_STRING_CMP: return (c->flags & SURE_IF_NO_MATCH) ? FAST_STRING_CMP : kNoCandidate;
    case FAST_NUM_CMP:
      return ((c->flags & kSureBoth) == kSureBoth && static_cast<Op>(c->shortcut_length) != Op::NE) ? FAST_NUM_CMP
                                                                                                 : kNoCandidate;
    default: return kNoCandidate;
  }
}

// Fewer than three tests are not worth a table. This check also covers the calls made while no run
// is open, when first may still be null.
void convert_run(Command* first, int count, std::uint16_t candidate) {
  if (count < 3) return;
  if (candidate == FAST_NUM_CMP)
    build_num_switch(first, count);
  else
    build_char_switch(first, count);
}

// ---------------------------------------------------------------------------
// Loops.

bool is_loop_next(ExprNode* e, const char* label) {
  // An unlabelled next belongs to the innermost loop, hence to the one being closed. A labelled
  // one counts when its label is a constant equal to this loop's label; a computed label is left
  // to the run time.
  if (!e || node_op(e) != Op::NEXT) return false;
  if (node_count(e) == 0) return true;
  if (!label) return false;
  ExprArg& a = node_arg(e, 1);
  if (!is_kind(a, ArgKind::SINGLE) || !a.payload.scalar) return false;
  return scalar_view(a.payload.scalar) == std::string_view(label);
}

// Points the loop's exits at `target`: `next` of this loop, an if chain that
// ends the list, empty jump-table slots. Returns the list's last statement.
Command* aim_at(Command* first, Command* target, const char* label) {
  // Follows one list through next and does not enter nested blocks. The list must still be open,
  // since the walk ends at a null next; loop_close therefore calls this before it ties the circle.
  Command* s = first;
  for (;;) {
    switch (s->kind) {
      case StmtKind::S_EXPR:
        if (is_loop_next(s->part2.expr, label)) {
          // The expression must be freed before the target is stored, because both live in the
          // same union. The condition stays, so `next if COND` becomes a conditional jump.
          tree_free(s->part2.expr);
          s->kind = StmtKind::S_NEXT;
          s->part2.alternative = target;
          s->part1.any = nullptr;
        }
        break;
      case StmtKind::S_IF:
        // After block_finish a null here means that nothing follows the if chain in its list, so
        // leaving the chain means going to the target.
        if (!s->part2.alternative) s->part2.alternative = target;
        break;
      case StmtKind::S_CHAR_SWITCH:
      case StmtKind::S_NUM_SWITCH:
        for (int i = 0; i <= s->part2.range.max; ++i)
          if (!s->part1.table[i]) s->part1.table[i] = target;
        break;
      default: break;
    }
    if (!s->next) return s;
    s = s->next;
  }
}

// ---------------------------------------------------------------------------
// Subroutines: the scalars to save on a recursive entry.

struct Collector {
  ArrayValue* list;
  bool return_seen = false;
};

bool collect_list(Collector& k, Command* first, bool will_save, ExprNode* shared_condition);

void push_scalar(Collector& k, ScalarValue* s) {
  if (s) array_push(k.list, s);
}

// Arguments are walked from last to first, so that risk says whether something evaluated later may
// call a subroutine. For a product plus a call, the call is seen first and the product's result is
// pushed, since a recursive call could overwrite it before the addition. With the operands swapped
// the product is computed after the call and needs no saving.
bool collect_tree(Collector& k, ExprNode* node, bool will_save) {
  if (!node) return false;
  bool risk = false;
  for (int i = node_count(node); i >= 1; --i) {
    ExprArg& a = node_arg(node, i);
    switch (arg_kind(a)) {
      case ArgKind::EXPR:
      case ArgKind::LEXPR: risk |= collect_tree(k, a.payload.node, risk); break;
      case ArgKind::CMD: risk |= collect_list(k, a.payload.cmd, risk, nullptr); break;
      case ArgKind::SPAT:
        if (PatternOp* p = a.payload.pattern) {
          risk |= collect_tree(k, p->runtime, risk);
          risk |= collect_tree(k, p->replacement, risk);
        }
        break;
      default: break;
    }
  }
  // These operators may enter the same subroutine again. The node's own call is counted after its
  // arguments were walked, so it puts only its surroundings at risk, not its own arguments.
  switch (node_op(node)) {
    case Op::RETURN: k.return_seen = true; break;
    case Op::EVAL:
    case Op::EVALONCE:
    case Op::SUBR:
    case Op::DBSUBR: risk = true; break;
    default: break;
  }
  if (will_save) push_scalar(k, node_result(node));
  return risk;
}

bool list_may_reenter(Command* first);

// A call, an eval, a sort (its comparison may be a call), a format write,
// a file run or a goto: something that could run the code around it again
// before it ends.
bool tree_may_reenter(ExprNode* node) {
  if (!node) return false;
  switch (node_op(node)) {
    case Op::EVAL:
    case Op::EVALONCE:
    case Op::TRY:
    case Op::SUBR:
    case Op::DBSUBR:
    case Op::SORT:
    case Op::WRITE:
    case Op::DOFILE:
    case Op::REQUIRE:
    case Op::GOTO: return true;
    default: break;
  }
  for (int i = node_count(node); i >= 1; --i) {
    ExprArg& a = node_arg(node, i);
    switch (arg_kind(a)) {
      case ArgKind::EXPR:
      case ArgKind::LEXPR:
        if (tree_may_reenter(a.payload.node)) return true;
        break;
      case ArgKind::CMD:
        if (list_may_reenter(a.payload.cmd)) return true;
        break;
      case ArgKind::SPAT:
        if (PatternOp* p = a.payload.pattern) {
          if (tree_may_reenter(p->runtime) || tree_may_reenter(p->replacement)) return true;
        }
        break;
      default: break;
    }
  }
  return false;
}

bool list_may_reenter(Command* first) {
  for (Command* c = first; c;) {
    if (tree_may_reenter(c->condition)) return true;
    switch (c->kind) {
      case StmtKind::S_WHILE:
        if (list_may_reenter(c->part1.block ? c->part1.block : c->part2.alternative)) return true;
        break;
      case StmtKind::S_IF:
      case StmtKind::S_ELSE:
        if (list_may_reenter(c->part1.block)) return true;
        break;
      case StmtKind::S_BLOCK:
        if (list_may_reenter(c->part1.block) || list_may_reenter(c->part2.alternative)) return true;
        break;
      case StmtKind::S_EXPR:
        if (tree_may_reenter(c->part2.expr)) return true;
        break;
      default: break;
    }
    c = c->next;
    if (c == first) break;
  }
  return false;
}

// The hidden array assignment in front of a foreach over a list.
bool is_hidden_array_assignment(Command* c) {
  // The assignment is looked for in the condition because a plain expression statement carries its
  // expression there.
  if (!c || c->kind != StmtKind::S_EXPR || !c->condition) return false;
  ExprNode* e = c->condition;
  if (node_op(e) != Op::ASSIGN || node_count(e) < 1) return false;
  ExprArg& a = node_arg(e, 1);
  if (!is_kind(a, ArgKind::LEXPR) || !a.payload.node) return false;
  ExprNode* target = a.payload.node;
  if (node_op(target) != Op::LARRAY || node_count(target) < 1) return false;
  ExprArg& t = node_arg(target, 1);
  if (!is_kind(t, ArgKind::STAB) && !is_kind(t, ArgKind::LVAL)) return false;
  std::string_view name = symbol_name(t.payload.symbol);
  return name.substr(0, 5) == "_GEN_";
}

// Walks a list until it comes back to its first statement. The condition
// shared by a loop and its hidden end statement is walked once.
bool collect_list(Collector& k, Command* first, bool will_save, ExprNode* shared_condition) {
  bool risk = false;
  Command* previous = nullptr;
  for (Command* c = first; c;) {
    if (c->condition && c->condition != shared_condition) risk |= collect_tree(k, c->condition, will_save);
    switch (c->kind) {
      case StmtKind::S_WHILE: {
        // The body's circle already includes the continue block, which loop_close linked behind
        // it, so one walk covers both. Without a body, part 2 is walked instead.
        bool body_risk = c->part1.block ? collect_list(k, c->part1.block, will_save, c->condition)
                                        : collect_list(k, c->part2.alternative, will_save, c->condition);
        risk |= body_risk;
        // A body that may recurse needs its own position and its own list for each activation. The
        // loop's counter joins the saved scalars, and the hidden array becomes local through the
        // assignment in front of the loop.
        if (body_risk && stmt_shortcut(c) == FAST_FOREACH) {
          if (is_hidden_array_assignment(previous)) mark_local(previous->condition);
          push_scalar(k, c->shortcut_value);
        }
        break;
      }
      case StmtKind::S_IF:
      // Part 2 of a finished if points to a statement further along in this same list, which the
      // walk reaches anyway. Following it here would collect things twice.
      case StmtKind::S_ELSE: risk |= collect_list(k, c->part1.block, will_save, nullptr); break;
      case StmtKind::S_BLOCK:
        // A bare block's continue block runs in the same activation too.
        risk |= collect_list(k, c->part1.block, will_save, nullptr);
        risk |= collect_list(k, c->part2.alternative, will_save, nullptr);
        break;
      case StmtKind::S_EXPR: risk |= collect_tree(k, c->part2.expr, will_save); break;
      default: break;
    }
    // Hook statements are passed over, since one may stand between the hidden array assignment and
    // its loop.
    if (!(c->flags & DEBUG_STMT)) previous = c;
    c = c->next;
    if (c == first) break;
  }
  return risk;
}

}  // namespace

bool stmt_list_may_reenter(Command* list) { return list_may_reenter(list); }

// A source line's scalar was assigned: a true value sets a breakpoint on the
// hook statement of that line, a false one clears it.
void stmt_set_breakpoint(ScalarValue* element, bool on) {
  // The carrier of the line's scalar is the hook statement stored by stmt_debug_hook. An element
  // without one is ignored, as is a statement that is not a hook.
  auto* hook = static_cast<Command*>(element->carrier);
  if (!hook || !(hook->flags & DEBUG_STMT)) return;
  stmt_set_shortcut(hook, on ? FAST_DEBUG_BREAK : FAST_DEBUG_OFF);
}

// ---------------------------------------------------------------------------
// Constructors.

Command* stmt_simple(StmtKind kind, Symbol* symbol, ExprNode* condition, ExprNode* expression) {
  // A statement that is just an expression arrives with it as the condition and a null expression;
  // analyse_condition recognises the form and may split it in two.
  Command* c = stmt_new(kind, condition);
  c->part1.symbol = symbol;
  c->part2.expr = expression;
  return constructed(c);
}

Command* stmt_compound(StmtKind kind, ExprNode* condition, Command* true_block, Command* alternative) {
  Command* c = stmt_new(kind, condition);
  c->part1.block = true_block;
  c->part2.alternative = alternative;
  return constructed(c);
}

Command* stmt_if_chain(StmtKind kind, ExprNode* condition, Command* true_block, Command* alternative) {
  // On entry the clauses hang together through their alternatives; on return they are an ordinary
  // list joined by next. `if A, elsif B, else C` becomes S_IF, S_IF, S_ELSE, with both
  // alternatives pointing to the S_ELSE, which is returned. block_finish later moves them on to
  // whatever follows the chain.
  Command* head = stmt_new(kind, condition);
  head->part1.block = true_block;
  head->part2.alternative = alternative;
  // The last elsif, or the head.
  Command* last = head;
  while (last->part2.alternative && last->part2.alternative->kind == StmtKind::S_ELSIF) last = last->part2.alternative;
  Command* target = last;
  if (Command* rest = last->part2.alternative) {
    Command* otherwise = stmt_new(StmtKind::S_ELSE, nullptr);
    otherwise->part1.block = rest;
    stmt_append(last, otherwise);
    // Replaces the bare else block by its wrapper, so that the loop below steps from the last test
    // to the wrapper.
    last->part2.alternative = otherwise;
    target = otherwise;
  }
  for (Command* s = head;;) {
    s->head = head;
    // Must be read before the alternative is overwritten with the chain's last clause.
    Command* following = s->part2.alternative;
    if (s->kind == StmtKind::S_ELSIF) s->kind = StmtKind::S_IF;
    if (s->kind == StmtKind::S_IF) s->part2.alternative = target;
    if (s == target) break;
    s->next = following;
    s = following;
  }
  return constructed(target);
}

Command* stmt_append(Command* a, Command* b) {
  if (!b) return a;
  if (!b->head) b->head = b;
  // b stands for its whole list, so the join starts at its head even when b is the last statement.
  Command* first_b = b->head;
  Command* head = first_b;
  if (a) {
    if (!a->head) a->head = a;
    head = a->head;
    Command* s = a;
    for (; s->next; s = s->next) s->head = head;
    s->head = head;
    s->next = first_b;
  }
  // Every statement of the second list gets the joint head, and the end of this walk gives the new
  // last statement. The cost grows with the length of that list.
  for (Command* s = first_b;; s = s->next) {
    s->head = head;
    if (!s->next) return s;
  }
}

Command* stmt_set_label(char* label, Command* c) {
  // The text is taken over in every case, so without a statement to carry it, it is freed.
  if (!c) {
    mem_free(label);
    return c;
  }
  if (c->label && c->label != label) mem_free(c->label);
  c->label = label;
  return c;
}

// Only records the condition. block_finish works out the short-cut when it meets the statement.
Command* stmt_add_cond(Command* c, ExprNode* condition) {
  if (!c) return c;
  c->condition = condition;
  c->flags |= HAS_COND;
  return c;
}

Command* stmt_invert(Command* c) {
  if (!c) return c;
  // The negation belongs to the first test of the list, while c is its last statement. A debugger
  // hook in front is skipped. Because the bit is toggled, inverting twice restores the original
  // sense.
  Command* s = list_head(c);
  if ((s->flags & DEBUG_STMT) && s->next) s = s->next;
  s->flags ^= INVERTED;
  return c;
}

Command* stmt_add_loop(Command* c, ExprNode* condition) {
  if (!c) return c;
  c->condition = condition;
  c->flags |= HAS_COND | LOOPS;
  // An inverted loop is left out because the read short-cut replaces the condition by the plain
  // "read another line" sense.
  if (!(c->flags & INVERTED)) loop_read_shortcut(c);
  if (c->kind == StmtKind::S_BLOCK) {
    // A bare block runs once before the test.
    c->flags &= ~HAS_COND;
  } else if (ExprNode* e = c->part2.expr) {
    // For `do BLOCK while COND` and the do SUBR form, the body runs before the first test, so
    // HAS_COND is cleared. The condition itself stays in place, and LOOPS still marks the
    // statement as repeating.
    Op op = node_op(e);
    bool do_block = op == Op::ITEM && node_count(e) >= 1 && is_kind(node_arg(e, 1), ArgKind::CMD);
    bool do_subr = (op == Op::SUBR || op == Op::DBSUBR) && (e->header.flags & node_flag::kDoSubr);
    if (do_block || do_subr) c->flags &= ~HAS_COND;
  }
  return c;
}

void loop_read_shortcut(Command* c) {
  ExprNode* cond = c ? c->condition : nullptr;
  if (!cond || node_op(cond) != Op::ITEM || node_count(cond) < 1) return;
  ExprArg& a = node_arg(cond, 1);
  switch (arg_kind(a)) {
    case ArgKind::READ: {
      Symbol* handle = a.payload.symbol;
      // A read that is the whole condition is replaced by the short-cut type and the handle, and
      // the tree is dropped. HAS_COND stays set, so a null condition here does not mean an
      // unconditional loop.
      stmt_set_shortcut(c, FAST_READ);
      c->shortcut_symbol = handle;
      if (is_argument_handle(handle)) {
        // The first read of <> may need the full evaluation (no file open
        // yet), so it keeps the assignment $_ = <ARGV>.
        c->condition = to_lvalue(build_op(Op::ASSIGN, 2, build_item(ArgKind::LVAL, default_variable()), cond));
      } else {
        tree_free(cond);
        c->condition = nullptr;
      }
      break;
    }
    case ArgKind::INDREAD:
      stmt_set_shortcut(c, FAST_INDIRECT_READ);
      c->shortcut_symbol = a.payload.symbol;
      tree_free(cond);
      c->condition = nullptr;
      break;
    case ArgKind::GLOB: {
      // The variable has to be picked before the type is reset below, because for a foreach it is
      // stored with the short-cut. Resetting to 0 lets the new assignment be analysed like any
      // other condition.
      Symbol* variable = stmt_shortcut(c) == FAST_FOREACH ? c->shortcut_symbol : default_variable();
      c->condition = to_lvalue(build_op(Op::ASSIGN, 2, build_item(ArgKind::LVAL, variable), cond));
      stmt_set_shortcut(c, FAST_FALSE);
      break;
    }
    default: break;
  }
}

Command* stmt_foreach(Symbol* variable, Command* loop) {
  if (!loop) return loop;
  stmt_set_shortcut(loop, FAST_FOREACH);
  loop->shortcut_symbol = variable;
  // The counter lives in the usefulness field of a fresh scalar that the loop owns. Since it is a
  // scalar, collect_list can add it to the saved values when the body may recurse.
  ScalarValue* counter = scalar_new(0);
  counter->usefulness = 0xFFFFFFFFu;  // -1: no element visited yet
  replace_value(loop, counter);
  return loop;
}

// The last statement of a loop's round: the end statement's test that
// follows it gives the statement value the loop passes on, so a lone
// post-increment there (`$h{$w}++`) need not keep the old value.
namespace {
void drop_unused_old_value(Command* last) {
  if (last->kind != StmtKind::S_EXPR || last->part2.expr || !last->condition) return;
  ExprNode* cond = last->condition;
  if (node_op(cond) != Op::ITEM || node_count(cond) != 1) return;
  ExprArg& a = node_arg(cond, 1);
  if (!(a.flags & arg_flag::kPostIncrement)) return;
  a.flags &= static_cast<std::uint16_t>(~arg_flag::kPostIncrement);
  a.flags |= arg_flag::kPreIncrement;
}
}  // namespace

Command* loop_close(Command* loop) {
  if (!loop) return loop;
  if (loop->condition && stmt_shortcut(loop) == 0) analyse_condition(loop, 1, loop->kind == StmtKind::S_EXPR);
  loop_read_shortcut(loop);
  // A glob test became an assignment: analyse that now, before the end
  // statement shares the result.
  if (loop->condition && stmt_shortcut(loop) == 0 && !loop->shortcut_value)
    analyse_condition(loop, 1, loop->kind == StmtKind::S_EXPR);
  Command* body = loop->part1.block;
  if (!body) return loop;
  Command* end = stmt_alloc();
  Command* continuation = loop->part2.alternative;
  Command* last = aim_at(body, continuation ? continuation : end, loop->label);
  if (continuation) {
    last->next = continuation;
    last = aim_at(continuation, end, loop->label);
  }
  last->next = end;
  drop_unused_old_value(last);
  if (!continuation) loop->part2.alternative = end;
  // The loop test again at the foot of the body, meaning "leave unless the
  // condition holds"; it shares the loop's condition, label and value.
  *end = *loop;
  end->kind = StmtKind::S_EXPR;
  end->flags ^= INVERTED;
  end->next = body;
  end->head = body;
  end->part1.any = nullptr;
  end->part2.expr = build_op(Op::LAST, 0);
  return loop;
}

Command* block_finish(Command* last) {
  if (!last) return nullptr;
  Command* head = list_head(last);
  Command* run_first = nullptr;
  int run_count = 0;
  std::uint16_t run_candidate = kNoCandidate;
  Symbol* run_symbol = nullptr;
  // This pass must run once for a list: it moves each if's exit one statement on, and a second run
  // would move it again. Converting a run does not disturb the walk, since s is already past the
  // run and the first record keeps its address, which also keeps head valid.
  for (Command* s = head; s; s = s->next) {
    if (s->kind == StmtKind::S_IF) {
      // The alternative pointed to the chain's last clause, whose successor is now known. A null
      // result means the chain ends the list, so its value may be the value of the block.
      s->part2.alternative = s->part2.alternative ? s->part2.alternative->next : nullptr;
      if (!s->part2.alternative) s->flags |= VALUE_WANTED;
    } else if (s->kind == StmtKind::S_EXPR) {
      ExprNode* e = s->part2.expr ? s->part2.expr : s->condition;
      if (e && (node_op(e) == Op::RETURN ||
                (node_op(e) == Op::ITEM && node_count(e) >= 1 && is_kind(node_arg(e, 1), ArgKind::CMD))))
        s->flags |= VALUE_WANTED;
    }
    // The last statement gives the block its value. This flag has to be set before the analysis
    // below, which otherwise strips negations and splits && and || on the assumption that nobody
    // needs the result.
    if (!s->next) s->flags |= VALUE_WANTED;
    // A loop was analysed when it was closed; its end statement shares the
    // result.
    if (s->condition && stmt_shortcut(s) == 0 && s->kind != StmtKind::S_WHILE)
      analyse_condition(s, 1, s->kind == StmtKind::S_EXPR);
    std::uint16_t candidate = switch_candidate(s);
    if (candidate != kNoCandidate && run_count > 0 && candidate == run_candidate &&
        s->shortcut_symbol == run_symbol) {
      ++run_count;
      continue;
    }
    // The statement does not extend the open run, so that run is settled before s may start a new
    // one. Both the candidate value and the variable must agree within a run, because one table
    // looks at one variable.
    convert_run(run_first, run_count, run_candidate);
    run_count = 0;
    if (candidate != kNoCandidate) {
      run_first = s;
      run_count = 1;
      run_candidate = candidate;
      run_symbol = s->shortcut_symbol;
    }
  }
  convert_run(run_first, run_count, run_candidate);
  return head;
}

// ---------------------------------------------------------------------------
// Condition analysis.

void analyse_condition(Command* c, int side, bool expression_statement) {
  // Works in three steps: simplify the condition, follow first operands down to the part that is
  // tested first, then match that part against the known forms. Where no form fits, the type is
  // FAST_EVAL and the full expression decides.
  ExprNode* cond = c->condition;
  if (!cond) {
    c->flags &= ~HAS_COND;
    return;
  }
  bool bare = expression_statement && !c->part2.expr && !(c->flags & VALUE_WANTED);
  // `a && b` and `a || b` as statements: b runs under the condition a.
  if (bare && (node_op(cond) == Op::AND || node_op(cond) == Op::OR) && node_count(cond) >= 2) {
    // The right operand becomes the statement's expression and the left its condition; `$x || f()`
    // turns into "f() unless $x". Each operand is made a node of its own first, and node_free is
    // used rather than tree_free because both operands live on.
    ensure_subnode(cond, 1);
    node_arg(cond, 2).kind &= static_cast<std::uint16_t>(~arg_bits::kDontEvaluate);
    ensure_subnode(cond, 2);
    c->part2.expr = node_arg(cond, 2).payload.node;
    c->condition = node_arg(cond, 1).payload.node;
    if (node_op(cond) == Op::OR) c->flags ^= INVERTED;
    node_free(cond);
    cond = c->condition;
  }
  if (!(c->flags & VALUE_WANTED)) {
    // Each leading ! is removed and flips the sense, so `!!$x` ends up as `$x` with the sense
    // unchanged. This is not done when the value is wanted, as the result of ! itself would be
    // lost.
    while (node_op(cond) == Op::NOT && node_count(cond) >= 1) {
      ensure_subnode(cond, 1);
      c->flags ^= INVERTED;
      ExprNode* operand = node_arg(cond, 1).payload.node;
      node_free(cond);
      cond = c->condition = operand;
    }
  }
  if (node_count(cond) == 0) {
    stmt_set_shortcut(c, FAST_EVAL);
    return;
  }

  // The context: 4 inside a flip-flop (whose copies need its slots 3 and 4),
  // 1 under &&, 2 under ||.
  int context = 0;
  // The slot count also tells whether a flip-flop was handled before: once its copies are made,
  // the count is cut to 2 and this test fails.
  Op top = node_op(cond);
  if ((top == Op::FLIP || top == Op::FLIP_OR_RANGE) && node_count(cond) >= 4) context = 4;
  ExprNode* node = cond;
  int slot = side;
  for (;;) {
    Op op = node_op(node);
    if (op == Op::AND) context |= 1;
    if (op == Op::OR) context |= 2;
    // With && and || mixed, neither outcome of the first operand settles the whole, so the
    // statement is left without a short-cut.
    if ((context & 3) == 3) return;  // no short-cut at all
    // Goes down through the operand that is evaluated first. For `$x == 3 && f()` the node becomes
    // the comparison and the context 1. If that operand was hoisted into the slot, the node stays
    // put and the slot itself is tested below.
    if (context && slot <= node_count(node) && is_kind(node_arg(node, slot), ArgKind::EXPR)) {
      node = node_arg(node, slot).payload.node;
      slot = 1;
      if (node_op(node) == Op::AND || node_op(node) == Op::OR) continue;
    }
    break;
  }
  Count count = node_count(node);

  // The operand changes its variable when evaluated, so a short-cut that merely looks at the value
  // would lose the effect.
  if (slot <= count && (node_arg(node, slot).flags & (arg_flag::kPreIncrement | arg_flag::kPostIncrement))) {
    stmt_set_shortcut(c, FAST_EVAL);
    if (bare && node_op(cond) == Op::ITEM) {
      ExprArg& a = node_arg(cond, 1);
      if (a.flags & arg_flag::kPostIncrement) {
        // The value is not wanted: increment first.
        a.flags &= static_cast<std::uint16_t>(~arg_flag::kPostIncrement);
        a.flags |= arg_flag::kPreIncrement;
      }
    }
    return;
  }

  std::uint16_t type = FAST_EVAL;
  std::uint16_t sure = 0;
  std::uint16_t negated = 0;
  // The sure flags that survive && and ||.
  auto narrow = [&]() {
    // Under && just a failing first operand settles the whole, under || just a succeeding one. For
    // `$x eq "a" && f()` a mismatch remains sure. For `$x ne "a" && f()` the stored test is still
    // equality with its result negated, so it is the match that remains sure.
    if (context & 1) sure &= static_cast<std::uint16_t>(~(negated ? SURE_IF_NO_MATCH : SURE_IF_MATCH));
    if (context & 2) sure &= static_cast<std::uint16_t>(~(negated ? SURE_IF_MATCH : SURE_IF_NO_MATCH));
  };
  Op op = node_op(node);
  bool flip_node = op == Op::FLIP || op == Op::FLIP_OR_RANGE;
  // A flip-flop's own operands only count at the top; one reached through
  // && or || keeps its state hidden.
  if ((op == Op::ITEM || op == Op::AND || op == Op::OR || (flip_node && node == cond && (context & 4))) &&
      slot <= count) {
    ExprArg& a = node_arg(node, slot);
    bool made = false;
    if (is_kind(a, ArgKind::SINGLE) && !flip_node) {
      // A flip-flop compares a constant operand with $. instead.
      type = scalar_true(a.payload.scalar) ? FAST_TRUE : FAST_FALSE;
      // A duplicate is needed because the tree holding the constant may be freed just below.
      replace_value(c, scalar_duplicate(a.payload.scalar));
      made = true;
    } else if (is_scalar_var(a)) {
      type = FAST_SCALAR;
      c->shortcut_symbol = a.payload.symbol;
      made = true;
    }
    if (made) {
      // Without a surrounding operator the short-cut says everything, and the tree can go. Under
      // && or || or in a flip-flop, the rest of the expression is still needed.
      if (!context) {
        tree_free(cond);
        c->condition = nullptr;
      }
      if (!(context & 1)) sure |= SURE_IF_MATCH;
      if (!(context & 2)) sure |= SURE_IF_NO_MATCH;
    }
  } else if ((op == Op::MATCH || op == Op::NMATCH || op == Op::SUBST || op == Op::NSUBST) && count >= 2 &&
             is_scalar_var(node_arg(node, 1)) && is_kind(node_arg(node, 2), ArgKind::SPAT)) {
    PatternOp* p = node_arg(node, 2).payload.pattern;
    bool is_match = op == Op::MATCH || op == Op::NMATCH;
    // The constant is text the target must contain, so its absence settles the match. With kAll
    // set and kOnce clear, finding it is enough as well. Global matches are excluded from this.
    if (p && p->constant && scalar_length(p->constant) > 0 && !(is_match && (p->flags & pattern_flag::kGlobal))) {
      sure = SURE_IF_NO_MATCH;
      if (is_match && (p->flags & pattern_flag::kAll) && !(p->flags & pattern_flag::kOnce)) sure |= SURE_IF_MATCH;
      if (op == Op::NMATCH || op == Op::NSUBST) negated = FIRST_NEGATED;
      narrow();
      if (sure) {
        c->shortcut_symbol = node_arg(node, 1).payload.symbol;
        replace_value(c, scalar_duplicate(p->constant));
        c->shortcut_length = static_cast<Count>(scalar_length(c->shortcut_value));
        // The test is made here once; the operator need not repeat it.
        if (op != Op::SUBST) {
          scalar_free(p->constant);
          p->constant = nullptr;
        }
        type = (p->flags & pattern_flag::kScanFirst) ? FAST_SCAN : FAST_ANCHORED;
        if (sure == kSureBoth && op == Op::MATCH && (context & 4) && side == 1 && type == FAST_SCAN) {
          // The short-cut decides the start of the range alone.
          pattern_free(p);
          ExprArg& a = node_arg(node, 2);
          a.payload.pattern = nullptr;
          arg_set_kind(a, ArgKind::A_NULL);
        } else {
          // Borrowed: the pattern still belongs to the argument slot of the tree.
          c->shortcut_pattern = p;
        }
      }
    }
  } else if ((op == Op::SEQ || op == Op::SNE || op == Op::SLT || op == Op::SGT) && count >= 2 &&
             is_scalar_var(node_arg(node, 1)) && is_exactly(node_arg(node, 2), ArgKind::SINGLE)) {
    ScalarValue* constant = node_arg(node, 2).payload.scalar;
    if (op == Op::SLT || op == Op::SGT) {
      // The short-cut compares for equality only. Equal strings are neither less nor greater, so a
      // match makes both operators false; unequal strings say nothing and need the full
      // comparison.
      negated = FIRST_NEGATED;
      sure = SURE_IF_MATCH;
    } else {
      negated = op == Op::SNE ? FIRST_NEGATED : 0;
      sure = kSureBoth;
    }
    narrow();
    // The stored length is one more than the text, so "ab" gives 3. The bound keeps that sum
    // within the 16-bit count, whose largest value is 32767.
    if (sure && constant && scalar_length(constant) < 32767) {
      c->shortcut_symbol = node_arg(node, 1).payload.symbol;
      ScalarValue* v = scalar_duplicate(constant);
      std::string_view text = scalar_view(v);  // compared as a string
      replace_value(c, v);
      c->shortcut_length = static_cast<Count>(text.size() + 1);
      type = FAST_STRING_CMP;
    } else {
      sure = negated = 0;
    }
  } else if ((op == Op::EQ || op == Op::NE || op == Op::LE || op == Op::GE || op == Op::LT || op == Op::GT) &&
             count >= 2 && is_scalar_var(node_arg(node, 1)) && is_exactly(node_arg(node, 2), ArgKind::SINGLE)) {
    ScalarValue* constant = node_arg(node, 2).payload.scalar;
    if (g_diag.warnings && scalar_string_like(constant))
      emit_warning("Possible use of == on string value");
    c->shortcut_symbol = node_arg(node, 1).payload.symbol;
    replace_value(c, scalar_make_number(scalar_number(constant)));
    // For this type the length field holds the operator instead. build_num_switch,
    // switch_candidate and the dump read it back from there.
    c->shortcut_length = static_cast<Count>(op);
    sure = (context & 1) ? SURE_IF_NO_MATCH : (context & 2) ? SURE_IF_MATCH : kSureBoth;
    type = FAST_NUM_CMP;
  } else if (op == Op::ASSIGN && context == 0 && count >= 2 && is_scalar_var(node_arg(node, 1)) &&
             node_arg(node, 1).payload.symbol == default_variable()) {
    // $_ = <HANDLE>, with the read hoisted into the assignment or not.
    ExprArg& a = node_arg(node, 2);
    Symbol* handle = nullptr;
    if (is_kind(a, ArgKind::READ)) {
      handle = a.payload.symbol;
    } else if (is_kind(a, ArgKind::EXPR) && a.payload.node && node_op(a.payload.node) == Op::ITEM &&
               node_count(a.payload.node) >= 1 && is_kind(node_arg(a.payload.node, 1), ArgKind::READ)) {
      handle = node_arg(a.payload.node, 1).payload.symbol;
    }
    if (handle) {
      type = FAST_READ;
      c->shortcut_symbol = handle;
      // As in loop_read_shortcut, the assignment is kept for the argument handle, and dropped for
      // other handles.
      if (!is_argument_handle(handle)) {
        tree_free(cond);
        c->condition = nullptr;
      }
    }
  } else if (op == Op::CHOP && context == 0 && count >= 1 && is_scalar_var(node_arg(node, 1))) {
    type = FAST_CHOP;
    c->shortcut_symbol = node_arg(node, 1).payload.symbol;
    tree_free(cond);
    c->condition = nullptr;
  }

  // The old type and result bits are cleared first, because ORing two type numbers would produce a
  // third.
  c->flags &= static_cast<std::uint16_t>(~(kShortcutMask | FIRST_NEGATED | kSureBoth));
  c->flags |= static_cast<std::uint16_t>(type | sure | negated);
  if (!(context & 4)) return;
  c->flags |= FLIP_FLOP;
  if (side == 1) {
    // The executor switches between these two as the range opens and
    // closes; only it reaches them.
    Command* opening = stmt_alloc();
    *opening = *c;
    Command* closing = stmt_alloc();
    *closing = *c;
    // The closing copy starts from a blank short-cut and is analysed for the second operand. Its
    // value pointer must be cleared before that, or replace_value would free the value that the
    // opening copy and c still use.
    closing->flags &= static_cast<std::uint16_t>(~(kShortcutMask | FIRST_NEGATED | kSureBoth));
    closing->shortcut_value = nullptr;
    closing->shortcut_symbol = nullptr;
    closing->shortcut_pattern = nullptr;
    closing->shortcut_length = 0;
    ExprArg& third = node_arg(cond, 3);
    arg_set_kind(third, ArgKind::CMD);
    third.payload.cmd = opening;
    ExprArg& fourth = node_arg(cond, 4);
    arg_set_kind(fourth, ArgKind::CMD);
    fourth.payload.cmd = closing;
    analyse_condition(closing, 2, expression_statement);
    // Cut only after the second analysis, which needs to see four slots to recognise the
    // flip-flop. From here on a walk over the arguments, such as collect_tree, no longer meets the
    // two hidden statements.
    cond->header.length = 2;
  } else if (type == FAST_EVAL) {
    // When the second operand has no cheaper test, the closing copy gets this type instead of
    // FAST_EVAL, so the two sides can be told apart.
    stmt_set_shortcut(c, FAST_UNFLIP);
  }
}

// ---------------------------------------------------------------------------
// Definitions.

void subroutine_free(SubroutineDef* sub) {
  if (!sub) return;
  stmt_list_free(sub->body);
  // The scalars listed here belong to nodes of the body; define_sub marks the entries as borrowed
  // so that the list does not claim them.
  array_free(sub->to_save);
  mem_free(sub);
}

void subroutine_release(SubroutineDef* sub) {
  if (!sub) return;
  // A running body is left to its last call, which frees it.
  if (sub->depth > 0)
    sub->detached = true;
  else
    subroutine_free(sub);
}

SubroutineDef* define_sub(char* name, Command* body) {
  Symbol* symbol = symbol_lookup(name, lookup_flag::kCreate);
  auto* sub = new (mem_alloc(sizeof(SubroutineDef))) SubroutineDef{};
  if (SubroutineDef* old = symbol->sub_slot) {
    if (g_diag.warnings) {
      // Reported at the body's first statement.
      LineNumber line = g_parser.compiling.line;
      Symbol* file = g_parser.compiling.file;
      if (body) {
        g_parser.compiling.line = body->line;
        g_parser.compiling.file = body->file;
      }
      emit_warning("Subroutine %s redefined", name);
      g_parser.compiling.line = line;
      g_parser.compiling.file = file;
    }
    symbol->sub_slot = nullptr;
    subroutine_release(old);
  }
  symbol->sub_slot = sub;
  sub->file = g_parser.compiling.file;
  sub->to_save = array_new(nullptr);
  sub->to_save->flags = 0;
  array_store(sub->to_save, 0, nullptr);  // fill 0: the first scalar is index 1
  Collector collector{sub->to_save};
  collect_list(collector, body, false, nullptr);
  // The list only borrows the node results.
  sub->to_save->borrowed = static_cast<Count>(sub->to_save->fill + 1);
  if (collector.return_seen) {
    Command* block = stmt_compound(StmtKind::S_BLOCK, nullptr, body, nullptr);
    stmt_set_label(save_text("_SUB_"), block);
    block->flags |= VALUE_WANTED;
    body = list_head(block);
  }
  sub->body = body;
  if (debugger_on() && g_lex.sub_name) {
    Symbol* table = symbol_hash(symbol_lookup("DB'sub", lookup_flag::kCreate));
    Symbol* file = g_parser.compiling.file;
    std::string text(file && file->scalar_slot ? scalar_view(file->scalar_slot) : std::string_view{});
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, ":%ld-%ld", static_cast<long>(g_lex.sub_start_line),
                  static_cast<long>(g_parser.compiling.line));
    text += numbers;
    std::size_t key_length = std::strlen(g_lex.sub_name);
    if (table && table->hash_slot && key_length < g_width.allocation_limit) {
      ScalarValue* entry = hash_fetch(table->hash_slot, g_lex.sub_name, static_cast<StrLen>(key_length), true);
      if (entry) scalar_set_bytes(entry, text.data(), static_cast<std::uint32_t>(text.size()));
    }
  }
  mem_free(name);
  return sub;
}
