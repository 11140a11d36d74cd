// lexer/keywords.cpp: the keyword table (keywords.def) and what each keyword
// does when the lexer has read it: the token and op it yields, and the
// actions on the lexer's state: the following name made a BAREWORD, the
// format reading started, the subroutine being defined recorded on the save
// stack, the compile-wide flags, the comma check of print and sort, and the
// parenthesis of a list operator answered first.
#include <cstring>
#include <string>
#include <string_view>

#include "chars.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "lexer/lexer_internal.h"
#include "lexer/scan.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {

enum class KeywordAction : std::uint8_t {
  PLAIN, LINE, UNARY, EVAL, CHDIR, LISTOP, PRINT, SORT, FORMAT, DO, SUB, STUDY, VEC, X, WANTARRAY,
  MATCH, SUBST, TRANS, QUOTE
};

struct Keyword {
  const char* word;
  int token;
  Op op;
  KeywordAction action;
};

constexpr Keyword kKeywords[] = {
#define KEYWORD(word, token, op, action) {word, token, Op::op, KeywordAction::action},
#include "lexer/keywords.def"
#undef KEYWORD
};

// The names that may stand before a comma after print, printf or sort:
// functions that may be called without arguments. Searched as a substring.
constexpr std::string_view kCommaNames =
    "tell eof times getlogin wait length shift umask getppid \t      cos exp int log rand sin sqrt ord wantarray";

// Keywords are compared whole, with those of the word's first letter only.
const Keyword* find_keyword(std::string_view word) {
  if (word.empty()) return nullptr;
  for (const Keyword& k : kKeywords) {
    if (k.word[0] == word[0] && word == k.word) return &k;
  }
  return nullptr;
}

// A name after blanks becomes a BAREWORD: "\" is written in front of it.
void name_following_word(std::int32_t after, bool allow_quote) {
  std::int32_t q = lex_skip_blanks(after);
  unsigned char c = lex_at(q);
  if (q > after && (is_word_start(c) || (allow_quote && c == '\''))) lex_chars()[q - 1] = '\\';
}

// print, printf and sort: a comma straight after a handle or routine name
// is refused, unless the name is a function that may go without arguments.
void comma_check(std::int32_t after, const char* what) {
  std::int32_t q = after;
  if (lex_at(q) == '(') ++q;
  q = lex_skip_blanks(q);
  unsigned char c = lex_at(q);
  if (!is_word_start(c)) return;
  std::int32_t word_start = q;
  while (is_word(lex_at(q))) ++q;
  q = lex_skip_blanks(q);
  if (lex_at(q) != ',') return;
  std::string_view text(lex_chars() + word_start, static_cast<std::size_t>(q - word_start));
  if (kCommaNames.find(text) == std::string_view::npos) fatal_error("No comma allowed after %s", what);
}

// sort NAME LIST: the name is the comparison routine, unless it is one of
// the operators that yield the list themselves.
void sort_routine(std::int32_t after) {
  std::int32_t q = lex_skip_blanks(after);
  unsigned char c = lex_at(q);
  if (c == ';' || c == ')') fatal_error("sort is now a reserved word");
  if (!is_word_start(c)) return;
  std::int32_t word_start = q;
  while (is_word(lex_at(q))) ++q;
  std::string_view w(lex_chars() + word_start, static_cast<std::size_t>(q - word_start));
  for (std::string_view list_maker : {"keys", "values", "split", "grep", "readdir", "unpack", "do", "eval"}) {
    if (w == list_maker) return;
  }
  if ((is_space(lex_at(q)) || q >= g_lex.end) && word_start > after) lex_chars()[word_start - 1] = '\\';
}

int named_unary(const Keyword& k, std::int32_t after) {
  g_lex.value.integer = static_cast<std::int32_t>(k.op);
  int token = lex_at(lex_skip_blanks(after)) == '(' ? FUNC_PAREN1 : UNARY_FUNC;
  return lex_return_as(token, after, LexNext::Term, false);
}

// A list operator directly before "(" first yields "(" and is then read
// again, so that print(1,2), 3 groups as (print 1,2), 3.
int list_operator(const Keyword& k, std::int32_t after) {
  lex_note_line();
  std::int32_t q = lex_skip_blanks(after);
  if (lex_at(q) == '(' && q != g_lex.list_paren) {
    g_lex.list_paren = q;
    g_lex.list_paren_age = 2;
    return lex_return_as('(', g_lex.previous_start, LexNext::Term, false);
  }
  g_lex.value.integer = static_cast<std::int32_t>(k.op);
  return lex_return_as(LIST_OP, q, LexNext::Term, false);
}

