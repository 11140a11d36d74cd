// parser/expr.cpp: expression nodes: the op table's names and marks, the
// constructors that hoist trivial children, mark the argument slots and make
// assignable forms, and the freeing of trees and pattern records. Folding
// (parser/fold.cpp) runs at the end of every build_op; the printable form of
// trees is in parser/dump.cpp.
//
// A node is one block of n + 1 ExprArg slots (the header and n arguments).
// Shrinking a node (AELEM to ARYSTAB, COND_EXPR) only lowers its count;
// growing it (build_split) reallocates the block, and the constructor that
// does so returns the new address, which is then the only holder. The
// allocation limit sees a slot at its notional size of ten bytes.
//
// A node owns its result scalar and the payloads of kinds "SINGLE",
// "DOUBLE", "BACKTICK", "GLOB", "SPAT", "CMD", "EXPR" and "LEXPR", and the
// translation table of a TRANS or NTRANS node; never a Symbol.
#include <cstdio>
#include <cstring>
#include <string>

#include "chars.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/parser_internal.h"
#include "regex/pattern_ops.h"
#include "regex/regex.h"
#include "values/values.h"

// Holds the one-shot marks override (marked_op, marked_word) that op_set_marks leaves for
// build_op, and check_number, the stamp of the latest disjointness check. Both are shared by all
// trees under construction.
ExprState g_expr;

