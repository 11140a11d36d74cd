// parser/parser.h: expression nodes with the op table, statement nodes, the
// compile-error reporter, and the grammar's entry point.
//
// An ExprNode is a contiguous run of n + 1 ExprArg slots: slot 0 is the
// header (result scalar, argument count, op, node flags), slots 1..n the
// arguments. The constructors hoist trivial children, mark each slot as
// evaluated first or left to the op, fold constants and make assignable
// forms; the evaluator relies on those marks.
#pragma once

#include <cstdint>
#include <string>

#include "skua.h"

enum class Op : std::uint16_t {
#define OP(id, name, marks) id,
#include "parser/op_table.def"
#undef OP
  COUNT_
};
static_assert(static_cast<int>(Op::REDO) == 112 && static_cast<int>(Op::NEXT) == 113 &&
              static_cast<int>(Op::LAST) == 114);
static_assert(static_cast<int>(Op::COUNT_) == 274);

const char* op_name(Op op);
// The evaluation marks of an op: two bits an argument slot from the lowest
// bits up (bit 0 evaluate first, bit 1 list-ok).
std::uint16_t op_marks(Op op);
// The grammar sets the marks of the file-test ops as it reads them. The op
// table itself never changes: the marks given here serve the next build_op
// of that op only, so no later node inherits them. build_op_marked takes
// them as a parameter instead.
void op_set_marks(Op op, std::uint16_t marks);

// Argument kinds (the low five bits of a slot's kind word), in code order;
// the names are those used in messages.
#define SKUA_ARG_KINDS(K)                                                                                   \
  K(A_NULL) K(EXPR) K(CMD) K(STAB) K(LVAL) K(SINGLE) K(DOUBLE) K(BACKTICK) K(READ) K(SPAT) K(LEXPR) K(ARYLEN) \
  K(ARYSTAB) K(LARYLEN) K(GLOB) K(WORD) K(INDREAD) K(LARYSTAB) K(STAR) K(LSTAR) K(WANTARRAY) K(LENSTAB)
enum class ArgKind : std::uint8_t {
#define SKUA_ARG_KIND_ID(k) k,
  SKUA_ARG_KINDS(SKUA_ARG_KIND_ID)
#undef SKUA_ARG_KIND_ID
  COUNT_
};
static_assert(static_cast<int>(ArgKind::COUNT_) == 22 && static_cast<int>(ArgKind::LENSTAB) == 21);
const char* arg_kind_name(ArgKind kind);

namespace arg_bits {
constexpr std::uint16_t kKindMask = 0x1F;
constexpr std::uint16_t kDontEvaluate = 0x20;
}  // namespace arg_bits

namespace arg_flag {
constexpr std::uint16_t kListOk = 0x01;
constexpr std::uint16_t kPostIncrement = 0x02;  // argument 1 of an ITEM: post-increment or -decrement
constexpr std::uint16_t kPreIncrement = 0x04;   // pre-increment or -decrement
constexpr std::uint16_t kIncrement = 0x08;      // increment rather than decrement
}  // namespace arg_flag

namespace node_flag {
constexpr std::uint16_t kCommon = 0x10;   // assignment sides may share a variable
constexpr std::uint16_t kDoSubr = 0x20;   // written as do SUBR(LIST)
constexpr std::uint16_t kListish = 0x40;  // becomes a LIST where a list matters
constexpr std::uint16_t kLocal = 0x80;    // the assignment introduces local variables
}  // namespace node_flag

struct ExprArg {
  // What the payload points at depends on the kind (header: the result
  // scalar). The TRANS table travels in an "A_NULL" slot as `table`.
  union {
    void* any;
    ScalarValue* scalar;
    ExprNode* node;
    Command* cmd;
    Symbol* symbol;
    PatternOp* pattern;
    std::int16_t* table;
  } payload;
  Count length;         // header: the argument count; ARYSTAB/LARYSTAB: the subscript
  std::uint16_t kind;   // header: the op; slots: kind | don't-evaluate bit
  std::uint16_t flags;  // header: node flags; slots: argument flags
};

