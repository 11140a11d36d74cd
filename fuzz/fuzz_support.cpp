// fuzz/fuzz_support.cpp: the set-up and reset the fuzz targets share.
//
// The first input byte chooses how the rest is read and which switches are
// on (see fuzz/README.md). Fatal errors unwind as they would inside eval;
// warnings go to /dev/null. Leaks are not looked for (run with
// ASAN_OPTIONS=detect_leaks=0): the symbols an input names live until the
// package is replaced, and a compiled foreach leaves the body of its hidden
// array behind.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/regex.h"
#include "values/values.h"

extern char** environ;

namespace {

// Pipes hold this much without a reader.
constexpr std::size_t kLargestScript = 60000;
constexpr std::size_t kLargestDebuggedScript = 8000;

// The symbols the inputs name stay until a fresh main package replaces
// them, every so many inputs (or every input, see fuzz_fresh_each_input).
constexpr int kInputsPerPackage = 2000;

struct FuzzState {
  std::size_t text_size = 0;
  bool ready = false;
  ScalarValue* buffer = nullptr;
  int inputs = 0;
  bool fresh_each_input = false;
};
FuzzState g_fuzz;

// The symbol a table entry holds (also one symbol_clear emptied).
Symbol* symbol_of_entry(const ScalarValue* holder) {
  if (!holder || holder == &undefined_scalar || !holder->magic || !holder->magic_owned) return nullptr;
  return holder->magic->rare == '*' ? holder->magic->symbol : nullptr;
}

bool is_package(const HashTable* t) { return t && t->coefficient_count == 0; }

// Frees the main package, the packages under it and everything their
// symbols hold. Glob aliases make symbols share objects, so each object is
// freed once. Subroutines and formats go first, while the tables that list
// their patterns still stand; the standard streams stay open. Nothing of
// the old symbols may be in use: the compiled trees are gone.
void release_packages(SymbolTable* main) {
  if (!main) return;
  std::vector<SymbolTable*> tables{main};
  std::unordered_set<const void*> known{main};
  std::vector<Symbol*> symbols;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    hash_iter_init(tables[t]);
    while (HashEntry* e = hash_iter_next(tables[t])) {
      Symbol* s = symbol_of_entry(e->value);
      if (!s || !known.insert(s).second) continue;
      symbols.push_back(s);
      if (is_package(s->hash_slot) && known.insert(s->hash_slot).second) tables.push_back(s->hash_slot);
    }
  }
  std::unordered_set<const void*> released;
  auto first_time = [&](const void* p) { return p && released.insert(p).second; };
  for (Symbol* s : symbols) {
    if (first_time(s->sub_slot)) subroutine_free(s->sub_slot);
    s->sub_slot = nullptr;
    if (first_time(s->format_slot)) format_release(s->format_slot);
    s->format_slot = nullptr;
  }
  IoStream* const standard[] = {g_io.standard_input, g_io.standard_output, g_io.standard_error};
  for (Symbol* s : symbols) {
    if (!first_time(s->array_slot)) s->array_slot = nullptr;
    // (a slot met before may be freed already: it is never read)
    if (!first_time(s->hash_slot) || is_package(s->hash_slot)) s->hash_slot = nullptr;
    if (!first_time(s->scalar_slot)) s->scalar_slot = nullptr;
    if (!first_time(s->io_slot)) s->io_slot = nullptr;
    if (IoHandle* io = s->io_slot) {
      for (IoStream* stream : standard) {
        if (io->in_stream == stream) io->in_stream = nullptr;
        if (io->out_stream == stream) io->out_stream = nullptr;
      }
    }
    symbol_clear(s);
  }
  for (SymbolTable* t : tables) {
    mem_free(const_cast<char*>(t->package_name));
    t->package_name = nullptr;
    hash_free(t, false);
  }
  for (Symbol* s : symbols) mem_free(s);
}

// A fresh main package: what the inputs before named is gone.
void fresh_symbols() {
  run_code_forget_cache();
  study_release();
  release_packages(g_symbols.main_table);
  // the handle the file tests examined last was one of the freed symbols
  g_stat = StatCache{};
  symbol_init();
  g_parser.compiling.file = symbol_file("fuzz.qz");
}

[[noreturn]] void unwind(const char*, std::size_t) { throw EvalUnwind{0}; }

