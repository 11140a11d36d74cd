/* parser/grammar.y: the grammar of Skua scripts.
 *
 * An LALR(1) grammar whose actions build the trees through the expression
 * and statement constructors, in the order the language fixes: the actions
 * touch shared compile state (the pending statement line, the save stack,
 * the current package), so reductions must happen exactly when an LALR(1)
 * machine with default reductions makes them. Each production carries its
 * number in a comment.
 */
%require "3.0"
%define api.prefix {skua_yy}
%define parse.error simple
%define api.token.prefix {GRAMMAR_}

%code requires {
#include "lexer/lexer.h"
#include "parser/parser.h"

struct CommandPair {
  Command* true_part;
  Command* alternative;
};
}

%code {
#include <cstdio>
#include <cstring>
#include <exception>

#include "chars.h"
#include "driver/driver.h"
#include "exec/exec.h"
#include "parser/parser_internal.h"
#include "regex/regex.h"
#include "values/values.h"

int skua_yylex();
void skua_yyerror(const char* message);
// The machine's look-ahead token (empty when none is read yet).
extern int yychar;

// The named tokens here and in lexer/tokens.def agree. Every token of
// tokens.def is declared here with its code; every token named here
// (grammar_tokens.h lists them, made from this file at build time) is one
// of tokens.def, or one of the two the grammar keeps for itself: the code
// 259, which no token uses, and UNARY_MINUS, which only names a precedence.
#define TOKEN(name, code) static_assert(GRAMMAR_##name == (code), #name " has another code in lexer/tokens.def");
#include "lexer/tokens.def"
#undef TOKEN
consteval bool lexer_token(int code) {
  constexpr int kCodes[] = {
#define TOKEN(name, code) code,
#include "lexer/tokens.def"
#undef TOKEN
  };
  for (int c : kCodes)
    if (c == code) return true;
  return code == GRAMMAR_TOKEN_259 || code == GRAMMAR_UNARY_MINUS;
}
#define GRAMMAR_TOKEN(name) static_assert(lexer_token(GRAMMAR_##name), #name " is missing from lexer/tokens.def");
#include "grammar_tokens.h"
#undef GRAMMAR_TOKEN

// The parser's stacks start with room for 200 entries and double up to the
// mode's limit (300 entries in the default mode).
#define YYINITDEPTH 200
#define YYMAXDEPTH (g_width.parser_stack_limit)

namespace {

Symbol* default_var() { return symbol_lookup("_", lookup_flag::kCreate); }
ExprNode* stab(Symbol* s) { return build_item(ArgKind::STAB, s); }
ExprNode* word_item(Symbol* s) { return build_item(ArgKind::WORD, s); }
Symbol* named(char* word) { return symbol_lookup(word, lookup_flag::kCreate); }
Op subr_op() { return g_driver.debugger ? Op::DBSUBR : Op::SUBR; }

// The pending statement line becomes a keyword's line.
void line_from(int line) { g_lex.pending_line = line; }

// The line on which the token before the look-ahead ended, and the
// look-ahead's own.
LineNumber g_previous_token_end_line = 0;
LineNumber g_token_end_line = 0;

// A statement ended by the "}" of its block instead of a ";" gets the line
// the ";" would have given it, written right after its last token: a "}"
// (often on a line of its own) lowers no line, a ";" does. The look-ahead
// is a "}" here only for a block's last statement; with a ";" nothing
// changes.
void end_at_brace() {
  if (yychar == '}' && g_previous_token_end_line < g_lex.pending_line) g_lex.pending_line = g_previous_token_end_line;
}

// Rule 7's close of a block: the statements are finished, the pending line
// is at most the line of the "{", and a package declared inside ends here.
Command* close_block(int brace_line, int save_mark, Command* statements) {
  Command* first = block_finish(statements);
  if (static_cast<std::uint32_t>(g_lex.pending_line) > static_cast<std::uint32_t>(brace_line))
    g_lex.pending_line = brace_line;
  if (save_level() > save_mark) restorelist(save_mark);
  return first;
}

// A word names a handle; "stdout" and "stderr" name the standard ones.
Symbol* format_symbol(const char* word) {
  if (std::strcmp(word, "stdout") == 0) return named(const_cast<char*>("STDOUT"));
  if (std::strcmp(word, "stderr") == 0) return named(const_cast<char*>("STDERR"));
  return symbol_lookup(word, lookup_flag::kCreate);
}

ExprNode* with_flag(ExprNode* node, std::uint16_t flag) {
  node->header.flags |= flag;
  return node;
}

ExprNode* subroutine_word(char* word) {
  Symbol* s = symbol_lookup(word, lookup_flag::kCreate | lookup_flag::kUsedMore);
  mem_free(word);
  return word_item(s);
}

ExprNode* repeat_node(ExprNode* left, ExprNode* right, Op op) {
  if (op == Op::REPEAT) left = as_list_if_listish(left);
  ExprNode* node = build_op(op, 2, left, right);
  if (op == Op::REPEAT && node_op(node) == Op::REPEAT) {
    ExprArg& a = node_arg(node, 1);
    if (!(arg_kind(a) == ArgKind::EXPR && node_op(a.payload.node) == Op::LIST)) a.flags &= ~arg_flag::kListOk;
  }
  return node;
}

ExprNode* assign_node(ExprNode* left, ExprNode* right) {
  left = as_list_if_listish(left);
  if (node_op(left) == Op::ASSIGN && node_count(left) == 1) node_set_op(left, Op::ITEM);
  if (node_op(left) == Op::LIST) right = as_list_if_listish(right);
  return to_lvalue(build_op(Op::ASSIGN, 2, left, right));
}

// The foreach over a list iterates a hidden array that the list is first
// assigned to. A split alone stores its fields into that array itself, as
// `@a = split(...)` does, unless the body could run the assignment again
// while the loop runs (the recursion analysis makes it local then, which
// needs the assignment).
Command* foreach_list(Symbol* var, char* label, ExprNode* list, CommandPair body, int line) {
  if (node_op(list) == Op::ARRAY)
    return loop_close(stmt_foreach(var, stmt_set_label(label, stmt_compound(StmtKind::S_WHILE, list, body.true_part, body.alternative))));
  bool split_stores = node_op(list) == Op::SPLIT && !stmt_list_may_reenter(body.true_part) &&
                      !stmt_list_may_reenter(body.alternative);
  Symbol* hidden = symbol_array(symbol_generate());
  Command* assign = stmt_simple(
      StmtKind::S_EXPR, nullptr,
      to_lvalue(build_op(Op::ASSIGN, 2, as_list_if_listish(build_op(Op::ARRAY, 1, stab(hidden))),
                         split_stores ? list : as_list_if_listish(build_list(list)))),
      nullptr);
  Command* loop = loop_close(stmt_foreach(
      var, stmt_set_label(label, stmt_compound(StmtKind::S_WHILE, build_op(Op::ARRAY, 1, stab(hidden)),
                                               body.true_part, body.alternative))));
  Command* result = stmt_append(assign, loop);
  result->line = line;
  if (result->head) result->head->line = line;
  return result;
}

void package_declaration(char* word) {
  save_current_package();
  std::string qualified = std::string("'_") + word;
  Symbol* s = symbol_lookup(qualified.c_str(), lookup_flag::kCreate);
  if (!s->hash_slot) s->hash_slot = hash_new(0);
  SymbolTable* table = s->hash_slot;
  g_symbols.current_package = table;
  if (!table->package_name) table->package_name = save_text(word);
  g_symbols.current_package_name = table->package_name;
  table->coefficient_count = 0;
  mem_free(word);
  g_lex.pending_line = kNoPendingLine;
}

ExprNode* bareword_node(char* word) {
  ExprNode* node = node_new(1);
  ExprArg& a = node_arg(node, 1);
  a.kind = static_cast<std::uint16_t>(ArgKind::SINGLE);
  a.payload.scalar = scalar_make(word, 0);
  node_set_op(node, Op::ITEM);
  if (g_diag.warnings) {
    bool lower = *word != '\0';
    for (const char* p = word; *p; ++p)
      if (!is_lower(*p)) lower = false;
    if (lower) emit_warning("\"%s\" may clash with future reserved word", word);
  }
  mem_free(word);
  return node;
}

void set_marks(Op op, std::uint16_t marks) { op_set_marks(op, marks); }

// A statement value on the parser's stack is the last (or only) statement of
// a chain whose statements all know its first one.
void free_statements(Command* c) {
  if (c) stmt_list_free(c->head ? c->head : c);
}

// index() with a constant to look for gets that constant's fast-search
// table now, once.
ExprNode* prepare_index_constant(ExprNode* node) {
  if (node_op(node) == Op::INDEX && node_count(node) >= 2 && arg_kind(node_arg(node, 2)) == ArgKind::SINGLE)
    fast_compile(node_arg(node, 2).payload.scalar, false);
  return node;
}

}  // namespace
}

