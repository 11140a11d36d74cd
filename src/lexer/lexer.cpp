// lexer/lexer.cpp: the tokenizer. It turns the current-line buffer into
// tokens one call at a time, reads the script line by line, injects the
// implicit input loop of -n/-p and the debugger's first statement, ends the
// script at end of file, ^D, ^Z or __END__, honours the preprocessor's line
// directives, and reads variable names.
//
// Every position is an offset into g_lex.buffer: reading a line, a here-
// document or a multi-line string can move the buffer. The one flag
// `expect_term` decides between the two readings of "/", "?", "<", "%",
// "*", "&", "+", "-" and "."; each token sets it as its rule says. The
// keyword step lives in keywords.cpp.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chars.h"
#include "driver/driver.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "lexer/lexer_internal.h"
#include "lexer/scan.h"
#include "lexer/format.h"
#include "platform/platform.h"
#include "values/values.h"

LexState g_lex;

namespace {

// The separator script text is always read with, whatever $/ holds.
char g_newline_separator[] = "\n";

bool inside_eval() { return g_lex.in_eval || g_diag.in_eval > 0; }

// The rules of the token table: what a term-or-operator reader expects
// after the token, and whether the token lowers the pending statement line.
struct TokenRule {
  LexNext next;
  bool note_line;
};

TokenRule token_rule(int token) {
  switch (token) {
    case ')': case ']':
      return {LexNext::Operator, true};
    case ';':
      return {LexNext::Term, true};
    case '}': case INCREMENT: case DECREMENT: case END_OF_INPUT: case ERROR_TOKEN:
      return {LexNext::Same, false};
    case BAREWORD: case KW_SHIFT: case KW_SPLIT: case SCALAR_VAR: case ARRAY_LAST_INDEX: case ARRAY_VAR:
    case HASH_VAR: case GLOB_VAR: case SUBST_OP: case MATCH_OP: case LITERAL: case TRANS_OP:
      return {LexNext::Operator, true};
    case LOOP_EXIT: case LIST_FUNC: case FILE_FUNC: case FILE_FUNC_EXPR: case FILE_FUNC_EXPR2:
    case FILE_FUNC_EXPR3: case FILE_FUNC_HANDLES: case FILE_FUNC_HANDLES_EXPR3: case FUNC_NOARG:
    case FUNC_PAREN1: case FUNC_ARGS2: case FUNC_ARGS2_OR_3: case FUNC_ARGS3: case FUNC_ARGS4: case FUNC_ARGS5:
    case HASH_FUNC3: case FUNC_EXPR_LIST:
      return {LexNext::Operator, false};
    case LIST_OP:
      return {LexNext::Term, true};
    default:
      return {LexNext::Term, false};
  }
}

// Replaces the buffer's text and starts tokenising it from its first byte.
void set_buffer_text(std::string_view text) {
  scalar_set_bytes(g_lex.buffer, text.data(), static_cast<std::uint32_t>(text.size()));
  g_lex.end = g_lex.buffer->length;
  g_lex.position = g_lex.previous_start = g_lex.start_before_previous = 0;
  g_lex.list_paren = -1;
}

// Cuts the buffer's text at an offset.
void truncate_buffer(std::int32_t at) {
  if (at < g_lex.end) {
    g_lex.buffer->buffer[at] = '\0';
    g_lex.buffer->length = static_cast<StrLen>(at);
    g_lex.end = at;
  }
}

std::string script_name() {
  if (g_driver.script_is_stdin || g_driver.script_name.empty()) return "-";
  return g_driver.script_name;
}

// The script stream is closed; standard input only has its end-of-file and
// error state cleared; the preprocessor's output goes back through its pipe.
void close_script_stream() {
  IoStream* s = g_lex.stream;
  g_lex.stream = nullptr;
  if (!s) return;
  if (g_driver.preprocess) {
    io_close_command(s);
  } else if (s == g_io.standard_input) {
    s->at_eof = false;
    s->error = false;
  } else {
    io_stream_close(s);
    io_stream_free(s);
  }
}

// End of the script text: after the stream is closed, the closing text of
// -n/-p is supplied once, or ";" is returned and the buffer left empty, so
// that the next call meets the end of the input. Returns -1 to go on
// tokenising.
int end_of_file() {
  close_script_stream();
  if (g_driver.loop_n || g_driver.loop_p) {
    set_buffer_text(g_driver.loop_p ? ";}continue{print;}" : ";}");
    g_driver.loop_n = g_driver.loop_p = false;
    return -1;
  }
  set_buffer_text("");
  return lex_return_as(';', 0, LexNext::Same, false);
}

// __END__: a DATA handle, if the script names one, reads on from here.
int end_marker() {
  if (g_lex.stream) {
    if (Symbol* data = symbol_lookup("DATA", 0)) {
      if (data->holder) data->holder->string_flags |= string_flag::kUsedMore;
      IoHandle* io = symbol_io(data);
      io->in_stream = g_lex.stream;
      io->out_stream = nullptr;
      io->lines = 0;
      io->type = g_driver.preprocess ? '|' : (g_lex.stream == g_io.standard_input ? '-' : '<');
      g_lex.stream = nullptr;
    }
  }
  return end_of_file();
}

// The implicit input loop and the debugger's first statement, before the
// first script line. Under -d the value of SKUADB runs as code: -d asks for
// it explicitly.
void inject_first_line() {
  std::string text;
  if (g_driver.debugger) {
    const char* start = std::getenv("SKUADB");
    text += start ? start : "require 'skuadb.qz'";
    text += ';';
  }
  if (g_driver.loop_n || g_driver.loop_p) {
    text += "line: while (<>) {";
    if (g_driver.line_ending) text += "chop;";
    if (g_driver.autosplit) text += "@F=split(' ');";
  }
  set_buffer_text(text);
}

// A first line "#!" naming another program (and not skua) while skua runs
// under a name containing "skua": that program runs the script instead.
void hand_over_to_interpreter() {
  std::string_view line(g_lex.buffer->buffer, static_cast<std::size_t>(g_lex.end));
  if (inside_eval() || line.find("skua") != std::string_view::npos) return;
  if (g_driver.argc < 1 || !g_driver.argv || !g_driver.argv[0]) return;
  if (!std::strstr(g_driver.argv[0], "skua")) return;
  std::size_t s = 2;
  if (s < line.size() && line[s] == ' ') ++s;
  std::size_t command_start = s;
  while (s < line.size() && !is_space(static_cast<unsigned char>(line[s]))) ++s;
  std::string command(line.substr(command_start, s - command_start));
  while (s < line.size() && is_space(static_cast<unsigned char>(line[s]))) ++s;
  std::string extra;
  if (s < line.size()) {
    std::size_t extra_start = s;
    while (s < line.size() && !is_space(static_cast<unsigned char>(line[s]))) ++s;
    extra.assign(line.substr(extra_start, s - extra_start));
  }
  std::vector<char*> arguments;
  arguments.push_back(command.data());
  if (!extra.empty()) arguments.push_back(extra.data());
  for (int i = 1; i < g_driver.argc; ++i) arguments.push_back(g_driver.argv[i]);
  arguments.push_back(nullptr);
  // Everything written so far goes out before another program takes over.
  io_flush_handles();
  io_flush_all();
  plat_exec(command.c_str(), arguments.data());
  fatal_error("Can't exec %s", command.c_str());
}

// A line directive of the C preprocessor (-P): "# 12 "file" flags" or
// "# line 12 "file"". The line number and the file being compiled change.
void line_directive() {
  std::int32_t s = 1;
  while (s < g_lex.end && !is_digit(lex_at(s))) ++s;
  LineNumber number = 0;
  while (is_digit(lex_at(s))) {
    if (number < 100000000) number = number * 10 + (lex_at(s) - '0');
    ++s;
  }
  lex_set_line(number - 1);
  while (s < g_lex.end && is_space(lex_at(s))) ++s;
  std::string_view rest(g_lex.buffer->buffer + s, static_cast<std::size_t>(g_lex.end - s));
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  std::string_view name = rest;
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    std::size_t close = rest.find('"');
    name = rest.substr(0, close);
  }
  std::string file = (name.empty() || name == "<stdin>" || name == "-") ? script_name() : std::string(name);
  g_parser.compiling.file = symbol_file(file.c_str());
}

