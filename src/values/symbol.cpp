// values/symbol.cpp: package symbol tables, name lookup with package
// qualification, the file and generated symbols, glob assignment, the typo
// check and the reset operator.
//
// A package's table is a hash made with coefficient count 0: a name's bucket
// is its first byte, so `reset` and the typo check walk buckets by letter.
// Each entry's value is the symbol's holder: a scalar showing the glob text
// ("StB", a zero byte and zeros, 38 bytes), carrying the "*" magic record
// with the name, the used-more-than-once flag, and a glob tag that points at
// the symbol's body. The body is a Symbol record that never moves and is
// never freed, because compiled code keeps pointers to it; the holder's "*"
// record always points at its own body, while the glob tag is what a copy of
// the value carries. No pointer is ever taken from string bytes: a value is
// a glob only if symbol creation or a glob copy tagged it.
//
// Package P is reached through the main-table symbol "_P", whose hash slot
// is P's table; "A'B" is "_B" inside A's table. "_main" is the main table.
#include <cstdio>
#include <cstring>
#include <string>

#include "chars.h"
#include "io/io.h"
#include "values/values.h"

SymbolState g_symbols;

namespace {

using namespace string_flag;

// Longest package qualifier a name may carry.
constexpr std::size_t kLongestQualifier = 254;

// Names that live in the main package whatever package is current.
bool is_global_name(std::string_view n) {
  return n == "SIG" || n == "STDIN" || n == "STDOUT" || n == "STDERR" || n == "INC" || n == "ENV" ||
         n == "ARGV" || n == "ARGVOUT";
}

LineNumber current_line() { return g_diag.statement_line(); }

SymbolTable* main_table() {
  if (!g_symbols.main_table) symbol_init();
  return g_symbols.main_table;
}

SymbolTable* current_table() { return g_symbols.current_package ? g_symbols.current_package : main_table(); }

bool is_package_table(const HashTable* t) { return t && t->coefficient_count == 0; }

// The body a holder belongs to: its own "*" record points at it.
Symbol* body_of(const ScalarValue* holder) {
  if (!holder || holder == &undefined_scalar) return nullptr;
  const ScalarValue* record = holder->magic;
  if (!record || !holder->magic_owned || record->rare != '*') return nullptr;
  return record->symbol;
}

// Makes `value` show the glob text of `body` and carry its tag; the
// used-more-than-once mark survives.
void show_glob(ScalarValue* value, Symbol* body) {
  if (!value || value == &undefined_scalar) return;
  std::uint8_t used = static_cast<std::uint8_t>(value->string_flags & kUsedMore);
  char text[kGlobTextLength] = {'S', 't', 'B', '\0'};
  scalar_set_bytes(value, text, kGlobTextLength);
  value->string_flags |= used;
  value->glob = true;
  value->symbol = body;
}

// Fills an empty body: a new scalar, the line of the statement creating it.
void fill_body(Symbol* body, SymbolTable* table, std::string_view name) {
  ScalarValue* holder = body->holder;
  *body = Symbol{};
  body->holder = holder;
  body->scalar_slot = scalar_new(0);
  body->first_line = current_line();
  body->package_slot = table;
  if (!name.empty() && name[0] >= '1' && name[0] <= '9') {
    body->symbol_flags |= symbol_flag::kMagicScalar;
    scalar_attach_magic(body->scalar_slot, body, 0, nullptr, 0);
  }
}

// Turns a table entry into a symbol named `name`, or finds the symbol it is.
Symbol* symbol_from_entry(ScalarValue* holder, SymbolTable* table, std::string_view name, int flags) {
  if (!holder || holder == &undefined_scalar) return nullptr;
  Symbol* body = body_of(holder);
  if (body && (holder->string_flags & kValid)) {
    holder->string_flags |= kUsedMore;
    return body;
  }
  if (!body) {
    // A new entry: its body is allocated once and kept for good.
    body = static_cast<Symbol*>(mem_alloc(sizeof(Symbol)));
    *body = Symbol{};
    body->holder = holder;
    show_glob(holder, body);
    scalar_attach_magic(holder, body, '*', name.data(), static_cast<std::uint32_t>(name.size()));
  } else {
    // A symbol cleared by symbol_clear is made anew in its old body.
    show_glob(holder, body);
  }
  fill_body(body, table, name);
  if (flags & lookup_flag::kUsedMore) holder->string_flags |= kUsedMore;
  return body;
}

Symbol* find_in(SymbolTable* table, std::string_view name, int flags) {
  ScalarValue* holder = hash_fetch(table, name.data(), static_cast<StrLen>(name.size()),
                                   (flags & lookup_flag::kCreate) != 0);
  if (holder == &undefined_scalar) return nullptr;
  return symbol_from_entry(holder, table, name, flags);
}

// Looks a name up in a table without marking it used.
Symbol* find_quietly(SymbolTable* table, std::string_view name) {
  if (!table) return nullptr;
  ScalarValue* holder = hash_fetch(table, name.data(), static_cast<StrLen>(name.size()), false);
  Symbol* body = body_of(holder);
  return body && (holder->string_flags & kValid) ? body : nullptr;
}

// The table of a package qualifier ("A" or "A'B"), created on first use.
SymbolTable* package_table(std::string_view name, std::size_t last_quote) {
  if (last_quote > kLongestQualifier) fatal_error("Package name too long");
  std::size_t previous = name.rfind('\'', last_quote - 1);
  std::string holder_name;
  if (previous == std::string_view::npos) {
    holder_name = "_";
    holder_name.append(name.substr(0, last_quote));
  } else {
    holder_name.assign(name.substr(0, previous + 1));
    holder_name += '_';
    holder_name.append(name.substr(previous + 1, last_quote - previous - 1));
  }
  Symbol* package = symbol_lookup(holder_name.c_str(), lookup_flag::kCreate);
  if (!package->hash_slot) package->hash_slot = hash_new(0);
  if (!package->hash_slot->package_name)
    package->hash_slot->package_name = save_bytes(name.data(), static_cast<std::uint32_t>(last_quote));
  return package->hash_slot;
}

// Empties a scalar the way reset does: length 0, first byte zero, number
// dropped; the string flags stay, so a string becomes empty and a number
// becomes undefined.
void reset_scalar(ScalarValue* s) {
  if (!s || s == &undefined_scalar) return;
  if (s->buffer && s->capacity) s->buffer[0] = '\0';
  s->length = 0;
  s->number_valid = 0;
  s->glob = false;
}

void reset_bucket(SymbolTable* table, int bucket, const Symbol* environment) {
  if (!table->buckets || bucket > table->max) return;
  for (HashEntry* e = table->buckets[bucket]; e; e = e->next) {
    Symbol* s = body_of(e->value);
    if (!s) continue;
    reset_scalar(s->scalar_slot);
    // Package tables and the debugger's file symbols keep their contents:
    // clearing them would free symbols that compiled code points at.
    std::string_view name = symbol_name(s);
    if (is_package_table(s->hash_slot) || name.substr(0, 2) == "_<") continue;
    array_clear(s->array_slot);
    hash_clear(s->hash_slot, false);
    if (s == environment) env_clear();
  }
}

// An open handle is closed first: what it buffered reaches its file now,
// and its streams are not left alive without a handle.
void release_handle(Symbol* s) {
  IoHandle* io = s->io_slot;
  if (!io) return;
  if (io->in_stream) io_close(s, false);
  dir_close(io->dir_handle);
  s->io_slot = nullptr;
  mem_free(io->top_name);
  mem_free(io->format_name);
  mem_free(io);
}

}  // namespace