// The node is its header slot; the arguments follow it in the same block.
struct ExprNode {
  ExprArg header;
};

inline ExprArg* node_slots(ExprNode* node) { return &node->header; }
inline ExprArg& node_arg(ExprNode* node, int i) { return node_slots(node)[i]; }
inline Op node_op(const ExprNode* node) { return static_cast<Op>(node->header.kind); }
inline void node_set_op(ExprNode* node, Op op) { node->header.kind = static_cast<std::uint16_t>(op); }
inline Count node_count(const ExprNode* node) { return node->header.length; }
inline ScalarValue* node_result(ExprNode* node) { return node->header.payload.scalar; }
inline ArgKind arg_kind(const ExprArg& a) { return static_cast<ArgKind>(a.kind & arg_bits::kKindMask); }
inline void arg_set_kind(ExprArg& a, ArgKind k) {
  a.kind = static_cast<std::uint16_t>((a.kind & arg_bits::kDontEvaluate) | static_cast<std::uint16_t>(k));
}

// Expression constructors.
ExprNode* node_new(int n);
void node_free(ExprNode* node);
void tree_free(ExprNode* node);
// Frees the compiled list an interpolated text carries (a tree of ours);
// the values layer reaches it through g_release_arg_list.
void release_arg_list(void* list);
// The fourth and fifth children are ordinary arguments here. A null child
// leaves its slot "A_NULL".
ExprNode* build_op(Op op, int n, ExprNode* c1 = nullptr, ExprNode* c2 = nullptr, ExprNode* c3 = nullptr,
                   ExprNode* c4 = nullptr, ExprNode* c5 = nullptr);
// The same with the evaluation marks given instead of the op's own.
ExprNode* build_op_marked(Op op, std::uint16_t marks, int n, ExprNode* c1 = nullptr, ExprNode* c2 = nullptr,
                          ExprNode* c3 = nullptr, ExprNode* c4 = nullptr, ExprNode* c5 = nullptr);
ExprNode* build_item(ArgKind kind, void* payload);
ExprNode* build_const(char* text);  // owned text, freed here
ExprNode* build_block_item(Command* list);
ExprNode* build_list(ExprNode* node);
ExprNode* as_list_if_listish(ExprNode* node);
ExprNode* as_list_for(Op op, ExprNode* node);
ExprNode* hide_aggregate(ExprNode* node);
ExprNode* prepare_defined_arg(Op op, ExprNode* node);
void ensure_subnode(ExprNode* node, int i);
ExprNode* add_arg_flags(int i, std::uint16_t flags, ExprNode* node);
ExprNode* mark_local(ExprNode* node);
ExprNode* concat_read_maybe(ExprNode* node);
ExprNode* join_subscript_maybe(ExprNode* node);
ExprNode* to_lvalue(ExprNode* node);
bool disjoint_operands(ExprNode* a, ExprNode* b);
ExprNode* fold_constants(ExprNode* node);
ExprNode* build_match(Op op, ExprNode* target, PatternOp* pattern);
ExprNode* bind_match(Op op, ExprNode* target, ExprNode* pattern);
ExprNode* build_split(Symbol* array, ExprNode* pattern, ExprNode* limit);
void pattern_free(PatternOp* pattern);

// A stable printable form of a tree, for tests (the format is described at
// the top of parser/dump.cpp), e.g. ITEM(SINGLE "14", A_NULL).
std::string tree_dump(ExprNode* node);

// State of the expression constructors.
struct ExprState {
  // Folding writes its result into this scalar and hands it to the folded
  // node; the next fold makes a new one.
  ScalarValue* reserve = nullptr;
  // The wrapping number of the last disjoint_operands check.
  std::uint16_t check_number = 0;
  // Marks that op_set_marks gave for the next build_op of `marked_op`.
  Op marked_op = Op::COUNT_;
  std::uint16_t marked_word = 0;
};
extern ExprState g_expr;


// ---------------------------------------------------------------------------
// Statement nodes.

enum class StmtKind : std::uint8_t {
  NONE = 0, S_IF = 1, S_ELSE, S_WHILE, S_BLOCK, S_EXPR, S_NEXT, S_ELSIF, S_CHAR_SWITCH, S_NUM_SWITCH
};