%union {
  int ival;
  char* text;
  ExprNode* node;
  Command* cmd;
  CommandPair pair;
  Symbol* symbol;
  FormatLine* format;
}

%token <text> BAREWORD 258
%token TOKEN_259 259
%token KW_OPEN 260 KW_SELECT 261
%token <ival> LOOP_EXIT 262
%token KW_USING 263 KW_FORMAT 264 KW_DO 265 KW_SHIFT 266
%token <ival> ARRAY_LIST_FUNC 267
%token KW_POP 268
%token <ival> LVALUE_FUNC 269 KW_WHILE 270 KW_UNTIL 271 KW_IF 272 KW_UNLESS 273
%token KW_ELSE 274
%token <ival> KW_ELSIF 275
%token KW_CONTINUE 276 KW_SPLIT 277
%token <ival> LIST_FUNC 278 KW_FOR 279 FILE_FUNC 280 FILE_FUNC_EXPR 281 FILE_FUNC_EXPR2 282
%token <ival> FILE_FUNC_EXPR3 283 FILE_FUNC_HANDLES 284 FILE_FUNC_HANDLES_EXPR3 285 FUNC_NOARG 286
%token <ival> FUNC_PAREN1 287 FUNC_ARGS2 288 FUNC_ARGS2_OR_3 289 FUNC_ARGS3 290 FUNC_ARGS4 291
%token <ival> FUNC_ARGS5 292 HASH_FUNC 293 HASH_FUNC3 294 FUNC_EXPR_LIST 295 KW_SUB 296 FILE_TEST 297
%token KW_LOCAL 298 KW_DELETE 299
%token <ival> REL_OP 300 EQ_OP 301 MUL_OP 302 ADD_OP 303
%token KW_PACKAGE 304 AMPERSAND_CALL 305
%token <format> FORMAT_LINES 306
%token <symbol> SCALAR_VAR 307 ARRAY_LAST_INDEX 308 ARRAY_VAR 309 HASH_VAR 310 GLOB_VAR 311
%token <node> SUBST_OP 312 MATCH_OP 313 LITERAL 314 TRANS_OP 315
%token <ival> LIST_OP 316
%token RANGE_OP 317 OR_OR 318 AND_AND 319
%token <ival> UNARY_FUNC 320
%token SHIFT_LEFT 321 SHIFT_RIGHT 322 BIND_MATCH 323 BIND_NOT_MATCH 324 UNARY_MINUS 325
%token POWER 326 INCREMENT 327 DECREMENT 328
%token <ival> '{'