namespace {

// ---------------------------------------------------------------------------
// The op table.

constexpr const char* kOpNames[] = {
#define OP(id, name, marks) name,
#include "parser/op_table.def"
#undef OP
};

// Expanded from the same op_table.def as kOpNames, so one op code indexes both tables.
constexpr const char* kOpMarkLetters[] = {
#define OP(id, name, marks) marks,
#include "parser/op_table.def"
#undef OP
};

constexpr int kOpCount = static_cast<int>(Op::COUNT_);
static_assert(sizeof kOpNames / sizeof kOpNames[0] == kOpCount);

// Two bits a slot from the lowest bits up: e = 01, l = 11, - = 00.
constexpr std::uint16_t marks_word(const char* letters) {
  // Bit 0 of a pair means "evaluate the slot" and bit 1 "list allowed", which is why l is 3: a
  // list slot is evaluated too. For "le", slot 1 gives 3 and slot 2 gives 1 << 2 = 4, together
  // 0x07.
  std::uint16_t word = 0;
  for (int i = 0; letters[i] != '\0'; ++i) {
    std::uint16_t bits = letters[i] == 'e' ? 1 : letters[i] == 'l' ? 3 : 0;
    word = static_cast<std::uint16_t>(word | (bits << (2 * i)));
  }
  return word;
}

// Run at compile time over the whole table. Eight letters at two bits each fill the 16-bit word; a
// ninth would be shifted out and lost without notice.
constexpr bool marks_are_valid() {
  for (const char* letters : kOpMarkLetters) {
    int n = 0;
    for (; letters[n] != '\0'; ++n)
      if (letters[n] != 'e' && letters[n] != 'l' && letters[n] != '-') return false;
    if (n > 8) return false;
  }
  return true;
}
static_assert(marks_are_valid(), "op marks are e, l or -, at most eight a word");
static_assert(marks_word("e-e") == 0x11 && marks_word("le") == 0x07);

constexpr const char* kKindNames[] = {
#define SKUA_ARG_KIND_NAME(k) #k,
    SKUA_ARG_KINDS(SKUA_ARG_KIND_NAME)
#undef SKUA_ARG_KIND_NAME
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == static_cast<int>(ArgKind::COUNT_));

// ---------------------------------------------------------------------------
// Slots and blocks.

using namespace arg_bits;

// A slot: a 4-byte pointer and three 16-bit fields on the 16-bit system.
constexpr std::uint32_t kNotionalSlotBytes = 10;

// Size of a node in whole pointers, with the header as the extra slot, rounded up. Were a slot 12
// bytes and a pointer 8, n = 2 would need 36 bytes, and (36 + 7) / 8 = 5 pointers.
std::uint32_t host_pointer_slots(int n) {
  std::uint32_t bytes = static_cast<std::uint32_t>(n + 1) * sizeof(ExprArg);
  return (bytes + sizeof(void*) - 1) / sizeof(void*);
}

// Tests the notional size, not the host's: a node with two arguments counts as 3 * 10 = 30 bytes.
// The limit is therefore independent of how large ExprArg is on the host.
void check_notional_size(int n) {
  std::uint64_t notional = static_cast<std::uint64_t>(n + 1) * kNotionalSlotBytes;
  // Refused by the memory routine with its own message.
  if (notional >= g_width.allocation_limit) mem_alloc(notional);
}

// The block may move, so the caller must go on with the returned pointer and drop any ExprArg
// reference taken earlier.
ExprNode* resize_node(ExprNode* node, int n) {
  int old_count = node_count(node);
  check_notional_size(n);
  node = static_cast<ExprNode*>(mem_realloc_slots(node, host_pointer_slots(n)));
  // Reallocation does not give the added slots defined contents. They are reset from old_count + 1
  // up, which is why the old count is read before the header's length changes.
  for (int i = old_count + 1; i <= n; ++i) node_arg(node, i) = ExprArg{};
  node->header.length = static_cast<Count>(n);
  return node;
}

// Kinds whose slot can be copied out of an ITEM wrapper into the parent at any position.
// place_child adds further kinds for slot 1 and for the right side of an assignment; build_split
// uses this list as it is for the limit.
bool is_hoistable(ArgKind k) {
  switch (k) {
    case ArgKind::CMD:
    case ArgKind::STAB:
    case ArgKind::SINGLE:
    case ArgKind::ARYLEN:
    case ArgKind::ARYSTAB:
    case ArgKind::WORD:
    case ArgKind::STAR:
    case ArgKind::LSTAR:
    case ArgKind::WANTARRAY:
      return true;
    default:
      return false;
  }
}

Symbol* default_symbol() { return symbol_lookup("_", lookup_flag::kCreate); }

// Falls back to the main table when no package is current. Either may be null, so callers test the
// result.
SymbolTable* compiling_package() {
  return g_symbols.current_package ? g_symbols.current_package : g_symbols.main_table;
}

// ---------------------------------------------------------------------------
// Messages.

void report(const char* pattern, const char* name) {
  // The two lengths plus one are enough room, as the name replaces the "%s" of the pattern. If
  // formatting fails, the text is cut to nothing and the error is still reported.
  std::string text(std::strlen(pattern) + std::strlen(name) + 1, '\0');
  int n = std::snprintf(text.data(), text.size(), pattern, name);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  syntax_error(text.c_str());
}

void report_item(ArgKind k) { report("Illegal item (%s) as lvalue", arg_kind_name(k)); }
void report_expression(Op op) { report("Illegal expression (%s) as lvalue", op_name(op)); }

// ---------------------------------------------------------------------------
// build_op's placement of a child in its slot.

void place_child(ExprNode* node, int i, ExprNode* child) {
  ExprArg& slot = node_arg(node, i);
  if (!child) return;  // stays "A_NULL"
  // An ITEM is just a wrapper around one slot. When the kind allows it, that slot is copied into
  // the parent and the wrapper disappears, so the tree has one level less to evaluate.
  if (node_op(child) == Op::ITEM && node_count(child) >= 1) {
    const ExprArg& inner = node_arg(child, 1);
    ArgKind k = arg_kind(inner);
    bool hoist = is_hoistable(k);
    // As first operand an LVAL may be lifted too, and so may an LEXPR over a LIST, ARRAY or HASH
    // node. That leaves the aggregate directly under the parent, where the assignable-form code
    // looks for it.
    if (i == 1 && !hoist) {
      ExprNode* sub = k == ArgKind::LEXPR ? inner.payload.node : nullptr;
      hoist = k == ArgKind::LVAL ||
              (sub && (node_op(sub) == Op::LIST || node_op(sub) == Op::ARRAY || node_op(sub) == Op::HASH));
    } else if (i == 2 && !hoist && node_op(node) == Op::ASSIGN) {
      // `$x = <FH>` reads straight into the target.
      hoist = (k == ArgKind::READ || k == ArgKind::INDREAD || k == ArgKind::GLOB) && !dont_evaluate(node_arg(node, 1));
    }
    if (hoist) {
      // The kind word is copied whole, including its don't-evaluate bit. `inner` refers into the
      // child's block, so the copying has to come before the child is freed.
      slot.kind = inner.kind;
      slot.payload = inner.payload;
      slot.length = inner.length;
      if (i == 1) slot.flags |= inner.flags;
      // node_free and not tree_free: the payload now belongs to the parent's slot, and a deep free
      // would destroy it.
      node_free(child);
      return;
    }
  }
  set_kind_evaluated(slot, ArgKind::EXPR);
  slot.payload.node = child;
}

// ---------------------------------------------------------------------------
// Assignable forms.

// A substr or vec target's result scalar becomes an LvalueString.
void make_lvalue_string(ExprNode* part) {
  // The operand of the substr or vec must itself become assignable, since a store through the node
  // changes it. A substr or vec node is not an assignment, so to_lvalue hands back the same node
  // and callers need no new pointer.
  part = to_lvalue(part);
  auto* place = static_cast<LvalueString*>(mem_alloc(sizeof(LvalueString)));
  *place = LvalueString{};
  // The plain result scalar is released first because the header keeps a single result pointer;
  // the new value then belongs to the node in its place.
  scalar_free(node_result(part));
  part->header.payload.scalar = &place->value;
}

void set_list_ok(ExprNode* node) {
  node_arg(node, 1).flags |= arg_flag::kListOk;
  if (node_count(node) >= 2) node_arg(node, 2).flags |= arg_flag::kListOk;
}

// Gives the symbol when the aggregate is named directly, as in `@a`. A computed aggregate gives
// null, and split_takeover then leaves the assignment as it is.
Symbol* aggregate_symbol(ExprNode* aggregate) {
  if (!aggregate || node_count(aggregate) < 1) return nullptr;
  const ExprArg& a = node_arg(aggregate, 1);
  return arg_kind(a) == ArgKind::STAB || arg_kind(a) == ArgKind::LVAL ? a.payload.symbol : nullptr;
}

// `@a = split(...)`: the split stores into @a itself. Returns the split
// node, or null when it does not take the assignment over.
ExprNode* split_takeover(ExprNode* node, ExprNode* target, ExprNode* right) {
  // On success the assignment node and its target are gone and the split stands in their place, so
  // the caller must return at once with the result. On null nothing has been changed.
  if (!right || node_op(right) != Op::SPLIT || node_count(right) < 2) return nullptr;
  const ExprArg& spat = node_arg(right, 2);
  PatternOp* pattern = arg_kind(spat) == ArgKind::SPAT ? spat.payload.pattern : nullptr;
  // On a split's pattern kOnce marks that the split already stores into an assigned array, so a
  // second assignment around it stays an ordinary one.
  if (!pattern || (pattern->flags & pattern_flag::kOnce)) return nullptr;
  Symbol* array = aggregate_symbol(target);
  if (!array) return nullptr;
  ExprNode* stored = pattern->replacement;
  // When the split already stores into this same array, for instance its default `@_`, no takeover
  // is made.
  if (stored && node_count(stored) >= 1 && node_arg(stored, 1).payload.symbol == array) return nullptr;
  symbol_array(array);
  if (stored && node_count(stored) >= 1) {
    node_arg(stored, 1).payload.symbol = array;
  } else {
    tree_free(stored);
    pattern->replacement = build_item(ArgKind::STAB, array);
  }
  pattern->flags |= pattern_flag::kOnce;
  // The split was reached through this slot and must survive. The target is then freed with its
  // subtree, while the assignment node gets the shallow node_free.
  node_arg(node, 2).payload.node = nullptr;
  tree_free(target);
  node_free(node);
  return right;
}

// The target is a list (LIST or ITEM node).
void lvalue_list(ExprNode* node, ExprNode* list) {
  Op op = node_op(node);
  bool two = node_count(node) >= 2;
  if (two) {
    // Wraps a lifted operand back into a node, because disjoint_operands and the split test below
    // expect a tree in slot 2.
    ensure_subnode(node, 2);
    // to_lvalue set kCommon as the cautious default. It is cleared once no variable is found on
    // both sides; `($a, $b) = ($b, $a)` keeps it.
    if (disjoint_operands(list, node_arg(node, 2).payload.node)) node->header.flags &= ~node_flag::kCommon;
    if (op == Op::ASSIGN) {
      // `local` was marked on the list itself; the assignment takes the mark over.
      node->header.flags |= list->header.flags & node_flag::kLocal;
      set_list_ok(node);
    }
  } else if (op != Op::CHOP) {
    // a bare local(...)
    node_set_op(node, Op::ASSIGN);
  }
  // Set when an array or hash is among the targets. Such a target takes any number of values, so
  // no split limit can be worked out from the target count.
  bool aggregate = false;
  for (int i = node_count(list); i >= 1; --i) {
    ExprArg& e = node_arg(list, i);
    switch (arg_kind(e)) {
      case ArgKind::STAB:
      case ArgKind::LVAL:
        arg_set_kind(e, ArgKind::LVAL);
        break;
      case ArgKind::ARYLEN:
      case ArgKind::LARYLEN:
        set_kind_evaluated(e, ArgKind::LARYLEN);
        break;
      case ArgKind::ARYSTAB:
      case ArgKind::LARYSTAB:
        set_kind_evaluated(e, ArgKind::LARYSTAB);
        break;
      case ArgKind::STAR:
      case ArgKind::LSTAR:
        arg_set_kind(e, ArgKind::LSTAR);
        break;
      case ArgKind::EXPR:
      case ArgKind::LEXPR: {
        arg_set_kind(e, ArgKind::LEXPR);
        ExprNode* part = e.payload.node;
        // A null sub-node is treated as NULL_, which no case accepts, so it ends in the error
        // report and is not dereferenced.
        switch (part ? node_op(part) : Op::NULL_) {
          case Op::ARRAY:
          case Op::LARRAY:
            node_set_op(part, Op::LARRAY);
            aggregate = true;
            break;
          case Op::AELEM:
          case Op::LAELEM:
            node_set_op(part, Op::LAELEM);
            break;
          case Op::HASH:
          case Op::LHASH:
            node_set_op(part, Op::LHASH);
            aggregate = true;
            break;
          case Op::HELEM:
          case Op::LHELEM:
            node_set_op(part, Op::LHELEM);
            break;
          case Op::ASLICE:
          case Op::LASLICE:
            node_set_op(part, Op::LASLICE);
            break;
          case Op::HSLICE:
          case Op::LHSLICE:
            node_set_op(part, Op::LHSLICE);
            break;
          case Op::SUBSTR:
          case Op::VEC:
            make_lvalue_string(part);
            break;
          default:
            report_item(ArgKind::LEXPR);
            break;
        }
        break;
      }
      default:
        // The slot keeps its kind: its payload is no symbol.
        report_item(arg_kind(e));
        break;
    }
  }
  // `($a, $b) = split(...)` splits into no more fields than it can store.
  if (two && !aggregate) {
    // Applies when the split was written without a limit: its third slot is still A_NULL. An
    // explicit limit is left alone.
    ExprNode* right = node_arg(node, 2).payload.node;
    if (right && node_op(right) == Op::SPLIT && node_count(right) >= 3 &&
        arg_kind(node_arg(right, 3)) == ArgKind::A_NULL) {
      ExprArg& limit = node_arg(right, 3);
      arg_set_kind(limit, ArgKind::SINGLE);
      // One more than the number of targets: `($a, $b)` gives 3, so the leftover text goes into a
      // third field and does not stay attached to $b.
      limit.payload.scalar = scalar_make_number(node_count(list) + 1);
    }
  }
}

// The aggregate target's second slot, shared by arrays and hashes.
void lvalue_aggregate(ExprNode* node, ExprNode* target) {
  // With a right side, both slots may be lists and kCommon is dropped if the sides are disjoint.
  // An assignment node with no second slot gets just the list mark on its target.
  if (node_count(node) >= 2) {
    ensure_subnode(node, 2);
    if (disjoint_operands(target, node_arg(node, 2).payload.node)) node->header.flags &= ~node_flag::kCommon;
    if (node_op(node) == Op::ASSIGN) set_list_ok(node);
  } else if (node_op(node) == Op::ASSIGN) {
    node_arg(node, 1).flags |= arg_flag::kListOk;
  }
}

ExprNode* lvalue_subnode(ExprNode* node) {
  Op op = node_op(node);
  ExprNode* target = node_arg(node, 1).payload.node;
  // A missing target, as after an earlier syntax error, gets the kind change and nothing more.
  if (!target) {
    arg_set_kind(node_arg(node, 1), ArgKind::LEXPR);
    return node;
  }
  switch (node_op(target)) {
    case Op::LIST:
    case Op::ITEM:
      lvalue_list(node, target);
      break;
    case Op::AELEM:
    case Op::LAELEM:
      // `defined` keeps the reading form, so testing an element does not bring it into being;
      // other ops get the storing form.
      node_set_op(target, op == Op::DEFINED ? Op::AELEM : Op::LAELEM);
      break;
    case Op::HELEM:
    case Op::LHELEM:
      // defined must not create the element
      node_set_op(target, op == Op::DEFINED ? Op::HELEM : Op::LHELEM);
      break;
    case Op::ARRAY:
    case Op::LARRAY:
      node_set_op(target, Op::LARRAY);
      if (op == Op::ASSIGN && node_count(node) >= 2) {
        ensure_subnode(node, 2);
        // Tried before the general array handling. If the split takes over, `node` and `target`
        // have been freed, so nothing below may run.
        if (ExprNode* split = split_takeover(node, target, node_arg(node, 2).payload.node)) return split;
      }
      lvalue_aggregate(node, target);
      break;
    case Op::HASH:
    case Op::LHASH:
      node_set_op(target, Op::LHASH);
      lvalue_aggregate(node, target);
      break;
    case Op::ASLICE:
    case Op::LASLICE:
    case Op::HSLICE:
    case Op::LHSLICE: {
      bool hash = node_op(target) == Op::HSLICE || node_op(target) == Op::LHSLICE;
      node_set_op(target, hash ? Op::LHSLICE : Op::LASLICE);
      if (op == Op::ASSIGN && node_count(node) >= 2) {
        ensure_subnode(node, 2);
        set_list_ok(node);
      }
      break;
    }
    case Op::SUBR:
    case Op::DBSUBR:
      // `defined &f` and `undef &f` ask about the subroutine itself, so the slot is marked to keep
      // the call from running. Under other ops a call is no assignable expression.
      if (op == Op::DEFINED || op == Op::UNDEF) {
        node_arg(node, 1).kind |= kDontEvaluate;
      } else {
        report_expression(node_op(target));
      }
      break;
    case Op::SUBSTR:
    case Op::VEC:
      make_lvalue_string(target);
      break;
    // An assignment is accepted as a target unchanged, which allows forms such as `($a = $b) =~
    // s/x/y/`.
    case Op::ASSIGN:
      break;
    default:
      report_expression(node_op(target));
      break;
  }
  arg_set_kind(node_arg(node, 1), ArgKind::LEXPR);
  // If the target's own first slot takes a list, the outer assignment is treated as a list
  // assignment as well.
  if (op == Op::ASSIGN && node_count(target) >= 1 && (node_arg(target, 1).flags & arg_flag::kListOk))
    set_list_ok(node);
  return node;
}

// ---------------------------------------------------------------------------
// The disjointness check.

enum class Pass { Mark, Check };

// Each walk answers true when the two sides may share a variable.
bool walk_shared(ExprNode* node, Pass pass, Count number);

// In the Mark pass the stamp is the whole effect and the answer is false. Since each check uses
// the next number, stamps of the check before need no clearing.
bool symbol_shared(Symbol* s, Pass pass, Count number) {
  if (!s) return false;
  if (pass == Pass::Mark) {
    s->last_expr = number;
    return false;
  }
  return s->last_expr == number;
}

// An interpolated text names its variables with "$"; a compiled one holds
// them in its list.
bool text_shared(ScalarValue* text, Pass pass, Count number) {
  if (!text) return false;
  // Once the text has been compiled, its carrier holds the expression tree, and that is walked in
  // place of the bytes.
  if (text->string_flags & string_flag::kInterpolation)
    return walk_shared(static_cast<ExprNode*>(text->carrier), pass, number);
  if (!(text->string_flags & string_flag::kValid) || !text->buffer) return false;
  const char* bytes = text->buffer;
  const std::int32_t end = text->length;
  char kept_name[kNameBufferSize];
  // scan_variable_name_in leaves the name it finds in g_lex.name. The lexer's current name is
  // saved here and put back after the loop, so that the check does not disturb parsing.
  std::memcpy(kept_name, g_lex.name, sizeof kept_name);
  bool shared = false;
  std::int32_t i = 0;
  while (i < end && !shared) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\') {
      // the escaped character, a double-byte one as a unit
      i += (i + 2 < end && sjis_is_lead(static_cast<unsigned char>(bytes[i + 1]))) ? 3 : 2;
      continue;
    }
    // In Shift-JIS the second byte of a pair can be 0x5C, the code of the backslash. Stepping over
    // pairs whole keeps such a byte from being taken for an escape and hiding the next variable.
    if (sjis_is_lead(c) && i + 1 < end) {
      i += 2;
      continue;
    }
    if (c != '$' || i + 1 >= end) {
      ++i;
      continue;
    }
    // "$#name" names the array's symbol
    std::int32_t sigil = i;
    if (bytes[i + 1] == '#' && i + 2 < end && is_word_start(bytes[i + 2])) sigil = i + 1;
    std::int32_t reparse = -1;
    std::int32_t after = scan_variable_name_in(bytes, sigil, end, &reparse);
    // The lookup creates a missing symbol, so the Mark pass has something to stamp for a variable
    // first named inside a text.
    if (g_lex.name[0] != '\0') shared = symbol_shared(symbol_lookup(g_lex.name, lookup_flag::kCreate), pass, number);
    // Moves on by at least one byte even when the scanner consumed nothing, so the loop ends.
    i = after > i ? after : i + 1;
  }
  std::memcpy(g_lex.name, kept_name, sizeof kept_name);
  return shared;
}

