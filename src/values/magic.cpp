// values/magic.cpp: the magic variables and the stores of the other magic
// kinds, with the interpreter state behind them that no other subsystem
// owns (g_magic).
//
// A magic variable's scalar carries a kind-0 record pointing at its symbol;
// the symbol's name says which variable it is. magic_fetch brings the scalar
// up to date before it is read, magic_store acts on a value just assigned.
// Every text a store keeps ($, $\ $# $: $/ $^I, handle format names) is a
// copy made at the store, so no later change to the variable's own buffer
// (local, reset, a glob clear) can leave the interpreter pointing into it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "chars.h"
#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

MagicState g_magic;

namespace {

using namespace string_flag;

constexpr int kUndefinedSeparator = 511;

char* copy_text(char* old, std::string_view text) {
  mem_free(old);
  return save_bytes(text.data(), static_cast<std::uint32_t>(text.size()));
}

double integer_part(ScalarValue* v) { return std::trunc(scalar_number(v)); }

ScalarValue* variable_of(const ScalarValue* record) {
  return record && record->symbol ? record->symbol->scalar_slot : nullptr;
}

void set_undefined(ScalarValue* s) { scalar_copy(s, nullptr); }

// The handle record of the current output handle; with `create`, made when
// missing.
Symbol* current_output() { return g_magic.current_output ? g_magic.current_output : g_magic.default_output; }

IoHandle* output_handle(bool create) {
  Symbol* s = current_output();
  if (!s) return nullptr;
  return create ? symbol_io(s) : s->io_slot;
}

// The match group a variable name reads: 0 for "&", n for a name of digits;
// -1 for any other name.
int group_of(std::string_view name) {
  if (name == "&") return 0;
  if (name.empty() || name[0] < '1' || name[0] > '9') return -1;
  int n = 0;
  for (char c : name) {
    if (!is_digit(c)) return -1;
    n = n * 10 + (c - '0');
    // past every group number a program can have (at most 65,534)
    if (n > 0xffff) return 0xffff;
  }
  return n;
}

// The bytes of group g of the last match, when it took part.
bool group_bytes(int g, const char** bytes, std::uint32_t* n) {
  const LastMatch& m = g_magic.last_match;
  if (g < 0 || g > m.group_count || !m.starts || !m.ends || !m.text) return false;
  std::int32_t start = m.starts[g], end = m.ends[g];
  if (start < 0 || end < start) return false;
  if (start < m.kept_from || end - m.kept_from > m.text_length) return false;
  *bytes = m.text + (start - m.kept_from);
  *n = static_cast<std::uint32_t>(end - start);
  return true;
}

// The text before ($`) or after ($') the whole match, within the kept copy.
std::string_view match_side(bool before) {
  const LastMatch& m = g_magic.last_match;
  if (!m.text || !m.starts || !m.ends) return {};
  if (before) {
    std::int32_t start = m.starts[0] - m.kept_from;
    if (start < 0) return {};
    if (start > m.text_length) start = m.text_length;
    return {m.text, static_cast<std::size_t>(start)};
  }
  std::int32_t end = m.ends[0] - m.kept_from;
  if (end < 0) end = 0;
  if (end > m.text_length) return {};
  return {m.text + end, static_cast<std::size_t>(m.text_length - end)};
}

int group_for_name(std::string_view name) {
  if (name == "+") return g_magic.last_match.last_group;
  return group_of(name);
}

bool is_match_name(std::string_view name) { return name == "+" || group_of(name) >= 0; }

void refresh_match() {
  g_magic.last_match.refresh();
}

void fetch_match(ScalarValue* s, std::string_view name) {
  refresh_match();
  if (!g_magic.last_match.succeeded) return;
  if (name == "`" || name == "'") {
    scalar_set_view(s, match_side(name == "`"));
    return;
  }
  const char* bytes = nullptr;
  std::uint32_t n = 0;
  if (group_bytes(group_for_name(name), &bytes, &n)) {
    scalar_set_bytes(s, bytes, n);
  } else {
    set_undefined(s);
  }
}

void set_text(ScalarValue* s, const char* text, std::size_t n) {
  scalar_set_bytes(s, text, static_cast<std::uint32_t>(n));
}

void fetch_format_name(ScalarValue* s, bool top) {
  if (!current_output()) return;
  IoHandle* io = output_handle(false);
  const char* name = io ? (top ? io->top_name : io->format_name) : nullptr;
  if (name) {
    scalar_set_string(s, name);
    return;
  }
  std::string_view handle = symbol_name(current_output());
  set_text(s, handle.data(), handle.size());
  if (top) scalar_cat_string(s, "_TOP");
}

void fetch_id_text(ScalarValue* s, std::int64_t id) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(id));
  set_text(s, text, static_cast<std::size_t>(n));
}