%type <cmd> statements statement simple_statement expression_statement conditional loop else_part block
%type <cmd> optional_simple
%type <pair> block_pair
%type <ival> save_mark declaration format_decl subroutine_decl package_decl close_paren
%type <text> label
%type <node> optional_test comma_list list_expr comma_item scalar_expr term list_operator handle
%type <node> array_name hash_name bareword

// What error recovery pops or discards, and what is left on the stacks when
// a compile fails, is freed: a failed compile leaves nothing behind.
%destructor { mem_free($$); } <text>
%destructor { tree_free($$); } <node>
%destructor { free_statements($$); } <cmd>
%destructor { free_statements($$.true_part); free_statements($$.alternative); } <pair>
%destructor { format_free($$); } <format>

%nonassoc LIST_OP
%left ','
%right '='
%right '?' ':'
%nonassoc RANGE_OP
%left OR_OR
%left AND_AND
%left '|' '^'
%left '&'
%nonassoc EQ_OP
%nonassoc REL_OP
%nonassoc UNARY_FUNC
%nonassoc FILE_TEST
%left SHIFT_LEFT SHIFT_RIGHT
%left ADD_OP
%left MUL_OP
%left BIND_MATCH BIND_NOT_MATCH
%right '!' '~' UNARY_MINUS
%right POWER
%nonassoc INCREMENT DECREMENT
%left '('

%start program

%%

program
  : /* 185: the empty first step */ {} statements  /* 1 */
      {
        Command* first = block_finish($2);
        if (g_lex.in_eval) g_parser.eval_root = first; else g_parser.main_root = first;
      }
  ;

block_pair
  : block KW_CONTINUE block  /* 2 */ { $$.true_part = $1; $$.alternative = $3; }
  | block else_part          /* 3 */ { $$.true_part = $1; $$.alternative = $2; }
  ;

else_part
  : %empty                                          /* 4 */ { $$ = nullptr; }
  | KW_ELSE block                                   /* 5 */ { $$ = $2; }
  | KW_ELSIF '(' list_expr ')' block_pair           /* 6 */
      { line_from($1); $$ = stmt_compound(StmtKind::S_ELSIF, $3, $5.true_part, $5.alternative); }
  ;

block
  : '{' save_mark statements '}'  /* 7 */ { $$ = close_block($1, $2, $3); }
  | '{' save_mark statements label expression_statement '}'  /* 186: the last statement without its ";" */
      { $$ = close_block($1, $2, stmt_append($3, stmt_set_label($4, $5))); }
  ;

save_mark
  : %empty  /* 8 */ { $$ = save_level(); }
  ;

statements
  : %empty               /* 9 */ { $$ = nullptr; }
  | statements statement /* 10 */ { $$ = stmt_append($1, $2); }
  ;

statement
  : declaration                 /* 11 */ { $$ = nullptr; }
  | label conditional           /* 12 */ { $$ = stmt_set_label($1, $2); }
  | loop                        /* 13 */ { $$ = $1; }
  | label ';'                   /* 14 */
      {
        if ($1) {
          $$ = stmt_set_label($1, stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, nullptr));
        } else {
          $$ = nullptr;
          g_lex.pending_line = kNoPendingLine;
        }
      }
  | label simple_statement ';'  /* 15 */ { $$ = stmt_set_label($1, $2); }
  ;

simple_statement
  : error                 /* 16 */ { $$ = nullptr; }
  | expression_statement  /* 187 */ { $$ = $1; }
  ;

/* The error production stays out of a block's last statement: after an
   error the parser still skips to the next ";", as it always has. */
expression_statement
  : list_expr                     /* 17 */
      { end_at_brace(); $$ = stmt_simple(StmtKind::S_EXPR, nullptr, $1, nullptr); }
  | list_expr KW_IF list_expr     /* 18 */
      { end_at_brace(); $$ = stmt_add_cond(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, $1), $3); }
  | list_expr KW_UNLESS list_expr /* 19 */
      { end_at_brace(); $$ = stmt_add_cond(stmt_invert(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, $1)), $3); }
  | list_expr KW_WHILE list_expr  /* 20 */
      { end_at_brace(); $$ = stmt_add_loop(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, $1), $3); }
  | list_expr KW_UNTIL list_expr  /* 21 */
      { end_at_brace(); $$ = stmt_add_loop(stmt_invert(stmt_simple(StmtKind::S_EXPR, nullptr, nullptr, $1)), $3); }
  ;

conditional
  : KW_IF '(' list_expr ')' block_pair      /* 22 */
      { line_from($1); $$ = stmt_if_chain(StmtKind::S_IF, $3, $5.true_part, $5.alternative); }
  | KW_UNLESS '(' list_expr ')' block_pair  /* 23 */
      { line_from($1); $$ = stmt_invert(stmt_if_chain(StmtKind::S_IF, $3, $5.true_part, $5.alternative)); }
  | KW_IF block block_pair                  /* 24 */
      { line_from($1); $$ = stmt_if_chain(StmtKind::S_IF, build_block_item($2), $3.true_part, $3.alternative); }
  | KW_UNLESS block block_pair              /* 25 */
      {
        line_from($1);
        $$ = stmt_invert(stmt_if_chain(StmtKind::S_IF, build_block_item($2), $3.true_part, $3.alternative));
      }
  ;