// True means "possibly shared", and it ends the walk at once. In the Mark pass it comes from a
// block or a call, and disjoint_operands then gives up without walking the other side.
bool walk_shared(ExprNode* node, Pass pass, Count number) {
  if (!node) return false;
  for (int i = node_count(node); i >= 1; --i) {
    ExprArg& a = node_arg(node, i);
    switch (arg_kind(a)) {
      case ArgKind::EXPR:
      case ArgKind::LEXPR:
        if (walk_shared(a.payload.node, pass, number)) return true;
        break;
      case ArgKind::CMD:
        return true;  // a block can touch anything
      case ArgKind::STAB:
      case ArgKind::LVAL:
      case ArgKind::ARYLEN:
      case ArgKind::LARYLEN:
      case ArgKind::STAR:
      case ArgKind::LSTAR:
      case ArgKind::ARYSTAB:   // a constant element is its array's element
      case ArgKind::LARYSTAB:
        if (symbol_shared(a.payload.symbol, pass, number)) return true;
        break;
      case ArgKind::DOUBLE:
      case ArgKind::BACKTICK:
        if (text_shared(a.payload.scalar, pass, number)) return true;
        break;
      case ArgKind::SPAT:
        // A pattern can name variables in its run-time expression as well as in its replacement,
        // so both trees are walked.
        if (a.payload.pattern && (walk_shared(a.payload.pattern->runtime, pass, number) ||
                                  walk_shared(a.payload.pattern->replacement, pass, number)))
          return true;
        break;
      default:
        break;
    }
  }
  switch (node_op(node)) {
    // Code run here (an eval in any form, a file, a subroutine) can touch
    // anything.
    case Op::EVAL:
    case Op::TRY:
    case Op::EVALONCE:
    case Op::DOFILE:
    case Op::REQUIRE:
    case Op::SUBR:
    case Op::DBSUBR:
      return true;
    case Op::ARRAY:
    case Op::LARRAY:
      if (node_count(node) >= 1 && arg_kind(node_arg(node, 1)) == ArgKind::STAB)
        symbol_array(node_arg(node, 1).payload.symbol);
      break;
    case Op::HASH:
    case Op::LHASH:
      if (node_count(node) >= 1 && arg_kind(node_arg(node, 1)) == ArgKind::STAB)
        symbol_hash(node_arg(node, 1).payload.symbol);
      break;
    default:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Patterns.

PatternOp* new_runtime_pattern(ExprNode* runtime) {
  // The pattern takes over the `runtime` tree, which pattern_free releases. The record is also put
  // at the head of the package's pattern list, so it has to be unlinked from there before its
  // memory goes.
  auto* pattern = static_cast<PatternOp*>(mem_alloc(sizeof(PatternOp)));
  *pattern = PatternOp{};
  pattern->runtime = runtime;
  if (SymbolTable* package = compiling_package()) {
    pattern->next = package->pattern_list;
    package->pattern_list = pattern;
  }
  return pattern;
}

void unlink_pattern(SymbolTable* table, PatternOp* pattern) {
  if (!table) return;
  // Walks the links and not the records, so removing the first pattern needs no special case.
  for (PatternOp** link = &table->pattern_list; *link; link = &(*link)->next) {
    if (*link == pattern) {
      *link = pattern->next;
      return;
    }
  }
}

// The package tables belong to the main table's symbols named "_...".
void unlink_from_every_package(PatternOp* pattern) {
  // A pattern does not record which package list holds it, and the current package may have
  // changed since it was built. Main, current and the tables found under main are therefore
  // searched in turn; a search that finds nothing changes nothing.
  SymbolTable* main = g_symbols.main_table;
  if (!main) return;
  unlink_pattern(main, pattern);
  unlink_pattern(g_symbols.current_package, pattern);
  if (!main->buckets) return;
  // `max` is the highest bucket index, so the loop includes it.
  for (int b = 0; b <= main->max; ++b) {
    for (HashEntry* e = main->buckets[b]; e; e = e->next) {
      if (e->key_length == 0 || e->key[0] != '_') continue;
      Symbol* s = symbol_of_glob(e->value);
      if (s && s->hash_slot && s->hash_slot->coefficient_count == 0) unlink_pattern(s->hash_slot, pattern);
    }
  }
}

// Recognizes a pattern node still aimed at `$_`, the target it has before `=~` binds it.
// bind_match replaces that target and treats a node with another one as an ordinary expression.
bool is_default_target(ExprNode* pattern) {
  if (node_count(pattern) < 1) return false;
  const ExprArg& a = node_arg(pattern, 1);
  ArgKind k = arg_kind(a);
  return (k == ArgKind::STAB || k == ArgKind::LVAL) && a.payload.symbol == default_symbol();
}

// The hidden array of a foreach over a list goes with its assignment (an
// LARRAY target, or the array a split stores into).
void drop_generated_array(ExprNode* target) {
  if (!target || node_count(target) < 1) return;
  if (node_op(target) != Op::LARRAY && node_op(target) != Op::ITEM) return;
  const ExprArg& a = node_arg(target, 1);
  if (arg_kind(a) != ArgKind::STAB || !a.payload.symbol || !g_symbols.main_table) return;
  Symbol* s = a.payload.symbol;
  // A copy of the name is taken because it is still needed as the hash key after symbol_clear has
  // run on the symbol.
  std::string name(symbol_name(s));
  // The prefix separates generated arrays from the program's own, which must outlive the tree.
  if (name.compare(0, 5, "_GEN_") != 0) return;
  symbol_clear(s);
  hash_delete(g_symbols.main_table, name.data(), static_cast<StrLen>(name.size()));
  // The body stays (code may still hold it) but belongs to no table now.
  s->holder = nullptr;
}

}  // namespace

void release_arg_list(void* list) { tree_free(static_cast<ExprNode*>(list)); }

// ---------------------------------------------------------------------------
// The op table.

const char* op_name(Op op) {
  // Codes outside the table give "?". That includes COUNT_, which g_expr.marked_op uses for "no
  // override".
  int code = static_cast<int>(op);
  return code >= 0 && code < kOpCount ? kOpNames[code] : "?";
}

// An unknown op gets 0, and build_op_marked turns that into don't-evaluate for its slots.
std::uint16_t op_marks(Op op) {
  int code = static_cast<int>(op);
  return code >= 0 && code < kOpCount ? marks_word(kOpMarkLetters[code]) : 0;
}

// Replaces the marks for the next build_op of this same op. Nodes of other ops built in between
// leave the override waiting, and a second call here overwrites the first.
void op_set_marks(Op op, std::uint16_t marks) {
  g_expr.marked_op = op;
  g_expr.marked_word = marks;
}

const char* arg_kind_name(ArgKind kind) {
  int code = static_cast<int>(kind);
  return code >= 0 && code < static_cast<int>(ArgKind::COUNT_) ? kKindNames[code] : "?";
}

// ---------------------------------------------------------------------------
// Nodes.

ExprNode* node_new(int n) {
  // A negative count is taken as 0, giving a block with just the header.
  if (n < 0) n = 0;
  check_notional_size(n);
  auto* node = static_cast<ExprNode*>(mem_alloc_slots(host_pointer_slots(n)));
  // Zeroing makes the slots empty with null payloads, so a node that is only partly filled can be
  // freed by tree_free.
  std::memset(static_cast<void*>(node), 0, static_cast<std::size_t>(n + 1) * sizeof(ExprArg));
  node->header.length = static_cast<Count>(n);
  node->header.payload.scalar = scalar_new(0);
  return node;
}

// Frees the node's result and its block but not its arguments. It is meant for nodes whose
// payloads have been moved elsewhere; tree_free is the deep form.
void node_free(ExprNode* node) {
  if (!node) return;
  scalar_free(node_result(node));
  mem_free(node);
}

void tree_free(ExprNode* node) {
  if (!node) return;
  Op op = node_op(node);
  for (int i = 1; i <= node_count(node); ++i) {
    ExprArg& a = node_arg(node, i);
    switch (arg_kind(a)) {
      case ArgKind::LEXPR:
        // Has to come before the subtree is freed, since the generated array's symbol is found
        // through that subtree.
        if (op == Op::AASSIGN && i == 1) drop_generated_array(a.payload.node);
        tree_free(a.payload.node);
        break;
      case ArgKind::EXPR:
        tree_free(a.payload.node);
        break;
      case ArgKind::CMD:
        stmt_list_free(a.payload.cmd);
        break;
      case ArgKind::SINGLE:
      case ArgKind::DOUBLE:
      case ArgKind::BACKTICK:
      case ArgKind::GLOB:
        scalar_free(a.payload.scalar);
        break;
      case ArgKind::SPAT:
        // kOnce here means that the split took over an assignment, so its replacement item may
        // name a generated foreach array. That is dropped before pattern_free releases the item.
        if (op == Op::SPLIT && a.payload.pattern && (a.payload.pattern->flags & pattern_flag::kOnce))
          drop_generated_array(a.payload.pattern->replacement);
        pattern_free(a.payload.pattern);
        break;
      case ArgKind::A_NULL:
        if (op == Op::TRANS || op == Op::NTRANS) mem_free(a.payload.table);
        break;
      default:
        break;
    }
  }
  node_free(node);
}

void pattern_free(PatternOp* pattern) {
  if (!pattern) return;
  // The pattern is forgotten first, while the record and its parts are still whole.
  pattern_forget(pattern);
  tree_free(pattern->runtime);
  tree_free(pattern->replacement);
  scalar_free(pattern->constant);
  regex_free(pattern->regex);
  // Without this a package's pattern list would keep a pointer to freed memory.
  unlink_from_every_package(pattern);
  mem_free(pattern);
}

ExprNode* build_op(Op op, int n, ExprNode* c1, ExprNode* c2, ExprNode* c3, ExprNode* c4, ExprNode* c5) {
  std::uint16_t marks = op_marks(op);
  // The pending override is used up before the node is built, so it serves one node. COUNT_
  // matches no real op.
  if (g_expr.marked_op == op) {
    marks = g_expr.marked_word;
    g_expr.marked_op = Op::COUNT_;
  }
  return build_op_marked(op, marks, n, c1, c2, c3, c4, c5);
}

ExprNode* build_op_marked(Op op, std::uint16_t marks, int n, ExprNode* c1, ExprNode* c2, ExprNode* c3,
                          ExprNode* c4, ExprNode* c5) {
  ExprNode* node = node_new(n);
  node_set_op(node, op);
  ExprNode* children[5] = {c1, c2, c3, c4, c5};
  // Runs over all five children whatever n is: build_op owns what it is given, so a child without
  // a slot is freed and not leaked. With n above 5 the further slots stay empty for the caller to
  // fill.
  for (int i = 1; i <= 5; ++i) {
    if (i <= n) {
      place_child(node, i, children[i - 1]);
    } else {
      tree_free(children[i - 1]);  // no slot for it
    }
  }
  for (int i = 1; i <= n; ++i) {
    // For marks 0x07, slot 1 reads 3, evaluated with list allowed, and slot 2 reads 1, evaluated
    // as a scalar. Slots past the eighth have no bits in the word and count as not evaluated.
    unsigned bits = i <= 8 ? (marks >> (2 * (i - 1))) & 3u : 0u;
    ExprArg& slot = node_arg(node, i);
    if (!(bits & 1u)) slot.kind |= kDontEvaluate;
    if (bits & 2u) slot.flags |= arg_flag::kListOk;
  }
  // Folding may hand back a different node, so callers must use the result and not assume the op
  // they asked for.
  return fold_constants(node);
}

ExprNode* build_item(ArgKind kind, void* payload) {
  ExprNode* node = node_new(1);
  node_set_op(node, Op::ITEM);
  ExprArg& a = node_arg(node, 1);
  // The payload is stored untyped, so it must match `kind`: tree_free later decides by the kind
  // whether and how to free it. No folding is done here.
  set_kind_evaluated(a, kind);
  a.payload.any = payload;
  return node;
}

ExprNode* build_const(char* text) {
  // Takes over `text` and frees it once the scalar is made. A null text becomes an empty string
  // constant, and strlen means that a text ends at its first zero byte.
  ScalarValue* s = scalar_make(text ? text : "", text ? static_cast<std::uint32_t>(std::strlen(text)) : 0);
  mem_free(text);
  return build_item(ArgKind::SINGLE, s);
}

ExprNode* build_block_item(Command* list) { return build_item(ArgKind::CMD, list); }

// ---------------------------------------------------------------------------
// Lists.

ExprNode* build_list(ExprNode* node) {
  if (!node) {
    ExprNode* empty = node_new(0);
    node_set_op(empty, Op::LIST);
    return empty;
  }
  if (node_op(node) != Op::COMMA) {
    // A single expression is not wrapped yet; it is merely flagged, and as_list_if_listish makes a
    // LIST of it where one is needed.
    node->header.flags |= node_flag::kListish;
    return node;
  }
  // Counts the operands of a left-nested comma chain. `a, b, c, d` is ((a, b), c), d: i starts at
  // 2 and goes up for each of the two inner commas, giving 4.
  int i = 2;
  for (ExprNode* p = node; node_count(p) == 2 && arg_kind(node_arg(p, 1)) == ArgKind::EXPR;) {
    ExprNode* inner = node_arg(p, 1).payload.node;
    if (!inner || node_op(inner) != Op::COMMA || node_count(inner) != 2) break;
    ++i;
    p = inner;
  }
  if (i > 2) {
    ExprNode* list = node_new(i);
    list->header.kind = node->header.kind;
    list->header.flags = node->header.flags;
    ExprNode* p = node;
    // Fills from the right, as the outermost comma holds the last operand: slot 4 gets d, slot 3
    // c, and the innermost node supplies both b for slot 2 and a for slot 1.
    for (int slot = i; slot >= 2; --slot) {
      node_arg(list, slot) = node_arg(p, 2);
      node_arg(list, slot).flags |= arg_flag::kListOk;
      // The inner node is read before p is freed. The free is shallow because the operands have
      // been copied into the new list.
      ExprNode* inner = slot > 2 ? node_arg(p, 1).payload.node : nullptr;
      if (slot == 2) node_arg(list, 1) = node_arg(p, 1);
      node_free(p);
      p = inner;
    }
    node = list;
  }
  node_arg(node, 1).flags |= arg_flag::kListOk;
  node_arg(node, 2).flags |= arg_flag::kListOk;
  node_set_op(node, Op::LIST);
  node->header.length = static_cast<Count>(i);
  return node;
}

ExprNode* as_list_if_listish(ExprNode* node) {
  if (node && (node->header.flags & node_flag::kListish)) return build_op(Op::LIST, 1, node);
  return node;
}

ExprNode* as_list_for(Op op, ExprNode* node) {
  if (!node) return node;
  // `return (...)` arrives with its value inside an ITEM. The wrapper is removed for a listish
  // value or a whole array, so that these are returned as lists and not as one scalar.
  if (op == Op::RETURN && node_op(node) == Op::ITEM && node_count(node) >= 1 &&
      arg_kind(node_arg(node, 1)) == ArgKind::EXPR) {
    ExprNode* inner = node_arg(node, 1).payload.node;
    if (inner && ((inner->header.flags & node_flag::kListish) || node_op(inner) == Op::ARRAY)) {
      node_free(node);
      return as_list_if_listish(inner);
    }
  }
  Op kind = node_op(node);
  if (op == Op::PRINTF || kind == Op::ASLICE || kind == Op::HSLICE || kind == Op::FLIP_OR_RANGE)
    return as_list_if_listish(node);
  return node;
}

// ---------------------------------------------------------------------------
// Small constructors.

ExprNode* hide_aggregate(ExprNode* node) {
  // The wrapper keeps a parent that looks at its child's op from seeing ARRAY or HASH. It survives
  // place_child, which does not lift an EXPR slot.
  if (node && (node_op(node) == Op::ARRAY || node_op(node) == Op::HASH)) return build_op(Op::ITEM, 1, node);
  return node;
}

ExprNode* prepare_defined_arg(Op op, ExprNode* node) {
  if (!node || (op != Op::DEFINED && op != Op::UNDEF)) return node;
  if (node_op(node) != Op::ITEM) node = hide_aggregate(node);
  if (node_op(node) == Op::ITEM && node_count(node) >= 1) {
    ExprArg& a = node_arg(node, 1);
    // The argument is marked assignable and not evaluated, so `defined` and `undef` work on the
    // thing itself and not on its value.
    if (arg_kind(a) == ArgKind::EXPR || arg_kind(a) == ArgKind::LEXPR)
      a.kind = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ArgKind::LEXPR) | kDontEvaluate);
  }
  return node;
}

