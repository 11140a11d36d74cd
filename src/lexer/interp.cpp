// lexer/interp.cpp: interpolated strings: compiling a text into a template
// and one list expression, splicing the list's values into the template at
// run time with the case escapes, and the list parser shared with formats.
//
// Compilation happens at the first interpolation and is final: whether
// "@name" is an array, whether a "[" or "{" after a name is a subscript, are
// decided by the symbols that exist at that moment. A "$" in a template is
// always part of a marker; every literal "$" is written as "$b$", so no
// value, no literal run and no trailing "$cE" can form a marker by accident.
// Values are appended as they are and never scanned again.
//
// Every walk is Shift-JIS aware: the second byte of a double-byte character
// is never a sigil, a backslash, a bracket, a quote or a marker.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "chars.h"
#include "driver/driver.h"
#include "exec/exec.h"
#include "lexer/lexer.h"
#include "lexer/interp.h"
#include "lexer/lexer_internal.h"
#include "parser/parser.h"
#include "values/values.h"

InterpState g_interp;

namespace {

using Byte = unsigned char;

constexpr char kHex[] = "0123456789abcdef";

// A byte of a set; the zero byte belongs to none.
bool in_set(unsigned c, const char* set) { return c != 0 && std::strchr(set, static_cast<int>(c)) != nullptr; }

void cat(ScalarValue* s, const char* bytes, std::int32_t n) {
  if (n > 0) scalar_cat_bytes(s, bytes, static_cast<std::uint32_t>(n));
}
void cat(ScalarValue* s, const char* text) { cat(s, text, static_cast<std::int32_t>(std::strlen(text))); }
void cat_byte(ScalarValue* s, unsigned c) {
  char b = static_cast<char>(c);
  scalar_cat_bytes(s, &b, 1);
}

// Appends the literal run [from, to) of `text` to the template; each "$"
// becomes the literal marker "$b$".
void flush_run(ScalarValue* tmpl, const Byte* text, std::int32_t from, std::int32_t to) {
  std::int32_t start = from;
  std::int32_t i = from;
  while (i < to) {
    if (sjis_is_lead(text[i]) && i + 1 < to) {
      i += 2;
      continue;
    }
    if (text[i] == '$') {
      cat(tmpl, reinterpret_cast<const char*>(text) + start, i - start);
      cat(tmpl, "$b$");
      start = i + 1;
    }
    ++i;
  }
  cat(tmpl, reinterpret_cast<const char*>(text) + start, to - start);
}

// The closing quote of a quoted text inside a subscript, the text starting
// at `from`: a backslash before the quote makes the quote part of the text,
// a doubled backslash does not. -1 when the text does not close.
std::int32_t quote_end(const Byte* text, std::int32_t n, std::int32_t from, Byte quote) {
  std::int32_t k = from;
  while (k < n) {
    Byte c = text[k];
    if (sjis_is_lead(c) && k + 1 < n) {
      k += 2;
    } else if (c == '\\' && k + 1 < n && (text[k + 1] == quote || text[k + 1] == '\\')) {
      k += 2;
    } else if (c == quote) {
      return k;
    } else {
      ++k;
    }
  }
  return -1;
}

// The offset of the bracket that closes the subscript opened at `open`.
// "[" and "{" count up, "]" and "}" down; a "[" or "]" right after "$" is a
// variable name, and quoted texts are skipped.
std::int32_t subscript_close(const Byte* text, std::int32_t n, std::int32_t open) {
  int depth = 0;
  unsigned previous = 0;
  std::int32_t j = open;
  while (j < n) {
    Byte c = text[j];
    if (sjis_is_lead(c) && j + 1 < n) {
      j += 2;
      previous = 0;
      continue;
    }
    bool after_dollar = previous == '$';
    if ((c == '[' && !after_dollar) || c == '{') {
      ++depth;
    } else if ((c == ']' && !after_dollar) || c == '}') {
      if (--depth == 0) return j;
    } else if ((c == '\'' || c == '"') && !after_dollar) {
      j = quote_end(text, n, j + 1, c);
      if (j < 0) fatal_error("Unterminated string");
    }
    previous = c;
    ++j;
  }
  fatal_error("Unmatched brackets in string");
}

// "{" digits "}" or "{" digit "," digits "}": a repetition count in a
// pattern, not a hash subscript.
bool is_repetition_count(const Byte* text, std::int32_t open, std::int32_t close) {
  std::int32_t k = open + 1;
  if (k >= close || !is_digit(text[k])) return false;
  while (k < close && is_digit(text[k])) ++k;
  if (k == close) return true;
  if (text[k] != ',' || k - (open + 1) != 1) return false;
  ++k;
  if (k >= close || !is_digit(text[k])) return false;
  while (k < close && is_digit(text[k])) ++k;
  return k == close;
}

// The case-escape regions of one interpolation.
struct CaseState {
  std::int32_t region = -1;  // where the current region began in the destination; -1: none
  bool upper_region = false;
  bool lower_region = false;
  bool upper_next = false;
  bool lower_next = false;
};

void case_escape(CaseState& st, ScalarValue* d, unsigned letter) {
  // a region with text in it takes its pending changes
  if (st.region >= 0 && d->length > st.region) {
    char* start = d->buffer + st.region;
    char* end = d->buffer + d->length;
    if (st.lower_region) {
      sjis_lower_range(start, end);
    } else if (st.upper_region) {
      sjis_upper_range(start, end);
    }
    if (st.upper_next) {
      sjis_upper_range(start, start + 1);
    } else if (st.lower_next) {
      sjis_lower_range(start, start + 1);
    }
    st.upper_next = false;
    st.lower_next = false;
  }
  st.region = d->length;
  switch (letter) {
    case 'E':
      st = CaseState{};
      break;
    case 'L':
      st.lower_region = true;
      st.upper_region = false;
      break;
    case 'U':
      st.upper_region = true;
      st.lower_region = false;
      break;
    case 'l':
      st.lower_next = true;
      st.upper_next = false;
      break;
    case 'u':
      st.upper_next = true;
      st.lower_next = false;
      break;
    default:
      break;
  }
}

// What parse_list changes while the grammar runs, put back on every path:
// the compile state, and the eval protection of the parse.
struct ParseListGuard {
  CompileState saved = compile_state_save();
  int in_eval = g_diag.in_eval;
  Count entry = -1;  // the "_EVAL_" entry, -1 while none is pushed
  bool restored = false;