// The lines after `format NAME =`, read by the format reader, which leaves
// the position at the "." line that ends them; tokenising goes on just
// behind the ".".
int pending_format(LexNext next, bool note_line) {
  g_lex.format_pending = false;
  FormatLine* lines = read_format();
  if (lex_at(g_lex.position) == '.') ++g_lex.position;
  g_lex.previous_start = g_lex.start_before_previous = g_lex.position;
  g_lex.value.format = lines;
  return lex_return_as(FORMAT_LINES, g_lex.position, next, note_line);
}

// "#" and line feed: the rest of a script line is discarded; in an eval
// string the text goes on after the line feed (or a pending format is read
// from there). So `eval "1 # note"` puts the ";" eval appends inside the
// comment. Returns a token, or -1 to go on tokenising.
int line_end(unsigned char c) {
  std::int32_t p = g_lex.position;
  if (c == '#' && g_driver.preprocess && p == 0 && is_space(lex_at(1)) &&
      (is_digit(lex_at(2)) || std::strncmp(lex_chars() + 2, "line ", 5) == 0)) {
    line_directive();
    p = g_lex.position = 0;
  }
  if (g_lex.stream || !inside_eval()) {
    truncate_buffer(p);
    return -1;
  }
  const void* newline = std::memchr(lex_chars() + p, '\n', static_cast<std::size_t>(g_lex.end - p));
  g_lex.position = newline ? static_cast<std::int32_t>(static_cast<const char*>(newline) - lex_chars()) + 1 : g_lex.end;
  // from an eval string an operator follows the format
  if (g_lex.format_pending) return pending_format(LexNext::Operator, true);
  lex_set_line(lex_line() + 1);
  return -1;
}

