// driver/run_code.cpp: code compiled and run while the program runs:
// `eval STRING`, `do FILE`, `require FILE` and the block form `eval BLOCK`.
//
// All of them share one mechanism. The lexer is pointed at the new text
// (the current-line buffer for a string, a script stream for a file), an
// "_EVAL_" entry is pushed on the loop stack so that a fatal error anywhere
// inside unwinds back here (as EvalUnwind, with its message already in $@),
// the grammar builds a statement tree and the executor runs it. Whatever the
// way out - success, a caught error, or loop control, a goto or the end of
// the program passing through - the state the operation changed is put
// back: the current statement, the temporaries base, the save stack, the
// pattern pointers, the loop stack, the in-eval count and the lexer.
//
// The evaluation cache keeps the tree of the last string compiled at the
// outermost level, with the package it was compiled in, so that a loop
// evaluating the same text in the same package parses it once. Only the
// outermost level looks it up, as only it fills it.
// The cache owns that tree; every other tree is freed when its run is over,
// except one handed to the caller (the once-compiled replacement of s///e)
// and, under the debugger, a loaded file's tree (its line records point at
// the statements).
//
// Files are found as given when the name begins with "/" or ".", else under
// each element of @INC in turn; they are opened for reading and nothing
// else (no shell, no command). The keys of %INC are the names as given.
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "regex/pattern_ops.h"
#include "values/values.h"

namespace {

// The label of the loop-stack entries of eval, do FILE and require. Entries
// keep the pointer; the text lives for the whole run.
constexpr char kEvalLabel[] = "_EVAL_";

// The tree of the last string compiled at the outermost level, with a
// private copy of its text and the package it was compiled in: the names
// in the tree are bound in that package, so the same text evaluated in
// another package compiles again.
struct EvalCache {
  char* text = nullptr;
  StrLen length = 0;
  SymbolTable* package = nullptr;
  Command* tree = nullptr;
};
EvalCache g_cache;

ScalarValue* error_scalar() {
  Symbol* at = symbol_lookup("@", lookup_flag::kCreate);
  if (!at->scalar_slot) at->scalar_slot = scalar_new(0);
  return at->scalar_slot;
}

void cache_drop_text() {
  mem_free(g_cache.text);
  g_cache.text = nullptr;
  g_cache.length = 0;
  g_cache.package = nullptr;
}

void cache_clear() {
  cache_drop_text();
  Command* tree = g_cache.tree;
  g_cache.tree = nullptr;
  stmt_list_free(tree);
}

bool cache_matches(std::string_view text, SymbolTable* package) {
  if (!g_cache.tree || !g_cache.text || g_cache.package != package ||
      static_cast<std::size_t>(g_cache.length) != text.size())
    return false;
  if (text.empty()) return true;
  return g_cache.text[0] == text[0] && std::memcmp(g_cache.text, text.data(), text.size()) == 0;
}

// What an operation puts back on every way out.
struct Remembered {
  Command* statement = nullptr;
  std::int32_t temporaries_base = -1;
  Count save_level = -1;
  bool debugger = false;
  PatternOp* last_pattern = nullptr;
  PatternOp* current_pattern = nullptr;
  // The value the statement around the operation recorded for `last`.
  ScalarValue* last_value = nullptr;
  Count last_base = 0;
  Count last_count = 0;
};

Remembered remember() {
  Remembered r;
  r.statement = g_parser.current;
  r.temporaries_base = g_values.temporaries_base;
  r.save_level = save_level();
  r.debugger = g_driver.debugger;
  r.last_pattern = g_patterns.last;
  r.current_pattern = pattern_current();
  r.last_value = g_exec.last_value;
  r.last_base = g_exec.last_base;
  r.last_count = g_exec.last_count;
  // temporaries made while compiling and running are kept until the
  // statement around the operation ends
  g_values.temporaries_base = g_values.temporaries_top;
  return r;
}

void restore_patterns(const Remembered& r) {
  g_patterns.last = r.last_pattern;
  pattern_restore_current(r.current_pattern);
}

void restore_save_stack(const Remembered& r) {
  if (save_level() > r.save_level) restorelist(r.save_level);
}

// After a normal run the statement around the operation sees its own value
// again; the inner statements' values may live in a tree about to be freed.
void restore_last_value(const Remembered& r) {
  g_exec.last_value = r.last_value;
  g_exec.last_base = r.last_base;
  g_exec.last_count = r.last_count;
}

// The results above sp become temporary copies: they must outlive the
// tree that computed them and the scopes restored below.
void copy_results(Count sp, Count top) {
  for (std::int32_t i = std::int32_t{sp} + 1; i <= top; ++i) {
    auto index = static_cast<Count>(i);
    ScalarValue* v = stack_get(index);
    if (!v) {
      stack_set(index, &undefined_scalar);
    } else if (!scalar_is_shared(v)) {
      stack_set(index, scalar_mortal(v));
    }
  }
}

// The failure value: the undefined value in scalar context, nothing in a list.
Count push_failure(Count sp, Context context) {
  if (context == Context::List) return sp;
  return stack_push(sp, &undefined_scalar);
}

// The lexer starts on the current-line buffer (a string's text, or empty
// for a file read from `stream`) as at the start of a script.
void lexer_point_at_buffer(IoStream* stream) {
  g_lex.position = g_lex.previous_start = g_lex.start_before_previous = 0;
  g_lex.end = g_lex.buffer->length;
  g_lex.stream = stream;
  g_lex.in_eval = true;
  g_lex.expect_term = true;
  g_lex.pending_line = kNoPendingLine;
  g_lex.format_pending = false;
  g_lex.reparse = -1;
  g_lex.list_paren = -1;
  g_lex.value = TokenValue{};
}

ScalarValue* line_buffer() {
  if (!g_lex.buffer) g_lex.buffer = scalar_new(80);
  return g_lex.buffer;
}

// The stream a parse opened, closed unless the lexer already did (at the
// end of the file) or handed it on (to DATA after __END__).
void close_if_still_open(IoStream* stream) {
  if (!stream || g_lex.stream != stream) return;
  g_lex.stream = nullptr;
  io_stream_close(stream);
  io_stream_free(stream);
}

// Opens a file for reading; a directory, or a name holding a zero byte
// (which the system would cut short), does not open.
IoStream* open_for_reading(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    plat_set_error(EINVAL);
    return nullptr;
  }
  int fd = plat_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (plat_fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    plat_close(fd);
    plat_set_error(EISDIR);
    return nullptr;
  }
  return io_stream_from_fd(fd, true, false);
}