  void restore() {
    if (restored) return;
    restored = true;
    compile_state_restore(saved);
    g_diag.in_eval = in_eval;
    if (entry >= 0) g_interp.eval_entry_pop(entry);
    entry = -1;
  }
  ParseListGuard() = default;
  ParseListGuard(const ParseListGuard&) = delete;
  ParseListGuard& operator=(const ParseListGuard&) = delete;
  ~ParseListGuard() { restore(); }
};

}  // namespace

int interp_weigh_subscript(const char* text, StrLen length, std::int32_t open, std::int32_t close) {
  const auto* u = reinterpret_cast<const Byte*>(text);
  const std::int32_t start = open + 1;
  const std::int32_t end = close < length ? close : length;
  int weight = 2;
  int seen[256] = {};

  if (start < end) {
    unsigned first = u[start];
    if (first == '^') {
      weight += 150;
    } else if (first == '$') {
      weight -= 3;
    } else if (is_digit(first)) {
      if (end - start == 1) {
        weight -= 100;
      } else if (end - start == 2 && is_digit(u[start + 1])) {
        weight -= 10;
      }
    }
  }

  // At the last byte the "next byte" is the closing bracket itself, which
  // is what the comparisons of "-" see; "the end" tests use the offset.
  unsigned previous = 0;
  std::int32_t i = start;
  while (i < end) {
    unsigned c = u[i];
    bool has_next = i + 1 < end;
    unsigned next = i + 1 < length ? u[i + 1] : 0;
    unsigned counted = c;
    std::int32_t step = i + 1;
    if (c == '$' || c == '&') {
      weight -= 10 * seen[c];
      if (has_next && is_word(next)) {
        std::int32_t reparse = -1;
        std::int32_t after = scan_variable_name_in(text, i, end, &reparse);
        weight -= symbol_lookup(g_lex.name, 0) ? 100 : 10;
        // the byte right after the name is not examined
        step = after + 1;
      } else if (c == '$' && has_next && in_set(next, "[#!%*<>()-=")) {
        bool at_end = i + 2 >= end;
        weight -= (at_end || in_set(u[i + 2], "])} =")) ? 10 : 1;
      }
    } else if (c == '\\') {
      counted = 254;
      if (!has_next) {
        weight += 100;
      } else if (next == 'w' || next == 'd' || next == 's') {
        weight += 100;
      } else if (seen[static_cast<Byte>('\'')] || seen[static_cast<Byte>('"')]) {
        weight += 1;
      } else if (in_set(next, "rnftb")) {
        weight += 40;
      } else if (is_digit(next)) {
        weight += 40;
        while (step < end && is_digit(u[step])) ++step;
      }
    } else {
      if (c == '-') {
        if ((has_next && previous < next) || next == '\\') {
          if (previous == 0 || in_set(previous, "aA01! ")) weight += 30;
          if (!has_next || in_set(next, "zZ79~")) weight += 30;
        } else {
          weight -= 1;
        }
      }
      if (is_letter(c) && has_next && is_letter(next)) {
        // a word as the lexer reads it; a keyword or operator word says
        // "expression"
        std::int32_t j = i;
        while (j < end && (is_word(u[j]) || u[j] == '\'')) ++j;
        while (j - i > 1 && u[j - 1] == '\'') --j;
        if (keyword_classify(std::string_view(text + i, static_cast<std::size_t>(j - i)), true)) weight -= 150;
        step = j + 1;
      }
      if (c == previous + 1) weight += 5;
      weight -= seen[c];
    }
    ++seen[counted];
    previous = counted;
    i = step;
  }
  return weight;
}

