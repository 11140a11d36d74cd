// parser/syntax_error.cpp: the compile-error reporter and the parser's
// shared state.
//
// A syntax error names where the parser stands: the text of the last one or
// two tokens (taken from the lexer's positions in the current line), or the
// parser's look-ahead token when no text is at hand. The message goes to $@
// inside eval and to standard error otherwise; errors are counted, and the
// tenth ends the compilation.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "chars.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"

ParserState g_parser;

namespace {

constexpr int kMaxErrors = 10;
// The longest stretch of the current line quoted in a message.
constexpr std::int32_t kQuoteLimit = 200;

// The text from `from` (after blanks) up to the current position.
std::string quoted_tokens(std::int32_t from) {
  std::int32_t to = g_lex.position;
  while (from < to && is_space(lex_at(from))) ++from;
  return std::string(lex_chars() + from, static_cast<std::size_t>(to - from));
}

bool quotable(std::int32_t start) {
  return g_lex.buffer && g_lex.buffer->buffer && start >= 0 && start < g_lex.position &&
         g_lex.position <= g_lex.end && g_lex.position - start < kQuoteLimit;
}

std::string where_the_parser_stands() {
  const std::int32_t before = g_lex.start_before_previous;
  const std::int32_t previous = g_lex.previous_start;
  if (quotable(before) && before != previous && previous != g_lex.position)
    return "next 2 tokens \"" + quoted_tokens(before) + "\"";
  if (quotable(previous)) return "next token \"" + quoted_tokens(previous) + "\"";
  int token = g_parser.lookahead;
  char text[32];
  if (token > 256) return "next token ???";
  if (token == 0 || token == 127) return "at EOF";
  if (token < 32) {
    std::snprintf(text, sizeof text, "next char ^%c", token + 64);
  } else {
    std::snprintf(text, sizeof text, "next char %c", token);
  }
  return text;
}

std::string printed(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), pattern, again);
  va_end(again);
  out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return out;
}

}  // namespace

namespace {
// The file of the compile that reached too many errors.
std::string g_stopped_file;
}  // namespace

void syntax_error(const char* message) {
  if (g_parser.stopping) return;  // the compile is ending: nothing more is reported
  std::string file(lex_file_name());
  LineNumber line = lex_line();
  std::string text = printed("%s in file %s at line %ld, %s\n", message, file.c_str(), static_cast<long>(line),
                             where_the_parser_stands().c_str());
  if (g_parser.string_end_line == line && g_parser.string_start_line < line && g_parser.string_start_line > 0) {
    text += printed("  (Might be a runaway multi-line %c%c string starting on line %ld)\n", g_parser.string_open,
                    g_parser.string_close, static_cast<long>(g_parser.string_start_line));
  }
  if (g_lex.in_eval || g_diag.in_eval > 0) {
    Symbol* error_variable = symbol_lookup("@", lookup_flag::kCreate);
    scalar_cat_bytes(error_variable->scalar_slot, text.data(), static_cast<std::uint32_t>(text.size()));
  } else {
    emit_warning_text(text);
  }
  if (++g_parser.error_count >= kMaxErrors) {
    if (g_parser.parse_depth == 0) fatal_error("%s has too many errors.\n", file.c_str());
    g_stopped_file = file;
    g_parser.stopping = true;
  }
}

void compile_stop_raise() { fatal_error("%s has too many errors.\n", g_stopped_file.c_str()); }
