// fuzz/fuzz_support.cpp: the set-up and reset the fuzz targets share.
//
// The first input byte chooses how the rest is read and which switches are
// on (see fuzz/README.md). Fatal errors unwind as they would inside eval;
// warnings go to /dev/null. Leaks are not looked for (run with
// ASAN_OPTIONS=detect_leaks=0): symbols live for good.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "driver/driver.h"
#include "exec/exec.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/platform.h"
#include "values/values.h"

extern char** environ;

namespace {

// Pipes hold this much without a reader.
constexpr std::size_t kLargestScript = 60000;
constexpr std::size_t kLargestDebuggedScript = 8000;

// The symbols the inputs name are never freed; a fresh main package every
// so many inputs keeps the lookups fast.
constexpr int kInputsPerPackage = 2000;

struct FuzzState {
  std::size_t text_size = 0;
  bool ready = false;
  ScalarValue* buffer = nullptr;
  int inputs = 0;
};
FuzzState g_fuzz;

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
  g_driver.loop_n = g_driver.loop_p = g_driver.line_ending = g_driver.autosplit = false;
  g_driver.debugger = g_driver.preprocess = false;
  g_lex.in_eval = false;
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
  if (++g_fuzz.inputs % kInputsPerPackage == 0) {
    symbol_init();
    g_parser.compiling.file = symbol_file("fuzz.qz");
  }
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

std::size_t fuzz_text_size() { return g_fuzz.text_size; }