// Afterwards slot i is an EXPR with a node as payload. Even an empty slot gets a wrapper, which
// bind_match has to allow for.
void ensure_subnode(ExprNode* node, int i) {
  if (!node || i < 1 || i > node_count(node)) return;
  ExprArg& a = node_arg(node, i);
  if (arg_kind(a) == ArgKind::EXPR) return;
  ExprNode* item = node_new(1);
  node_set_op(item, Op::ITEM);
  // The whole slot moves into the item, and with it the ownership of the payload; the parent's
  // slot is then pointed at the item.
  node_arg(item, 1) = a;
  arg_set_kind(a, ArgKind::EXPR);
  a.payload.node = item;
  a.length = 0;
}

ExprNode* add_arg_flags(int i, std::uint16_t flags, ExprNode* node) {
  if (node && i >= 1 && i <= node_count(node)) node_arg(node, i).flags |= flags;
  return node;
}

ExprNode* mark_local(ExprNode* node) {
  if (node) node->header.flags |= node_flag::kLocal;
  return node;
}

ExprNode* concat_read_maybe(ExprNode* node) {
  if (!node || node_op(node) != Op::CONCAT || node_count(node) < 2) return node;
  ExprArg& a2 = node_arg(node, 2);
  ExprNode* item = arg_kind(a2) == ArgKind::EXPR ? a2.payload.node : nullptr;
  if (!item || node_op(item) != Op::ITEM || node_count(item) < 1 || arg_kind(node_arg(item, 1)) != ArgKind::READ)
    return node;
  // Turns `$x . <FH>` into RCAT with the READ directly in slot 2. The item's slot is copied out
  // first, then the wrapper is freed without its payload.
  a2 = node_arg(item, 1);
  node_free(item);
  node_set_op(node, Op::RCAT);
  return node;
}