// The zero byte at the end of the buffer's text: the next line, the
// injected first text, a pending format, or the end of the script.
int line_reading() {
  if (!g_lex.stream) return lex_return(END_OF_INPUT, g_lex.position);
  if (g_lex.position < g_lex.end) {
    ++g_lex.position;
    return -1;
  }
  if (g_lex.first_line) {
    g_lex.first_line = false;
    if (g_driver.loop_n || g_driver.loop_p || g_driver.debugger) {
      inject_first_line();
      return -1;
    }
  }
  if (g_lex.format_pending) return pending_format(LexNext::Term, false);
  if (!lex_next_line()) return end_of_file();
  g_lex.position = g_lex.previous_start = g_lex.start_before_previous = 0;
  if (lex_line() == 1) {
    if (lex_at(0) == '#' && lex_at(1) == '!') {
      hand_over_to_interpreter();
    } else {
      std::int32_t s = 0;
      while (s < g_lex.end && is_space(lex_at(s))) ++s;
      if (lex_at(s) == ':') ++s;
      g_lex.position = s;
    }
  }
  return -1;
}

// The word at `from` (word characters and "'", without trailing "'") into
// the name buffer; returns the offset after it.
std::int32_t read_word(std::int32_t from) {
  std::int32_t s = from;
  while (is_word(lex_at(s)) || lex_at(s) == '\'') ++s;
  while (s - from > 1 && lex_at(s - 1) == '\'') --s;
  std::int32_t n = s - from;
  if (n >= kNameBufferSize) {
    syntax_error("Identifier too long");
    n = kNameBufferSize - 1;
  }
  std::memcpy(g_lex.name, lex_chars() + from, static_cast<std::size_t>(n));
  g_lex.name[n] = '\0';
  return s;
}

// __LINE__ and __FILE__: a constant item.
int position_literal(bool line, std::int32_t after) {
  std::string text;
  if (line) {
    text = std::to_string(static_cast<long>(lex_line()));
  } else {
    text = std::string(lex_file_name());
  }
  g_lex.value.node = build_item(ArgKind::SINGLE, scalar_make(text.data(), static_cast<std::uint32_t>(text.size())));
  return lex_return(LITERAL, after);
}

// "$", "@", "%" and "*" with a name. The name buffer holds the name; a
// braced expression after "$" or "@" is rewritten into a parenthesised one
// and read again.
int variable(int token, std::int32_t p) {
  std::int32_t after = scan_variable_name(p);
  if (g_lex.reparse == -2) {
    // The message quotes the unclosed text.
    g_lex.position = after;
    syntax_error("Missing right bracket");
    g_lex.reparse = -1;
    return lex_return(ERROR_TOKEN, after);
  }
  // A sigil at the very end of the text names nothing.
  if (after <= p + 1) return lex_return(ERROR_TOKEN, after);
  if (g_lex.reparse >= 0 && (token == SCALAR_VAR || token == ARRAY_VAR)) {
    char* t = lex_chars();
    t[after - 1] = ')';
    t[p + 1] = t[p];
    t[p] = '(';
    g_lex.reparse = -1;
    g_lex.position = p;
    return -1;
  }
  g_lex.reparse = -1;
  Symbol* s = symbol_lookup(g_lex.name, lookup_flag::kCreate);
  if (token == ARRAY_VAR) symbol_array(s);
  if (token == HASH_VAR) symbol_hash(s);
  g_lex.value.symbol = s;
  return lex_return(token, after);
}

