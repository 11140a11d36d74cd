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
// reports must lie inside the text it refers to. Then a plain run, one
// without the search hints and one after `study` must give the same answer
// (unless the pattern has back references, see fuzz_run).
// Fatal errors unwind as inside eval; "Recursion too deep" ends the run as
// the interpreter would end the program. The matcher recurses once per node
// walked, so the inputs run on a worker thread with a stack as large as the
// interpreter's.
//
// The matcher backtracks without a step limit, as the system does, so the
// subject is cut to a length at which even an exponential walk ends quickly
// (FuzzCost): the more alternatives, quantifiers and counted copies the
// pattern holds, the shorter the subject; a pattern whose walk could be too
// long even over an empty subject (many copies of a group that matches the
// empty string in several ways) is only compiled.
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
#include <vector>

#include "driver/driver.h"
#include "io/io.h"
#include "regex/regex.h"
#include "values/values.h"

extern char** environ;

namespace {

constexpr std::size_t kLongestPattern = 4096;
constexpr std::size_t kLongestSubject = 64;
constexpr std::size_t kLongSubject = 40000;
constexpr double kWalkBits = 25;  // about 3e7 steps
constexpr int kGlobalRuns = 8;
constexpr std::size_t kFuzzStack = 512u * 1024u * 1024u;

struct FuzzInput {
  std::uint8_t settings = 0;
  std::size_t position = 0;
  std::string pattern;
  std::string subject;
  bool compile_only = false;  // even an empty subject could take too long
};

bool g_ready = false;

[[noreturn]] void fuzz_unwind(const char*, std::size_t) { throw EvalUnwind{0}; }

void fuzz_prepare() {
  scalar_init();
  io_init_standard_streams();
  env_init(environ);
  sjis_init(nullptr);
  install_upward_calls();
  int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    io_stream_free(g_io.standard_error);
    g_io.standard_error = io_stream_from_fd(null_fd, false, true);
  }
  g_diag.unwind_into_eval = fuzz_unwind;
  g_diag.main_catches_exit = true;
  g_ready = true;
}

// An upper bound, in bits, of the paths a backtracking walk may take over a
// subject of n bytes: alternatives add their paths, a sequence multiplies
// them, a counted repeat of one character has n + 2 counts to try, and a
// group under "*" or "+" chooses again at each of up to n + 1 iterations,
// under {k,m} at each of its m copies; so does an atom the compiler copies
// instead of repeating in place (an anchor, a boundary, a back reference, a
// double-byte character), even one that matches no byte. Rough (escapes
// and classes are skipped), and meant only to keep every input quick.
struct FuzzCost {
  const std::string& p;
  double n;
  bool sjis;  // a lead byte and the byte after it are one character
  std::size_t i = 0;

