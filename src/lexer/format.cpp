// lexer/format.cpp: the compile side of formats: reading a format's lines
// from the script stream or an eval text into a FormatLine chain (picture
// lines split into literal text and fields, values lines kept as text for
// parse_list), parsing a values line at first use, binding a chain to a
// symbol's format slot, freeing, and the printable form for tests.
#include "chars.h"
#include "lexer/format.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "lexer/lexer.h"
#include "lexer/interp.h"
#include "lexer/lexer_internal.h"
#include "parser/parser.h"
#include "values/values.h"

namespace {

// Whether the byte at `at` and the one after it are a double-byte character.
bool is_pair(const std::string& line, std::size_t at) {
  return sjis_is_lead(static_cast<unsigned char>(line[at])) && at + 1 < line.size() && line[at + 1] != '\n';
}

// The lines of a format: from the script stream one line at a time (the
// current-line buffer holds it), or from the eval text from `next` on.
struct LineReader {
  std::int32_t next = 0;  // eval text: the offset of the next unread line
  std::string line;       // the line just read, newline included

  // The lexer's positions go to the start of the line just read, so that a
  // message reported on it quotes no stale token text.
  bool read() {
    if (g_lex.stream) {
      if (!lex_next_line()) {
        scalar_set_bytes(g_lex.buffer, "", 0);
        g_lex.end = 0;
        g_lex.position = g_lex.previous_start = g_lex.start_before_previous = 0;
        return false;
      }
      g_lex.position = g_lex.previous_start = g_lex.start_before_previous = 0;
      line.assign(g_lex.buffer->buffer, static_cast<std::size_t>(g_lex.end));
      return true;
    }
    if (next >= g_lex.end) {
      // nothing is read again: tokenising resumes at the end of the text
      g_lex.position = g_lex.previous_start = g_lex.start_before_previous = g_lex.end;
      return false;
    }
    const char* text = lex_chars();
    const void* newline = std::memchr(text + next, '\n', static_cast<std::size_t>(g_lex.end - next));
    std::int32_t after = newline ? static_cast<std::int32_t>(static_cast<const char*>(newline) - text) + 1 : g_lex.end;
    line.assign(text + next, static_cast<std::size_t>(after - next));
    g_lex.position = g_lex.previous_start = g_lex.start_before_previous = next;
    next = after;
    lex_set_line(lex_line() + 1);
    return true;
  }