loop
  : label KW_WHILE '(' optional_test ')' block_pair  /* 26 */
      {
        line_from($2);
        $$ = loop_close(stmt_set_label($1, stmt_compound(StmtKind::S_WHILE, $4, $6.true_part, $6.alternative)));
      }
  | label KW_UNTIL '(' list_expr ')' block_pair  /* 27 */
      {
        line_from($2);
        $$ = loop_close(stmt_set_label(
            $1, stmt_invert(stmt_compound(StmtKind::S_WHILE, $4, $6.true_part, $6.alternative))));
      }
  | label KW_WHILE block block_pair  /* 28 */
      {
        line_from($2);
        $$ = loop_close(stmt_set_label(
            $1, stmt_compound(StmtKind::S_WHILE, build_block_item($3), $4.true_part, $4.alternative)));
      }
  | label KW_UNTIL block block_pair  /* 29 */
      {
        line_from($2);
        $$ = loop_close(stmt_set_label(
            $1, stmt_invert(stmt_compound(StmtKind::S_WHILE, build_block_item($3), $4.true_part, $4.alternative))));
      }
  | label KW_FOR SCALAR_VAR '(' list_expr close_paren block_pair  /* 30 */
      { line_from($2); $$ = foreach_list($3, $1, $5, $7, $2); }
  | label KW_FOR '(' list_expr close_paren block_pair  /* 31 */
      { line_from($2); $$ = foreach_list(default_var(), $1, $4, $6, $2); }
  | label KW_FOR '(' optional_simple ';' optional_test ';' optional_simple ')' block  /* 32 */
      {
        line_from($2);
        $$ = stmt_append($4, loop_close(stmt_set_label($1, stmt_compound(StmtKind::S_WHILE, $6, $10, $8))));
      }
  | label block_pair  /* 33 */
      { $$ = stmt_set_label($1, stmt_compound(StmtKind::S_BLOCK, nullptr, $2.true_part, $2.alternative)); }
  ;

optional_simple
  : %empty            /* 34 */ { $$ = nullptr; }
  | simple_statement  /* 35 */ { $$ = $1; }
  ;

optional_test
  : %empty     /* 36 */ { $$ = scan_constant_text("1"); }
  | list_expr  /* 37 */ { $$ = $1; }
  ;

label
  : %empty        /* 38 */ { $$ = nullptr; }
  | BAREWORD ':'  /* 39 */ { $$ = $1; }
  ;

declaration
  : format_decl      /* 40 */ { $$ = 0; }
  | subroutine_decl  /* 41 */ { $$ = 0; }
  | package_decl     /* 42 */ { $$ = 0; }
  ;

format_decl
  : KW_FORMAT BAREWORD '=' FORMAT_LINES  /* 43 */
      { format_define(format_symbol($2), $4); mem_free($2); $$ = 0; }
  | KW_FORMAT '=' FORMAT_LINES           /* 44 */
      { format_define(named(const_cast<char*>("STDOUT")), $3); $$ = 0; }
  ;

subroutine_decl
  : KW_SUB BAREWORD block  /* 45 */
      {
        define_sub($2, $3);
        g_lex.pending_line = kNoPendingLine;
        if (save_level() > $1) restorelist($1);
        $$ = 0;
      }
  ;

package_decl
  : KW_PACKAGE BAREWORD ';'  /* 46 */ { package_declaration($2); $$ = 0; }
  ;

comma_list
  : ',' list_expr  /* 47 */ { $$ = $2; }
  ;

list_expr
  : list_expr ',' scalar_expr  /* 48 */ { $$ = build_op(Op::COMMA, 2, $1, $3); }
  | scalar_expr                /* 49 */ { $$ = $1; }
  ;

comma_item
  : ',' scalar_expr  /* 50 */ { $$ = $2; }
  ;

