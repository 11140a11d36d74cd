// parser/stmt_free.cpp: freeing statement lists.
//
// What a statement owns: its label, its short-cut value and its condition
// tree; an S_EXPR its expression; S_IF, S_ELSE, S_WHILE, S_BLOCK and
// S_ELSIF their true block; S_BLOCK and S_ELSIF also their alternative (the
// continue or else block of a bare block, the rest of an elsif chain that
// was never joined); a switch statement its jump table, one mem_alloc block
// that part 1 points at. The alternative of an S_IF and the target of an
// S_NEXT are statements of the same list, not owned.
//
// A closed loop is an S_WHILE whose body is a circle: body, continue block,
// then the end statement, which leads back to the body's first statement.
// The end statement is a copy of the loop statement and owns the condition,
// label and short-cut value the two share. A loop that was never closed, or
// whose body is empty, has no end statement: it owns them itself, and its
// continue block (part 2) as well.
//
// A flip-flop condition (FLIP_FLOP set, a FLIP_OR_RANGE, FLIP, FLOP or RANGE
// node whose count was lowered to 2) carries two copies of its statement in
// the node's hidden slots 3 and 4. The copies share the original's condition
// and label; only the records and the short-cut values that differ from the
// original's are theirs. Whoever frees the condition frees them.
//
// Every walk along next stops when it comes back to the statement it began
// with, so a circle is freed once.
#include "parser/parser.h"
#include "values/values.h"

namespace {

using namespace stmt_flag;

// Whether the walk along next from `first` comes back to it. A circle that
// misses `first` (which the constructors never build) counts as open.
bool comes_back(Command* first) {
  Command* slow = first;
  Command* fast = first;
  while (fast && fast->next) {
    if (fast->next == first || fast->next->next == first) return true;
    fast = fast->next->next;
    slow = slow->next;
    if (slow == fast) return false;
  }
  return false;
}

bool is_flip_node(const ExprNode* node) {
  switch (node_op(node)) {
    case Op::FLIP_OR_RANGE:
    case Op::FLIP:
    case Op::FLOP:
    case Op::RANGE:
      return true;
    default:
      return false;
  }
}

void free_flip_copies(Command* statement) {
  ExprNode* condition = statement->condition;
  if (!(statement->flags & FLIP_FLOP) || !condition || !is_flip_node(condition) || node_count(condition) != 2)
    return;
  ScalarValue* freed[3] = {statement->shortcut_value, nullptr, nullptr};
  int kept = 1;
  for (int slot = 3; slot <= 4; ++slot) {
    ExprArg& a = node_arg(condition, slot);
    Command* copy = a.payload.cmd;
    a.payload.cmd = nullptr;
    if (!copy || copy == statement) continue;
    ScalarValue* value = copy->shortcut_value;
    bool seen = false;
    for (int i = 0; i < kept; ++i) seen = seen || freed[i] == value;
    if (value && !seen) {
      scalar_free(value);
      freed[kept++] = value;
    }
    mem_free(copy);
  }
}

void free_shared_parts(Command* statement) {
  mem_free(statement->label);
  statement->label = nullptr;
  free_flip_copies(statement);
  scalar_free(statement->shortcut_value);
  statement->shortcut_value = nullptr;
  tree_free(statement->condition);
  statement->condition = nullptr;
}

void free_owned(Command* statement) {
  switch (statement->kind) {
    case StmtKind::S_WHILE: {
      Command* body = statement->part1.block;
      if (!body || !comes_back(body)) {
        free_shared_parts(statement);
        stmt_list_free(statement->part2.alternative);
      }
      stmt_list_free(body);
      break;
    }
    case StmtKind::S_IF:
    case StmtKind::S_ELSE:
      free_shared_parts(statement);
      stmt_list_free(statement->part1.block);
      break;
    case StmtKind::S_BLOCK:
    case StmtKind::S_ELSIF:
      free_shared_parts(statement);
      stmt_list_free(statement->part1.block);
      stmt_list_free(statement->part2.alternative);
      break;
    case StmtKind::S_EXPR:
      free_shared_parts(statement);
      tree_free(statement->part2.expr);
      break;
    case StmtKind::S_CHAR_SWITCH:
    case StmtKind::S_NUM_SWITCH:
      free_shared_parts(statement);
      mem_free(statement->part1.table);
      break;
    case StmtKind::NONE:
    case StmtKind::S_NEXT:
      free_shared_parts(statement);
      break;
  }
}

}  // namespace

void stmt_list_free(Command* list) {
  if (!list) return;
  Command* statement = list;
  do {
    Command* next = statement->next;
    free_owned(statement);
    // the first record last: the walk ends when it comes back to it
    if (statement != list) mem_free(statement);
    statement = next;
  } while (statement && statement != list);
  mem_free(list);
}