namespace stmt_flag {
constexpr std::uint16_t kShortcutMask = 0x003F;
constexpr std::uint16_t FIRST_NEGATED = 0x0040;
constexpr std::uint16_t SURE_IF_NO_MATCH = 0x0080;
constexpr std::uint16_t SURE_IF_MATCH = 0x0100;
constexpr std::uint16_t HAS_COND = 0x0200;
constexpr std::uint16_t LOOPS = 0x0400;
constexpr std::uint16_t INVERTED = 0x0800;
constexpr std::uint16_t LABEL_PUSHED = 0x1000;
constexpr std::uint16_t FLIP_FLOP = 0x2000;
constexpr std::uint16_t VALUE_WANTED = 0x4000;
constexpr std::uint16_t DEBUG_STMT = 0x8000;
}  // namespace stmt_flag

struct Command {
  Command* next = nullptr;
  ExprNode* condition = nullptr;
  Command* head = nullptr;
  ScalarValue* shortcut_value = nullptr;
  Symbol* shortcut_symbol = nullptr;
  PatternOp* shortcut_pattern = nullptr;
  char* label = nullptr;
  // Part 1: S_EXPR a Symbol; compound kinds the true block; switch kinds the
  // jump table. Part 2: S_EXPR the expression; compound kinds the
  // alternative; switch kinds the table offset and maximum index.
  union {
    Symbol* symbol;
    Command* block;
    Command** table;
    void* any;
  } part1{};
  union {
    ExprNode* expr;
    Command* alternative;
    struct {
      Count offset;
      Count max;
    } range;
    void* any;
  } part2{};
  Count shortcut_length = 0;
  std::uint16_t flags = 0;
  HashTable* package = nullptr;
  Symbol* file = nullptr;
  LineNumber line = 0;
  StmtKind kind = StmtKind::NONE;
};

struct ParserState {
  int error_count = 0;
  // The statement being compiled: messages and new symbols take their file
  // and line from it while compiling.
  Command compiling;
  // The statement being executed at run time (the executor keeps it); the
  // compiling record while compiling.
  Command* current = &compiling;
  // The runaway-string hint of syntax errors: where the last quoted text
  // began and ended, and its delimiters.
  LineNumber string_start_line = 0;
  LineNumber string_end_line = 0;
  int string_open = 0;
  int string_close = 0;
  Command* main_root = nullptr;
  Command* eval_root = nullptr;
  int lookahead = 0;  // the parser's look-ahead token, for error positions
  // parse_program calls under way, and whether the innermost must end: the
  // lexer then reports the end of the text and errors go unreported.
  int parse_depth = 0;
  bool stopping = false;
};
extern ParserState g_parser;

// Runs the grammar over the lexer's input: 0 success, 1 failure, 2 stack
// overflow. The trees land in g_parser.main_root or eval_root.
int parse_program();

// Reports a compile error with its position and counts it; at ten errors
// compilation stops (during a parse once the parser has freed its stacks,
// see compile_stop_raise). Returns normally otherwise.
void syntax_error(const char* message);
// The fatal error of the tenth compile error, raised once the parse it
// stopped has ended.
[[noreturn]] void compile_stop_raise();

// Frees a statement list and everything its statements own: labels,
// short-cut values, conditions and expressions, nested blocks, continue
// blocks, jump tables. A closed loop's body is a circle; the walk stops
// where it began. Statement records, labels and jump tables are mem_alloc
// blocks.
void stmt_list_free(Command* list);

// A debugger line element was assigned (`element` carries the hook
// statement of its line): a true value sets a breakpoint there, a false one
// clears it. The magic store reaches it through g_magic.set_breakpoint.
void stmt_set_breakpoint(ScalarValue* element, bool on);

// ---------------------------------------------------------------------------
// Statement constructors.
//
// A statement list is handed around by its last statement; every statement
// of it points at the first one through its head. block_finish turns a
// finished block into its first statement. Records come from mem_alloc and
// are plain (mem_free releases one).