scalar_expr
  : scalar_expr '=' scalar_expr                   /* 51 */ { $$ = assign_node($1, $3); }
  | scalar_expr POWER '=' scalar_expr             /* 52 */ { $$ = to_lvalue(build_op(Op::POW, 2, $1, $4)); }
  | scalar_expr MUL_OP '=' scalar_expr            /* 53 */
      {
        // x= repeats the variable's string: its left side must stay an
        // assignable scalar, not a list.
        ExprNode* node = build_op(static_cast<Op>($2), 2, $1, $4);
        if (node_op(node) == Op::REPEAT) node_arg(node, 1).flags &= ~arg_flag::kListOk;
        $$ = to_lvalue(node);
      }
  | scalar_expr ADD_OP '=' scalar_expr            /* 54 */
      { $$ = concat_read_maybe(to_lvalue(build_op(static_cast<Op>($2), 2, $1, $4))); }
  | scalar_expr SHIFT_LEFT '=' scalar_expr        /* 55 */ { $$ = to_lvalue(build_op(Op::LEFT_SHIFT, 2, $1, $4)); }
  | scalar_expr SHIFT_RIGHT '=' scalar_expr       /* 56 */ { $$ = to_lvalue(build_op(Op::RIGHT_SHIFT, 2, $1, $4)); }
  | scalar_expr '&' '=' scalar_expr               /* 57 */ { $$ = to_lvalue(build_op(Op::BIT_AND, 2, $1, $4)); }
  | scalar_expr '^' '=' scalar_expr               /* 58 */ { $$ = to_lvalue(build_op(Op::XOR, 2, $1, $4)); }
  | scalar_expr '|' '=' scalar_expr               /* 59 */ { $$ = to_lvalue(build_op(Op::BIT_OR, 2, $1, $4)); }
  | scalar_expr POWER scalar_expr                 /* 60 */ { $$ = build_op(Op::POW, 2, $1, $3); }
  | scalar_expr MUL_OP scalar_expr                /* 61 */ { $$ = repeat_node($1, $3, static_cast<Op>($2)); }
  | scalar_expr ADD_OP scalar_expr                /* 62 */ { $$ = build_op(static_cast<Op>($2), 2, $1, $3); }
  | scalar_expr SHIFT_LEFT scalar_expr            /* 63 */ { $$ = build_op(Op::LEFT_SHIFT, 2, $1, $3); }
  | scalar_expr SHIFT_RIGHT scalar_expr           /* 64 */ { $$ = build_op(Op::RIGHT_SHIFT, 2, $1, $3); }
  | scalar_expr REL_OP scalar_expr                /* 65 */ { $$ = build_op(static_cast<Op>($2), 2, $1, $3); }
  | scalar_expr EQ_OP scalar_expr                 /* 66 */ { $$ = build_op(static_cast<Op>($2), 2, $1, $3); }
  | scalar_expr '&' scalar_expr                   /* 67 */ { $$ = build_op(Op::BIT_AND, 2, $1, $3); }
  | scalar_expr '^' scalar_expr                   /* 68 */ { $$ = build_op(Op::XOR, 2, $1, $3); }
  | scalar_expr '|' scalar_expr                   /* 69 */ { $$ = build_op(Op::BIT_OR, 2, $1, $3); }
  | scalar_expr RANGE_OP scalar_expr              /* 70 */ { $$ = build_op(Op::FLIP_OR_RANGE, 4, $1, $3, nullptr, nullptr); }
  | scalar_expr AND_AND scalar_expr               /* 71 */ { $$ = build_op(Op::AND, 2, $1, $3); }
  | scalar_expr OR_OR scalar_expr                 /* 72 */ { $$ = build_op(Op::OR, 2, $1, $3); }
  | scalar_expr '?' scalar_expr ':' scalar_expr   /* 73 */ { $$ = build_op(Op::COND_EXPR, 3, $1, $3, $5); }
  | scalar_expr BIND_MATCH scalar_expr            /* 74 */ { $$ = bind_match(Op::MATCH, $1, $3); }
  | scalar_expr BIND_NOT_MATCH scalar_expr        /* 75 */ { $$ = bind_match(Op::NMATCH, $1, $3); }
  | term                                          /* 76 */ { $$ = $1; }
  ;