void interp_compile_text(const char* text, StrLen length, ScalarValue* tmpl, ScalarValue* expr) {
  const auto* u = reinterpret_cast<const Byte*>(text);
  const std::int32_t n = length;
  const char* stoppers = g_interp.stoppers ? g_interp.stoppers : "";
  const bool pattern = *stoppers != 0;
  scalar_set_bytes(tmpl, "", 0);
  scalar_set_bytes(expr, "", 0);
  bool needs_final_escape = false;

  std::int32_t t = 0;  // start of the pending literal run
  std::int32_t i = 0;
  while (i < n) {
    Byte c = u[i];
    if (sjis_is_lead(c) && i + 1 < n) {
      i += 2;
      continue;
    }

    // an escape the quote scanner kept for us
    if (c == '\\' && i + 1 < n && in_set(u[i + 1], "$@[{\\]}lLuUE")) {
      flush_run(tmpl, u, t, i);
      Byte e = u[i + 1];
      if (is_letter(e)) {
        cat(tmpl, "$c");
        if (e != 'E') needs_final_escape = true;
      } else {
        if (pattern) {
          if (e == '$') {
            // "\$" stays escaped only where "$" would be the anchor
            if (i + 2 >= n || in_set(u[i + 2], stoppers)) cat(tmpl, "\\");
          } else if (e != '@') {
            cat(tmpl, "\\");
          }
        }
        cat(tmpl, "$b");
      }
      cat_byte(tmpl, e);
      i += 2;
      t = i;
      continue;
    }

    // the end-of-line anchor of a pattern before "|" or ")"
    if (c == '$' && i + 1 < n && pattern && in_set(u[i + 1], stoppers)) {
      flush_run(tmpl, u, t, i);
      cat(tmpl, "$b$");
      cat_byte(tmpl, u[i + 1]);
      i += 2;
      t = i;
      continue;
    }

    if ((c == '$' || c == '@') && i + 1 < n) {
      std::int32_t sigil = i;
      std::int32_t p = i;
      if (c == '$' && u[i + 1] == '#' && i + 2 < n && is_word_start(u[i + 2])) p = i + 1;
      std::int32_t reparse = -1;
      std::int32_t after = scan_variable_name_in(text, p, n, &reparse);
      char name[kNameBufferSize];
      std::size_t name_length = strnlen(g_lex.name, sizeof name - 1);
      std::memcpy(name, g_lex.name, name_length);
      name[name_length] = '\0';
      if (name[0] == '\0' || after <= p) {
        // nothing names a variable here: the sigil is a literal byte
        ++i;
        continue;
      }
      bool braced = u[p + 1] == '{' && reparse != -2;
      if (c == '@') {
        Symbol* s = symbol_lookup(name, 0);
        bool hash_follows = after < n && u[after] == '{';
        if (!s || (hash_follows ? s->hash_slot == nullptr : s->array_slot == nullptr)) {
          // no such array: the "@" is literal and the name is ordinary text
          ++i;
          continue;
        }
      }
      flush_run(tmpl, u, t, sigil);
      cat(tmpl, "$a");
      cat(expr, ",");

      std::int32_t reference_end = after;
      if (!braced && after < n && (u[after] == '[' || u[after] == '{')) {
        Symbol* s = symbol_lookup(name, 0);
        bool bracket = u[after] == '[';
        if (s && (bracket ? s->array_slot != nullptr : s->hash_slot != nullptr)) {
          std::int32_t close = subscript_close(u, n, after);
          bool taken = true;
          if (pattern) {
            taken = bracket ? interp_weigh_subscript(text, length, after, close) < 0
                            : !is_repetition_count(u, after, close);
          }
          if (taken) reference_end = close + 1;
        }
      }

      if (c == '@') cat(expr, "join($\",");
      if (braced) {
        std::int32_t inside = p + 2;
        std::int32_t inside_end = after;
        if (inside_end > inside && u[inside_end - 1] == '}') --inside_end;
        cat_byte(expr, c);
        cat(expr, text + inside, inside_end - inside);
      } else {
        cat(expr, text + sigil, reference_end - sigil);
      }
      if (c == '@') cat(expr, ")");
      i = reference_end;
      t = i;
      continue;
    }
    ++i;
  }
  flush_run(tmpl, u, t, n);
  if (needs_final_escape) cat(tmpl, "$cE");
  if (expr->length > 0) {
    expr->buffer[0] = '(';
    cat(expr, ",$$);");
  }
}