// Finds and opens the file of `name`: as given when it begins with "/" or
// ".", else "<dir>/<name>" for each element of @INC in order. `path` gets
// the name the file symbol takes: the name as given, or the path found
// without a leading "./". When nothing opens, the error number is the
// first that says more than "not there" (a directory, a file that may not
// be read), so that a later element without the name does not hide it.
IoStream* open_library_file(const std::string& name, std::string* path) {
  *path = name;
  if (!name.empty() && (name[0] == '/' || name[0] == '.')) return open_for_reading(name);
  Symbol* inc = symbol_array(symbol_lookup("INC", lookup_flag::kCreate));
  int telling = 0;
  for (Count i = 0; inc->array_slot && i <= inc->array_slot->fill; ++i) {
    ScalarValue* element = inc->array_slot->items[i];
    std::string candidate(element ? scalar_view(element) : std::string_view());
    candidate += '/';
    candidate += name;
    if (IoStream* stream = open_for_reading(candidate)) {
      *path = candidate.compare(0, 2, "./") == 0 ? candidate.substr(2) : candidate;
      return stream;
    }
    if (!telling && plat_error() != ENOENT && plat_error() != ENOTDIR) telling = plat_error();
  }
  if (telling) plat_set_error(telling);
  return nullptr;
}

// "Can't locate NAME in @INC" with the hints for C header names. Both hints
// are decided on the plain text, so that the first one (which names ".qh")
// does not bring in the second.
[[noreturn]] void cannot_locate(const std::string& name) {
  std::string text = "Can't locate " + name + " in @INC";
  bool header = text.find(".h ") != std::string::npos;
  bool converted = text.find(".qh ") != std::string::npos;
  if (header) text += " (change .h to .qh maybe?)";
  if (converted) text += " (did you run h2qh?)";
  fatal_error_text(text);
}

HashTable* inc_hash() { return symbol_hash(symbol_lookup("INC", lookup_flag::kCreate))->hash_slot; }

// The shared tail of every way out of run_code and run_block.
void leave(const Remembered& r, Count entry) {
  g_driver.debugger = r.debugger;
  --g_diag.in_eval;
  loop_pop_to(static_cast<Count>(entry - 1));
  g_values.temporaries_base = r.temporaries_base;
  restore_patterns(r);
  restore_save_stack(r);
}

// How a tree came to be, which decides who frees it.
enum class TreeOwner : std::uint8_t { Run, Cache, Caller, Debugger };

}  // namespace

