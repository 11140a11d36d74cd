// fuzz/regex_fuzz.cpp: a libFuzzer target for the regex compiler, the
// matcher and the searches they call (fast search, study).
//
// An input is a settings byte, a search-start byte, then the pattern, a zero
// byte and the subject (without a zero byte the pattern is also the
// subject). Settings bits: 0x01 fold case, 0x02 multi-line matching ($*),
// 0x04 hints disabled, 0x08 Shift-JIS off, 0x10 safe base, 0x20 the script
// reads $& (so a subject copy is made), 0x40 study the subject first, 0x80
// repeat the subject into a long one (simple anchored patterns only, see
// fuzz_linear).
//
// The pattern is compiled; when it compiles, it is run from the search start
// and then, like a global match, again from each match end (a minimum end
// offset of 1 after an empty match), a few times. Every position a match
// reports must lie inside the text it refers to. Fatal errors unwind as
// inside eval; "Recursion too deep" ends the run as the interpreter would
// end the program. The matcher recurses once per node walked, so the inputs
// run on a worker thread with a stack as large as the interpreter's.
//
// The matcher backtracks without a step limit, as the system does, so the
// subject is cut to a length at which even an exponential walk ends quickly:
// the more alternatives, quantifiers and counted copies the pattern holds,
// the shorter the subject.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "io/io.h"
#include "regex/regex.h"
#include "values/values.h"

extern char** environ;

namespace {

constexpr std::size_t kLongestPattern = 4096;
constexpr std::size_t kLongestSubject = 64;
constexpr std::size_t kLongSubject = 40000;
constexpr double kWalkBudget = 2e6;
constexpr int kGlobalRuns = 8;
constexpr std::size_t kFuzzStack = 512u * 1024u * 1024u;

struct FuzzInput {
  std::uint8_t settings = 0;
  std::size_t position = 0;
  std::string pattern;
  std::string subject;
};

bool g_ready = false;

[[noreturn]] void fuzz_unwind(const char*, std::size_t) { throw EvalUnwind{0}; }

void fuzz_prepare() {
  scalar_init();
  io_init_standard_streams();
  env_init(environ);
  sjis_init(nullptr);
  int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    io_stream_free(g_io.standard_error);
    g_io.standard_error = io_stream_from_fd(null_fd, false, true);
  }
  g_diag.unwind_into_eval = fuzz_unwind;
  g_diag.main_catches_exit = true;
  g_ready = true;
}

// How many ways a walk may branch at each subject byte, roughly: every
// alternative and quantifier is a choice, and counted copies multiply.
double fuzz_branching(const std::string& pattern) {
  double choices = 2;
  double copies = 1;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '|' || c == '*' || c == '+' || c == '?') choices += 1;
    if (c == '{' || c == ',') {
      double n = 0;
      std::size_t j = i + 1;
      for (; j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && n < 1e6; ++j) n = n * 10 + (pattern[j] - '0');
      if (j > i + 1) copies *= n + 1;
    }
    if (copies > 1e9) copies = 1e9;
  }
  return choices * copies;
}

// A long subject is used only where the walk stays linear: the pattern is
// anchored at its start (with multi-line matching off only the start is
// tried, and without hints every later start fails at once), has no
// alternative and at most one quantifier. Such a pattern can still nest a
// loop iteration per subject byte, which is what the recursion bound is for.
bool fuzz_linear(const std::string& pattern) {
  if (pattern.empty() || pattern[0] != '^') return false;
  int quantifiers = 0;
  for (char c : pattern) {
    if (c == '|') return false;
    quantifiers += c == '*' || c == '+' || c == '?' || c == '{';
  }
  return quantifiers <= 1;
}

void fuzz_check(const RegexProgram* program, const char* begin, std::size_t length, const char* search_start) {
  const char* base = program->copy_made ? program->subject_begin : begin;
  const char* end = program->copy_made ? program->subject_end : begin + length;
  if (!base || end < base) __builtin_trap();
  for (std::uint16_t g = 0; g <= program->group_count; ++g) {
    const char* s = program->group_starts[g];
    const char* e = program->group_ends[g];
    if (!s && !e && g > 0) continue;
    if (!s || !e || s < base || e < s || e > end) __builtin_trap();
  }
  if (!program->copy_made && program->group_starts[0] < search_start) __builtin_trap();
}