void symbol_init() {
  SymbolTable* table = hash_new(0);
  table->package_name = save_text("main");
  g_symbols.main_table = table;
  g_symbols.current_package = table;
  g_symbols.current_package_name = "main";
  g_symbols.generated = 0;
  g_symbols.underscore = nullptr;
  g_symbols.underscore_table = nullptr;
  Symbol* self = symbol_lookup("_main", lookup_flag::kCreate | lookup_flag::kUsedMore);
  self->hash_slot = table;
  magic_init();
}

Symbol* symbol_underscore() {
  if (!g_symbols.underscore || g_symbols.underscore_table != g_symbols.main_table) {
    g_symbols.underscore = symbol_lookup("_", lookup_flag::kCreate);
    g_symbols.underscore_table = g_symbols.main_table;
  }
  return g_symbols.underscore;
}

Symbol* symbol_lookup(const char* name, int flags) {
  if (!name) name = "";
  std::string_view n(name);
  SymbolTable* table = nullptr;
  std::string_view simple = n;
  // The qualifier separator: the last "'" that has a byte after it.
  std::size_t quote = n.size() >= 2 ? n.rfind('\'', n.size() - 2) : std::string_view::npos;
  if (quote == std::string_view::npos) {
    table = (n.empty() || !is_letter(n[0]) || is_global_name(n)) ? main_table()
                                                                                                     : current_table();
  } else if (quote == 0) {
    table = main_table();
    simple = n.substr(1);
  } else {
    table = package_table(n, quote);
    simple = n.substr(quote + 1);
  }
  return find_in(table, simple, flags);
}