void compile_interpolation(ScalarValue* source) {
  if (source == &undefined_scalar) return;
  std::string_view text = scalar_view(source);
  ScalarValue* tmpl = scalar_new(0);
  ScalarValue* expr = scalar_new(0);
  ExprNode* list = nullptr;
  try {
    interp_compile_text(text.data(), static_cast<StrLen>(text.size()), tmpl, expr);
    if (expr->length > 0) list = parse_list(expr);
  } catch (...) {
    scalar_free(tmpl);
    scalar_free(expr);
    throw;
  }
  if (list) {
    // drop the "$$" that only made the text a list of any length
    Count last = node_count(list);
    if (last > 0) {
      ExprArg& filler = node_arg(list, last);
      if (arg_kind(filler) == ArgKind::EXPR && filler.payload.node) tree_free(filler.payload.node);
      filler.payload.any = nullptr;
      filler.kind = static_cast<std::uint16_t>(ArgKind::A_NULL);
      list->header.length = static_cast<Count>(last - 1);
    }
  }
  scalar_set_bytes(source, tmpl->buffer, tmpl->length);
  source->number_valid = 0;
  source->carrier = list;
  source->string_flags = static_cast<std::uint8_t>(source->string_flags | string_flag::kInterpolation);
  scalar_free(tmpl);
  scalar_free(expr);
}