ExprNode* join_subscript_maybe(ExprNode* node) {
  if (!node || node_op(node) != Op::COMMA) return node;
  // `$h{1, 2}` uses one key made by joining the subscripts with `$;`, so the comma list becomes
  // the second operand of a JOIN.
  Symbol* separator = symbol_lookup(";", lookup_flag::kCreate);
  return build_op(Op::JOIN, 2, build_item(ArgKind::STAB, separator), build_list(as_list_if_listish(node)));
}

// ---------------------------------------------------------------------------
// Assignable forms and the disjointness check.

ExprNode* to_lvalue(ExprNode* node) {
  if (!node || node_count(node) < 1) return node;
  // Assumes that both sides share a variable until lvalue_list or lvalue_aggregate shows
  // otherwise.
  node->header.flags |= node_flag::kCommon;
  ExprArg& a1 = node_arg(node, 1);
  switch (arg_kind(a1)) {
    case ArgKind::ARYLEN:
    case ArgKind::LARYLEN:
      set_kind_evaluated(a1, ArgKind::LARYLEN);
      break;
    case ArgKind::ARYSTAB:
    case ArgKind::LARYSTAB:
      set_kind_evaluated(a1, ArgKind::LARYSTAB);
      break;
    case ArgKind::EXPR:
    case ArgKind::LEXPR:
      // Callers must use the returned node: for `@a = split(...)` it is the split, and the node
      // passed in has been freed.
      return lvalue_subnode(node);
    case ArgKind::STAR:
    case ArgKind::LSTAR:
      arg_set_kind(a1, ArgKind::LSTAR);
      break;
    case ArgKind::STAB:
    case ArgKind::LVAL:
      arg_set_kind(a1, ArgKind::LVAL);
      break;
    default:
      // The slot keeps its kind: its payload is no symbol.
      report_item(arg_kind(a1));
      break;
  }
  return node;
}