Symbol* symbol_array(Symbol* s) {
  if (s && !s->array_slot) s->array_slot = array_new(s);
  return s;
}

Symbol* symbol_hash(Symbol* s) {
  if (s && !s->hash_slot) s->hash_slot = hash_new(128);
  return s;
}

IoHandle* symbol_io(Symbol* s) {
  if (!s) return nullptr;
  if (!s->io_slot) {
    auto* io = static_cast<IoHandle*>(mem_alloc(sizeof(IoHandle)));
    *io = IoHandle{};
    s->io_slot = io;
  }
  return s->io_slot;
}

void symbol_make_magic(const char* name) {
  Symbol* s = symbol_lookup(name, g_symbols.all_symbols ? lookup_flag::kCreate : 0);
  if (!s) return;
  s->symbol_flags |= symbol_flag::kMagicScalar;
  scalar_attach_magic(s->scalar_slot, s, 0, nullptr, 0);
}


bool symbol_is_main(const Symbol* s, std::string_view name) {
  return s && s->package_slot == g_symbols.main_table && symbol_name(s) == name;
}

void symbol_full_name(ScalarValue* target, const Symbol* s) {
  if (!target || !s || !s->package_slot) return;
  const char* package = s->package_slot->package_name ? s->package_slot->package_name : "";
  scalar_set_string(target, package);
  scalar_cat_bytes(target, "'", 1);
  std::string_view name = symbol_name(s);
  scalar_cat_bytes(target, name.data(), static_cast<std::uint32_t>(name.size()));
}

Symbol* symbol_file(const char* file_name) {
  // Made directly in the main table: a file name holding "'" must not be
  // read as a package qualifier.
  std::string key = "_<";
  key += file_name ? file_name : "";
  if (key.size() >= g_width.allocation_limit) key.resize(static_cast<std::size_t>(g_width.allocation_limit - 1));
  Symbol* s = find_in(main_table(), key, lookup_flag::kCreate);
  scalar_set_bytes(s->scalar_slot, key.data() + 2, static_cast<std::uint32_t>(key.size() - 2));
  if (g_magic.debugger) {
    symbol_array(s);
    symbol_hash(s);
  }
  return s;
}

Symbol* symbol_generate() {
  char name[32];
  std::snprintf(name, sizeof name, "_GEN_%ld", static_cast<long>(g_symbols.generated++));
  return symbol_lookup(name, lookup_flag::kCreate);
}