void fetch_variable(ScalarValue* s, std::string_view name) {
  if (is_match_name(name) || name == "`" || name == "'") {
    fetch_match(s, name);
    return;
  }
  if (name.size() != 1) return;
  switch (name[0]) {
    case '\x06':  // $^F
      scalar_set_number(s, g_magic.max_system_fd);
      break;
    case '\x09':  // $^I
      if (g_magic.inplace_extension) {
        scalar_set_string(s, g_magic.inplace_extension);
      } else {
        set_undefined(s);
      }
      break;
    case '\x10':  // $^P
      scalar_set_number(s, g_magic.debugger);
      break;
    case '\x14':  // $^T
      scalar_set_number(s, g_magic.start_time);
      break;
    case '\x17':  // $^W
      scalar_set_number(s, g_diag.warnings);
      break;
    case '!': {
      int error_number = plat_error();
      scalar_set_string(s, error_number ? plat_error_text(error_number) : "");
      s->number = error_number;
      s->number_valid = 1;
      break;
    }
    case '#':
      if (g_magic.number_format) scalar_set_string(s, g_magic.number_format);
      break;
    case '%':
      if (IoHandle* io = output_handle(false)) scalar_set_number(s, io->page);
      break;
    case '=':
      if (IoHandle* io = output_handle(false)) scalar_set_number(s, io->page_length);
      break;
    case '-':
      if (IoHandle* io = output_handle(false)) scalar_set_number(s, io->lines_left);
      break;
    case '^':
      fetch_format_name(s, true);
      break;
    case '~':
      fetch_format_name(s, false);
      break;
    case '|':
      if (IoHandle* io = output_handle(true))
        scalar_set_number(s, (io->io_flags & io_flag::kFlushEachWrite) ? 1 : 0);
      break;
    case '.':
      if (g_magic.last_read && g_magic.last_read->io_slot) scalar_set_number(s, g_magic.last_read->io_slot->lines);
      break;
    case ',':
      if (g_magic.field_separator) set_text(s, g_magic.field_separator, g_magic.field_separator_length);
      break;
    case '\\':
      if (g_magic.record_separator) set_text(s, g_magic.record_separator, g_magic.record_separator_length);
      break;
    case '?':
      scalar_set_number(s, static_cast<double>(g_diag.child_status & 0xffffu));
      break;
    case '[':
      scalar_set_number(s, g_magic.array_base);
      break;
    case '<':
      scalar_set_number(s, static_cast<double>(g_magic.uid));
      break;
    case '>':
      scalar_set_number(s, static_cast<double>(g_magic.euid));
      break;
    case '(':
      fetch_id_text(s, g_magic.gid);
      break;
    case ')':
      fetch_id_text(s, g_magic.egid);
      break;
    default:  // $^D, $/, $*, $:, $0 and the rest keep what was assigned
      break;
  }
}

// Is this a conversion numbers can be formatted with?
// %[-+ #0]*digits(.digits)?[eEfgG]
std::size_t conversion_length(const char* p, std::size_t n) {
  std::size_t i = 1;
  while (i < n && (p[i] == '-' || p[i] == '+' || p[i] == ' ' || p[i] == '#' || p[i] == '0')) ++i;
  while (i < n && is_digit(p[i])) ++i;
  if (i < n && p[i] == '.') {
    ++i;
    while (i < n && is_digit(p[i])) ++i;
  }
  if (i < n && (p[i] == 'e' || p[i] == 'E' || p[i] == 'f' || p[i] == 'g' || p[i] == 'G')) return i + 1;
  return 0;
}

void store_number_format(ScalarValue* v) {
  std::string_view text = scalar_view(v);
  g_magic.number_format = copy_text(g_magic.number_format, text);
  g_magic.number_format_usable = magic_number_format_usable(text.data(), text.size());
  if (!g_magic.number_format_usable && g_diag.warnings)
    emit_warning("Number format \"%.*s\" not usable, default used", static_cast<int>(text.size()), text.data());
}