bool disjoint_operands(ExprNode* a, ExprNode* b) {
  // A fresh number makes the previous check's stamps invalid. For `($a, $b) = ($b, 1)` the first
  // walk stamps $a and $b, the second meets $b with the same number, and the answer is false.
  g_expr.check_number = static_cast<std::uint16_t>(g_expr.check_number + 1);
  Count number = wrap_i16(g_expr.check_number);
  if (walk_shared(a, Pass::Mark, number)) return false;
  // $_ stands for the argument array of a subroutine call.
  symbol_shared(default_symbol(), Pass::Mark, number);
  return !walk_shared(b, Pass::Check, number);
}

// ---------------------------------------------------------------------------
// Pattern nodes.

ExprNode* build_match(Op op, ExprNode* target, PatternOp* pattern) {
  // Built with the target alone; the pattern is put into slot 2 by hand because build_op places
  // only nodes.
  ExprNode* node = build_op(op, 2, target);
  ExprArg& a2 = node_arg(node, 2);
  a2.kind = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ArgKind::SPAT) | kDontEvaluate);
  a2.payload.pattern = pattern;
  if (op == Op::SUBST || op == Op::NSUBST) {
    ExprArg& a1 = node_arg(node, 1);
    // A substitution writes its target back, so a plain variable is switched to its assignable
    // kind. Anything else is reported, and the node is still returned so that parsing can go on.
    if (arg_kind(a1) == ArgKind::STAB) {
      arg_set_kind(a1, ArgKind::LVAL);
    } else if (arg_kind(a1) != ArgKind::LVAL) {
      syntax_error("Illegal lvalue");
    }
  }
  return node;
}

