// fuzz/run_fuzz.cpp: a libFuzzer target for running compiled scripts: the
// executor, the evaluator and the scalar, list and input/output operators
// behind it. The input is read as fuzz_support.cpp says; a script that
// compiled without errors then runs once, in a scratch directory made at
// start-up, with standard input, output and error on /dev/null. Inputs that
// could reach outside that directory, start processes, wait for input or
// end the process are not run (see kSkipped). Fatal errors unwind as they
// would inside eval; exit and die end the run through ProgramExit. Leaks are
// not looked for.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exec/exec.h"
#include "fuzz_support.h"
#include "io/io.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "values/values.h"

namespace {

constexpr std::size_t kLargestRunInput = 2000;

// Words that make an input unfit to run: they touch files outside the
// scratch directory, start or signal processes, read standard input, or
// (dump) end the process for good; and pipe opens.
constexpr std::string_view kSkipped[] = {
    "dump",  "unlink", "rename", "rmdir", "chmod",   "utime",  "truncate", "mkdir",
    "chdir", "exec",   "system", "kill",  "<STDIN>", "<>",     "while(<",  "while (<",
    "fork",  "`",      "qx",     "syscall", "sleep",  "alarm",    "wait",
    "link",  "chown",  "chroot", "select", "socket", "accept", "umask",    "pipe"};

bool skipped(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestRunInput) return true;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view word : kSkipped)
    if (text.find(word) != std::string_view::npos) return true;
  // A pipe open starts a shell.
  return text.find("open") != std::string_view::npos && text.find('|') != std::string_view::npos;
}

IoStream* null_stream(int flags, bool reading, bool writing) {
  int fd = ::open("/dev/null", flags);
  return fd >= 0 ? io_stream_from_fd(fd, reading, writing) : nullptr;
}

bool g_ready = false;

void prepare_run() {
  char pattern[] = "/tmp/skua-run-fuzz-XXXXXX";
  if (const char* dir = ::mkdtemp(pattern)) {
    if (::chdir(dir) != 0) ::abort();
  }
  if (IoStream* in = null_stream(O_RDONLY, true, false)) g_io.standard_input = in;
  if (IoStream* out = null_stream(O_WRONLY, false, true)) g_io.standard_output = out;
  exec_init();
  signal_init();
  format_init();
  g_interp.parse_list_hook = parse_program;
  g_diag.main_catches_exit = true;
  g_ready = true;
}

// What a run may leave behind that the next input must not see.
void after_run() {
  g_exec.loop_top = -1;
  mem_free(g_exec.goto_target);
  g_exec.goto_target = nullptr;
  io_flush_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (skipped(data, size)) return 0;
  Count level;
  if (!fuzz_begin(data, size, &level)) return 0;
  if (!g_ready) prepare_run();
  io_handles_init();
  symbol_lookup("_", lookup_flag::kCreate);
  bool compiled = false;
  try {
    compiled = parse_program() == 0;
  } catch (const EvalUnwind&) {
    // the compile stopped part way: nothing runs
  }
  Command* root = g_parser.main_root ? g_parser.main_root : g_parser.eval_root;
  if (compiled && g_parser.error_count == 0 && root) {
    try {
      cmd_exec(root, Context::Scalar, -1);
    } catch (const EvalUnwind&) {
    } catch (const LoopResume&) {
    } catch (const GotoRestart&) {
    } catch (const ProgramExit&) {
    }
    after_run();
  }
  fuzz_end(level);
  return 0;
}