struct FileTest {
  char letter;
  Op op;
};
constexpr FileTest kFileTests[] = {
    {'r', Op::FTEREAD}, {'w', Op::FTEWRITE}, {'x', Op::FTEEXEC}, {'o', Op::FTEOWNED}, {'R', Op::FTRREAD},
    {'W', Op::FTRWRITE}, {'X', Op::FTREXEC}, {'O', Op::FTROWNED}, {'e', Op::FTIS},     {'z', Op::FTZERO},
    {'s', Op::FTSIZE},   {'f', Op::FTFILE},  {'d', Op::FTDIR},    {'l', Op::FTLINK},   {'p', Op::FTPIPE},
    {'S', Op::FTSOCK},   {'u', Op::FTSUID},  {'g', Op::FTSGID},   {'k', Op::FTSVTX},   {'b', Op::FTBLK},
    {'c', Op::FTCHR},    {'t', Op::FTTTY},   {'T', Op::FTTEXT},   {'B', Op::FTBINARY}, {'M', Op::FTMTIME},
    {'A', Op::FTATIME},  {'C', Op::FTCTIME},
};

// "-" and one letter not followed by another letter, whatever is expected.
int file_test(std::int32_t p) {
  unsigned char letter = lex_at(p + 1);
  if (!is_letter(letter) || is_letter(lex_at(p + 2))) return -1;
  for (const FileTest& t : kFileTests) {
    if (t.letter != static_cast<char>(letter)) continue;
    if (letter == 'M' || letter == 'A' || letter == 'C') symbol_lookup("\x14", lookup_flag::kCreate);
    g_lex.value.integer = static_cast<std::int32_t>(t.op);
    return lex_return(FILE_TEST, p + 2);
  }
  return -1;
}

int with_op(int token, Op op, std::int32_t after) {
  g_lex.value.integer = static_cast<std::int32_t>(op);
  return lex_return(token, after);
}

// `name(` where a term is expected, for a subroutine defined further up
// (or the one being defined, calling itself): the call `&name(`. Not after
// sort, whose following word is its comparison routine (`sort byname
// (...)`), and not for a qualified name.
bool declared_call(std::int32_t after) {
  if (!g_lex.expect_term) return false;
  if (g_lex.last_token == LIST_OP && g_lex.last_integer == static_cast<std::int32_t>(Op::SORT)) return false;
  if (lex_at(lex_skip_blanks(after)) != '(') return false;
  const char* w = g_lex.name;
  if (std::strchr(w, '\'')) return false;
  Symbol* s = symbol_lookup(w, 0);
  if (s && s->sub_slot) return true;
  if (!g_lex.sub_start_line || !g_lex.sub_name) return false;
  std::string own = g_symbols.current_package_name ? g_symbols.current_package_name : "main";
  own += '\'';
  own += w;
  return own == g_lex.sub_name;
}

// A word at `p` read by the dispatch: keywords, the scanner words, a call of
// a declared subroutine, or a BAREWORD.
int word(std::int32_t p) {
  std::int32_t after = read_word(p);
  const char* w = g_lex.name;
  switch (w[0]) {
    case 'm': case 'M':
      // The pattern scanner takes the "m" itself, or the opening delimiter.
      if (w[1] == '\'') return lex_scanned(MATCH_OP, scan_pattern, w[0] == 'm' ? p : p + 1);
      break;
    case 's': case 'S':
      if (w[1] == '\'') return lex_scanned(SUBST_OP, scan_substitution, p + 1);
      break;
    case 'y': case 'Y':
      if (w[1] == '\'') return lex_scanned(TRANS_OP, scan_transliteration, p + 1);
      break;
    default:
      break;
  }
  int token = keyword_step(p, after);
  if (token >= 0) return token;
  if (g_lex.call_word == p) {
    g_lex.call_word = -1;
    return lex_bareword(after);
  }
  if (declared_call(after)) {
    g_lex.call_word = p;
    return lex_return(AMPERSAND_CALL, p);
  }
  return lex_bareword(after);
}