void symbol_clear(Symbol* s) {
  if (!s) return;
  if (s->symbol_flags & symbol_flag::kShared) {
    // another name still uses these objects: only this body lets go of them
    s->array_slot = nullptr;
    s->hash_slot = nullptr;
    s->scalar_slot = nullptr;
    s->io_slot = nullptr;
    s->sub_slot = nullptr;
  }
  array_free(s->array_slot);
  s->array_slot = nullptr;
  // A package's table is never released: its symbols outlive any scope.
  if (!is_package_table(s->hash_slot)) hash_free(s->hash_slot, false);
  s->hash_slot = nullptr;
  scalar_free(s->scalar_slot);
  s->scalar_slot = nullptr;
  release_handle(s);
  if (s->sub_slot) g_symbols.release_subroutine(s->sub_slot);
  s->sub_slot = nullptr;
  s->format_slot = nullptr;
  s->package_slot = nullptr;
  s->last_expr = 0;
  s->first_line = 0;
  s->symbol_flags = 0;
  ScalarValue* holder = s->holder;
  if (holder) {
    mem_free(holder->buffer);
    holder->buffer = nullptr;
    holder->capacity = 0;
    holder->length = 0;
    holder->string_flags = static_cast<std::uint8_t>(holder->string_flags & kUsedMore);
    holder->number_valid = 0;
    holder->glob = false;
    holder->symbol = nullptr;
  }
}

Symbol* symbol_of_glob(const ScalarValue* value) { return value && value->glob ? value->symbol : nullptr; }

void symbol_glob_store(Symbol* target, ScalarValue* value) {
  if (!target || !value) return;
  Symbol* source = symbol_of_glob(value);
  if (!source && (value->string_flags & kValid) && value->length) {
    std::string name(value->buffer, value->length);
    source = symbol_lookup(name.c_str(), lookup_flag::kCreate);
    symbol_array(source);
    symbol_hash(source);
    symbol_io(source);
  }
  if (source) {
    // The glob becomes the same objects as the source: copy its slots. No
    // count says how many symbols hold them, so from now on neither
    // symbol's objects are ever released (its old ones stay alive too).
    if (source != target) {
      source->symbol_flags |= symbol_flag::kShared;
      ScalarValue* holder = target->holder;
      *target = *source;
      target->holder = holder;
    }
  } else {
    // A fresh empty body. The old objects are released when the scope
    // ends, through a copy of the old slots of their own.
    auto* old = static_cast<Symbol*>(mem_alloc(sizeof(Symbol)));
    *old = *target;
    old->holder = nullptr;
    g_symbols.schedule_release(old);
    SymbolTable* package = current_table();
    ScalarValue* holder = target->holder;
    *target = Symbol{};
    target->holder = holder;
    target->scalar_slot = scalar_new(0);
    target->first_line = current_line();
    target->package_slot = package;
  }
  show_glob(value, target);
}

void typo_check(int first, int last) {
  SymbolTable* table = main_table();
  if (!table->buckets) return;
  if (first < 0) first = 0;
  if (last > table->max) last = table->max;
  for (int bucket = first; bucket <= last; ++bucket) {
    for (HashEntry* e = table->buckets[bucket]; e; e = e->next) {
      Symbol* s = body_of(e->value);
      if (!s || (e->value->string_flags & kUsedMore)) continue;
      // The warning shows the line where the name was first seen.
      g_diag.line_fixed = true;
      g_diag.fixed_line = s->first_line;
      std::string_view name = symbol_name(s);
      emit_warning("Possible typo: \"%.*s\"", static_cast<int>(name.size()), name.data());
      g_diag.line_fixed = false;
    }
  }
}

void reset_variables(const char* text, SymbolTable* package) {
  if (!package) package = main_table();
  if (!text) return;
  const Symbol* environment = find_quietly(main_table(), "ENV");
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int first = *p;
    int last = first;
    if (p[1] == '-') {
      if (!p[2]) break;  // a "-" at the end ends the list
      last = p[2];
      p += 3;
    } else {
      ++p;
    }
    for (int bucket = first; bucket <= last && bucket <= 127; ++bucket) reset_bucket(package, bucket, environment);
  }
}