term
  : '-' term %prec UNARY_MINUS  /* 77 */ { $$ = build_op(Op::NEGATE, 1, $2); }
  | '+' term %prec UNARY_MINUS  /* 78 */ { $$ = $2; }
  | '!' term                    /* 79 */ { $$ = build_op(Op::NOT, 1, $2); }
  | '~' term                    /* 80 */ { $$ = build_op(Op::COMPLEMENT, 1, $2); }
  | term INCREMENT              /* 81 */
      { $$ = add_arg_flags(1, arg_flag::kPostIncrement | arg_flag::kIncrement, to_lvalue(build_op(Op::ITEM, 1, $1))); }
  | term DECREMENT              /* 82 */
      { $$ = add_arg_flags(1, arg_flag::kPostIncrement, to_lvalue(build_op(Op::ITEM, 1, $1))); }
  | INCREMENT term              /* 83 */
      { $$ = add_arg_flags(1, arg_flag::kPreIncrement | arg_flag::kIncrement, to_lvalue(build_op(Op::ITEM, 1, $2))); }
  | DECREMENT term              /* 84 */
      { $$ = add_arg_flags(1, arg_flag::kPreIncrement, to_lvalue(build_op(Op::ITEM, 1, $2))); }
  | FILE_TEST BAREWORD          /* 85 */
      {
        set_marks(static_cast<Op>($1), 0);
        $$ = build_op(static_cast<Op>($1), 1, stab(named($2)));
        mem_free($2);
      }
  | FILE_TEST scalar_expr       /* 86 */
      { set_marks(static_cast<Op>($1), 1); $$ = build_op(static_cast<Op>($1), 1, $2); }
  | FILE_TEST                   /* 87 */
      {
        Op op = static_cast<Op>($1);
        set_marks(op, op == Op::FTTTY ? 0 : 1);
        $$ = build_op(op, 1, stab(op == Op::FTTTY ? named(const_cast<char*>("STDIN")) : default_var()));
      }
  | KW_LOCAL '(' list_expr close_paren  /* 88 */
      { $$ = to_lvalue(mark_local(build_op(Op::ASSIGN, 1, mark_local(as_list_if_listish(build_list($3)))))); }
  | '(' list_expr close_paren   /* 89 */ { $$ = build_list($2); }
  | '(' ')'                     /* 90 */ { $$ = build_list(nullptr); }
  | KW_DO scalar_expr           /* 91 */ { $$ = build_op(Op::DOFILE, 2, $2); g_symbols.all_symbols = true; }
  | KW_DO block                 /* 92 */ { $$ = build_block_item($2); }
  | SCALAR_VAR                  /* 93 */ { $$ = stab($1); }
  | GLOB_VAR                    /* 94 */ { $$ = build_item(ArgKind::STAR, $1); }
  | SCALAR_VAR '[' list_expr ']'  /* 95 */ { $$ = build_op(Op::AELEM, 2, stab(symbol_array($1)), $3); }
  | HASH_VAR                    /* 96 */ { $$ = build_op(Op::HASH, 1, stab($1)); }
  | ARRAY_VAR                   /* 97 */ { $$ = build_op(Op::ARRAY, 1, stab($1)); }
  | SCALAR_VAR '{' list_expr '}'  /* 98 */
      { $$ = build_op(Op::HELEM, 2, stab(symbol_hash($1)), join_subscript_maybe($3)); }
  | '(' list_expr close_paren '[' list_expr ']'  /* 99 */
      { $$ = build_op(Op::LSLICE, 3, nullptr, as_list_if_listish(build_list($5)), as_list_if_listish(build_list($2))); }
  | '(' ')' '[' list_expr ']'   /* 100 */
      { $$ = build_op(Op::LSLICE, 3, nullptr, as_list_if_listish(build_list($4)), nullptr); }
  | ARRAY_VAR '[' list_expr ']' /* 101 */
      { $$ = build_op(Op::ASLICE, 2, stab(symbol_array($1)), as_list_if_listish(build_list($3))); }
  | ARRAY_VAR '{' list_expr '}' /* 102 */
      { $$ = build_op(Op::HSLICE, 2, stab(symbol_hash($1)), as_list_if_listish(build_list($3))); }
  | KW_DELETE SCALAR_VAR '{' list_expr '}'  /* 103 */
      { $$ = build_op(Op::DELETE, 2, stab(symbol_hash($2)), join_subscript_maybe($4)); }
  | ARRAY_LAST_INDEX            /* 104 */ { $$ = build_item(ArgKind::ARYLEN, $1); }
  | LITERAL                     /* 105 */ { $$ = $1; }
  | MATCH_OP                    /* 106 */ { $$ = $1; }
  | SUBST_OP                    /* 107 */ { $$ = $1; }
  | TRANS_OP                    /* 108 */ { $$ = $1; }
  | KW_DO BAREWORD '(' list_expr close_paren  /* 109 */
      { $$ = with_flag(build_op(subr_op(), 2, subroutine_word($2), build_list($4)), node_flag::kDoSubr); }
  | AMPERSAND_CALL BAREWORD '(' list_expr close_paren  /* 110 */
      { $$ = build_op(subr_op(), 2, subroutine_word($2), build_list($4)); }
  | KW_DO BAREWORD '(' ')'      /* 111 */
      { $$ = with_flag(build_op(subr_op(), 2, subroutine_word($2), build_list(nullptr)), node_flag::kDoSubr); }
  | AMPERSAND_CALL BAREWORD '(' ')'  /* 112 */
      { $$ = build_op(subr_op(), 2, subroutine_word($2), build_list(nullptr)); }
  | AMPERSAND_CALL BAREWORD     /* 113 */ { $$ = build_op(subr_op(), 2, subroutine_word($2), nullptr); }
  | KW_DO SCALAR_VAR '(' list_expr close_paren  /* 114 */
      { $$ = with_flag(build_op(subr_op(), 2, stab($2), build_list($4)), node_flag::kDoSubr); }
  | AMPERSAND_CALL SCALAR_VAR '(' list_expr close_paren  /* 115 */
      { $$ = build_op(subr_op(), 2, stab($2), build_list($4)); }
  | KW_DO SCALAR_VAR '(' ')'    /* 116 */
      { $$ = with_flag(build_op(subr_op(), 2, stab($2), build_list(nullptr)), node_flag::kDoSubr); }
  | AMPERSAND_CALL SCALAR_VAR '(' ')'  /* 117 */ { $$ = build_op(subr_op(), 2, stab($2), build_list(nullptr)); }
  | AMPERSAND_CALL SCALAR_VAR   /* 118 */ { $$ = build_op(subr_op(), 2, stab($2), nullptr); }
  | LOOP_EXIT                   /* 119 */ { $$ = build_op(static_cast<Op>($1), 0); }
  | LOOP_EXIT BAREWORD          /* 120 */ { $$ = build_op(static_cast<Op>($1), 1, build_const($2)); }
  | UNARY_FUNC                  /* 121 */ { $$ = build_op(static_cast<Op>($1), 0); }
  | UNARY_FUNC block            /* 122 */ { $$ = build_op(static_cast<Op>($1), 1, build_block_item($2)); }
  | UNARY_FUNC scalar_expr      /* 123 */ { $$ = build_op(static_cast<Op>($1), 1, $2); }
  | KW_SELECT                   /* 124 */ { $$ = build_op(Op::SELECT, 0); }
  | KW_SELECT BAREWORD          /* 125 */ { $$ = build_op(Op::SELECT, 1, word_item(named($2))); mem_free($2); }
  | KW_SELECT '(' handle ')'    /* 126 */ { $$ = build_op(Op::SELECT, 1, $3); }
  | KW_SELECT '(' scalar_expr comma_item comma_item comma_item ')'  /* 127 */
      { $$ = build_op(Op::SSELECT, 4, $3, $4, $5, $6); }
  | KW_OPEN BAREWORD            /* 128 */
      {
        Symbol* s = named($2);
        $$ = build_op(Op::OPEN, 2, word_item(s), stab(s));
        mem_free($2);
      }
  | KW_OPEN '(' BAREWORD ')'    /* 129 */
      {
        Symbol* s = named($3);
        $$ = build_op(Op::OPEN, 2, word_item(s), stab(s));
        mem_free($3);
      }
  | KW_OPEN '(' handle comma_list ')'  /* 130 */ { $$ = build_op(Op::OPEN, 2, $3, $4); }
  | FILE_FUNC '(' handle ')'    /* 131 */ { $$ = build_op(static_cast<Op>($1), 1, $3); }
  | FILE_FUNC BAREWORD          /* 132 */
      { $$ = build_op(static_cast<Op>($1), 1, word_item(named($2))); mem_free($2); }
  | FILE_FUNC SCALAR_VAR        /* 133 */ { $$ = build_op(static_cast<Op>($1), 1, stab($2)); }
  | FILE_FUNC '(' ')'           /* 134 */ { $$ = build_op(static_cast<Op>($1), 1, word_item(nullptr)); }
  | FILE_FUNC                   /* 135 */ { $$ = build_op(static_cast<Op>($1), 0); }
  | FILE_FUNC_EXPR '(' handle comma_list ')'  /* 136 */ { $$ = build_op(static_cast<Op>($1), 2, $3, $4); }
  | FILE_FUNC_EXPR2 '(' handle comma_item comma_list ')'  /* 137 */
      { $$ = build_op(static_cast<Op>($1), 3, $3, $4, build_list($5)); }
  | FILE_FUNC_HANDLES '(' handle ',' handle ')'  /* 138 */ { $$ = build_op(static_cast<Op>($1), 2, $3, $5); }
  | FILE_FUNC_EXPR3 '(' handle comma_item comma_item comma_list ')'  /* 139 */
      { $$ = build_op(static_cast<Op>($1), 4, $3, $4, $5, $6); }
  | FILE_FUNC_HANDLES_EXPR3 '(' handle ',' handle comma_item comma_item comma_list ')'  /* 140 */
      { $$ = build_op(static_cast<Op>($1), 5, $3, $5, $6, $7, $8); }
  | ARRAY_LIST_FUNC '(' array_name ',' list_expr close_paren  /* 141 */
      { $$ = build_op(static_cast<Op>($1), 2, $3, build_list($5)); }
  | KW_POP array_name           /* 142 */ { $$ = build_op(Op::POP, 1, $2); }
  | KW_POP '(' array_name ')'   /* 143 */ { $$ = build_op(Op::POP, 1, $3); }
  | KW_SHIFT array_name         /* 144 */ { $$ = build_op(Op::SHIFT, 1, $2); }
  | KW_SHIFT '(' array_name ')' /* 145 */ { $$ = build_op(Op::SHIFT, 1, $3); }
  | KW_SHIFT                    /* 146 */
      {
        Symbol* s = symbol_array(named(const_cast<char*>(g_lex.sub_start_line ? "_" : "ARGV")));
        $$ = build_op(Op::SHIFT, 1, stab(s));
      }
  | KW_SPLIT                    /* 147 */ { $$ = build_split(default_var(), scan_pattern_text("/\\s+/"), nullptr); }
  | KW_SPLIT '(' scalar_expr comma_item comma_item ')'  /* 148 */
      { $$ = bind_match(Op::MATCH, $4, build_split(default_var(), $3, $5)); }
  | KW_SPLIT '(' scalar_expr comma_item ')'  /* 149 */
      { $$ = bind_match(Op::MATCH, $4, build_split(default_var(), $3, nullptr)); }
  | KW_SPLIT '(' scalar_expr ')'  /* 150 */
      { $$ = bind_match(Op::MATCH, stab(default_var()), build_split(default_var(), $3, nullptr)); }
  | FUNC_EXPR_LIST '(' scalar_expr comma_list ')'  /* 151 */
      { $$ = build_op(static_cast<Op>($1), 2, $3, as_list_if_listish(build_list($4))); }
  | LIST_FUNC '(' list_expr close_paren  /* 152 */ { $$ = build_op(static_cast<Op>($1), 1, build_list($3)); }
  | LVALUE_FUNC scalar_expr %prec '('  /* 153: binds as tightly as a parenthesised term */
      {
        Op op = static_cast<Op>($1);
        $$ = to_lvalue(build_op(op, 1, prepare_defined_arg(op, $2)));
      }
  | LVALUE_FUNC                 /* 154 */ { $$ = to_lvalue(build_op(static_cast<Op>($1), 1, stab(default_var()))); }
  | FUNC_NOARG                  /* 155 */ { $$ = build_op(static_cast<Op>($1), 0); }
  | FUNC_NOARG '(' ')'          /* 156 */ { $$ = build_op(static_cast<Op>($1), 0); }
  | FUNC_PAREN1 '(' ')'         /* 157 */ { $$ = build_op(static_cast<Op>($1), 0); }
  | FUNC_PAREN1 '(' list_expr ')'  /* 158 */ { $$ = build_op(static_cast<Op>($1), 1, $3); }
  | FUNC_ARGS2 '(' scalar_expr comma_list ')'  /* 159 */ { $$ = build_op(static_cast<Op>($1), 2, $3, $4); }
  | FUNC_ARGS2_OR_3 '(' scalar_expr comma_item ')'  /* 160 */
      { $$ = prepare_index_constant(build_op(static_cast<Op>($1), 2, $3, $4)); }
  | FUNC_ARGS2_OR_3 '(' scalar_expr comma_item comma_list ')'  /* 161 */
      { $$ = prepare_index_constant(build_op(static_cast<Op>($1), 3, $3, $4, $5)); }
  | FUNC_ARGS3 '(' scalar_expr comma_item comma_list ')'  /* 162 */
      { $$ = build_op(static_cast<Op>($1), 3, $3, $4, $5); }
  | FUNC_ARGS4 '(' scalar_expr comma_item comma_item comma_list ')'  /* 163 */
      { $$ = build_op(static_cast<Op>($1), 4, $3, $4, $5, $6); }
  | FUNC_ARGS5 '(' scalar_expr comma_item comma_item comma_item comma_list ')'  /* 164 */
      { $$ = build_op(static_cast<Op>($1), 5, $3, $4, $5, $6, $7); }
  | HASH_FUNC '(' hash_name ')' /* 165 */ { $$ = build_op(static_cast<Op>($1), 1, $3); }
  | HASH_FUNC hash_name         /* 166 */ { $$ = build_op(static_cast<Op>($1), 1, $2); }
  | HASH_FUNC3 '(' hash_name comma_item comma_list ')'  /* 167 */
      { $$ = build_op(static_cast<Op>($1), 3, $3, $4, $5); }
  | bareword                    /* 168 */ { $$ = $1; }
  | list_operator               /* 169 */ { $$ = $1; }
  ;