  static double add(double a, double b) {  // log2(2^a + 2^b)
    const double high = a > b ? a : b;
    const double low = a > b ? b : a;
    return high + std::log2(1 + std::exp2(low - high));
  }
  bool at(char c) const { return i < p.size() && p[i] == c; }
  // A count "{k}", "{k,}" or "{k,m}" at i; false (i unchanged) otherwise.
  bool count(double* k, double* m, bool* open) {
    std::size_t j = i + 1;
    auto number = [&](double* v) {
      const std::size_t from = j;
      *v = 0;
      while (j < p.size() && p[j] >= '0' && p[j] <= '9') *v = *v * 10 + (p[j++] - '0');
      return j > from;
    };
    if (!number(k)) return false;
    *open = false;
    *m = *k;
    if (j < p.size() && p[j] == ',') {
      ++j;
      if (!number(m)) *open = true;
    }
    if (j >= p.size() || p[j] != '}') return false;
    if (*m == 0) *open = true;  // a maximum of 0 has no limit
    i = j + 1;
    return true;
  }
  // Whether the escape at i stands for one character the matcher can
  // repeat in place: "\\b", "\\B" and back references cannot.
  bool single_escape() const {
    if (i + 1 >= p.size()) return false;
    const char e = p[i + 1];
    return e != 'b' && e != 'B' && !(e >= '1' && e <= '9');
  }
  bool lead(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return sjis && ((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc));
  }
  double piece() {
    double a = 0;
    // A quantifier on a group, or on an atom the matcher cannot repeat in
    // place (an anchor, a boundary, a back reference, a double-byte
    // character), is a loop or copies that choose again each time, also
    // when the atom matches no byte: "^{0,77}" is 77 optional copies.
    bool copies_choose = false;
    if (at('(')) {
      ++i;
      a = alternatives();
      if (at(')')) ++i;
      copies_choose = true;
    } else if (at('[')) {
      ++i;
      if (at('^')) ++i;
      if (at(']')) ++i;
      while (i < p.size() && p[i] != ']') i += p[i] == '\\' ? 2 : 1;
      ++i;
    } else if (at('\\')) {
      copies_choose = !single_escape();
      i += 2;
    } else if (at('^') || at('$')) {
      copies_choose = true;
      ++i;
    } else if (lead(p[i]) && i + 1 < p.size()) {
      copies_choose = true;  // a pair: a literal of two bytes, copied
      i += 2;
    } else {
      ++i;
    }
    for (;;) {
      double k = 0, m = 0;
      bool open = false;
      if (at('*') || at('+')) {
        ++i;
        a = copies_choose ? add(a, 0) * (n + 1) : a + std::log2(n + 2);
      } else if (at('?')) {
        ++i;
        a = add(a, 0);
      } else if (at('{') && count(&k, &m, &open)) {
        const double copies = open ? k + n + 1 : m;
        a = copies_choose ? add(a, 0) * copies : a + std::log2((open ? n : m - k) + 2);
      } else {
        return a;
      }
      copies_choose = true;
    }
  }
  double branch() {
    double cost = 0;
    while (i < p.size() && !at('|') && !at(')')) cost += piece();
    return cost;
  }
  double alternatives() {
    double cost = branch();
    while (at('|')) {
      ++i;
      cost = add(cost, branch());
    }
    return cost;
  }
  double whole() {
    double cost = 0;
    while (i < p.size()) {
      cost = add(cost, alternatives());
      if (at(')')) ++i;  // unmatched: the compile refuses it anyway
    }
    return cost + std::log2(n + 1);
  }
};