void store_record_separator(ScalarValue* v) {
  ValuesState& r = g_values;
  if (!(v->string_flags & kValid)) {
    // No byte equals 511: the rest of a stream is one record.
    r.separator_last = kUndefinedSeparator;
    r.separator_length = 1;
    return;
  }
  std::string_view text(v->buffer, v->length);
  if (text.empty()) text = "\n\n";  // paragraph mode
  g_magic.separator_text = copy_text(g_magic.separator_text, text);
  r.separator = g_magic.separator_text;
  r.separator_length = static_cast<StrLen>(text.size());
  r.separator_last = static_cast<unsigned char>(text.back());
}

void store_format_name(ScalarValue* v, bool top) {
  IoHandle* io = output_handle(true);
  if (!io) return;
  std::string_view text = scalar_view(v);
  char*& name = top ? io->top_name : io->format_name;
  name = copy_text(name, text);
  Symbol* format = symbol_lookup(name, lookup_flag::kCreate);
  (top ? io->top_symbol : io->format_symbol) = format;
}

// The argument area $0 rewrites: the first start-up argument and every one
// that follows it directly in memory, then the start-up environment strings
// that follow likewise. Nothing reads those strings any more: the
// environment lives in the private vector that `environ` points at.
void measure_argument_area() {
  g_magic.argument_area_measured = true;
  g_magic.argument_area = nullptr;
  g_magic.argument_area_length = 0;
  if (!g_magic.argv || g_magic.argc < 1 || !g_magic.argv[0]) return;
  char* start = g_magic.argv[0];
  char* end = start + std::strlen(start);
  for (int i = 1; i < g_magic.argc && g_magic.argv[i] && g_magic.argv[i] == end + 1; ++i)
    end = g_magic.argv[i] + std::strlen(g_magic.argv[i]);
  char** environment = g_magic.startup_environment;
  for (int i = 0; environment && environment[i] && environment[i] == end + 1; ++i)
    end = environment[i] + std::strlen(environment[i]);
  g_magic.argument_area = start;
  g_magic.argument_area_length = static_cast<std::uint32_t>(end - start);
}

void store_program_name(ScalarValue* v) {
  if (!g_magic.argument_area_measured) measure_argument_area();
  char* area = g_magic.argument_area;
  if (!area) return;
  std::uint32_t room = g_magic.argument_area_length;
  std::string_view text = scalar_view(v);
  if (text.size() >= room) {
    // The value itself is cut to the area's length.
    scalar_set_bytes(v, text.data(), room);
    std::memcpy(area, v->buffer, room);
  } else {
    std::memcpy(area, text.data(), text.size());
    area[text.size()] = '\0';
    std::memset(area + text.size() + 1, ' ', room - text.size() - 1);
  }
}

void store_id(ScalarValue* v, char which) {
  std::int64_t id = double_to_int<std::int64_t>(integer_part(v));
  bool user = which == '<' || which == '>';
  switch (which) {
    case '<': g_magic.uid = id; break;
    case '>': g_magic.euid = id; break;
    case '(': g_magic.gid = id; break;
    default: g_magic.egid = id; break;
  }
  if (g_magic.delay) {
    // The list assignment sets the ids together once it is done.
    g_magic.delay |= user ? list_delay::kUserIds : list_delay::kGroupIds;
    return;
  }
  // Setting the user id to the one both ids already agree on changes
  // nothing, which is all the platform's set-id call can do.
  if (which == '<') {
    if (g_magic.uid != g_magic.euid) fatal_error("setruid() not implemented");
  } else if (which == '>') {
    if (g_magic.euid != g_magic.uid) fatal_error("seteuid() not implemented");
  } else if (which == '(') {
    fatal_error("setrgid() not implemented");
  } else {
    fatal_error("setegid() not implemented");
  }
}