  // "." with only blanks or tabs after it, up to the newline (or the end of
  // the text).
  bool at_end_line() const {
    if (line.empty() || line[0] != '.') return false;
    std::size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i == line.size() || (line[i] == '\n' && i + 1 == line.size());
  }
  bool at_comment() const { return !line.empty() && line[0] == '#'; }
};

// A length as the count the records keep, at most the mode's highest count
// (a line is never longer).
Count to_count(std::size_t n) { return clamp_count(static_cast<std::int64_t>(n)); }

char* owned_text(const char* bytes, std::size_t n) {
  char* text = static_cast<char*>(mem_alloc(n + 1));
  if (n) std::memcpy(text, bytes, n);
  text[n] = '\0';
  return text;
}

FormatLine* new_element(const std::string& line, std::size_t from, std::size_t to) {
  auto* e = static_cast<FormatLine*>(mem_alloc(sizeof(FormatLine)));
  *e = FormatLine{};
  e->literal = owned_text(line.data() + from, to - from);
  e->literal_length = to_count(to - from);
  return e;
}

// Walks one picture line into elements appended at *tail; returns the first
// field element (null when the line has no field). The line's "~"s become
// blanks.
FormatLine* read_picture(std::string& line, FormatLine**& tail) {
  FormatLine* first_field = nullptr;
  std::uint8_t line_flags = 0;
  bool after_lines_field = false;  // the rest of a line after @* is not printed
  std::size_t at = 0;
  const std::size_t n = line.size();
  for (;;) {
    std::size_t start = at;
    while (at < n && line[at] != '@' && line[at] != '^') {
      if (line[at] == '~') {
        line[at] = ' ';
        line_flags |= format_flag::kSuppressBlank;
        if (at + 1 < n && line[at + 1] == '~') {
          line[at + 1] = ' ';
          line_flags |= format_flag::kRepeat;
          ++at;
        }
      } else if (is_pair(line, at)) {
        ++at;
      }
      ++at;
    }
    FormatLine* e = new_element(line, after_lines_field ? at : start, at);
    *tail = e;
    tail = &e->next;
    if (at >= n) {
      e->kind = format_kind::kNone;
      e->flags = line_flags;
      return first_field;
    }
    if (!first_field) first_field = e;
    after_lines_field = false;
    const std::size_t field = at;
    if (line[at] == '^') e->flags |= format_flag::kChop;
    ++at;
    char c = at < n ? line[at] : '\0';
    auto run_of = [&](char same) {
      while (at < n && line[at] == same) ++at;
    };
    auto hashes = [&]() {
      std::size_t from = at;
      run_of('#');
      return at - from;
    };
    if (c == '<' || c == '>' || c == '|') {
      e->kind = c == '<' ? format_kind::kLeft : c == '>' ? format_kind::kRight : format_kind::kCentre;
      run_of(c);
    } else if (c == '*') {
      e->kind = format_kind::kLines;
      ++at;
      after_lines_field = true;
    } else if (c == '#' || (c == '.' && !(at + 1 < n && line[at + 1] == '.'))) {
      e->kind = format_kind::kNumeric;
      hashes();
      if (at < n && line[at] == '.') {
        ++at;
        e->decimals = to_count(hashes());
        e->flags |= format_flag::kDecimalPoint;
      }
    } else {
      e->kind = format_kind::kLeft;
    }
    if ((e->flags & format_flag::kChop) && at < n && line[at] == '.') {
      e->flags |= format_flag::kEllipsis;
      run_of('.');
    }
    e->size = to_count(at - field);
  }
}

// The values line as parse_list takes it: "(" line ",$$);" when it is
// already a comma list (or fills a single field), otherwise the older
// blank-separated list of variables and quoted texts joined by commas.
std::string values_text(const std::string& line, int fields) {
  std::string out = "(";
  if (fields == 1 || line.find(',') != std::string::npos) {
    out += line;
    out += ",$$);";
    return out;
  }
  const std::size_t n = line.size();
  std::size_t at = 0;
  while (at < n && is_space(static_cast<unsigned char>(line[at]))) ++at;
  auto separate_if_item_follows = [&]() {
    if (at < n && (line[at] == '$' || line[at] == '\'' || line[at] == '"')) out += ',';
  };
  while (at < n) {
    unsigned char c = static_cast<unsigned char>(line[at]);
    if (is_space(c) || c == ';') {
      while (at < n && (is_space(static_cast<unsigned char>(line[at])) || line[at] == ';')) ++at;
      out += ',';
    } else if (c == '$') {
      std::int32_t reparse = -1;
      std::int32_t after = scan_variable_name_in(line.c_str(), static_cast<std::int32_t>(at),
                                                 static_cast<std::int32_t>(n), &reparse);
      if (after <= static_cast<std::int32_t>(at)) after = static_cast<std::int32_t>(at) + 1;
      out.append(line, at, static_cast<std::size_t>(after) - at);
      at = static_cast<std::size_t>(after);
      separate_if_item_follows();
    } else if (c == '\'' || c == '"') {
      std::size_t from = at++;
      while (at < n && static_cast<unsigned char>(line[at]) != c) {
        if (line[at] == '\\' && at + 1 < n) {
          ++at;
        } else if (is_pair(line, at)) {
          ++at;
        }
        ++at;
      }
      if (at < n) ++at;
      out.append(line, from, at - from);
      separate_if_item_follows();
    } else {
      syntax_error("Please use commas to separate fields");
      at += is_pair(line, at) ? 2 : 1;
    }
  }
  if (out.back() != ',' && out.back() != '(') out += ',';
  out += "$$);";
  return out;
}

// The values line a prepare_values is working on, and the line number it
// changed: put back however the parse ends.
struct ValuesGuard {
  Command* statement = g_parser.current ? g_parser.current : &g_parser.compiling;
  LineNumber line = statement->line;
  Count level = save_level();
  ScalarValue* text = nullptr;
  ExprNode* list = nullptr;
  ~ValuesGuard() {
    if (save_level() > level) restorelist(level);
    statement->line = line;
    if (list) tree_free(list);
    if (text) scalar_free(text);
  }
};

// A ^ field's value in assignable form: a scalar variable, an element with
// a constant subscript, or an expression; an element reached through an
// expression is fetched as the element itself, so chopping changes it.
void chop_lvalue(ExprNode* item) {
  ExprArg& a = node_arg(item, 1);
  switch (arg_kind(a)) {
    case ArgKind::STAB:
      arg_set_kind(a, ArgKind::LVAL);
      return;
    case ArgKind::ARYSTAB:
      arg_set_kind(a, ArgKind::LARYSTAB);
      return;
    case ArgKind::EXPR:
      if (ExprNode* sub = a.payload.node) {
        if (node_op(sub) == Op::AELEM) node_set_op(sub, Op::LAELEM);
        if (node_op(sub) == Op::HELEM) node_set_op(sub, Op::LHELEM);
      }
      arg_set_kind(a, ArgKind::LEXPR);
      return;
    default:
      fatal_error("^ field requires scalar lvalue");
  }
}

void append_escaped(std::string& out, const char* text, std::size_t n) {
  out += '"';
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

FormatLine* read_format() {
  FormatLine* head = nullptr;
  FormatLine** tail = &head;
  LineReader reader;
  reader.next = g_lex.position;
  for (;;) {
    if (!reader.read()) {
      syntax_error("Format not terminated");
      return head;
    }
    if (reader.at_end_line()) return head;
    if (reader.at_comment()) continue;
    FormatLine* first_field = read_picture(reader.line, tail);
    if (!first_field) continue;
    int fields = 0;
    for (FormatLine* e = first_field; e; e = e->next) {
      if (e->kind != format_kind::kNone) ++fields;
    }
    do {
      if (!reader.read()) {
        syntax_error("Format not terminated");
        return head;
      }
    } while (reader.at_comment());
    if (reader.at_end_line()) {
      syntax_error("Missing values line");
      return head;
    }
    std::string text = values_text(reader.line, fields);
    ScalarValue* values = scalar_make(text.data(), static_cast<std::uint32_t>(text.size()));
    values->carrier = g_symbols.current_package;
    first_field->unparsed = values;
    first_field->values_line = lex_line();
  }
}

void prepare_values(FormatLine* first) {
  if (!first || !first->unparsed) return;
  ValuesGuard guard;
  guard.statement->line = first->values_line;
  save_current_package();
  g_symbols.current_package = static_cast<SymbolTable*>(first->unparsed->carrier);
  guard.list = parse_list(first->unparsed);
  restorelist(guard.level);
  if (!guard.list) return;  // no grammar installed
  // Every field's expression is built and checked before any is attached:
  // a failure leaves the picture line as it was, so the next write reports
  // it again instead of printing with part of the fields filled.
  ExprNode* list = guard.list;
  std::vector<ExprNode*> items;
  struct ItemsGuard {
    std::vector<ExprNode*>& items;
    bool keep = false;
    ~ItemsGuard() {
      if (!keep)
        for (ExprNode* item : items) tree_free(item);
    }
  } items_guard{items};
  FormatLine* field = first;
  const Count elements = node_count(list);
  for (Count i = 1; i < elements; ++i) {
    if (!field || field->kind == format_kind::kNone) fatal_error("Too many field values");
    ensure_subnode(list, i);
    ExprArg& slot = node_arg(list, i);
    ExprNode* element = slot.payload.node;
    slot.payload.any = nullptr;
    slot.kind = static_cast<std::uint16_t>(ArgKind::A_NULL);
    items.push_back(build_op(Op::ITEM, 1, element));
    if (field->flags & format_flag::kChop) chop_lvalue(items.back());
    field = field->next;
  }
  if (field && field->kind != format_kind::kNone) fatal_error("Not enough field values");
  field = first;
  for (ExprNode* item : items) {
    field->expression = item;
    field = field->next;
  }
  items_guard.keep = true;
  guard.text = first->unparsed;  // freed with the list
  first->unparsed = nullptr;
}

void format_free(FormatLine* lines) {
  while (lines) {
    FormatLine* next = lines->next;
    if (lines->expression) tree_free(lines->expression);
    if (lines->unparsed) scalar_free(lines->unparsed);
    mem_free(lines->literal);
    mem_free(lines);
    lines = next;
  }
}

void format_release(FormatDef* format) {
  if (!format) return;
  if (format->users > 0) {
    format->retired = true;
    return;
  }
  format_free(format->lines);
  mem_free(format);
}

void format_define(Symbol* symbol, FormatLine* lines) {
  if (!symbol) {
    format_free(lines);
    return;
  }
  format_release(symbol->format_slot);
  symbol->format_slot = nullptr;
  if (!lines) return;
  auto* def = static_cast<FormatDef*>(mem_alloc(sizeof(FormatDef)));
  *def = FormatDef{};
  def->lines = lines;
  symbol->format_slot = def;
}

std::string format_dump(const FormatLine* lines) {
  static const char* const kKinds[] = {"end", "left", "right", "centre", "lines", "numeric"};
  std::string out;
  for (const FormatLine* e = lines; e; e = e->next) {
    append_escaped(out, e->literal ? e->literal : "", static_cast<std::size_t>(e->literal_length));
    out += ' ';
    out += e->kind <= format_kind::kNumeric ? kKinds[e->kind] : "?";
    if (e->kind != format_kind::kNone) {
      out += ' ' + std::to_string(e->size);
      if (e->kind == format_kind::kNumeric) out += '.' + std::to_string(e->decimals);
    }
    if (e->flags) {
      out += " /";
      if (e->flags & format_flag::kChop) out += 'c';
      if (e->flags & format_flag::kSuppressBlank) out += 's';
      if (e->flags & format_flag::kEllipsis) out += 'e';
      if (e->flags & format_flag::kRepeat) out += 'r';
      if (e->flags & format_flag::kDecimalPoint) out += 'd';
    }
    if (e->unparsed) {
      out += " values " + std::to_string(e->values_line) + ' ';
      std::string_view v = scalar_view(e->unparsed);
      append_escaped(out, v.data(), v.size());
    }
    out += '\n';
  }
  return out;
}