// A word starting with "_": never looked up, except for the three below.
int plain_word(std::int32_t p) {
  std::int32_t after = read_word(p);
  if (lex_at(p) == '_') {
    if (std::strcmp(g_lex.name, "__LINE__") == 0) return position_literal(true, after);
    if (std::strcmp(g_lex.name, "__FILE__") == 0) return position_literal(false, after);
    if (std::strcmp(g_lex.name, "__END__") == 0) return end_marker();
  }
  return lex_bareword(after);
}

// One pass of the dispatch at the position: a token, or -1 to examine the
// (new) position again.
int dispatch() {
  // The end never lies beyond the buffer's text, whoever set it.
  if (g_lex.end > g_lex.buffer->length) g_lex.end = g_lex.buffer->length;
  const std::int32_t p = g_lex.position;
  const unsigned char c = lex_at(p);
  const unsigned char c1 = lex_at(p + 1);
  const bool term = g_lex.expect_term;
  switch (c) {
    case 0x00:
      return line_reading();
    case 0x04: case 0x1A:
      return end_of_file();
    case '\t': case '\v': case '\f': case '\r': case ' ':
      ++g_lex.position;
      return -1;
    case '\n': case '#':
      return line_end(c);
    case '!':
      if (c1 == '=') return with_op(EQ_OP, Op::NE, p + 2);
      if (c1 == '~') return lex_return(BIND_NOT_MATCH, p + 2);
      return lex_return('!', p + 1);
    case '"': case '\'': case '`':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      return lex_scanned(LITERAL, scan_number_or_quote, p);
    case '$':
      if (c1 == '#' && is_word_start(lex_at(p + 2))) {
        std::int32_t after = scan_variable_name(p + 1);
        g_lex.reparse = -1;
        g_lex.value.symbol = symbol_array(symbol_lookup(g_lex.name, lookup_flag::kCreate));
        return lex_return(ARRAY_LAST_INDEX, after);
      }
      return variable(SCALAR_VAR, p);
    case '%':
      if (term) return variable(HASH_VAR, p);
      return with_op(MUL_OP, Op::MODULO, p + 1);
    case '&': {
      if (c1 == '&') return lex_return(AND_AND, p + 2);
      if (!term) return lex_return('&', p + 1);
      std::int32_t q = lex_skip_blanks(p + 1);
      unsigned char n = lex_at(q);
      if (is_word_start(n) || n == '\'') {
        lex_chars()[q - 1] = '\\';
        return lex_return(AMPERSAND_CALL, q - 1);
      }
      return lex_return(AMPERSAND_CALL, p + 1);
    }
    case '(':
      if (p == g_lex.list_paren) {
        // The "(" of a list operator already answered: read past it.
        g_lex.list_paren = -1;
        g_lex.previous_start = g_lex.position = p + 1;
        return -1;
      }
      return lex_return('(', p + 1);
    case ',': case ':': case '[': case '^': case '~': case ';': case ')': case ']':
      return lex_return(c, p + 1);
    case '*':
      if (term) return variable(GLOB_VAR, p);
      if (c1 == '*') return lex_return(POWER, p + 2);
      return with_op(MUL_OP, Op::MULTIPLY, p + 1);
    case '+':
      if (c1 == '+') return lex_return(INCREMENT, p + 2);
      if (term) return lex_return('+', p + 1);
      return with_op(ADD_OP, Op::ADD, p + 1);
    case '-': {
      int token = file_test(p);
      if (token >= 0) return token;
      if (c1 == '-') return lex_return(DECREMENT, p + 2);
      if (term) return lex_return('-', p + 1);
      return with_op(ADD_OP, Op::SUBTRACT, p + 1);
    }
    case '.':
      if (term && is_digit(c1)) return lex_scanned(LITERAL, scan_number_or_quote, p);
      if (c1 == '.') return lex_return(RANGE_OP, p + 2);
      return with_op(ADD_OP, Op::CONCAT, p + 1);
    case '/':
      if (term) return lex_scanned(MATCH_OP, scan_pattern, p);
      return with_op(MUL_OP, Op::DIVIDE, p + 1);
    case '?':
      if (term) return lex_scanned(MATCH_OP, scan_pattern, p);
      return lex_return('?', p + 1);
    case '<':
      if (term) return lex_scanned(LITERAL, scan_number_or_quote, p);
      if (c1 == '<') return lex_return(SHIFT_LEFT, p + 2);
      if (c1 == '=' && lex_at(p + 2) == '>') return with_op(EQ_OP, Op::NCMP, p + 3);
      if (c1 == '=') return with_op(REL_OP, Op::LE, p + 2);
      return with_op(REL_OP, Op::LT, p + 1);
    case '=':
      if (c1 == '=') return with_op(EQ_OP, Op::EQ, p + 2);
      if (c1 == '~') return lex_return(BIND_MATCH, p + 2);
      return lex_return('=', p + 1);
    case '>':
      if (c1 == '>') return lex_return(SHIFT_RIGHT, p + 2);
      if (c1 == '=') return with_op(REL_OP, Op::GE, p + 2);
      return with_op(REL_OP, Op::GT, p + 1);
    case '@':
      return variable(ARRAY_VAR, p);
    case '\\':
      return lex_bareword(read_word(p + 1));
    case '_':
      return plain_word(p);
    case '{':
      g_lex.value.integer = lex_line();
      // A "{" that ends the text (as the -n/-p loop text does) stands at a
      // line end too: the first statement of the block gets its own line.
      if (is_space(c1) || c1 == '#' || (c1 == '\0' && p + 1 >= g_lex.end)) g_lex.pending_line = kNoPendingLine;
      return lex_return('{', p + 1);
    case '|':
      if (c1 == '|') return lex_return(OR_OR, p + 2);
      return lex_return('|', p + 1);
    case '}':
      return lex_return('}', p + 1);
    default:
      if (is_letter(c)) return word(p);
      emit_warning("Unrecognized character \\%03o ignored", static_cast<unsigned>(c));
      ++g_lex.position;
      return -1;
  }
}

