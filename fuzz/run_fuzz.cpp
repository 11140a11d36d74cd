// fuzz/run_fuzz.cpp: a libFuzzer target for running compiled scripts: the
// executor, the evaluator and the scalar, list and input/output operators
// behind it. The input is read as fuzz_support.cpp says; a script that
// compiled without errors then runs once, in a scratch directory of this
// process, with standard input, output and error on /dev/null. Inputs that
// could reach outside that directory, start processes, wait for input or
// end the process are not run (see kSkipped). Fatal errors unwind as they
// would inside eval; exit and die end the run through ProgramExit, also
// when the compile itself ends the program. Leaks are not looked for.
//
// Every input starts from the same state, so that a finding replays alone:
// a fresh main package (variables, handles, subroutines, formats and the
// magic variables at their defaults), no eval tree kept from before, and
// an empty scratch directory.
#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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
constexpr char kScratchPrefix[] = "skua-run-fuzz-";
std::string g_scratch;

// Removes everything below `path` (a directory), and the directory too
// when `itself`. Entries are not followed through symbolic links.
void remove_tree(const std::string& path, bool itself) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      std::string inner = path + "/" + entry->d_name;
      struct stat st {};
      if (::lstat(inner.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ::chmod(inner.c_str(), 0700);
        remove_tree(inner, true);
      } else {
        ::unlink(inner.c_str());
      }
    }
    ::closedir(dir);
  }
  if (itself) ::rmdir(path.c_str());
}

// The scratch directories of runs that ended without removing theirs (a
// crash, a time-out): their process is gone.
void remove_abandoned_scratch() {
  DIR* dir = ::opendir("/tmp");
  if (!dir) return;
  const std::size_t prefix = sizeof kScratchPrefix - 1;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kScratchPrefix, prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name + prefix, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) remove_tree(std::string("/tmp/") + entry->d_name, true);
  }
  ::closedir(dir);
}

void remove_scratch() {
  if (g_scratch.empty()) return;
  if (::chdir("/") != 0) return;
  remove_tree(g_scratch, true);
}

void prepare_run() {
  remove_abandoned_scratch();
  g_scratch = "/tmp/" + std::string(kScratchPrefix) + std::to_string(::getpid());
  remove_tree(g_scratch, true);
  if (::mkdir(g_scratch.c_str(), 0700) != 0 || ::chdir(g_scratch.c_str()) != 0) ::abort();
  std::atexit(remove_scratch);
  if (IoStream* in = null_stream(O_RDONLY, true, false)) g_io.standard_input = in;
  if (IoStream* out = null_stream(O_WRONLY, false, true)) g_io.standard_output = out;
  exec_init();
  g_diag.main_catches_exit = true;
  fuzz_fresh_each_input();
  g_ready = true;
}

// What a run may leave behind that the next input must not see.
void after_run() {
  g_exec.loop_top = -1;
  mem_free(g_exec.goto_target);
  g_exec.goto_target = nullptr;
  g_exec.last_value = nullptr;
  io_flush_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run_input(const std::uint8_t* data, std::size_t size) {
  if (skipped(data, size)) return;
  Count level;
  if (!fuzz_begin(data, size, &level)) return;
  if (!g_ready) prepare_run();
  io_handles_init();
  symbol_lookup("_", lookup_flag::kCreate);
  bool compiled = false;
  try {
    compiled = parse_program() == 0;
  } catch (const EvalUnwind&) {
    // the compile stopped part way: nothing runs
  } catch (const ProgramExit&) {
    // a size limit ended the compile as it would end the program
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
  // The trees go after the save stack is back (its records may point into
  // them), and before the next input's fresh package.
  Command* main_root = g_parser.main_root;
  Command* eval_root = g_parser.eval_root;
  fuzz_end(level);
  g_parser.main_root = main_root;
  g_parser.eval_root = eval_root;
  fuzz_free_roots();
  remove_tree(g_scratch, false);
}

// Scripts recurse as deep as the interpreter's depth guard allows, which is
// measured for the interpreter's own large stack (driver/main.cpp), so each
// input runs on a thread with a stack of that size, not on the fuzzer's.
constexpr std::size_t kRunStack = 256u * 1024u * 1024u;

struct RunCall {
  const std::uint8_t* data;
  std::size_t size;
};

void* run_thread(void* argument) {
  auto* call = static_cast<RunCall*>(argument);
  run_input(call->data, call->size);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunCall call{data, size};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kRunStack) != 0 ||
      pthread_create(&thread, &attributes, run_thread, &call) != 0) {
    __builtin_trap();
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  return 0;
}