list_operator
  : LIST_OP                       /* 170 */ { $$ = build_op(static_cast<Op>($1), 2, word_item(nullptr), stab(default_var())); }
  | LIST_OP list_expr             /* 171 */
      { $$ = build_op(static_cast<Op>($1), 2, word_item(nullptr), as_list_for(static_cast<Op>($1), build_list($2))); }
  | LIST_OP BAREWORD              /* 172 */
      { $$ = build_op(static_cast<Op>($1), 2, word_item(named($2)), stab(default_var())); mem_free($2); }
  | LIST_OP BAREWORD list_expr    /* 173 */
      {
        $$ = build_op(static_cast<Op>($1), 2, word_item(named($2)), as_list_for(static_cast<Op>($1), build_list($3)));
        mem_free($2);
      }
  | LIST_OP SCALAR_VAR list_expr  /* 174 */
      { $$ = build_op(static_cast<Op>($1), 2, stab($2), as_list_for(static_cast<Op>($1), build_list($3))); }
  | LIST_OP block list_expr       /* 175 */
      {
        $$ = build_op(static_cast<Op>($1), 2, build_block_item($2), as_list_for(static_cast<Op>($1), build_list($3)));
      }
  ;

handle
  : BAREWORD     /* 176 */ { $$ = word_item(named($1)); mem_free($1); }
  | scalar_expr  /* 177 */ { $$ = $1; }
  ;