// sub NAME: the name and start line of the subroutine being defined change
// until the grammar has reduced the definition and restores the save stack.
int subroutine(std::int32_t after) {
  g_lex.value.integer = save_level();
  save_owned_text(&g_lex.sub_name);
  save_long(&g_lex.sub_start_line);
  g_lex.sub_start_line = lex_line();
  std::int32_t q = lex_skip_blanks(after);
  unsigned char c = lex_at(q);
  if (q > after && (is_word_start(c) || c == '\'')) {
    std::int32_t e = q;
    while (is_word(lex_at(e)) || lex_at(e) == '\'') ++e;
    while (e - q > 1 && lex_at(e - 1) == '\'') --e;
    std::string name = g_symbols.current_package_name ? g_symbols.current_package_name : "main";
    name += '\'';
    name.append(lex_chars() + q, static_cast<std::size_t>(e - q));
    lex_chars()[q - 1] = '\\';
    g_lex.sub_name = save_text(name.c_str());
  } else {
    g_lex.sub_name = save_text("?");
  }
  return lex_return(KW_SUB, after);
}

int plain(const Keyword& k, std::int32_t after) {
  if (k.op != Op::NULL_) g_lex.value.integer = static_cast<std::int32_t>(k.op);
  // return is a list operator that leaves the pending line alone.
  if (k.op == Op::RETURN) return lex_return_as(LIST_OP, after, LexNext::Term, false);
  return lex_return(k.token, after);
}

}  // namespace

int keyword_step(std::int32_t start, std::int32_t after) {
  const Keyword* found = find_keyword(g_lex.name);
  if (!found) return -1;
  const Keyword& k = *found;
  switch (k.action) {
    case KeywordAction::PLAIN:
      return plain(k, after);
    case KeywordAction::LINE:
      g_lex.value.integer = lex_line();
      return lex_return(k.token, after);
    case KeywordAction::EVAL:
      g_symbols.all_symbols = true;
      return named_unary(k, after);
    case KeywordAction::CHDIR:
      symbol_lookup("ENV", lookup_flag::kCreate);
      return named_unary(k, after);
    case KeywordAction::UNARY:
      return named_unary(k, after);
    case KeywordAction::PRINT:
      comma_check(after, "filehandle");
      return list_operator(k, after);
    case KeywordAction::SORT:
      comma_check(after, "subroutine name");
      sort_routine(after);
      return list_operator(k, after);
    case KeywordAction::LISTOP:
      return list_operator(k, after);
    case KeywordAction::FORMAT:
      name_following_word(after, false);
      g_lex.format_pending = true;
      g_symbols.all_symbols = true;
      return lex_return(KW_FORMAT, after);
    case KeywordAction::DO:
      name_following_word(after, false);
      return lex_return(KW_DO, after);
    case KeywordAction::SUB:
      return subroutine(after);
    case KeywordAction::STUDY:
      ++g_lex.study_count;
      g_regex.uses_study = true;  // the compiler then fast-compiles shorter literals
      return plain(k, after);
    case KeywordAction::VEC:
      g_lex.vec_seen = true;
      return plain(k, after);
    case KeywordAction::X:
      if (g_lex.expect_term) return -1;
      return plain(k, after);
    case KeywordAction::WANTARRAY:
      g_lex.value.node = build_item(ArgKind::WANTARRAY, nullptr);
      return lex_return(LITERAL, after);
    case KeywordAction::MATCH:
      return lex_scanned(MATCH_OP, scan_pattern, start);
    case KeywordAction::SUBST:
      return lex_scanned(SUBST_OP, scan_substitution, start + 1);
    case KeywordAction::TRANS:
      return lex_scanned(TRANS_OP, scan_transliteration, after);
    case KeywordAction::QUOTE:
      return lex_scanned(LITERAL, scan_number_or_quote, start);
  }
  return -1;
}

bool keyword_classify(std::string_view word, bool expect_term) {
  if (word.empty()) return false;
  if (word[0] == '_') return word == "__LINE__" || word == "__FILE__" || word == "__END__";
  if (word.size() >= 2 && word[1] == '\'' && word[0] && std::strchr("mMsSyY", word[0])) return true;
  const Keyword* k = find_keyword(word);
  if (!k) return false;
  if (k->action == KeywordAction::X) return !expect_term;
  return true;
}