// Reads a variable name; see scan_variable_name_in.
struct NameReader {
  const char* text;
  std::int32_t end;
  unsigned char at(std::int32_t i) const {
    return i >= 0 && i < end ? static_cast<unsigned char>(text[i]) : 0;
  }
};

}  // namespace

LineNumber lex_statement_line() {
  const Command* c = g_parser.current ? g_parser.current : &g_parser.compiling;
  return c->line;
}

std::string_view lex_statement_file() {
  const Command* c = g_parser.current ? g_parser.current : &g_parser.compiling;
  if (!c->file || !c->file->scalar_slot) return {};
  return scalar_view(c->file->scalar_slot);
}

// ---------------------------------------------------------------------------
// Shared by the lexer's files.

unsigned char lex_at(std::int32_t at) {
  if (!g_lex.buffer || !g_lex.buffer->buffer || at < 0 || at >= g_lex.end) return 0;
  return static_cast<unsigned char>(g_lex.buffer->buffer[at]);
}

char* lex_chars() { return g_lex.buffer->buffer; }

std::int32_t lex_skip_blanks(std::int32_t at) {
  while (at < g_lex.end && is_space(lex_at(at))) ++at;
  return at;
}

int lex_return_as(int token, std::int32_t after, LexNext next, bool note_line) {
  g_lex.position = after;
  if (next == LexNext::Term) g_lex.expect_term = true;
  if (next == LexNext::Operator) g_lex.expect_term = false;
  if (note_line) lex_note_line();
  return token;
}

int lex_return(int token, std::int32_t after) {
  TokenRule rule = token_rule(token);
  return lex_return_as(token, after, rule.next, rule.note_line);
}

int lex_scanned(int token, std::int32_t (*scanner)(std::int32_t at, ExprNode** node), std::int32_t at) {
  ExprNode* node = nullptr;
  std::int32_t after = scanner(at, &node);
  // A scanner may have read further lines or rewritten the buffer.
  g_lex.end = g_lex.buffer->length;
  if (!node) return lex_return(ERROR_TOKEN, after);
  g_lex.value.node = node;
  return lex_return(token, after);
}