array_name
  : BAREWORD   /* 178 */ { $$ = word_item(symbol_array(named($1))); mem_free($1); }
  | ARRAY_VAR  /* 179 */ { $$ = stab($1); }
  ;

hash_name
  : BAREWORD  /* 180 */ { $$ = word_item(symbol_hash(named($1))); mem_free($1); }
  | HASH_VAR  /* 181 */ { $$ = stab($1); }
  ;

close_paren
  : ',' ')'  /* 182 */ { $$ = 1; }
  | ')'      /* 183 */ { $$ = 0; }
  ;

bareword
  : BAREWORD  /* 184 */ { $$ = bareword_node($1); }
  ;

%%

namespace {

// A compile that must end (a fatal error in the lexer, the tenth error):
// the lexer reports the end of the text from then on, so that the parser
// gives up through its own error path, which frees its stacks; then
// parse_program raises what ended it.
struct CompileStop {
  std::exception_ptr error;  // what the lexer threw
};
CompileStop* g_stop = nullptr;

// The value a token carries, when the parser will never see it.
void release_token_value(int token) {
  const TokenValue& v = g_lex.value;
  switch (token) {
    case BAREWORD: mem_free(v.text); break;
    case FORMAT_LINES: format_free(v.format); break;
    case SUBST_OP: case MATCH_OP: case LITERAL: case TRANS_OP: tree_free(v.node); break;
    default: break;
  }
}

}  // namespace

int skua_yylex() {
  g_previous_token_end_line = g_token_end_line;
  int token = 0;
  if (!g_parser.stopping) {
    try {
      token = next_token();
    } catch (...) {
      g_stop->error = std::current_exception();
      g_parser.stopping = true;
    }
    if (g_parser.stopping && token != 0) {
      release_token_value(token);
      token = 0;
    }
  }
  g_token_end_line = lex_line();
  g_parser.lookahead = token;
  if (token == 0) return 0;
  const TokenValue& v = g_lex.value;
  switch (token) {
    case BAREWORD: skua_yylval.text = v.text; break;
    case FORMAT_LINES: skua_yylval.format = v.format; break;
    case SCALAR_VAR: case ARRAY_LAST_INDEX: case ARRAY_VAR: case HASH_VAR: case GLOB_VAR:
      skua_yylval.symbol = v.symbol;
      break;
    case SUBST_OP: case MATCH_OP: case LITERAL: case TRANS_OP: skua_yylval.node = v.node; break;
    default: skua_yylval.ival = v.integer; break;
  }
  return token;
}

void skua_yyerror(const char* message) {
  // The machine's own texts become the language's.
  syntax_error(std::strstr(message, "exhausted") ? "parser stack overflow" : "parse error");
}

int parse_program() {
  // Parses nest (an interpolated expression is compiled from inside the
  // lexer): each has its own stop.
  CompileStop stop;
  CompileStop* outer = g_stop;
  const bool outer_stopping = g_parser.stopping;
  Command* main_before = g_parser.main_root;
  Command* eval_before = g_parser.eval_root;
  g_stop = &stop;
  g_parser.stopping = false;
  ++g_parser.parse_depth;
  struct PutBack {
    CompileStop* outer;
    ~PutBack() {
      g_stop = outer;
      --g_parser.parse_depth;
    }
  };
  int status = 0;
  bool stopped = false;
  {
    PutBack put_back{outer};
    status = skua_yyparse();
    stopped = g_parser.stopping;
    g_parser.stopping = outer_stopping;
  }
  if (!stopped) return status;
  // The text ended early: a program the parser accepted is only part of it.
  if (g_parser.main_root != main_before) {
    stmt_list_free(g_parser.main_root);
    g_parser.main_root = main_before;
  }
  if (g_parser.eval_root != eval_before) {
    stmt_list_free(g_parser.eval_root);
    g_parser.eval_root = eval_before;
  }
  if (stop.error) std::rethrow_exception(stop.error);
  compile_stop_raise();
  return 1;
}