// The short-cut types (a statement's flags AND stmt_flag::kShortcutMask).
namespace shortcut {
constexpr std::uint16_t FAST_FALSE = 0;
constexpr std::uint16_t FAST_TRUE = 1;
constexpr std::uint16_t FAST_SCALAR = 2;
constexpr std::uint16_t FAST_ANCHORED = 3;
constexpr std::uint16_t FAST_STRING_CMP = 4;
constexpr std::uint16_t FAST_SCAN = 5;
constexpr std::uint16_t FAST_READ = 6;
constexpr std::uint16_t FAST_EVAL = 7;
constexpr std::uint16_t FAST_UNFLIP = 8;
constexpr std::uint16_t FAST_CHOP = 9;
constexpr std::uint16_t FAST_FOREACH = 10;
constexpr std::uint16_t FAST_INDIRECT_READ = 11;
constexpr std::uint16_t FAST_NUM_CMP = 12;
constexpr std::uint16_t FAST_CHAR_CLASS = 13;
constexpr std::uint16_t FAST_DEBUG_OFF = 14;
constexpr std::uint16_t FAST_DEBUG_BREAK = 15;
}  // namespace shortcut

inline std::uint16_t stmt_shortcut(const Command* c) { return c->flags & stmt_flag::kShortcutMask; }
// Replaces the short-cut type (never ORs into it).
inline void stmt_set_shortcut(Command* c, std::uint16_t type) {
  c->flags = static_cast<std::uint16_t>((c->flags & ~stmt_flag::kShortcutMask) | (type & stmt_flag::kShortcutMask));
}

// A defined subroutine. The call layer owns the calling side; the record is
// made by define_sub.
struct SubroutineDef {
  Command* body = nullptr;  // outermost block labelled "_SUB_" when the body holds a return
  // A built-in function: called with (index, stack position, argument count).
  std::int32_t (*builtin)(Count index, std::int32_t sp, std::int32_t items) = nullptr;
  Count builtin_index = 0;
  Symbol* file = nullptr;          // the script file that defined it
  std::int32_t depth = 0;          // active calls
  ArrayValue* to_save = nullptr;   // node results saved on recursive entry, from index 1
  // Replaced while running: no symbol holds it any more, and the call that
  // brings the depth back to 0 frees it with subroutine_free.
  bool detached = false;
};

Command* stmt_simple(StmtKind kind, Symbol* symbol, ExprNode* condition, ExprNode* expression);
Command* stmt_compound(StmtKind kind, ExprNode* condition, Command* true_block, Command* alternative);
// Folds an if/elsif/else chain; returns its last statement.
Command* stmt_if_chain(StmtKind kind, ExprNode* condition, Command* true_block, Command* alternative);
// Joins two lists (either may be null); returns the last statement.
Command* stmt_append(Command* a, Command* b);
Command* stmt_set_label(char* label, Command* c);  // takes the label text
Command* stmt_add_cond(Command* c, ExprNode* condition);
Command* stmt_add_loop(Command* c, ExprNode* condition);
Command* stmt_invert(Command* c);
Command* stmt_foreach(Symbol* variable, Command* loop);
void loop_read_shortcut(Command* loop);
// Closes a while/until/for loop's body into a circle with a hidden last
// statement; returns the loop statement.
Command* loop_close(Command* loop);
// Finishes a block given by its last statement: values wanted, conditions
// analysed, jump tables; returns the first statement.
Command* block_finish(Command* last);
// side 1: a normal condition; side 2: the second half of a flip-flop.
void analyse_condition(Command* c, int side, bool expression_statement);
// Defines (or redefines) a subroutine; takes the name text.
SubroutineDef* define_sub(char* name, Command* body);
// Frees a definition: its statements, its to-save list and the record.
void subroutine_free(SubroutineDef* sub);
// A definition no symbol holds any more (redefined, undefined, its glob
// cleared): freed now, or, while it runs, marked detached so that the end
// of its last activation frees it. The values layer reaches it through
// g_symbols.release_subroutine.
void subroutine_release(SubroutineDef* sub);

// A stable printable form of a statement list, for tests.
std::string stmt_dump(Command* list);