int lex_bareword(std::int32_t after) {
  g_lex.value.text = save_text(g_lex.name);
  // After a print handle or a sort routine a term follows.
  std::int32_t s = g_lex.start_before_previous;
  while (s < g_lex.end && is_space(lex_at(s))) ++s;
  bool term = false;
  if (s < g_lex.end) {
    std::string_view rest(lex_chars() + s, static_cast<std::size_t>(g_lex.end - s));
    term = rest.substr(0, 5) == "print" || rest.substr(0, 4) == "sort";
  }
  return lex_return_as(BAREWORD, after, term ? LexNext::Term : LexNext::Operator, true);
}

// ---------------------------------------------------------------------------
// The public routines.

void lex_start(ScalarValue* buffer, IoStream* stream) {
  if (buffer && !buffer->buffer) scalar_set_string(buffer, "");
  g_lex.buffer = buffer;
  g_lex.stream = stream;
  g_lex.position = g_lex.previous_start = g_lex.start_before_previous = 0;
  g_lex.end = buffer && buffer->buffer ? buffer->length : 0;
  g_lex.expect_term = true;
  g_lex.pending_line = kNoPendingLine;
  g_lex.value = TokenValue{};
  g_lex.reparse = -1;
  g_lex.format_pending = false;
  g_lex.first_line = true;
  g_lex.list_paren = -1;
  g_lex.last_token = 0;
  g_lex.last_integer = 0;
  g_lex.call_word = -1;
  if (!g_lex.sub_name) g_lex.sub_name = save_text("main");
  g_lex.sub_start_line = 0;
  if (!g_parser.compiling.file) g_parser.compiling.file = symbol_file(script_name().c_str());
}

int next_token() {
  g_lex.start_before_previous = g_lex.previous_start;
  g_lex.previous_start = g_lex.position;
  g_lex.value = TokenValue{};
  if (!g_lex.buffer || !g_lex.buffer->buffer) return END_OF_INPUT;
  if (g_lex.list_paren >= 0 && --g_lex.list_paren_age < 0) g_lex.list_paren = -1;
  for (;;) {
    int token = dispatch();
    if (token >= 0) {
      g_lex.last_token = token;
      g_lex.last_integer = g_lex.value.integer;
      return token;
    }
  }
}

LineNumber lex_line() { return g_parser.compiling.line; }

CompileState compile_state_save() {
  CompileState s;
  s.position = g_lex.position;
  s.end = g_lex.end;
  s.previous_start = g_lex.previous_start;
  s.start_before_previous = g_lex.start_before_previous;
  s.stream = g_lex.stream;
  s.in_eval = g_lex.in_eval;
  s.expect_term = g_lex.expect_term;
  s.pending_line = g_lex.pending_line;
  s.format_pending = g_lex.format_pending;
  s.reparse = g_lex.reparse;
  s.list_paren = g_lex.list_paren;
  s.last_token = g_lex.last_token;
  s.last_integer = g_lex.last_integer;
  s.call_word = g_lex.call_word;
  s.current = g_parser.current;
  s.compiling_file = g_parser.compiling.file;
  s.compiling_line = g_parser.compiling.line;
  s.eval_root = g_parser.eval_root;
  s.error_count = g_parser.error_count;
  s.debugger = g_driver.debugger;
  return s;
}

void compile_state_restore(const CompileState& s) {
  g_lex.position = s.position;
  g_lex.end = s.end;
  g_lex.previous_start = s.previous_start;
  g_lex.start_before_previous = s.start_before_previous;
  g_lex.stream = s.stream;
  g_lex.in_eval = s.in_eval;
  g_lex.expect_term = s.expect_term;
  g_lex.pending_line = s.pending_line;
  g_lex.format_pending = s.format_pending;
  g_lex.reparse = s.reparse;
  g_lex.list_paren = s.list_paren;
  g_lex.last_token = s.last_token;
  g_lex.last_integer = s.last_integer;
  g_lex.call_word = s.call_word;
  g_parser.current = s.current;
  g_parser.compiling.file = s.compiling_file;
  g_parser.compiling.line = s.compiling_line;
  g_parser.eval_root = s.eval_root;
  g_parser.error_count = s.error_count;
  g_driver.debugger = s.debugger;
}

void lex_set_line(LineNumber line) { g_parser.compiling.line = line; }

void lex_note_line() {
  LineNumber line = lex_line();
  if (line < g_lex.pending_line) g_lex.pending_line = line;
}

