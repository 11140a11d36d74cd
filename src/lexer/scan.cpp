// lexer/scan.cpp: the scanners for numbers, quoted texts, input expressions,
// here-documents, match patterns, substitutions and transliterations.
//
// Every scanner works on the lexer's buffer through offsets. A quoted text
// or a here-document may read further script lines, which replaces the
// buffer's text, so no pointer into the buffer is kept across a read; the
// text collected so far lives in its own scalar. Script lines are always
// read with "\n" as the separator, whatever $/ holds, and one "\r" before
// the "\n" is dropped.
//
// Escapes are handled in two stages: collecting keeps or drops a backslash
// by the keep-list of the text's kind, and the escape copy then interprets
// the pairs that remain, keeping for interpolation only the pairs it needs.
// Shift-JIS pairs are walked as units: a second byte is never taken for a
// delimiter, a backslash, "$" or "@".
#include <cstring>

#include "chars.h"
#include "driver/driver.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "lexer/lexer_internal.h"
#include "lexer/scan.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/regex.h"
#include "values/values.h"

namespace {

// Backslash pairs kept when a double-quoted, backquoted or replacement text
// is collected; and when a pattern is collected.
constexpr const char kDoubleKeep[] = "\\$@nrtfbeacx0123456789[{]}lLuUE";
constexpr const char kPatternKeep[] = "\\.^$@dDxwWsSbB+*?|()-nrtfeaxc0123456789[{]}";
// An opening delimiter at index i is closed by the byte at i + 5.
constexpr const char kBrackets[] = "([{< )]}> )]}>";

bool in_set(const char* set, int c) { return c != 0 && std::strchr(set, c) != nullptr; }

// The lexer's buffer, and the byte at an offset of it (0 at and past its end).
char* buffer_text() { return g_lex.buffer->buffer; }
int buffer_byte(std::int32_t at) {
  return at >= 0 && at < g_lex.end ? static_cast<unsigned char>(g_lex.buffer->buffer[at]) : 0;
}

// The bytes a backslash pair takes: the backslash and one character.
std::int32_t escape_length(const char* text, std::int32_t i, std::int32_t n) { return scan_pair_at(text, i + 1, n) ? 3 : 2; }

// The table repeats the closing brackets, so a closing bracket maps to itself: "(" at index 0
// gives ")" at 5, and ")" at 5 gives ")" at 10. scan_substitution relies on this when it reopens a
// text at a closing delimiter. Bytes outside the table close themselves, and 0 is kept away from
// strchr, which would match the terminator and index past the table.
int closing_delimiter(int open) {
  const char* at = open ? std::strchr(kBrackets, open) : nullptr;
  return at ? at[5] : open;
}

// Gives a scalar back the room it does not use.
void shrink(ScalarValue* s) {
  if (s->capacity > s->length + 5) {
    s->buffer = static_cast<char*>(mem_realloc(s->buffer, s->length + 1u));
    s->capacity = static_cast<StrLen>(s->length + 1u);
  }
}

Symbol* default_symbol() { return symbol_lookup("_", lookup_flag::kCreate); }
// Patterns, substitutions and transliterations are built with `$_` as their target.
ExprNode* default_target() { return build_item(ArgKind::STAB, default_symbol()); }

// The whole name must match. "@" before some other name creates no symbol in
// create_pattern_symbols or finish_text, while "$" does.
bool is_special_array(const char* name) {
  return std::strcmp(name, "ARGV") == 0 || std::strcmp(name, "ENV") == 0 || std::strcmp(name, "SIG") == 0 ||
         std::strcmp(name, "INC") == 0;
}

// ---------------------------------------------------------------------------
// Reading script lines.

// Reads the next script line into the lexer's buffer (the line number goes
// up; -d keeps a copy) and starts the positions over at its beginning.
// False when no script stream is open or it has ended.
bool read_script_line() {
  // lex_next_line leaves the positions to its caller, so they are reset here; the old offsets
  // refer to text that has just been replaced. With no stream the lexer is working on an eval
  // string or a detached text, where there is no next line to fetch.
  if (!g_lex.stream || !lex_next_line()) return false;
  g_lex.position = 0;
  g_lex.previous_start = 0;
  g_lex.start_before_previous = 0;
  return true;
}

// The line number is put back to where the text began, because by now the reader may have run to
// the last line of the script. Control does not come back, so callers release their scalars first.
[[noreturn]] void eof_in_string(LineNumber start_line) {
  lex_set_line(start_line);
  fatal_error("EOF in string");
}

// Appends the text from `from` up to the unescaped `close` to `text`.
// Returns the offset after the delimiter; `found` says whether it was met.
// With `more_lines`, the end of the buffer reads the next script line and
// collection goes on; the end of the script is "EOF in string".
std::int32_t collect(ScalarValue* text, std::int32_t from, int close, const char* keep, bool more_lines,
                     LineNumber start_line, bool* found) {
  for (;;) {
    // The base pointer is fetched anew on each pass, since reading a line can move the buffer.
    // What was collected from earlier lines is safe in `text`.
    const char* base = buffer_text();
    if (from > g_lex.end) from = g_lex.end;
    const char* stop = scalar_append_till(text, base + from, base + g_lex.end, close, keep);
    std::int32_t at = static_cast<std::int32_t>(stop - base);
    // Stopping short of the end means the delimiter was met; stopping at the end means this buffer
    // holds no closing delimiter.
    if (at < g_lex.end) {
      *found = true;
      return at + 1;
    }
    // Match patterns and the pattern half of a substitution take this way out: they must close
    // inside the current buffer, and their scanners report the error themselves.
    if (!more_lines) {
      *found = false;
      return g_lex.end;
    }
    if (!read_script_line()) {
      scalar_free(text);
      eof_in_string(start_line);
    }
    from = 0;
  }
}

// Copies [from, end) of the buffer up to an unescaped delimiter: a backslash
// before the delimiter gives the delimiter, two backslashes stay two, any
// other backslash is copied as it stands. Byte by byte. Returns the offset
// reached (at the delimiter, or the end).
std::int32_t copy_till_delimiter(ScalarValue* to, std::int32_t from, std::int32_t end, int delimiter) {
  // Holding a pointer is fine here because no line is read and the output goes to another scalar.
  // `run` marks the first byte not yet copied. With delimiter ">" the text `a\>b>` copies "a" at
  // the backslash, restarts the run at the escaped ">", stops at offset 4 and leaves "a>b".
  const char* base = buffer_text();
  std::int32_t i = from;
  std::int32_t run = i;
  while (i < end) {
    int c = static_cast<unsigned char>(base[i]);
    if (c == '\\' && i + 1 < end && static_cast<unsigned char>(base[i + 1]) == delimiter) {
      scalar_cat_bytes(to, base + run, static_cast<std::uint32_t>(i - run));
      run = i + 1;
      i += 2;
      continue;
    }
    // The pair is stepped over as a unit, so the second backslash cannot escape a delimiter that
    // follows it: `a\\>` ends at the ">".
    if (c == '\\' && i + 1 < end && base[i + 1] == '\\') {
      i += 2;
      continue;
    }
    if (c == delimiter) break;
    ++i;
  }
  scalar_cat_bytes(to, base + run, static_cast<std::uint32_t>(i - run));
  return i;
}

// ---------------------------------------------------------------------------
// Variable names inside a collected text, read with the lexer's own name
// scanner; returns the offset after the name (in the name buffer).

std::int32_t read_name(ScalarValue* text, std::int32_t sigil_at) {
  // The re-parse offset goes to a local and is dropped, so g_lex.reparse keeps its value. The
  // shared name buffer g_lex.name is overwritten, and callers must use the name before the next
  // scan.
  std::int32_t reparse = -1;
  std::int32_t after = scan_variable_name_in(text->buffer, sigil_at, text->length, &reparse);
  // At least the sigil is consumed and the result stays within the text, so the loops of the
  // callers move forward and end.
  if (after <= sigil_at) after = sigil_at + 1;
  if (after > text->length) after = text->length;
  return after;
}

// The next "$" or "@" of a pattern text at or after i that is neither
// escaped nor half of a double-byte character; n when there is none.
std::int32_t next_sigil(const char* t, std::int32_t i, std::int32_t n) {
  while (i < n) {
    if (scan_pair_at(t, i, n)) {
      i += 2;
    } else if (t[i] == '\\') {
      i += escape_length(t, i, n);
    } else if (t[i] == '$' || t[i] == '@') {
      return i;
    } else {
      ++i;
    }
  }
  return n;
}

// A "$" names a variable unless ")", "|" or the end follows it.
bool names_scalar(const char* t, std::int32_t i, std::int32_t n) {
  return t[i] == '$' && i + 1 < n && t[i + 1] != '|' && t[i + 1] != ')';
}

// Creates the symbols a pattern refers to: "$name" always, "@name" for the
// arrays the run time fills itself.
void create_pattern_symbols(ScalarValue* text) {
  const char* t = text->buffer;
  const std::int32_t n = text->length;
  for (std::int32_t i = next_sigil(t, 0, n); i < n; i = next_sigil(t, i, n)) {
    if (names_scalar(t, i, n)) {
      i = read_name(text, i);
      symbol_lookup(g_lex.name, lookup_flag::kCreate);
    } else if (t[i] == '@' && i + 1 < n) {
      i = read_name(text, i);
      if (is_special_array(g_lex.name)) symbol_lookup(g_lex.name, lookup_flag::kCreate);
    } else {
      ++i;
    }
  }
}

// Whether a pattern text refers to a variable: a "$" that names one, or any
// "@".
bool pattern_has_variable(ScalarValue* text) {
  const char* t = text->buffer;
  const std::int32_t n = text->length;
  for (std::int32_t i = next_sigil(t, 0, n); i < n; i = next_sigil(t, i + 1, n))
    if (t[i] == '@' || names_scalar(t, i, n)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Finishing a double, backquoted or replacement text: the interpolation
// decision, then the escape copy. Returns the argument kind.

ArgKind finish_text(ScalarValue* text, ArgKind kind, bool replacement) {
  char* t = text->buffer;
  const std::int32_t n = text->length;
  bool interpolates = false;
  for (std::int32_t i = 0; i < n;) {
    int c = static_cast<unsigned char>(t[i]);
    if (scan_pair_at(t, i, n)) {
      i += 2;
      continue;
    }
    if (c == '\\' && i + 1 < n) {
      // "\1" in a replacement means "$1"
      if (replacement && t[i + 1] >= '1' && t[i + 1] <= '9' && !(i + 2 < n && is_digit(t[i + 2]))) {
        t[i] = '$';
        c = '$';
      } else {
        if (in_set("lLuUE", t[i + 1])) interpolates = true;
        i += escape_length(t, i, n);
        continue;
      }
    }
    if ((c == '$' || c == '@') && i + 1 < n && !(replacement && (t[i + 1] == ')' || t[i + 1] == '|')))
      interpolates = true;
    ++i;
  }
  // A command is interpolated when it runs whatever it holds, so its
  // escapes are kept for that: `echo \$HOME` hands the command a "$",
  // as it does when the text names a variable elsewhere too.
  if (kind == ArgKind::BACKTICK) interpolates = true;

  char* out = static_cast<char*>(mem_alloc(static_cast<std::uint32_t>(n) + 1));
  std::int32_t o = 0;
  for (std::int32_t i = 0; i < n;) {
    int c = static_cast<unsigned char>(t[i]);
    if (scan_pair_at(t, i, n)) {
      out[o++] = t[i++];
      out[o++] = t[i++];
      continue;
    }
    bool reference = (c == '$' && i + 1 < n && !(replacement && (t[i + 1] == ')' || t[i + 1] == '|'))) ||
                     (c == '@' && i + 1 < n);
    if (reference) {
      const int sigil = c;
      if (t[i + 1] == '#' && i + 2 < n && is_word_start(t[i + 2])) out[o++] = t[i++];
      std::int32_t after = read_name(text, i);
      t = text->buffer;
      while (i < after) out[o++] = t[i++];
      if (sigil == '$' || is_special_array(g_lex.name)) symbol_lookup(g_lex.name, lookup_flag::kCreate);
      continue;
    }
    if (c != '\\' || i + 1 >= n) {
      out[o++] = t[i++];
      continue;
    }
    int e = static_cast<unsigned char>(t[i + 1]);
    if (is_octal_digit(e)) {
      std::int32_t used = 0;
      std::uint32_t code = scan_octal(t + i + 1, n - i - 1 < 3 ? n - i - 1 : 3, &used);
      out[o++] = static_cast<char>(code & 0xFF);
      i += 1 + used;
      continue;
    }
    if (e == 'x') {
      std::int32_t used = 0;
      std::uint32_t code = 0;
      while (used < 2 && i + 2 + used < n && is_hex_digit(t[i + 2 + used]))
        code = code * 16 + static_cast<std::uint32_t>(hex_value(t[i + 2 + used++]));
      out[o++] = static_cast<char>(code);
      i += 2 + used;
      continue;
    }
    if (e == 'c') {
      // a trailing "\c" is just "c"
      if (i + 2 >= n) {
        out[o++] = 'c';
        i += 2;
        continue;
      }
      auto k = static_cast<unsigned char>(t[i + 2]);
      out[o++] = static_cast<char>(to_upper(k) ^ 0x40);
      i += 3;
      // a double-byte character keeps its second byte as it is
      if (sjis_is_lead(static_cast<unsigned char>(t[i - 1])) && i < n) out[o++] = t[i++];
      continue;
    }
    int control = 0;
    switch (e) {
      case 'a': control = 0x07; break;
      case 'b': control = 0x08; break;
      case 'e': control = 0x1B; break;
      case 'f': control = 0x0C; break;
      case 'n': control = 0x0A; break;
      case 'r': control = 0x0D; break;
      case 't': control = 0x09; break;
      default: break;
    }
    if (control) {
      out[o++] = static_cast<char>(control);
      i += 2;
      continue;
    }
    if (interpolates && in_set(kDoubleKeep, e)) {
      out[o++] = '\\';
      out[o++] = static_cast<char>(e);
      i += 2;
      continue;
    }
    // only the character is kept (both bytes of a double-byte one)
    ++i;
    if (scan_pair_at(t, i, n)) out[o++] = t[i++];
    out[o++] = t[i++];
  }
  scalar_set_bytes(text, out, static_cast<std::uint32_t>(o));
  mem_free(out);
  shrink(text);
  if (kind == ArgKind::DOUBLE && !interpolates) return ArgKind::SINGLE;
  return kind;
}

// ---------------------------------------------------------------------------
// Quoted texts.

enum class QuoteForm {
  // Collected without a keep-list and not passed to finish_text, so sigils and escape letters in
  // it stay plain characters.
  Single,
  Double,
  // Follows the double-quote rules but keeps the kind BACKTICK even when it holds no reference.
  Backtick,
  Replacement,  // of a substitution: double, or single with "'"
  List,         // a transliteration list: double, or single with "'"
};

// The receiver owns `text` and must either free it or hand it to a node. It stays null when
// scan_quoted leaves by an exception, since collect has then released the scalar.
struct QuotedText {
  ScalarValue* text = nullptr;
  ArgKind kind = ArgKind::SINGLE;
  bool found = false;
};

// Reads a quoted text whose opening delimiter stands at `open_at`.
std::int32_t scan_quoted(std::int32_t open_at, QuoteForm form, QuotedText* out) {
  // The pending statement line is noted before anything is collected, because a text of several
  // lines moves the current line past the one where the statement started.
  lex_note_line();
  const LineNumber start_line = lex_line();
  const int open = buffer_byte(open_at);
  const int close = closing_delimiter(open);
  g_parser.string_start_line = start_line;
  g_parser.string_open = open;
  g_parser.string_close = close;
  const bool single =
      form == QuoteForm::Single || ((form == QuoteForm::Replacement || form == QuoteForm::List) && open == '\'');
  ScalarValue* text = scalar_new(80);
  scalar_set_bytes(text, "", 0);
  // With the opening delimiter missing at the end of the buffer, `from` stays at the end instead
  // of going past it.
  std::int32_t from = open_at < g_lex.end ? open_at + 1 : g_lex.end;
  std::int32_t after = collect(text, from, close, single ? nullptr : kDoubleKeep, true, start_line, &out->found);
  // Taken after collecting, since reading further lines has moved the current line.
  g_parser.string_end_line = lex_line();
  shrink(text);
  ArgKind kind = ArgKind::SINGLE;
  if (!single) {
    kind = finish_text(text, form == QuoteForm::Backtick ? ArgKind::BACKTICK : ArgKind::DOUBLE,
                       form == QuoteForm::Replacement);
  }
  out->text = text;
  out->kind = kind;
  return after;
}

// ---------------------------------------------------------------------------
// Numbers.

std::int32_t scan_number(std::int32_t at, ExprNode** node) {
  // Numbers do not cross a line, so the end can be kept for the whole scan.
  const std::int32_t end = g_lex.end;
  std::int32_t p = at;
  double value = 0;
  // A "0" followed by "." is decimal, as in 0.5. A plain "0" goes through the octal branch, finds
  // no more digits and gives 0.
  if (buffer_byte(p) == '0' && buffer_byte(p + 1) != '.') {
    // hexadecimal or octal, accumulated in 32 bits
    std::uint32_t number = 0;
    if (buffer_byte(p + 1) == 'x') {
      for (p += 2; p < end; ++p) {
        int c = buffer_byte(p);
        if (c == '_') continue;
        if (!is_hex_digit(c)) break;
        // Values past 32 bits wrap and lose their high digits: `0x1F` gives 31, while
        // `0x1FFFFFFFF` gives 0xFFFFFFFF. Underscores between digits are skipped.
        number = (number << 4) + static_cast<std::uint32_t>(hex_value(c));
      }
    } else {
      for (++p; p < end; ++p) {
        int c = buffer_byte(p);
        if (c == '_') continue;
        if (!is_digit(c)) break;
        // The error is reported inside the loop and the scan then carries on, so the remaining
        // digits are consumed as part of the same number.
        if (c >= '8') syntax_error("Illegal octal digit");
        number = (number << 3) + static_cast<std::uint32_t>(c - '0');
      }
    }
    value = static_cast<double>(number);
  } else {
    // decimal: collected whole, whatever its length, then converted
    ScalarValue* digits = scalar_new(32);
    // The spelling is gathered without its underscores and converted in one go: `1_000.5e3` is
    // collected as "1000.5e3" and gives 1000500.
    scalar_set_bytes(digits, "", 0);
    auto take = [&](int c) {
      char b = static_cast<char>(c);
      scalar_cat_bytes(digits, &b, 1);
    };
    auto take_digits = [&] {
      for (; p < end; ++p) {
        int c = buffer_byte(p);
        if (c == '_') continue;
        if (!is_digit(c)) break;
        take(c);
      }
    };
    take_digits();
    if (buffer_byte(p) == '.') {
      int next = buffer_byte(p + 1);
      // The "." belongs to the number only before a digit, an "e", a blank or ";". In `1..5` it is
      // left for the range operator, and in `1.$x` for concatenation.
      if (is_digit(next) || next == 'e' || next == 'E' || next == ' ' || next == ';') {
        take('.');
        ++p;
        take_digits();
      }
    }
    int e = buffer_byte(p);
    int sign = buffer_byte(p + 1);
    // An "e" needs a sign or a digit after it to be an exponent, so in `1eq` the word "eq" stays a
    // token of its own. Unlike the digits before it, the exponent does not skip underscores.
    if ((e == 'e' || e == 'E') && (sign == '+' || sign == '-' || is_digit(sign))) {
      take(e);
      ++p;
      if (sign == '+' || sign == '-') {
        take(sign);
        ++p;
      }
      while (p < end && is_digit(buffer_byte(p))) take(buffer_byte(p++));
    }
    value = parse_number(digits->buffer, digits->length, nullptr);
    scalar_free(digits);
  }
  *node = build_item(ArgKind::SINGLE, scalar_make_number(value));
  return p;
}

// ---------------------------------------------------------------------------
// Input expressions: <FH>, <$fh>, <>, <*.c>.

std::int32_t scan_input(std::int32_t from, ExprNode** node) {
  ScalarValue* text = scalar_new(32);
  scalar_set_bytes(text, "", 0);
  std::int32_t p = copy_till_delimiter(text, from, g_lex.end, '>');
  if (p < g_lex.end) ++p;
  const char* t = text->buffer;
  const std::int32_t n = text->length;
  std::int32_t i = n > 0 && t[0] == '$' ? 1 : 0;
  while (i < n && (is_word(t[i]) || t[i] == '\'')) ++i;
  if (i == n) {
    if (n == 0) scalar_set_string(text, "ARGV");
    t = text->buffer;
    if (t[0] == '$') {
      *node = build_item(ArgKind::INDREAD, symbol_lookup(t + 1, lookup_flag::kCreate));
    } else {
      Symbol* handle = symbol_lookup(t, lookup_flag::kCreate);
      IoHandle* io = symbol_io(handle);
      if (std::strcmp(t, "ARGV") == 0) {
        symbol_array(handle);
        io->io_flags |= io_flag::kArgvList | io_flag::kArgvStart;
      }
      *node = build_item(ArgKind::READ, handle);
    }
    scalar_free(text);
  } else {
    // file-name expansion at run time; the pattern stays data
    Symbol* generated = symbol_generate();
    symbol_io(generated);
    if (!generated->scalar_slot) generated->scalar_slot = scalar_new(0);
    scalar_set_bytes(generated->scalar_slot, text->buffer, text->length);
    scalar_free(text);
    *node = build_item(ArgKind::GLOB, generated);
  }
  return p;
}

// ---------------------------------------------------------------------------
// Here-documents.

std::int32_t scan_here_document(std::int32_t from, ExprNode** node) {
  lex_note_line();
  const LineNumber start_line = lex_line();
  ScalarValue* terminator = scalar_new(16);
  scalar_set_bytes(terminator, "", 0);
  ArgKind kind = ArgKind::DOUBLE;
  std::int32_t p = from;
  int c = buffer_byte(p);
  if (c == '"' || c == '\'' || c == '`') {
    p = copy_till_delimiter(terminator, p + 1, g_lex.end, c);
    if (p < g_lex.end) ++p;
    kind = c == '"' ? ArgKind::DOUBLE : c == '\'' ? ArgKind::SINGLE : ArgKind::BACKTICK;
  } else {
    std::int32_t word = p;
    // `<<\EOF` means the same as `<<'EOF'`: the document is taken literally. A bare word without
    // the backslash gives a double-quoted document.
    if (c == '\\' && is_word(buffer_byte(p + 1))) {
      kind = ArgKind::SINGLE;
      word = ++p;
    }
    while (is_word(buffer_byte(p))) ++p;
    // The word may be empty, as in `<<;`. The terminator is then a lone newline, so the document
    // ends at the first empty line.
    scalar_set_bytes(terminator, buffer_text() + word, static_cast<std::uint32_t>(p - word));
  }
  g_parser.string_start_line = start_line;
  g_parser.string_open = '<';
  g_parser.string_close = '<';

  const bool from_file = g_lex.stream != nullptr;
  // the line that ends the document, with a newline in front in a string
  ScalarValue* look = scalar_new(terminator->length + 2u);
  // Script lines arrive one at a time and are compared whole, so "EOF\n" is enough. In a string
  // the terminator must start a line, and the newline in front, as in "\nEOF\n", ensures that. The
  // two extra bytes asked for above are these two newlines.
  scalar_set_bytes(look, from_file ? "" : "\n", from_file ? 0 : 1);
  scalar_cat_bytes(look, terminator->buffer, terminator->length);
  scalar_cat_bytes(look, "\n", 1);
  scalar_free(terminator);

  ScalarValue* document = scalar_new(80);
  scalar_set_bytes(document, "", 0);
  std::int32_t after;
  if (from_file) {
    // What follows the marker on its line is saved first, because reading the document replaces
    // the buffer. For `print <<EOF . "x";` this is ` . "x";` with its newline.
    ScalarValue* rest = scalar_make(buffer_text() + p, static_cast<std::uint32_t>(g_lex.end - p));
    for (;;) {
      if (!read_script_line()) {
        scalar_free(rest);
        scalar_free(look);
        scalar_free(document);
        eof_in_string(start_line);
      }
      ScalarValue* line = g_lex.buffer;
      // The comparison covers the whole line with its newline, so a terminator that is indented or
      // followed by blanks counts as document text.
      if (line->length == look->length && std::memcmp(line->buffer, look->buffer, look->length) == 0) break;
      scalar_cat_bytes(document, line->buffer, line->length);
    }
    // the terminating line ends in a blank and carries the rest of the
    // marker's line, which is tokenised next
    ScalarValue* line = g_lex.buffer;
    // The next token starts behind the terminator: with "EOF\n" the offset is 4, and the buffer
    // becomes `EOF  . "x";` once the newline is blanked and the saved text added.
    after = line->length;
    line->buffer[after - 1] = ' ';
    scalar_cat_bytes(line, rest->buffer, rest->length);
    scalar_free(rest);
    // The buffer has grown past the end that the line reader set, so the end must be moved or the
    // appended text would not be tokenised.
    g_lex.end = line->length;
  } else {
    const char* t = buffer_text();
    const std::int32_t end = g_lex.end;
    std::int32_t newline = p;
    while (newline < end && t[newline] != '\n') ++newline;
    std::int32_t found = -1;
    // The search begins at the newline of the marker's own line, which lets an empty document
    // match at once: `found` then equals `newline` and the length below is 0.
    for (std::int32_t s = newline; s + look->length <= end; ++s) {
      if (t[s] == '\n' && std::memcmp(t + s, look->buffer, look->length) == 0) {
        found = s;
        break;
      }
    }
    if (newline >= end || found < 0) {
      scalar_free(look);
      scalar_free(document);
      eof_in_string(start_line);
    }
    // the document: from after the marker line up to the newline before the
    // terminator, inclusive
    scalar_set_bytes(document, t + newline + 1, static_cast<std::uint32_t>(found - newline));
    // Counts the lines being cut out: one for the terminator, plus one for each newline of the
    // document. With the lines "a", "b" and "E" after the marker, the count is 1 + 2 = 3, which
    // keeps the line numbers right for the text that follows.
    LineNumber passed = 1;
    for (std::int32_t i = newline + 1; i <= found; ++i)
      if (t[i] == '\n') ++passed;
    // The new text is built in a scalar of its own, since `t` points into the buffer about to be
    // overwritten. It joins the rest of the marker's line, newline included, to what follows the
    // terminator. Everything before `p` is dropped, so scanning resumes at 0.
    ScalarValue* rebuilt = scalar_make(t + p, static_cast<std::uint32_t>(newline + 1 - p));
    const std::int32_t tail = found + look->length;
    scalar_cat_bytes(rebuilt, t + tail, static_cast<std::uint32_t>(end - tail));
    scalar_set_bytes(g_lex.buffer, rebuilt->buffer, rebuilt->length);
    scalar_free(rebuilt);
    g_lex.end = g_lex.buffer->length;
    g_lex.position = 0;
    g_lex.previous_start = 0;
    g_lex.start_before_previous = 0;
    lex_set_line(lex_line() + passed);
    after = 0;
  }
  scalar_free(look);
  g_parser.string_end_line = lex_line();
  shrink(document);
  // A literal document skips the escape step, so its backslashes and sigils stay as written.
  if (kind != ArgKind::SINGLE) kind = finish_text(document, kind, false);
  *node = build_item(kind, document);
  return after;
}

// ---------------------------------------------------------------------------
// Patterns.

PatternOp* new_pattern() {
  auto* pattern = static_cast<PatternOp*>(mem_alloc(sizeof(PatternOp)));
  *pattern = PatternOp{};
  // Before a package has been chosen the main table takes the pattern. Once linked, the pattern is
  // reachable from the package's list, so freeing it alone would leave a dangling entry.
  SymbolTable* package = g_symbols.current_package ? g_symbols.current_package : g_symbols.main_table;
  if (package) {
    pattern->next = package->pattern_list;
    package->pattern_list = pattern;
  }
  return pattern;
}


// True when the whole set of flags is present, not just one of them.
bool has_flags(const PatternOp* pattern, std::uint16_t flags) { return (pattern->flags & flags) == flags; }

void prepare_constant(PatternOp* pattern) {
  if (pattern->constant) fast_compile(pattern->constant, (pattern->flags & pattern_flag::kFold) != 0);
}

void compile_pattern(PatternOp* pattern, ScalarValue* text) {
  pattern->regex = regex_compile(text->buffer, text->buffer + text->length, (pattern->flags & pattern_flag::kFold) != 0);
}

// A fixed match pattern: its constant, search table and program.
void compile_fixed_match(PatternOp* pattern, ScalarValue* text) {
  // The order matters: the constant from the text comes first, then the program, and
  // scan_choose_constant last, because it compares that constant with the strings the program
  // offers.
  scan_fixed_constant(pattern, text->buffer, text->length);
  prepare_constant(pattern);
  compile_pattern(pattern, text);
  // a constant that is the whole pattern needs no better one
  if (!has_flags(pattern, pattern_flag::kAll | pattern_flag::kScanFirst)) scan_choose_constant(pattern);
}

// The pattern's runtime expression: the text, interpolated at each use.
void make_runtime(PatternOp* pattern, ScalarValue* text) {
  // The symbols are created now, while compiling, although the text is interpolated later. The
  // item takes the text over, so the caller must not free it afterwards.
  create_pattern_symbols(text);
  pattern->runtime = build_item(ArgKind::DOUBLE, text);
}

// A replacement refers to the match when it holds "$" before one of
// "`'&+" or a digit, or before "{" and a digit.
bool refers_to_match(ScalarValue* text) {
  const char* t = text->buffer;
  const std::int32_t n = text->length;
  for (std::int32_t i = 0; i < n; ++i) {
    if (scan_pair_at(t, i, n)) {
      ++i;
      continue;
    }
    if (t[i] != '$' || i + 1 >= n) continue;
    if (in_set("`'&+0123456789", t[i + 1])) return true;
    if (t[i + 1] == '{' && i + 2 < n && is_digit(t[i + 2])) return true;
  }
  return false;
}

// Accepts a null node and answers false. Arguments are numbered from 1.
bool is_item_of(ExprNode* node, ArgKind kind) {
  return node && node_op(node) == Op::ITEM && node_count(node) >= 1 && arg_kind(node_arg(node, 1)) == kind;
}

// ---------------------------------------------------------------------------
// Transliteration lists.

struct ListChar {
  // For a double-byte character, the lead byte in the high half and the second byte in the low
  // half; otherwise the byte itself.
  std::uint16_t code;
  bool wide;  // a double-byte character
};

// Expands ranges; at most `cap` bytes of characters result.
std::int32_t expand_list(ScalarValue* list, bool byte_mode, ListChar* out, std::int32_t cap) {
  const auto* s = reinterpret_cast<const unsigned char*>(list->buffer);
  const std::int32_t n = list->length;
  std::int32_t count = 0;
  std::int32_t bytes = 0;
  std::int32_t i = 0;
  while (i < n && bytes < cap) {
    if (!byte_mode && scan_pair_at(list->buffer, i, n)) {
      std::uint32_t first = static_cast<std::uint32_t>(s[i] << 8 | s[i + 1]);
      if (i + 4 < n && s[i + 2] == '-' && sjis_is_lead(s[i + 3])) {
        // a range of double-byte characters, stepped in code order; an end
        // code that no step reaches ends the range at the last code below it
        std::uint32_t last = static_cast<std::uint32_t>(s[i + 3] << 8 | s[i + 4]);
        for (std::uint32_t code = first; code <= last && bytes + 2 <= cap;) {
          out[count++] = {static_cast<std::uint16_t>(code), true};
          bytes += 2;
          std::uint32_t next = sjis_next_code(static_cast<std::uint16_t>(code));
          if (next <= code) break;
          code = next;
        }
        i += 5;
        continue;
      }
      if (bytes + 2 > cap) break;
      out[count++] = {static_cast<std::uint16_t>(first), true};
      bytes += 2;
      i += 2;
      continue;
    }
    if (i + 2 < n && s[i + 1] == '-' && (byte_mode || !scan_pair_at(list->buffer, i + 2, n))) {
      for (int c = s[i]; c <= s[i + 2] && bytes < cap; ++c) {
        out[count++] = {static_cast<std::uint16_t>(c), false};
        ++bytes;
      }
      i += 3;
      continue;
    }
    out[count++] = {s[i], false};
    ++bytes;
    ++i;
  }
  return count;
}

// Table entries are signed, so double-byte codes from 0x8000 up become negative: 0x82A0 is stored
// as -32096. Code that reads the table has to convert them back.
std::int16_t char_value(const ListChar& c) { return wrap_i16(c.code); }

// Builds the translation table of the expanded lists.
std::int16_t* build_trans_table(const ListChar* search, std::int32_t sn, const ListChar* repl, std::int32_t rn,
                                bool complement, bool remove, bool squeeze, bool byte_mode) {
  using namespace trans_table;
  std::int32_t room = kHeader + kByteEntries;
  auto* table = static_cast<std::int16_t*>(mem_alloc(static_cast<std::uint32_t>(room) * 2));
  bool wide_search = false;
  // The layout is decided by the search list alone. A double-byte character there selects the pair
  // list, and otherwise the table is indexed by byte, even when the replacement has wide
  // characters.
  for (std::int32_t i = 0; i < sn && !byte_mode; ++i) wide_search |= search[i].wide;

  if (wide_search) {
    table[0] = kPairListHeader;
    table[1] = static_cast<std::int16_t>((complement ? kComplement : 0) | (remove ? kDeleteFlag : 0) |
                                         (squeeze ? kSqueeze : 0));
    std::int32_t at = kHeader;
    std::int16_t last = -1;
    for (std::int32_t i = 0; i <= sn; ++i) {
      // Checked before each pair is written, and a pass adds two entries, so there is also room
      // for the closing pair of -1 values.
      if (at >= room - 4) {
        room += 256;
        table = static_cast<std::int16_t*>(mem_realloc(table, static_cast<std::uint32_t>(room) * 2));
      }
      if (i == sn) {
        table[at++] = -1;
        table[at++] = -1;
        break;
      }
      // When the replacement list runs out, `last` keeps its final character, so three search
      // characters with the replacements "xy" map to x, y and y. With an empty list it stays -1.
      if (i < rn) last = char_value(repl[i]);
      table[at++] = char_value(search[i]);
      table[at++] = last;
    }
    return static_cast<std::int16_t*>(mem_realloc(table, static_cast<std::uint32_t>(at) * 2));
  }

  table[0] = byte_mode ? kByteModeHeader : 0;
  table[1] = byte_mode ? kByteModeHeader : 0;
  std::int16_t* entries = table + kHeader;
  if (!complement) {
    for (int b = 0; b < kByteEntries; ++b) entries[b] = kUnchanged;
    // The first mention of a byte wins: `tr/aa/bc/` maps "a" to "b", because the second "a" finds
    // its entry already set.
    for (std::int32_t i = 0, j = 0; i < sn; ++i, ++j) {
      const int b = search[i].code & 0xFF;
      if (j >= rn) {
        if (remove) {
          if (entries[b] == kUnchanged) entries[b] = kDelete;
          continue;
        }
        // Steps back to the final replacement, so `tr/a-c/xy/` maps a, b, c to x, y, y. `rn` is at
        // least 1 here: scan_transliteration substitutes the search list for an empty replacement
        // unless deletion was asked for, and that case has been handled above.
        j = rn - 1;
      }
      if (entries[b] == kUnchanged) entries[b] = char_value(repl[j]);
    }
  } else {
    // For a complemented list, the bytes that are not listed take the replacements in ascending
    // byte order. With `tr/a-z/ /c` byte 0 takes the blank, and the other bytes outside a-z then
    // repeat it.
    bool listed[kByteEntries] = {};
    for (std::int32_t i = 0; i < sn; ++i) listed[search[i].code & 0xFF] = true;
    for (std::int32_t b = 0, j = 0; b < kByteEntries; ++b) {
      if (listed[b]) {
        entries[b] = kUnchanged;
      } else if (j < rn) {
        entries[b] = char_value(repl[j++]);
      } else if (remove) {
        entries[b] = kDelete;
      } else if (rn > 0) {
        entries[b] = char_value(repl[rn - 1]);
      } else {
        entries[b] = static_cast<std::int16_t>(b);
      }
    }
  }
  return table;
}

// Runs a scanner on a text of its own, leaving the lexer as it was.
template <typename Scan>
ExprNode* scan_detached(const char* text, Scan scan) {
  // The scanners change these fields of the lexer and parser as they work, so each is saved and
  // put back. A new scanner passed in here that alters other state needs that state added to both
  // lists.
  ScalarValue* const buffer = g_lex.buffer;
  const std::int32_t position = g_lex.position;
  const std::int32_t end = g_lex.end;
  const std::int32_t previous_start = g_lex.previous_start;
  const std::int32_t start_before_previous = g_lex.start_before_previous;
  const LineNumber pending_line = g_lex.pending_line;
  IoStream* const stream = g_lex.stream;
  const TokenValue value = g_lex.value;
  const LineNumber string_start = g_parser.string_start_line;
  const LineNumber string_end = g_parser.string_end_line;
  const int string_open = g_parser.string_open;
  const int string_close = g_parser.string_close;
  ScalarValue* own = scalar_make(text, static_cast<std::uint32_t>(std::strlen(text)));
  // Also frees the private text, so it has to run exactly once, on the normal path or in the
  // handler. The node outlives the text because the scanners collect into scalars of their own.
  auto restore = [&] {
    g_lex.buffer = buffer;
    g_lex.position = position;
    g_lex.end = end;
    g_lex.previous_start = previous_start;
    g_lex.start_before_previous = start_before_previous;
    g_lex.pending_line = pending_line;
    g_lex.stream = stream;
    g_lex.value = value;
    g_parser.string_start_line = string_start;
    g_parser.string_end_line = string_end;
    g_parser.string_open = string_open;
    g_parser.string_close = string_close;
    scalar_free(own);
  };
  g_lex.buffer = own;
  g_lex.position = 0;
  g_lex.end = own->length;
  // Without a stream, an unclosed quote fails with "EOF in string" instead of reading on into the
  // script, and a here-document is looked for within the text itself.
  g_lex.stream = nullptr;
  ExprNode* node = nullptr;
  // Fatal errors pass through here as exceptions, and the lexer must not be left pointing at the
  // private buffer.
  try {
    scan(&node);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return node;
}

}  // namespace

bool scan_pair_at(const char* text, std::int32_t i, std::int32_t n) {
  return i + 1 < n && sjis_is_lead(static_cast<unsigned char>(text[i]));
}

void scan_drop_constant(PatternOp* pattern) {
  scalar_free(pattern->constant);
  pattern->constant = nullptr;
  pattern->constant_length = 0;
}

// ---------------------------------------------------------------------------
// Entry points.

void scan_record_string(LineNumber start_line, LineNumber end_line, int open, int close) {
  g_parser.string_start_line = start_line;
  g_parser.string_end_line = end_line;
  g_parser.string_open = open;
  g_parser.string_close = close;
}

std::int32_t scan_number_or_quote(std::int32_t at, ExprNode** node) {
  *node = nullptr;
  const int c = buffer_byte(at);
  std::int32_t after;
  if (is_digit(c) || c == '.') {
    after = scan_number(at, node);
  } else if (c == '<') {
    // A second "<" means a here-document, whose marker starts two bytes on. A single one opens an
    // input expression.
    after = buffer_byte(at + 1) == '<' ? scan_here_document(at + 2, node) : scan_input(at + 1, node);
  } else {
    QuoteForm form = QuoteForm::Single;
    std::int32_t open_at = at;
    if (c == '"') {
      form = QuoteForm::Double;
    } else if (c == '`') {
      form = QuoteForm::Backtick;
    } else if (c == 'q') {
      // The letter after "q" is examined before it could be taken as a delimiter, so "qq" and "qx"
      // win over a plain "q". The byte right after the operator is then the delimiter.
      const int second = buffer_byte(at + 1);
      if (second == 'q') {
        form = QuoteForm::Double;
        open_at = at + 2;
      } else if (second == 'x') {
        form = QuoteForm::Backtick;
        open_at = at + 2;
      } else {
        open_at = at + 1;
      }
    }
    QuotedText quoted;
    after = scan_quoted(open_at, form, &quoted);
    *node = build_item(quoted.kind, quoted.text);
  }
  g_lex.value.node = *node;
  return after;
}

std::int32_t scan_pattern(std::int32_t at, ExprNode** node) {
  *node = nullptr;
  g_lex.value.node = nullptr;
  std::int32_t open_at = at;
  bool once = false;
  if (buffer_byte(at) == 'm') {
    open_at = at + 1;
  } else {
    once = buffer_byte(at) == '?';
  }
  const int delimiter = buffer_byte(open_at);
  ScalarValue* text = scalar_new(80);
  scalar_set_bytes(text, "", 0);
  bool found = false;
  std::int32_t p = collect(text, open_at < g_lex.end ? open_at + 1 : g_lex.end, delimiter, kPatternKeep, false, 0,
                           &found);
  if (!found) {
    scalar_free(text);
    syntax_error("Search pattern not terminated");
    return g_lex.end;
  }
  PatternOp* pattern = new_pattern();
  if (once) pattern->flags |= pattern_flag::kOnce;
  for (;; ++p) {
    const int f = buffer_byte(p);
    if (f == 'i') {
      pattern->flags |= pattern_flag::kFold;
      g_lex.fold_seen = true;
    } else if (f == 'o') {
      pattern->flags |= pattern_flag::kKeep;
    } else if (f == 'g') {
      pattern->flags |= pattern_flag::kGlobal;
    } else {
      break;
    }
  }
  if (delimiter != '\'' && pattern_has_variable(text)) {
    make_runtime(pattern, text);
  } else {
    // a pattern the compiler refuses leaves nothing behind
    try {
      compile_fixed_match(pattern, text);
    } catch (...) {
      pattern_free(pattern);
      scalar_free(text);
      throw;
    }
    scalar_free(text);
  }
  *node = build_match(Op::MATCH, default_target(), pattern);
  g_lex.value.node = *node;
  return p;
}

std::int32_t scan_substitution(std::int32_t at, ExprNode** node) {
  *node = nullptr;
  g_lex.value.node = nullptr;
  if (buffer_byte(at) == 's' && at + 1 < g_lex.end) ++at;
  const int delimiter = buffer_byte(at);
  ScalarValue* text = scalar_new(80);
  scalar_set_bytes(text, "", 0);
  bool found = false;
  std::int32_t p = collect(text, at < g_lex.end ? at + 1 : g_lex.end, delimiter, kPatternKeep, false, 0, &found);
  if (!found) {
    scalar_free(text);
    syntax_error("Substitution pattern not terminated");
    return g_lex.end;
  }
  PatternOp* pattern = new_pattern();
  const bool runtime = pattern_has_variable(text);
  if (runtime)
    make_runtime(pattern, text);
  else
    scan_extract_constant(pattern, text->buffer, text->length);

  // the replacement starts at the pattern's closing delimiter
  QuotedText replacement;
  try {
    p = scan_quoted(p - 1, QuoteForm::Replacement, &replacement);
  } catch (...) {
    if (!runtime) scalar_free(text);
    pattern_free(pattern);
    throw;
  }
  if (!replacement.found) {
    scalar_free(replacement.text);
    if (!runtime) scalar_free(text);
    syntax_error("Substitution replacement not terminated");
    return p;
  }
  ExprNode* repl = build_item(replacement.kind, replacement.text);
  if (replacement.kind == ArgKind::SINGLE ||
      (replacement.kind == ArgKind::DOUBLE && !refers_to_match(replacement.text)))
    pattern->flags |= pattern_flag::kConstReplacement;

  for (;; ++p) {
    const int f = buffer_byte(p);
    if (f == 'e') {
      if (is_item_of(repl, ArgKind::DOUBLE)) arg_set_kind(node_arg(repl, 1), ArgKind::SINGLE);
      repl = build_op(is_item_of(repl, ArgKind::SINGLE) ? Op::EVALONCE : Op::EVAL, 1, repl);
      pattern->flags &= static_cast<std::uint16_t>(~pattern_flag::kConstReplacement);
    } else if (f == 'g') {
      pattern->flags |= pattern_flag::kGlobal;
    } else if (f == 'i') {
      pattern->flags |= pattern_flag::kFold;
      g_lex.fold_seen = true;
      if (!(pattern->flags & pattern_flag::kScanFirst)) scan_drop_constant(pattern);
    } else if (f == 'o') {
      pattern->flags |= pattern_flag::kKeep;
    } else {
      break;
    }
  }
  pattern->replacement = repl;
  if (pattern->flags & pattern_flag::kScanFirst) prepare_constant(pattern);
  if (!runtime) {
    try {
      compile_pattern(pattern, text);
    } catch (...) {
      pattern_free(pattern);
      scalar_free(text);
      throw;
    }
    scan_choose_constant(pattern);
    scalar_free(text);
  }
  *node = build_match(Op::SUBST, default_target(), pattern);
  g_lex.value.node = *node;
  return p;
}

std::int32_t scan_transliteration(std::int32_t at, ExprNode** node) {
  using namespace trans_table;
  *node = nullptr;
  g_lex.value.node = nullptr;
  // The operator's letters are skipped only when something follows them. A caller may also pass
  // the offset of the delimiter itself.
  if (buffer_byte(at) == 't' && buffer_byte(at + 1) == 'r' && at + 2 < g_lex.end)
    at += 2;
  else if (buffer_byte(at) == 'y' && at + 1 < g_lex.end)
    ++at;
  const int open = buffer_byte(at);
  QuotedText search;
  std::int32_t p = scan_quoted(at, QuoteForm::List, &search);
  if (!search.found) {
    scalar_free(search.text);
    syntax_error("Translation pattern not terminated");
    return p;
  }
  // a paired delimiter opens the replacement anew: tr[a-z][A-Z]
  const std::int32_t replacement_at = buffer_byte(p - 1) == open ? p - 1 : p;
  QuotedText replacement;
  // The search text is still held here, so it must be released if reading the replacement ends in
  // a fatal error.
  try {
    p = scan_quoted(replacement_at, QuoteForm::List, &replacement);
  } catch (...) {
    scalar_free(search.text);
    throw;
  }
  if (!replacement.found) {
    scalar_free(search.text);
    scalar_free(replacement.text);
    syntax_error("Translation replacement not terminated");
    return p;
  }
  bool complement = false, remove = false, squeeze = false, byte_mode = false;
  for (;; ++p) {
    const int f = buffer_byte(p);
    if (f == 'c')
      complement = true;
    else if (f == 'd')
      remove = true;
    else if (f == 's')
      squeeze = true;
    else if (f == 'B')
      byte_mode = true;
    else
      break;
  }
  const std::int32_t cap = byte_mode ? kMaxByteList : kMaxList;
  // One block holds both lists, the search half first. Each character uses at least one byte of
  // the cap, so neither list can overrun its half.
  auto* chars = static_cast<ListChar*>(mem_alloc(static_cast<std::uint32_t>(2 * cap) * sizeof(ListChar)));
  ListChar* search_chars = chars;
  ListChar* repl_chars = chars + cap;
  const std::int32_t sn = expand_list(search.text, byte_mode, search_chars, cap);
  std::int32_t rn = expand_list(replacement.text, byte_mode, repl_chars, cap);
  scalar_free(search.text);
  scalar_free(replacement.text);
  // With an empty replacement and no deletion, characters map to themselves, as in `tr/a-z//`.
  // `repl_chars` then aliases the search half, so the block is freed once, through `chars`.
  if (rn == 0 && !remove) {
    repl_chars = search_chars;
    rn = sn;
  }
  std::int16_t* table = build_trans_table(search_chars, sn, repl_chars, rn, complement, remove, squeeze, byte_mode);
  mem_free(chars);

  // The second argument holds no expression: its slot is marked A_NULL and carries the table, with
  // the flags in its length. Deletion counts 2 and squeezing 1, so `ds` gives 3. Complement needs
  // no bit there, as build_trans_table has already worked it in.
  ExprNode* trans = build_op(Op::TRANS, 2, default_target());
  ExprArg& slot = node_arg(trans, 2);
  arg_set_kind(slot, ArgKind::A_NULL);
  slot.payload.table = table;
  slot.length = static_cast<Count>((remove ? 2 : 0) + (squeeze ? 1 : 0));
  *node = to_lvalue(trans);
  g_lex.value.node = *node;
  return p;
}

// The text must include its delimiters, as in "/^a/", since it goes through the ordinary pattern
// scanner. The result is null when that scanner reported an error.
ExprNode* scan_pattern_text(const char* text) {
  return scan_detached(text, [](ExprNode** node) { scan_pattern(0, node); });
}

// The text is a complete constant as a script would spell it, quotes included.
ExprNode* scan_constant_text(const char* text) {
  return scan_detached(text, [](ExprNode** node) { scan_number_or_quote(0, node); });
}