double fuzz_cost(const std::string& pattern, std::size_t subject_length, bool sjis) {
  FuzzCost cost{pattern, static_cast<double>(subject_length), sjis};
  return cost.whole();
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

// One plain run (safe base, minimum end offset 0) of the pattern compiled
// with or without hints, on the subject as it is or after `study`: -2 when
// it did not compile, -3 when it stopped with a fatal error, -1 no match,
// else the positions of the match and its groups as offsets.
std::vector<long> fuzz_plain_run(const FuzzInput& in, bool hints_disabled, bool study) {
  const bool saved_hints = g_regex.hints_disabled, saved_study = g_regex.uses_study;
  g_regex.hints_disabled = hints_disabled;
  g_regex.uses_study = study;
  std::string pattern = in.pattern;
  RegexProgram* program = nullptr;
  try {
    program = regex_compile(pattern.data(), pattern.data() + pattern.size(), in.settings & 0x01);
  } catch (const EvalUnwind&) {
  } catch (const ProgramExit&) {
  }
  g_regex.hints_disabled = saved_hints;
  g_regex.uses_study = saved_study;
  if (!program) return {-2};
  ScalarValue* subject = scalar_new(static_cast<std::uint32_t>(in.subject.size() + 1));
  scalar_set_bytes(subject, in.subject.data(), static_cast<std::uint32_t>(in.subject.size()));
  const char* begin = subject->buffer;
  const std::size_t length = in.subject.size();
  const std::size_t at = in.position % (length + 1);
  std::vector<long> result;
  try {
    ScalarValue* studied = study && study_subject(subject, true) && at == 0 ? subject : nullptr;
    if (!regex_exec(program, begin + at, begin + length, begin, 0, studied, true)) {
      result.push_back(-1);
    } else {
      const char* base = program->copy_made ? program->subject_begin : begin;
      for (std::uint16_t g = 0; g <= program->group_count; ++g) {
        result.push_back(program->group_starts[g] ? program->group_starts[g] - base : -1);
        result.push_back(program->group_ends[g] ? program->group_ends[g] - base : -1);
      }
    }
  } catch (const EvalUnwind&) {
    result.assign(1, -3);
  } catch (const ProgramExit&) {
    result.assign(1, -3);
  }
  if (study) study_release();
  regex_free(program);
  scalar_free(subject);
  return result;
}

// Whether every back reference reads a group this very try has closed, so
// that the answer does not depend on which tries ran before: no "|", each
// reference a single digit naming a group closed earlier in the text, and no
// quantifier after any group (a group under a quantifier may take no part
// in a try). Double-byte characters make the reading of the text uncertain,
// so with Shift-JIS on a pattern holding a lead byte is not judged. A
// pattern without back references is always settled.
bool fuzz_references_settled(const std::string& p, bool sjis) {
  std::vector<int> open;  // numbers of the groups still open
  std::vector<bool> closed(1, false);
  int groups = 0;
  auto quantifier = [&](std::size_t j) {
    return j < p.size() && (p[j] == '*' || p[j] == '+' || p[j] == '?' || p[j] == '{');
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (sjis && ((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc))) return false;
    switch (p[i]) {
      case '|':
        return false;
      case '\\':
        if (i + 1 < p.size() && p[i + 1] >= '1' && p[i + 1] <= '9') {
          if (i + 2 < p.size() && p[i + 2] >= '0' && p[i + 2] <= '9') return false;
          const int g = p[i + 1] - '0';
          if (g > groups || !closed[static_cast<std::size_t>(g)]) return false;
        }
        ++i;
        break;
      case '[':
        ++i;
        if (i < p.size() && p[i] == '^') ++i;
        if (i < p.size() && p[i] == ']') ++i;
        while (i < p.size() && p[i] != ']') i += p[i] == '\\' ? 2 : 1;
        break;
      case '(':
        open.push_back(++groups);
        closed.push_back(false);
        break;
      case ')':
        if (open.empty() || quantifier(i + 1)) return false;
        closed[static_cast<std::size_t>(open.back())] = true;
        open.pop_back();
        break;
      default:
        break;
    }
  }
  return true;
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
  if (program && pattern != in.pattern) __builtin_trap();  // the pattern text must be restored
  if (program && !in.compile_only) {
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
    scalar_free(subject);
  }
  const bool compiled = program != nullptr;
  if (program) regex_free(program);
  // The hints and the study tables only choose which starts are tried: with
  // and without them the answer is the same. Not with back references that
  // may read a group this try left open: they read the tentative positions
  // that earlier tries of the same call left, so which tries ran is part of
  // their answer.
  if (compiled && !in.compile_only && fuzz_references_settled(in.pattern, !(f & 0x08))) {
    const std::vector<long> plain = fuzz_plain_run(in, false, false);
    if (plain != fuzz_plain_run(in, true, false) || plain != fuzz_plain_run(in, false, true)) __builtin_trap();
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
// Never destroyed: at exit the worker still waits on the condition.
FuzzWorker& g_worker = *new FuzzWorker;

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

  if ((in.settings & 0x80) && fuzz_linear(in.pattern) && !in.subject.empty()) {
    in.settings &= static_cast<std::uint8_t>(~0x02);
    std::string unit = in.subject.substr(0, kLongestSubject);
    in.subject.clear();
    while (in.subject.size() + unit.size() <= kLongSubject) in.subject += unit;
  } else {
    std::size_t longest = in.subject.size() < kLongestSubject ? in.subject.size() : kLongestSubject;
    const bool sjis = !(in.settings & 0x08);
    while (longest > 0 && fuzz_cost(in.pattern, longest, sjis) > kWalkBits) --longest;
    in.subject.resize(longest);
    in.compile_only = fuzz_cost(in.pattern, longest, sjis) > kWalkBits;
  }

  if (!g_worker.started) fuzz_start_worker();
  std::unique_lock<std::mutex> hold(g_worker.lock);
  g_worker.pending = &in;
  g_worker.changed.notify_all();
  g_worker.changed.wait(hold, [] { return g_worker.pending == nullptr; });
  return 0;
}