void store_variable(ScalarValue* v, std::string_view name) {
  if (name.size() != 1) return;
  switch (name[0]) {
    case '\x06':  // $^F
      g_magic.max_system_fd = double_to_i16(integer_part(v));
      break;
    case '\x09':  // $^I
      if (scalar_defined(v)) {
        g_magic.inplace_extension = copy_text(g_magic.inplace_extension, scalar_view(v));
      } else {
        mem_free(g_magic.inplace_extension);
        g_magic.inplace_extension = nullptr;
      }
      break;
    case '\x10':  // $^P
      g_magic.debugger = double_to_i32(integer_part(v));
      break;
    case '\x14':  // $^T
      g_magic.start_time = integer_part(v);
      break;
    case '\x17':  // $^W
      g_diag.warnings = static_cast<std::uint8_t>(double_to_u32(integer_part(v)) & 0xffu);
      break;
    case '!':
      plat_set_error(double_to_i32(integer_part(v)));
      break;
    case '#':
      store_number_format(v);
      break;
    case '%':
      if (IoHandle* io = output_handle(true)) io->page = double_to_i32(integer_part(v));
      break;
    case '=':
      if (IoHandle* io = output_handle(true)) io->page_length = double_to_i32(integer_part(v));
      break;
    case '-':
      if (IoHandle* io = output_handle(true)) {
        std::int32_t left = double_to_i32(integer_part(v));
        io->lines_left = left < 0 ? 0 : left;
      }
      break;
    case '^':
      store_format_name(v, true);
      break;
    case '~':
      store_format_name(v, false);
      break;
    case '|':
      if (IoHandle* io = output_handle(true)) {
        if (integer_part(v) != 0) {
          io->io_flags |= io_flag::kFlushEachWrite;
        } else {
          io->io_flags = static_cast<std::uint8_t>(io->io_flags & ~io_flag::kFlushEachWrite);
        }
      }
      break;
    case '.':
      // `local $.` keeps the handle it counts, so leaving the scope
      // restores that handle along with the count shown.
      if (g_magic.localizing) g_magic.save_last_read(&g_magic.last_read);
      break;
    case '/':
      store_record_separator(v);
      break;
    case ',': {
      std::string_view text = scalar_view(v);
      g_magic.field_separator = copy_text(g_magic.field_separator, text);
      g_magic.field_separator_length = static_cast<StrLen>(text.size());
      break;
    }
    case '\\': {
      std::string_view text = scalar_view(v);
      g_magic.record_separator = copy_text(g_magic.record_separator, text);
      g_magic.record_separator_length = static_cast<StrLen>(text.size());
      break;
    }
    case '*':
      g_magic.multiline = integer_part(v) != 0;
      break;
    case ':': {
      std::string_view text = scalar_view(v);
      g_magic.break_chars = copy_text(g_magic.break_chars, text);
      g_magic.break_chars_length = static_cast<StrLen>(text.size());
      break;
    }
    case '?':
      g_diag.child_status = double_to_u32(integer_part(v)) & 0xffffu;
      break;
    case '[':
      g_magic.array_base = double_to_count_saturated(integer_part(v));
      break;
    case '<':
    case '>':
    case '(':
    case ')':
      store_id(v, name[0]);
      break;
    case '0':
      store_program_name(v);
      break;
    default:  // $^D, the match variables and the rest: nothing to do
      break;
  }
}

// The substring target was assigned: put its text into the source at its
// place, clamped to what the source holds now (it may have shrunk since).
void store_substring(ScalarValue* source, ScalarValue* assigned) {
  auto* target = reinterpret_cast<LvalueString*>(assigned);
  StrLen have = scalar_length(source);
  StrLen offset = target->offset < have ? target->offset : have;
  StrLen length = target->length < have - offset ? target->length : have - offset;
  std::string_view text = scalar_view(assigned);
  str_insert(source, offset, length, text.data(), static_cast<std::uint32_t>(text.size()));
}

// The kind of the link an assignable substr or vec result holds: its own
// kind byte, while it is linked to that record.
int link_kind(const ScalarValue* record, const ScalarValue* assigned) {
  if (assigned->magic != record || (assigned->string_flags & kFastSearch)) return 0;
  return assigned->rare == 's' || assigned->rare == 'v' ? assigned->rare : 0;
}

void store_environment(ScalarValue* record, ScalarValue* v) {
  std::string_view name(record->buffer ? record->buffer : "", record->buffer ? record->length : 0);
  std::string_view text = scalar_view(v);
  if (!env_set(name, text.data(), text.size()) && g_diag.warnings)
    emit_warning("Can't put \"%.*s\" into the environment", static_cast<int>(name.size()), name.data());
}

void store_breakpoint(ScalarValue* record, ScalarValue* v) {
  Symbol* s = record->symbol;
  if (!s || !s->array_slot) return;
  Count line = double_to_count_saturated(scalar_number(record));
  ScalarValue* element = array_fetch(s->array_slot, line, false);
  if (element == &undefined_scalar || !element->magic) return;
  g_magic.set_breakpoint(element, scalar_true(v));
}

}  // namespace