ExprNode* bind_match(Op op, ExprNode* target, ExprNode* pattern) {
  if (!pattern) {
    tree_free(target);
    return nullptr;
  }
  const bool negated = op == Op::NMATCH;
  Op bound = Op::NULL_;
  switch (node_op(pattern)) {
    case Op::SPLIT:
      bound = Op::SPLIT;
      break;
    case Op::MATCH:
      bound = negated ? Op::NMATCH : Op::MATCH;
      break;
    case Op::SUBST:
      bound = negated ? Op::NSUBST : Op::SUBST;
      break;
    case Op::TRANS:
      bound = negated ? Op::NTRANS : Op::TRANS;
      break;
    default:
      break;
  }
  // A match, substitution, transliteration or split aimed at `$_` is rebuilt with the new target
  // in slot 1, taking over its remaining slots. With `!~` the op is exchanged for its negated
  // form, except for a split.
  if (bound != Op::NULL_ && node_count(pattern) >= 2 && is_default_target(pattern)) {
    const int n = node_count(pattern);
    ExprNode* node = build_op(bound, n, target);
    // These ops store into their target. A split or a match only reads it and needs no assignable
    // form.
    if (bound != Op::SPLIT && bound != Op::MATCH && bound != Op::NMATCH) node = to_lvalue(node);
    for (int i = 2; i <= n && i <= 3; ++i) {
      // an empty slot that to_lvalue wrapped is only a wrapper
      if (arg_kind(node_arg(node, i)) == ArgKind::EXPR) tree_free(node_arg(node, i).payload.node);
      node_arg(node, i) = node_arg(pattern, i);
      // Emptied so that tree_free below releases the old node and its `$_` target but not the
      // pattern or table just moved.
      empty_slot(node_arg(pattern, i));
    }
    tree_free(pattern);
    return node;
  }
  // a run-time pattern
  PatternOp* runtime = new_runtime_pattern(pattern);
  ExprNode* node = build_op(op, 2, target);
  ExprArg& a2 = node_arg(node, 2);
  a2.kind = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ArgKind::SPAT) | kDontEvaluate);
  a2.payload.pattern = runtime;
  return node;
}