void fuzz_run(const FuzzInput& in) {
  const std::uint8_t f = in.settings;
  g_regex.hints_disabled = f & 0x04;
  g_regex.ampersand_seen = f & 0x20;
  g_regex.uses_study = f & 0x40;
  sjis_set_enabled(!(f & 0x08));
  g_magic.multiline = f & 0x02;
  g_diag.in_eval = 1;

  std::string pattern = in.pattern;
  RegexProgram* program = nullptr;
  try {
    program = regex_compile(pattern.data(), pattern.data() + pattern.size(), f & 0x01);
  } catch (const EvalUnwind&) {
  } catch (const ProgramExit&) {
  }
  if (program) {
    if (pattern != in.pattern) __builtin_trap();  // the pattern text must be restored
    ScalarValue* subject = scalar_new(static_cast<std::uint32_t>(in.subject.size() + 1));
    scalar_set_bytes(subject, in.subject.data(), static_cast<std::uint32_t>(in.subject.size()));
    const char* begin = subject->buffer;
    const std::size_t length = in.subject.size();
    try {
      ScalarValue* studied = nullptr;
      if ((f & 0x40) && study_subject(subject, true)) studied = subject;
      std::size_t at = in.position % (length + 1);
      std::int32_t minimum = 0;
      for (int run = 0; run < kGlobalRuns; ++run) {
        const char* start = begin + at;
        if (!regex_exec(program, start, begin + length, begin, minimum, at == 0 ? studied : nullptr, f & 0x10)) break;
        fuzz_check(program, begin, length, start);
        if (program->copy_made) break;  // the positions refer to the copy from here on
        const std::size_t end = static_cast<std::size_t>(program->group_ends[0] - begin);
        minimum = end == at ? 1 : 0;
        at = end;
        if (at > length) break;
      }
    } catch (const EvalUnwind&) {
    } catch (const ProgramExit&) {
    }
    if (f & 0x40) study_release();
    regex_free(program);
    scalar_free(subject);
  }
  g_diag.in_eval = 0;
  g_diag.depth = 0;
}

// The worker thread with the large stack runs every input; the fuzzer's
// thread hands each one over and waits for it. (A thread per input would
// spend most of the time making and unmapping its stack.)
struct FuzzWorker {
  std::mutex lock;
  std::condition_variable changed;
  const FuzzInput* pending = nullptr;
  bool started = false;
};
FuzzWorker g_worker;

void* fuzz_worker(void*) {
  std::unique_lock<std::mutex> hold(g_worker.lock);
  for (;;) {
    g_worker.changed.wait(hold, [] { return g_worker.pending != nullptr; });
    fuzz_run(*g_worker.pending);
    g_worker.pending = nullptr;
    g_worker.changed.notify_all();
  }
}

void fuzz_start_worker() {
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kFuzzStack) != 0 ||
      pthread_create(&thread, &attributes, fuzz_worker, nullptr) != 0) {
    __builtin_trap();
  }
  pthread_attr_destroy(&attributes);
  g_worker.started = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!g_ready) fuzz_prepare();
  if (size < 2) return 0;
  FuzzInput in;
  in.settings = data[0];
  in.position = data[1];
  const char* text = reinterpret_cast<const char*>(data + 2);
  const std::size_t text_size = size - 2;
  const void* zero = std::memchr(text, 0, text_size);
  if (zero) {
    const std::size_t split = static_cast<std::size_t>(static_cast<const char*>(zero) - text);
    in.pattern.assign(text, split);
    in.subject.assign(text + split + 1, text_size - split - 1);
  } else {
    in.pattern.assign(text, text_size);
    in.subject = in.pattern;
  }
  if (in.pattern.size() > kLongestPattern) return 0;

  const double branching = fuzz_branching(in.pattern);
  std::size_t longest = static_cast<std::size_t>(std::log(kWalkBudget) / std::log(branching));
  if (longest > kLongestSubject) longest = kLongestSubject;
  if (longest < 1) longest = 1;
  if ((in.settings & 0x80) && fuzz_linear(in.pattern) && !in.subject.empty()) {
    in.settings &= static_cast<std::uint8_t>(~0x02);
    std::string unit = in.subject.substr(0, kLongestSubject);
    in.subject.clear();
    while (in.subject.size() + unit.size() <= kLongSubject) in.subject += unit;
  } else if (in.subject.size() > longest) {
    in.subject.resize(longest);
  }

  if (!g_worker.started) fuzz_start_worker();
  std::unique_lock<std::mutex> hold(g_worker.lock);
  g_worker.pending = &in;
  g_worker.changed.notify_all();
  g_worker.changed.wait(hold, [] { return g_worker.pending == nullptr; });
  return 0;
}