// A fatal error inside an eval: the message goes to $@, the loop stack
// drops to the innermost "_EVAL_" entry, and that entry's operation takes
// over. Without one the error ends the program after all.
void unwind_into_eval(const char* message, std::size_t length) {
  scalar_set_bytes(error_scalar(), message, static_cast<std::uint32_t>(length));
  while (g_exec.loop_top >= 0) {
    const char* label = g_exec.loops[g_exec.loop_top].label;
    if (label && std::strcmp(label, kEvalLabel) == 0) throw EvalUnwind{g_exec.loop_top};
    g_exec.loop_top = static_cast<Count>(g_exec.loop_top - 1);
  }
  g_diag.in_eval = 0;
  fatal_error("Bad label: %s", kEvalLabel);
}

Count eval_entry_push() { return loop_push(kEvalLabel, -1); }

void eval_entry_pop(Count entry) { loop_pop_to(static_cast<Count>(entry - 1)); }

void run_code_forget_cache() { cache_clear(); }

Count run_code(ScalarValue* text, Op kind, SymbolTable* package, Command** kept_tree, Context context,
               const Count* marks) {
  const bool is_file = kind == Op::DOFILE || kind == Op::REQUIRE;
  const Count sp = marks[0];
  if (kept_tree) *kept_tree = nullptr;
  std::string_view given = text ? scalar_view(text) : std::string_view();
  std::string source(given.data() ? given : std::string_view());
  Remembered r = remember();
  if (package && package != g_symbols.current_package) {
    save_current_package();
    g_symbols.current_package = package;
    if (package->package_name) g_symbols.current_package_name = package->package_name;
  }
  scalar_set_string(error_scalar(), "");
  if (r.statement && r.statement->line == 0) g_driver.debugger = false;
  // put back after the parse, before the tree runs
  const CompileState outer = compile_state_save();
  g_parser.current = &g_parser.compiling;
  ScalarValue* buffer = line_buffer();
  IoStream* stream = nullptr;

  // The way out before anything was compiled.
  auto leave_early = [&] {
    g_parser.current = r.statement;
    g_values.temporaries_base = r.temporaries_base;
    g_driver.debugger = r.debugger;
    restore_save_stack(r);
  };

  if (!is_file) {
    g_parser.compiling.file = symbol_file("(eval)");
    g_parser.compiling.line = 1;
    scalar_set_bytes(buffer, source.data(), static_cast<std::uint32_t>(source.size()));
    scalar_cat_bytes(buffer, ";\n", 2);
    if (g_driver.debugger) save_lines(symbol_array(g_parser.compiling.file)->array_slot, source);
  } else {
    if (g_cache.tree && g_diag.in_eval == 0) cache_clear();
    scalar_set_string(buffer, "");
    if (kind == Op::REQUIRE &&
        hash_fetch(inc_hash(), source.data(), static_cast<StrLen>(source.size()), false) != &undefined_scalar) {
      compile_state_restore(outer);
      leave_early();
      return stack_push(sp, &true_scalar);
    }
    std::string path;
    stream = open_library_file(source, &path);
    g_parser.compiling.file = symbol_file(path.c_str());
    if (!stream) {
      compile_state_restore(outer);
      leave_early();
      if (kind == Op::REQUIRE) cannot_locate(source);
      return push_failure(sp, context);
    }
    g_parser.compiling.line = 0;
  }

  ++g_diag.in_eval;
  lexer_point_at_buffer(stream);
  Count entry = loop_push(kEvalLabel, sp);
  g_parser.eval_root = nullptr;
  const bool outermost = g_diag.in_eval == 1;

  Command* tree = nullptr;
  TreeOwner owner = TreeOwner::Run;
  bool parsed = false;
  bool failed = false;
  Count top = sp;
  // Disposes of the tree once its run is over (or never began). When
  // control passes through on its way elsewhere, a tree meant for the
  // caller is freed instead: the caller never sees it.
  auto dispose_tree = [&](bool passing_through) {
    if (!tree) return;
    if (!parsed || owner == TreeOwner::Run || (passing_through && owner == TreeOwner::Caller)) {
      if (g_cache.tree == tree) {
        g_cache.tree = nullptr;
        cache_drop_text();
      }
      stmt_list_free(tree);
    } else if (owner == TreeOwner::Caller) {
      *kept_tree = tree;
    }
    tree = nullptr;
  };
  // Control passing through on its way elsewhere (loop control, a goto, the
  // end of the program, an unwind into an outer eval): undo what this
  // evaluation set up before the exception goes on.
  auto pass_through = [&] {
    if (!tree) tree = g_parser.eval_root;
    close_if_still_open(stream);
    compile_state_restore(outer);
    last_value_keep_alive();
    dispose_tree(true);
    g_parser.current = r.statement;
    leave(r, entry);
  };

  try {
    g_parser.error_count = 0;
    if (is_file) {
      int status = parse_program();
      tree = g_parser.eval_root;
      parsed = status == 0 && g_parser.error_count == 0;
      if (g_driver.debugger) owner = TreeOwner::Debugger;
    } else if (outermost && !kept_tree && cache_matches(source, g_symbols.current_package)) {
      // Only the outermost level uses the cache, as only it fills it: a
      // nested evaluation of the same text, while the cached tree runs,
      // would run that tree inside itself and overwrite its node results.
      // A tree handed to a caller is never the cache's: each owner frees
      // its own.
      tree = g_cache.tree;
      owner = TreeOwner::Cache;
      parsed = true;
    } else if (outermost && !kept_tree) {
      cache_clear();
      g_cache.text = save_bytes(source.data(), static_cast<std::uint32_t>(source.size()));
      g_cache.length = static_cast<StrLen>(source.size());
      g_cache.package = g_symbols.current_package;
      int status = parse_program();
      tree = g_parser.eval_root;
      parsed = status == 0 && g_parser.error_count == 0;
      if (parsed) {
        g_cache.tree = tree;
        owner = TreeOwner::Cache;
      } else {
        cache_drop_text();
      }
    } else {
      int status = parse_program();
      tree = g_parser.eval_root;
      parsed = status == 0 && g_parser.error_count == 0;
      if (kept_tree) owner = TreeOwner::Caller;
    }
    g_parser.eval_root = nullptr;
    close_if_still_open(stream);
    stream = nullptr;
    compile_state_restore(outer);
    if (!parsed) {
      failed = true;
      top = push_failure(sp, context);
    } else {
      top = cmd_exec(tree, context, sp);
      copy_results(sp, top);
    }
  } catch (const EvalUnwind& unwind) {
    if (unwind.entry != entry) {
      pass_through();
      throw;
    }
    if (!tree) tree = g_parser.eval_root;
    g_parser.eval_root = nullptr;
    close_if_still_open(stream);
    compile_state_restore(outer);
    failed = true;
    top = push_failure(sp, context);
  } catch (...) {
    pass_through();
    throw;
  }

  dispose_tree(false);
  restore_last_value(r);
  g_parser.current = r.statement;
  leave(r, entry);
  if (!is_file) return top;

  if (failed) {
    if (kind == Op::REQUIRE) {
      std::string message(scalar_view(error_scalar()));
      fatal_error_text(message);
    }
    return top;
  }
  bool result = context == Context::List ? top > sp : (top > sp && scalar_true(stack_get(top)));
  if (result) {
    Command* statement = g_parser.current;
    std::string_view file;
    if (statement && statement->file && statement->file->scalar_slot) file = scalar_view(statement->file->scalar_slot);
    ScalarValue* value = hash_fetch(inc_hash(), source.data(), static_cast<StrLen>(source.size()), true);
    scalar_set_bytes(value, file.data() ? file.data() : "", static_cast<std::uint32_t>(file.size()));
  } else if (kind == Op::REQUIRE) {
    fatal_error_text(source + " did not return a true value");
  }
  return top;
}