ExprNode* parse_list(ScalarValue* text) {
  ParseListGuard guard;

  g_driver.debugger = false;
  if (!g_lex.buffer) g_lex.buffer = scalar_new(0);
  std::string_view source = scalar_view(text);
  scalar_set_bytes(g_lex.buffer, source.data(), static_cast<std::uint32_t>(source.size()));
  g_lex.position = 0;
  g_lex.previous_start = 0;
  g_lex.start_before_previous = 0;
  g_lex.end = g_lex.buffer->length;
  g_lex.stream = nullptr;
  g_lex.in_eval = true;
  ++g_diag.in_eval;

  guard.entry = g_interp.eval_entry_push();
  g_parser.error_count = 0;
  if (Command* statement = guard.saved.current) {
    g_parser.compiling.line = statement->line;
    g_parser.compiling.file = statement->file;
  }
  g_parser.current = &g_parser.compiling;
  g_parser.eval_root = nullptr;

  int status = 0;
  try {
    status = g_interp.parse_list_hook();
  } catch (const EvalUnwind& unwind) {
    if (guard.entry < 0 || unwind.entry != guard.entry) throw;
    // report the failed parse again outside, with its text unchanged
    guard.restore();
    Symbol* at = symbol_lookup("@", 0);
    std::string message(at && at->scalar_slot ? scalar_view(at->scalar_slot) : std::string_view());
    fatal_error_text(message);
  }
  Command* root = g_parser.eval_root;
  int errors = g_parser.error_count;
  guard.restore();

  if (status != 0 || errors != 0) fatal_error("Invalid component in string or format");
  // a plain expression statement keeps its expression as its condition
  ExprNode** place = nullptr;
  if (root && root->kind == StmtKind::S_EXPR) place = root->part2.expr ? &root->part2.expr : &root->condition;
  ExprNode* list = place ? *place : nullptr;
  if (!root || root->next || !list || node_op(list) != Op::LIST) {
    fatal_error("panic: error in parselist %d %x %d", root ? static_cast<int>(root->kind) : 0,
                root ? static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(root->next)) : 0u,
                list ? static_cast<int>(node_op(list)) : -1);
  }
  *place = nullptr;
  stmt_list_free(root);
  return list;
}

void interp_fill(ScalarValue* d, const char* tmpl, StrLen length, InterpValues values) {
  const auto* u = reinterpret_cast<const Byte*>(tmpl);
  const std::int32_t n = length;
  scalar_set_bytes(d, "", 0);
  CaseState st;
  Count next_value = 0;
  std::int32_t run = 0;
  std::int32_t i = 0;
  while (i < n) {
    Byte c = u[i];
    if (sjis_is_lead(c) && i + 1 < n) {
      i += 2;
      continue;
    }
    if (c != '$' || i + 1 >= n) {
      ++i;
      continue;
    }
    cat(d, tmpl + run, i - run);
    switch (u[i + 1]) {
      case 'a':
        if (next_value < values.count) scalar_cat_scalar(d, values.items[next_value]);
        ++next_value;
        i += 2;
        break;
      case 'b':
        if (i + 2 < n) cat_byte(d, u[i + 2]);
        i += 3;
        break;
      case 'c':
        case_escape(st, d, i + 2 < n ? u[i + 2] : 0);
        i += 3;
        break;
      default:
        fatal_error("panic: unknown interp cookie\n");
    }
    if (i > n) i = n;
    run = i;
  }
  cat(d, tmpl + run, n - run);
}

ScalarValue* interpolate(ScalarValue* destination, ScalarValue* source, Count base) {
  if (destination == &undefined_scalar) return nullptr;
  if (!(source->string_flags & string_flag::kInterpolation)) {
    // names resolve in the package of the statement being executed
    Count level = save_level();
    save_current_package();
    Command* statement = g_parser.current;
    if (statement && statement->package) {
      g_symbols.current_package = statement->package;
      if (statement->package->package_name) g_symbols.current_package_name = statement->package->package_name;
    }
    compile_interpolation(source);
    if (save_level() > level) restorelist(level);
    if (!(source->string_flags & string_flag::kInterpolation)) return nullptr;
  }
  InterpValues values;
  if (source->carrier) {
    values = g_interp.evaluate_list_hook(static_cast<ExprNode*>(source->carrier), base);
  }
  interp_fill(destination, source->buffer, source->length, values);
  return destination;
}

std::string interp_dump(const ScalarValue* compiled) {
  std::string out;
  for (StrLen i = 0; compiled->buffer && i < compiled->length; ++i) {
    auto c = static_cast<Byte>(compiled->buffer[i]);
    if (c >= ' ' && c <= '~') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if ((compiled->string_flags & string_flag::kInterpolation) && compiled->carrier) out += " +list";
  return out;
}