void prepare() {
  scalar_init();
  io_init_standard_streams();
  env_init(environ);
  sjis_init(nullptr);
  install_upward_calls();
  symbol_init();
  save_stack_init();
  int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    io_stream_free(g_io.standard_error);
    g_io.standard_error = io_stream_from_fd(null_fd, false, true);
  }
  g_driver.script_name = "fuzz.qz";
  g_parser.compiling.file = symbol_file("fuzz.qz");
  g_diag.unwind_into_eval = unwind;
  // exit, die and the size limits end a run, never the process
  g_diag.main_catches_exit = true;
  g_fuzz.buffer = scalar_new(80);
  g_fuzz.ready = true;
}

void close_stream(IoStream* s) {
  if (!s || s == g_io.standard_input) return;
  io_stream_close(s);
  io_stream_free(s);
}

// The state one input may have changed goes back to the start.
void reset(Count level) {
  close_stream(g_lex.stream);
  g_lex.stream = nullptr;
  if (Symbol* data = symbol_lookup("DATA", 0)) {
    if (data->io_slot && data->io_slot->in_stream) {
      close_stream(data->io_slot->in_stream);
      data->io_slot->in_stream = nullptr;
    }
  }
  if (save_level() > level) restorelist(level);
  scalar_free_temporaries(g_values.temporaries_base);
  g_driver.loop_n = g_driver.loop_p = g_driver.line_ending = g_driver.autosplit = false;
  g_driver.debugger = g_driver.preprocess = false;
  g_lex.in_eval = false;
  // what the lexer noted about the script (study, vec, /i, eval and the
  // like) changes how later scripts compile
  g_lex.fold_seen = g_lex.vec_seen = false;
  pack_forget_strings();
  g_regex.uses_study = false;
  g_symbols.all_symbols = false;
  g_diag.in_eval = 0;
  g_parser.error_count = 0;
  g_parser.compiling.line = 0;
  g_parser.compiling.file = symbol_file("fuzz.qz");
  g_parser.current = &g_parser.compiling;
  g_parser.main_root = g_parser.eval_root = nullptr;
  if (Symbol* at = symbol_lookup("@", 0)) scalar_set_string(at->scalar_slot, "");
}

}  // namespace

bool fuzz_begin(const std::uint8_t* data, std::size_t size, Count* level) {
  if (!g_fuzz.ready) prepare();
  if (size < 1 || size > kLargestScript) return false;
  if (g_fuzz.fresh_each_input || ++g_fuzz.inputs % kInputsPerPackage == 0) fresh_symbols();
  const std::uint8_t mode = data[0];
  if ((mode & 0x20) && size > kLargestDebuggedScript) return false;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  g_fuzz.text_size = text.size();
  g_driver.loop_n = mode & 0x02;
  g_driver.loop_p = mode & 0x04;
  g_driver.line_ending = mode & 0x08;
  g_driver.autosplit = mode & 0x10;
  g_driver.debugger = mode & 0x20;
  // Under -d every line is kept in an array, which like any array cannot
  // grow past the allocation limit (about 13,000 lines): the interpreter then
  // ends with "Allocation too large", as the system does. -d inputs are
  // therefore short (see above) and have no line directives.
  g_driver.preprocess = (mode & 0x40) && !g_driver.debugger;
  g_diag.in_eval = 1;
  *level = save_level();
  g_parser.main_root = g_parser.eval_root = nullptr;
  g_parser.error_count = 0;
  if (mode & 0x01) {
    int fds[2];
    if (::pipe(fds) != 0) {
      reset(*level);
      return false;
    }
    if (::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ::close(fds[0]);
      ::close(fds[1]);
      reset(*level);
      return false;
    }
    ::close(fds[1]);
    scalar_set_string(g_fuzz.buffer, "");
    lex_start(g_fuzz.buffer, io_stream_from_fd(fds[0], true, false));
  } else {
    // An eval string, with the ";\n" eval appends.
    text += ";\n";
    scalar_set_bytes(g_fuzz.buffer, text.data(), static_cast<std::uint32_t>(text.size()));
    lex_start(g_fuzz.buffer, nullptr);
    g_lex.in_eval = true;
    g_parser.compiling.line = 1;
  }
  return true;
}

void fuzz_end(Count level) { reset(level); }

void fuzz_fresh_each_input() { g_fuzz.fresh_each_input = true; }

std::size_t fuzz_text_size() { return g_fuzz.text_size; }

void fuzz_free_roots() {
  Command* main_root = g_parser.main_root;
  Command* eval_root = g_parser.eval_root;
  g_parser.main_root = g_parser.eval_root = nullptr;
  stmt_list_free(main_root);
  if (eval_root != main_root) stmt_list_free(eval_root);
}