ExprNode* build_split(Symbol* array, ExprNode* pattern, ExprNode* limit) {
  if (!pattern) {
    tree_free(limit);
    return nullptr;
  }
  ExprNode* node = pattern;
  if (node_op(pattern) != Op::MATCH) {
    // A split on an ordinary expression, such as a string, is first made into a match of `$_`
    // against a run-time pattern, so the code below deals with one form.
    node = build_match(Op::MATCH, build_item(ArgKind::STAB, default_symbol()), new_runtime_pattern(pattern));
  }
  // A match node has two slots and the limit needs a third. The block may move here, so `pattern`
  // must not be used below.
  if (node_count(node) < 3) node = resize_node(node, 3);
  ExprArg& a3 = node_arg(node, 3);
  if (limit) {
    bool hoist = node_op(limit) == Op::ITEM && node_count(limit) >= 1 && is_hoistable(arg_kind(node_arg(limit, 1)));
    if (hoist) {
      const ExprArg& inner = node_arg(limit, 1);
      a3.kind = inner.kind;
      a3.payload = inner.payload;
      a3.length = inner.length;
      node_free(limit);
    } else {
      set_kind_evaluated(a3, ArgKind::EXPR);
      a3.payload.node = limit;
    }
  }
  node_set_op(node, Op::SPLIT);
  const ExprArg& a2 = node_arg(node, 2);
  PatternOp* p = arg_kind(a2) == ArgKind::SPAT ? a2.payload.pattern : nullptr;
  if (p) {
    // For a split the replacement field names the array that receives the fields, `@_` when none
    // was given. split_takeover later swaps in the assigned array here.
    tree_free(p->replacement);
    p->replacement = build_item(ArgKind::STAB, symbol_array(array ? array : default_symbol()));
    const std::uint16_t both = pattern_flag::kScanFirst | pattern_flag::kAll;
    // The constant is kept only when both flags are set; with one or none of them it is released.
    if ((p->flags & both) != both) {
      scalar_free(p->constant);
      p->constant = nullptr;
    }
  }
  return node;
}
