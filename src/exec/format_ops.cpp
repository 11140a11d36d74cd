// exec/format_ops.cpp: the run side of formats: `write`, filling a format's
// chain into an output record (fields evaluated at the write, ^ fields
// chopped out of their variables, ~ and ~~ lines), and the page handling of
// the handle it writes to (the top-of-page format, the form feed, $= $- $%).
// The chain itself is compiled by the lexer (lexer/lexer.h), which also
// parses a picture line's values at its first use.
//
// An output record is a scalar, so it obeys the mode's buffer limit like
// any other text. Widths are in bytes; a double-byte character takes two
// columns and a field never splits one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "chars.h"
#include "exec/exec.h"
#include "exec/ops.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"

namespace {

// What lines_left holds when no top-of-page format exists: no page ever ends.
constexpr std::int32_t kNoPaging = 100000000;

// An output record: its text and the lines it holds. The scalar is freed
// however the fill ends.
struct OutputRecord {
  ScalarValue* text = scalar_new(0);
  std::int64_t lines = 0;
  OutputRecord() { scalar_set_bytes(text, "", 0); }
  ~OutputRecord() { scalar_free(text); }
  OutputRecord(const OutputRecord&) = delete;
  OutputRecord& operator=(const OutputRecord&) = delete;

  StrLen length() const { return text->length; }
  char* bytes() const { return text->buffer; }
  void append(const char* from, std::size_t n) {
    if (n) scalar_cat_bytes(text, from, static_cast<std::uint32_t>(n));
  }
  void blanks(std::int64_t n) {
    static const char kBlanks[] = "                                ";
    constexpr std::int64_t kRun = sizeof kBlanks - 1;
    for (; n > 0; n -= kRun) append(kBlanks, static_cast<std::size_t>(n < kRun ? n : kRun));
  }
  void cut_to(StrLen length) {
    text->length = length;
    text->buffer[length] = '\0';
  }
  bool ends_with(char c) const { return length() > 0 && bytes()[length() - 1] == c; }
};

std::int32_t wrap_i32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

bool is_blank_byte(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The character at `at` of a text of n bytes: its length (2 for a lead
// byte with a byte after it) and its code.
int char_at(const char* t, std::int64_t at, std::int64_t n, std::uint16_t* code) {
  unsigned char c = static_cast<unsigned char>(t[at]);
  if (sjis_is_lead(c) && at + 1 < n) {
    *code = static_cast<std::uint16_t>((c << 8) | static_cast<unsigned char>(t[at + 1]));
    return 2;
  }
  *code = c;
  return 1;
}

// Whether the character is one of $: (a double-byte character matches a
// double-byte character of $:, never one of its bytes).
bool is_break_char(std::uint16_t code) {
  const char* set = g_magic.break_chars;
  const std::int64_t n = g_magic.break_chars_length;
  for (std::int64_t i = 0; set && i < n;) {
    std::uint16_t c = 0;
    i += char_at(set, i, n, &c);
    if (c == code) return true;
  }
  return false;
}

// How much of a field's value fits its width, and where a ^ field breaks
// it. Tabs in the measured part become blanks in the value itself; in a ^
// field a newline after a measured character becomes a blank too.
struct Measure {
  std::int64_t end = 0;    // bytes of the value that fit
  std::int64_t cut = 0;    // the break point: the ^ field shows the bytes before it
  bool changed = false;    // the value's bytes were rewritten
};

Measure measure(ScalarValue* s, std::int64_t width, bool chop) {
  Measure m;
  if (scalar_is_shared(s)) {
    // the shared constants never hold tabs or newlines worth changing
    std::string_view v = scalar_view(s);
    std::int64_t n = static_cast<std::int64_t>(v.size());
    while (m.end < n && m.end < width && v[static_cast<std::size_t>(m.end)] != '\n') ++m.end;
    m.cut = m.end;
    return m;
  }
  scalar_string(s);
  char* t = s->buffer;
  const std::int64_t n = s->length;
  std::int64_t free = width;
  std::int64_t brk = -1;
  bool split_pair = false;  // a double-byte character did not fit the last column
  std::int64_t at = 0;
  while (free > 0 && at < n && t[at] != '\n') {
    if (t[at] == '\t') {
      t[at] = ' ';
      m.changed = true;
    }
    std::uint16_t code = 0;
    int len = char_at(t, at, n, &code);
    if (len > free) {
      split_pair = true;
      break;
    }
    at += len;
    free -= len;
    if (is_break_char(code)) brk = at;
    if (chop && at < n && t[at] == '\n') {
      t[at] = ' ';
      m.changed = true;
    }
  }
  m.end = at;
  if ((free > 0 && !split_pair) || at >= n) {
    brk = at;
  } else if (brk >= 0 && brk < at) {
    std::uint16_t code = 0;
    char_at(t, at, n, &code);
    if (is_break_char(code)) brk = at;
  }
  m.cut = brk < 0 ? at : brk;
  return m;
}

// Past the blanks among the break characters after a ^ field's break point.
std::int64_t skip_blank_breaks(ScalarValue* s, std::int64_t cut) {
  std::string_view v = scalar_view(s);
  const std::int64_t n = static_cast<std::int64_t>(v.size());
  while (cut < n) {
    unsigned char c = static_cast<unsigned char>(v[static_cast<std::size_t>(cut)]);
    if (!is_blank_byte(c) || !is_break_char(c)) break;
    ++cut;
  }
  return cut;
}

// One pass over a picture line, for the ~~ check: a line produced again
// must have taken text out of a ^ field, and its ^ fields must hold less
// than in the pass before (an expression that yields the same text again
// never runs out).
struct LinePass {
  bool chopped = false;         // a ^ field removed text from its value
  std::int64_t chop_bytes = 0;  // the bytes the ^ fields held in this pass
  std::int64_t before = -1;     // the same for the pass before, -1 in the first
};

// A ^ field takes the shown text (and the blanks after it) out of its
// variable.
void chop_variable(ScalarValue* s, std::int64_t cut, LinePass& pass) {
  pass.chop_bytes += scalar_view(s).size();
  if (scalar_is_shared(s) || cut <= 0) return;
  scalar_chop_front(s, s->buffer + cut);
  set_magic(s);
  pass.chopped = true;
}

void after_change(ScalarValue* s, const Measure& m) {
  if (m.changed) scalar_bytes_changed(s);
}

bool next_starts_line(const FormatLine* e) {
  return e->next && e->next->literal_length > 0 && e->next->literal[0] == '\n';
}

// A non-^ field shows a copy of its value; a tab in the part it shows
// becomes a blank in the variable itself as well when the field names a
// plain scalar variable.
void untab_variable(const FormatLine* e, std::int64_t shown) {
  if ((e->flags & format_flag::kChop) || !e->expression || node_count(e->expression) < 1) return;
  const ExprArg& a = node_arg(e->expression, 1);
  if (arg_kind(a) != ArgKind::STAB || !a.payload.symbol) return;
  Symbol* symbol = a.payload.symbol;
  if (symbol->symbol_flags & symbol_flag::kMagicScalar) return;
  ScalarValue* v = symbol->scalar_slot;
  if (!v || scalar_is_shared(v) || !(v->string_flags & string_flag::kValid)) return;
  bool changed = false;
  for (std::int64_t i = 0; i < shown && i < v->length; ++i) {
    if (v->buffer[i] == '\t') {
      v->buffer[i] = ' ';
      changed = true;
    }
  }
  if (changed) scalar_bytes_changed(v);
}

void fill_left(OutputRecord& r, const FormatLine* e, ScalarValue* s, LinePass& pass) {
  const bool chop = e->flags & format_flag::kChop;
  Measure m = measure(s, e->size, chop);
  untab_variable(e, m.end);
  std::string_view v = scalar_view(s);
  const StrLen field_start = r.length();
  std::int64_t shown = chop ? m.cut : m.end;
  r.append(v.data(), static_cast<std::size_t>(shown));
  std::int64_t free = e->size - shown;
  if (chop) {
    if (e->flags & format_flag::kEllipsis) {
      std::string_view rest = v.substr(static_cast<std::size_t>(m.cut));
      if (!rest.empty() && rest != "\n") {
        while (free < 3 && r.length() > field_start) {
          r.cut_to(r.length() - 1);
          ++free;
        }
        while (r.ends_with(' ') && free < e->size && r.length() > field_start) {
          r.cut_to(r.length() - 1);
          ++free;
        }
        if (r.length() > field_start &&
            sjis_position(r.bytes() + field_start, r.bytes() + r.length() - 1) == 1) {
          r.cut_to(r.length() - 1);
          ++free;
        }
        r.append("...", 3);
        free -= 3;
      }
    }
    std::int64_t cut = skip_blank_breaks(s, m.cut);
    after_change(s, m);
    chop_variable(s, cut, pass);
  } else {
    after_change(s, m);
  }
  if (!next_starts_line(e)) r.blanks(free);
}

// Right-justified and centred fields.
void fill_aligned(OutputRecord& r, const FormatLine* e, ScalarValue* s, LinePass& pass) {
  const bool chop = e->flags & format_flag::kChop;
  Measure m = measure(s, e->size, chop);
  untab_variable(e, m.end);
  std::string_view v = scalar_view(s);
  std::int64_t part = chop ? m.cut : m.end;
  std::int64_t unused = e->size - part;
  std::int64_t before = unused;
  std::int64_t after = 0;
  if (e->kind == format_kind::kCentre) {
    before = unused - unused / 2;
    after = next_starts_line(e) ? 0 : unused / 2;
  }
  r.blanks(before);
  r.append(v.data(), static_cast<std::size_t>(part));
  r.blanks(after);
  std::int64_t cut = chop ? skip_blank_breaks(s, m.cut) : 0;
  after_change(s, m);
  if (chop) chop_variable(s, cut, pass);
}

// @*: the whole text, ended by a newline when it has none; the rest of the
// picture line is not printed.
void fill_lines(OutputRecord& r, ScalarValue* s) {
  std::string_view v = scalar_view(s);
  r.append(v.data(), v.size());
  std::int64_t newlines = 0;
  for (char c : v)
    if (c == '\n') ++newlines;
  r.lines += newlines - 1;
  if (!v.empty() && v.back() != '\n') {
    r.append("\n", 1);
    r.lines += 1;
  }
}

// The text of a numeric field before it is fitted to the width: "%#*.*f"
// with a decimal point, else "%*.0f", under the number rules.
void format_numeric(std::string& out, double d, bool point, std::int32_t width, std::int32_t decimals) {
  if (point) {
    format_float(out, d, 'f', "#", width, decimals);
  } else {
    format_float(out, d, 'f', "", width, 0);
  }
}

void fill_numeric(OutputRecord& r, const FormatLine* e, ScalarValue* s) {
  if ((e->flags & format_flag::kChop) && !scalar_defined(s)) {
    r.blanks(e->size);
    return;
  }
  std::string text;
  format_numeric(text, scalar_number(s), e->flags & format_flag::kDecimalPoint, e->size, e->decimals);
  // a wider number shows its leftmost columns
  if (text.size() > static_cast<std::size_t>(e->size)) text.resize(static_cast<std::size_t>(e->size));
  r.append(text.data(), text.size());
  r.blanks(e->size - static_cast<std::int64_t>(text.size()));
}

void trim_line_end(OutputRecord& r) {
  StrLen n = r.length();
  while (n > 0 && (r.bytes()[n - 1] == ' ' || r.bytes()[n - 1] == '\t')) --n;
  r.cut_to(n);
}

// Copies an element's literal text. Returns the element to go on with:
// normally e's successor; the line's first element when a ~~ line is to be
// produced again.
const FormatLine* copy_literal(OutputRecord& r, const FormatLine* e, const FormatLine*& line_start,
                               LinePass& pass) {
  const FormatLine* next = e->next;
  const char* t = e->literal;
  const std::int64_t n = e->literal_length;
  for (std::int64_t i = 0; i < n; ++i) {
    const void* newline = std::memchr(t + i, '\n', static_cast<std::size_t>(n - i));
    const std::int64_t stop = newline ? static_cast<const char*>(newline) - t : n;
    r.append(t + i, static_cast<std::size_t>(stop - i));
    i = stop;
    if (i >= n) break;
    trim_line_end(r);
    if (e->flags & format_flag::kSuppressBlank) {
      if (r.length() == 0 || r.ends_with('\n')) {
        // the line came out blank: it is dropped
        r.lines -= 1;
        line_start = e->next;
        pass = LinePass{};
        return next;
      }
      if (e->flags & format_flag::kRepeat) {
        // A line that took nothing out of a variable would come out the
        // same for ever.
        if (!pass.chopped || (pass.before >= 0 && pass.chop_bytes >= pass.before))
          fatal_error("Runaway format");
        next = line_start;
        pass = LinePass{false, 0, pass.chop_bytes};
        r.append("\n", 1);
        continue;
      } else {
        line_start = e->next;
      }
    } else {
      line_start = e->next;
    }
    pass = LinePass{};
    r.append("\n", 1);
  }
  return next;
}

ScalarValue* field_value(const FormatLine* e, Count base) {
  if (!e->expression) return &undefined_scalar;
  evaluate(e->expression, Context::Scalar, base);
  return value_at(count_of(base + 1));
}

// Keeps a format's chain alive while it is filled.
struct FormatUse {
  FormatDef* format;
  explicit FormatUse(FormatDef* f) : format(f) { ++format->users; }
  ~FormatUse() {
    if (--format->users == 0 && format->retired) format_release(format);
  }
  FormatUse(const FormatUse&) = delete;
  FormatUse& operator=(const FormatUse&) = delete;
};

void fill_format(OutputRecord& r, FormatDef* format, Count base) {
  FormatUse use(format);
  FormatLine* chain = format->lines;
  const FormatLine* line_start = chain;
  LinePass pass;
  for (const FormatLine* e = chain; e;) {
    const FormatLine* next = copy_literal(r, e, line_start, pass);
    if (e->unparsed) prepare_values(const_cast<FormatLine*>(e));
    switch (e->kind) {
      case format_kind::kNone:
        r.lines += 1;
        break;
      case format_kind::kLeft: {
        ScalarValue* s = field_value(e, base);
        fill_left(r, e, s, pass);
        break;
      }
      case format_kind::kRight:
      case format_kind::kCentre: {
        ScalarValue* s = field_value(e, base);
        fill_aligned(r, e, s, pass);
        break;
      }
      case format_kind::kLines:
        fill_lines(r, field_value(e, base));
        line_start = e->next;
        break;
      case format_kind::kNumeric:
        fill_numeric(r, e, field_value(e, base));
        break;
      default:
        break;
    }
    e = next;
  }
}

void print_record(IoHandle* io, const OutputRecord& r) {
  if (r.length() > 0) io_write(io->out_stream, r.bytes(), static_cast<std::size_t>(r.length()));
}

// The top-of-page format of a handle: NAME_TOP when that has a format
// (NAME being the handle's format name, else its own), else "top"; null when
// neither exists, and no page handling takes place.
Symbol* top_of_page(Symbol* handle, IoHandle* io) {
  if (io->top_symbol) return io->top_symbol;
  if (!io->top_name) {
    if (!io->format_name) {
      std::string_view own = symbol_name(handle);
      io->format_name = static_cast<char*>(mem_alloc(own.size() + 1));
      std::memcpy(io->format_name, own.data(), own.size());
      io->format_name[own.size()] = '\0';
    }
    std::string name = std::string(io->format_name) + "_TOP";
    Symbol* named = symbol_lookup(name.c_str(), 0);
    if (!named || !named->format_slot) name = "top";
    io->top_name = static_cast<char*>(mem_alloc(name.size() + 1));
    std::memcpy(io->top_name, name.c_str(), name.size() + 1);
  }
  Symbol* top = symbol_lookup(io->top_name, 0);
  if (!top || !top->format_slot) return nullptr;
  io->top_symbol = top;
  return top;
}

void write_record(const OutputRecord& r, Symbol* handle, Count base) {
  IoHandle* io = handle->io_slot;
  if (io->lines_left < r.lines) {
    if (Symbol* top = top_of_page(handle, io)) {
      if (io->lines_left >= 0 && io->page > 0) io_write(io->out_stream, "\f", 1);
      io->lines_left = io->page_length;
      io->page = wrap_i32(std::int64_t{io->page} + 1);
      OutputRecord heading;
      if (top->format_slot) fill_format(heading, top->format_slot, base);
      // the heading's fields may have closed or reopened the handle
      if (handle->io_slot != io || !io->out_stream) return;
      print_record(io, heading);
      io->lines_left = wrap_i32(io->lines_left - heading.lines);
    } else {
      io->lines_left = kNoPaging;
    }
  }
  print_record(io, r);
  io->lines_left = wrap_i32(io->lines_left - r.lines);
}

}  // namespace

Count do_write(EvalFrame& f) {
  Symbol* handle = select_handle(f, default_output(), default_output());
  IoHandle* io = handle ? handle->io_slot : nullptr;
  if (!io) return exit_no(f);
  g_magic.current_output = handle;
  Symbol* named = io->format_symbol ? io->format_symbol : handle;
  FormatDef* format = named->format_slot;
  const bool warn = g_diag.warnings != 0;
  if (!format) {
    if (warn) emit_warning("No format for filehandle");
    return exit_no(f);
  }
  if (!io->out_stream) {
    if (warn) emit_warning(io->in_stream ? "Filehandle only opened for input" : "Write on closed filehandle");
    return exit_no(f);
  }
  OutputRecord record;
  fill_format(record, format, f.top);
  // a field's expression may have closed the handle
  if (handle->io_slot != io || !io->out_stream) {
    if (warn) emit_warning("Write on closed filehandle");
    return exit_no(f);
  }
  write_record(record, handle, f.top);
  if (io->out_stream && (io->io_flags & io_flag::kFlushEachWrite)) io_stream_flush(io->out_stream);
  return exit_yes(f);
}