std::string_view lex_file_name() {
  Symbol* file = g_parser.compiling.file;
  if (!file || !file->scalar_slot) return {};
  return scalar_view(file->scalar_slot);
}

char* lex_read_script_line(ScalarValue* into, std::uint32_t append_offset) {
  IoStream* stream = g_lex.stream;
  if (!stream || !into) return nullptr;
  char* saved_separator = g_values.separator;
  StrLen saved_length = g_values.separator_length;
  std::int32_t saved_last = g_values.separator_last;
  g_values.separator = g_newline_separator;
  g_values.separator_length = 1;
  g_values.separator_last = '\n';
  char* got = scalar_read_line(into, stream, append_offset);
  g_values.separator = saved_separator;
  g_values.separator_length = saved_length;
  g_values.separator_last = saved_last;
  if (!got) {
    if (stream->error) {
      std::string name(lex_file_name());
      fatal_error("Error reading skua script \"%s\": %s\n", name.c_str(), plat_error_text(plat_error()));
    }
    return nullptr;
  }
  StrLen n = into->length;
  if (static_cast<std::uint32_t>(n) >= append_offset + 2 && into->buffer[n - 1] == '\n' && into->buffer[n - 2] == '\r') {
    into->buffer[n - 2] = '\n';
    into->buffer[n - 1] = '\0';
    into->length = static_cast<StrLen>(n - 1);
  }
  return into->buffer;
}

bool lex_next_line() {
  lex_set_line(lex_line() + 1);
  if (!lex_read_script_line(g_lex.buffer, 0)) return false;
  g_lex.end = g_lex.buffer->length;
  g_lex.list_paren = -1;
  if (g_driver.debugger) lex_keep_debug_line(scalar_view(g_lex.buffer), lex_line());
  return true;
}

void lex_keep_debug_line(std::string_view line, LineNumber number) {
  Symbol* file = g_parser.compiling.file;
  if (!file || number < 0 || number > g_width.count_max) return;
  symbol_array(file);
  array_store(file->array_slot, static_cast<Count>(number),
              scalar_make(line.data(), static_cast<std::uint32_t>(line.size())));
}

std::int32_t scan_variable_name_in(const char* text, std::int32_t from, std::int32_t end, std::int32_t* reparse) {
  NameReader r{text, end};
  char* name = g_lex.name;
  std::int32_t n = 0;
  bool too_long = false;
  auto put = [&](unsigned char c) {
    if (n < kNameBufferSize - 1) {
      name[n++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
  };
  *reparse = -1;
  const std::int32_t start = from + 1;
  std::int32_t s = start;
  if (is_digit(r.at(s))) {
    while (is_digit(r.at(s))) ++s;
  } else {
    while (is_word(r.at(s)) || r.at(s) == '\'') ++s;
    while (s - start > 1 && r.at(s - 1) == '\'') --s;
  }
  if (s > start) {
    for (std::int32_t i = start; i < s; ++i) put(r.at(i));
  } else if (s < end) {
    // Nothing copied: the name is the next byte itself, or a braced name.
    unsigned char c = r.at(s++);
    if (c != '{') {
      put(c);
    } else {
      std::int32_t depth = 1;
      const std::int32_t first = s;
      while (depth > 0 && s < end) {
        unsigned char b = r.at(s);
        if (*reparse < 0 && (s == first || is_word(b))) {
          put(b);
        } else if (*reparse < 0) {
          *reparse = s;
        }
        if (b == '{') {
          ++depth;
        } else if (b == '}') {
          --depth;
          if (s == *reparse) *reparse = -1;
        }
        ++s;
      }
      if (depth > 0) *reparse = -2;
    }
  }
  name[n] = '\0';
  if (n == 1 && name[0] == '^') {
    unsigned char next = r.at(s);
    if (is_upper(next) || next == '[' || next == '\\' || next == ']' || next == '^' || next == '_' || next == '?') {
      name[0] = static_cast<char>(next ^ 0x40);
      ++s;
    }
  }
  if (too_long) syntax_error("Identifier too long");
  return s;
}

std::int32_t scan_variable_name(std::int32_t from) {
  if (!g_lex.buffer || !g_lex.buffer->buffer) {
    g_lex.name[0] = '\0';
    g_lex.reparse = -1;
    return from;
  }
  return scan_variable_name_in(g_lex.buffer->buffer, from, g_lex.end, &g_lex.reparse);
}