void magic_init() {
  // the calls up the layers stay as start-up installed them
  MagicState fresh;
  fresh.save_last_read = g_magic.save_last_read;
  fresh.set_breakpoint = g_magic.set_breakpoint;
  fresh.last_match.refresh = g_magic.last_match.refresh;
  mem_free(g_magic.field_separator);
  mem_free(g_magic.record_separator);
  mem_free(g_magic.number_format);
  mem_free(g_magic.break_chars);
  mem_free(g_magic.inplace_extension);
  char* old_separator = g_magic.separator_text;
  g_magic = fresh;
  // Formats break lines after blanks, newlines and hyphens until $: says
  // otherwise.
  g_magic.break_chars = save_text(" \n-");
  g_magic.break_chars_length = 3;
  g_magic.separator_text = save_text("\n");
  g_values.separator = g_magic.separator_text;
  g_values.separator_length = 1;
  g_values.separator_last = '\n';
  mem_free(old_separator);
}

bool magic_number_format_usable(const char* text, std::size_t n) {
  int conversions = 0;
  for (std::size_t i = 0; i < n;) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 < n && text[i + 1] == '%') {
      i += 2;
      continue;
    }
    std::size_t used = conversion_length(text + i, n - i);
    if (!used) return false;
    ++conversions;
    i += used;
  }
  return conversions == 1;
}

ScalarValue* magic_fetch(ScalarValue* record) {
  ScalarValue* s = variable_of(record);
  if (!s || record->rare != 0) return s;
  fetch_variable(s, symbol_name(record->symbol));
  return s;
}

StrLen magic_length(ScalarValue* record) {
  if (record && record->rare == 0 && record->symbol) {
    std::string_view name = symbol_name(record->symbol);
    if (name == "`" || name == "'") {
      refresh_match();
      return g_magic.last_match.succeeded ? static_cast<StrLen>(match_side(name == "`").size()) : 0;
    }
    if (is_match_name(name)) {
      const char* bytes = nullptr;
      std::uint32_t n = 0;
      refresh_match();
      if (!g_magic.last_match.succeeded || !group_bytes(group_for_name(name), &bytes, &n)) return 0;
      return static_cast<StrLen>(n);
    }
    if (name == ",") return g_magic.field_separator ? g_magic.field_separator_length : 0;
    if (name == "\\") return g_magic.record_separator ? g_magic.record_separator_length : 0;
  }
  return scalar_length(magic_fetch(record));
}

void lvalue_link(ScalarValue* target, ScalarValue* source, int kind) {
  lvalue_unlink(target);
  target->magic = scalar_ref(source);
  target->magic_owned = true;
  target->rare = static_cast<std::uint8_t>(kind);
}

void lvalue_unlink(ScalarValue* target) {
  ScalarValue* source = target->magic;
  if (!source || !link_kind(source, target)) return;
  target->magic = nullptr;
  target->magic_owned = false;
  target->rare = 0;
  scalar_free(source);
}

void magic_store(ScalarValue* record, ScalarValue* assigned) {
  if (!record || !assigned) return;
  if (int kind = link_kind(record, assigned)) {
    // Each link stores once; the reference it held is given up afterwards,
    // which frees a source that its owner let go of meanwhile.
    if (kind == 's') {
      store_substring(record, assigned);
    } else {
      vec_store(record, reinterpret_cast<LvalueString*>(assigned));
    }
    lvalue_unlink(assigned);
    return;
  }
  Symbol* s = record->symbol;
  switch (record->rare) {
    case 0:
      store_variable(assigned, symbol_name(s));
      break;
    case '#':
      if (s) {
        symbol_array(s);
        // 64-bit: the base taken from a saturated value must not overflow
        std::int64_t last = std::int64_t{double_to_i32(integer_part(assigned))} - g_magic.array_base;
        const std::int64_t highest = g_width.count_max;
        array_set_last_index(s->array_slot, count_of(last < -1 ? -1 : last > highest ? highest : last));
      }
      break;
    case '*':
      symbol_glob_store(s, assigned);
      break;
    case 'D':
      if (s) {
        symbol_hash(s);
        std::string_view key = scalar_view(record);
        hash_dbm_store(s->hash_slot, key.data(), static_cast<StrLen>(key.size()), assigned);
      }
      break;
    case 'E':
      store_environment(record, assigned);
      break;
    case 'S':
      signal_store(scalar_view(record), assigned);
      break;
    case 'L':
      store_breakpoint(record, assigned);
      break;
    default:  // "X" (a copied glob's name) and anything else
      break;
  }
}