Count run_block(Command* list, Context context, const Count* marks) {
  const Count sp = marks[0];
  Remembered r = remember();
  scalar_set_string(error_scalar(), "");
  ++g_diag.in_eval;
  Count entry = loop_push(kEvalLabel, sp);
  Count top = sp;
  try {
    top = cmd_exec(list, context, sp);
    copy_results(sp, top);
  } catch (const EvalUnwind& unwind) {
    if (unwind.entry != entry) {
      g_parser.current = r.statement;
      leave(r, entry);
      throw;
    }
    top = push_failure(sp, context);
  } catch (...) {
    g_parser.current = r.statement;
    leave(r, entry);
    throw;
  }
  restore_last_value(r);
  g_parser.current = r.statement;
  leave(r, entry);
  return top;
}

void save_lines(ArrayValue* array, std::string_view text) {
  if (!array) return;
  std::size_t start = 0;
  std::int32_t line = 1;
  auto store = [&](std::size_t end) {
    if (line <= g_width.count_max) {
      array_store(array, static_cast<Count>(line),
                  scalar_make(text.data() + start, static_cast<std::uint32_t>(end - start)));
    }
    ++line;
    start = end;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (sjis_is_lead(c) && i + 1 < text.size()) {
      ++i;
    } else if (c == '\n') {
      store(i + 1);
    }
  }
  if (start < text.size()) store(text.size());
}
