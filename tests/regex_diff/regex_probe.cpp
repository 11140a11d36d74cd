// tests/regex_diff/regex_probe.cpp: runs many (pattern, subject) cases
// through the regex compiler and matcher in one process and prints, per
// case, what matched: the line protocol regex_diff.py compares with Python.
//
// Input, one case a line, four fields separated by single spaces:
//
//     FLAGS POS PATTERN SUBJECT
//
// FLAGS is "-" or any of "i" (fold case) and "m" (multi-line matching on);
// POS is the search start as an offset into the subject; PATTERN and SUBJECT
// are hexadecimal bytes ("-" for none).
//
// Output, one line a case:
//
//     M LAST START END S1 E1 S2 E2 ...   a match: the highest group that
//                                        closed, then the offsets of the match
//                                        and of each group (-1 -1 when the
//                                        group took no part)
//     N                                  no match
//     E TEXT                             the compile stopped with a fatal error
//     F TEXT                             the match stopped with a fatal error
//     D                                  the program was ended ("Recursion too
//                                        deep" and the like)
//
// Each case runs under several settings that must not change the result:
// search hints on and off, Shift-JIS on and off (the subjects are ASCII),
// with and without a private subject copy, after `study` of the subject, and
// the same program run again many times (the required literal's usefulness
// count falls and may drop it; only for cases that take under 2 ms under
// all the other settings together). The first run's line is printed; every other
// run that differs is appended as " ## NAME=LINE", and a run that breaks an
// invariant the probe can check itself (the pattern text not restored, a
// position outside the subject, a copy that differs from the subject) as
// " ## NAME=BAD what".
#include <pthread.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "io/io.h"
#include "regex/regex.h"
#include "values/values.h"

extern char** environ;

namespace {

struct ProbeCase {
  bool fold = false;
  bool multiline = false;
  std::size_t position = 0;
  std::string pattern;
  std::string subject;
};

// One run's settings.
struct ProbeSetting {
  const char* name;
  bool hints_disabled;
  bool sjis;
  bool safe_base;
  bool ampersand_seen;
  bool study;
  int repeats;  // extra runs of the same program; the last one is reported
};

constexpr ProbeSetting kSettings[] = {
    {"plain", false, true, true, false, false, 0},
    {"nohints", true, false, false, true, false, 0},
    {"copy", false, true, false, true, false, 0},
    {"study", false, true, false, false, true, 0},
    {"again", false, true, true, false, false, 120},
};

constexpr auto kSlowCase = std::chrono::milliseconds(2);

std::string g_fatal_text;

[[noreturn]] void probe_unwind(const char* message, std::size_t length) {
  g_fatal_text.assign(message, length);
  throw EvalUnwind{0};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool probe_unhex(const std::string& field, std::string* out) {
  out->clear();
  if (field == "-") return true;
  if (field.size() % 2) return false;
  for (std::size_t i = 0; i < field.size(); i += 2) {
    int high = hex_digit(field[i]), low = hex_digit(field[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool probe_parse(const std::string& line, ProbeCase* c) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  while (from <= line.size()) {
    std::size_t to = line.find(' ', from);
    if (to == std::string::npos) to = line.size();
    fields.push_back(line.substr(from, to - from));
    from = to + 1;
  }
  if (fields.size() != 4) return false;
  c->fold = fields[0].find('i') != std::string::npos;
  c->multiline = fields[0].find('m') != std::string::npos;
  char* end = nullptr;
  c->position = std::strtoul(fields[1].c_str(), &end, 10);
  if (!end || *end) return false;
  if (!probe_unhex(fields[2], &c->pattern) || !probe_unhex(fields[3], &c->subject)) return false;
  return c->position <= c->subject.size();
}

// A message on one line: the position suffix gone, other bytes escaped.
std::string probe_message(const std::string& text) {
  std::string m = text;
  while (!m.empty() && (m.back() == '\n' || m.back() == '.')) m.pop_back();
  std::string out;
  for (unsigned char b : m) {
    if (b >= 0x20 && b < 0x7f && b != '\\') {
      out.push_back(static_cast<char>(b));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
      out += escaped;
    }
  }
  return out;
}

// The match as a protocol line; `base` is the text the positions refer to.
std::string probe_match_line(const RegexProgram* program, const char* base, std::size_t length,
                             const std::string& subject, std::string* bad) {
  char last[16];
  std::snprintf(last, sizeof last, "M %u", static_cast<unsigned>(program->last_group));
  std::string line = last;
  for (std::uint16_t g = 0; g <= program->group_count; ++g) {
    const char* s = program->group_starts[g];
    const char* e = program->group_ends[g];
    if (!s && !e && g > 0) {
      line += " -1 -1";
      continue;
    }
    if (!s || !e || s < base || e < s || e > base + length) {
      *bad = "group " + std::to_string(g) + " outside the subject";
      return line;
    }
    char span[48];
    std::snprintf(span, sizeof span, " %td %td", s - base, e - base);
    line += span;
  }
  if (program->copy_made && std::memcmp(base, subject.data(), length) != 0) *bad = "the copy differs from the subject";
  return line;
}

// One run of a case under one setting.
std::string probe_run(const ProbeCase& c, const ProbeSetting& setting, std::string* bad) {
  g_regex.hints_disabled = setting.hints_disabled;
  g_regex.ampersand_seen = setting.ampersand_seen;
  g_regex.uses_study = setting.study;
  sjis_set_enabled(setting.sjis);
  g_magic.multiline = c.multiline;

  // The subject lives in a scalar, so that `study` can describe it.
  ScalarValue* subject = scalar_new(static_cast<std::uint32_t>(c.subject.size() + 1));
  scalar_set_bytes(subject, c.subject.data(), static_cast<std::uint32_t>(c.subject.size()));
  std::string pattern = c.pattern;
  RegexProgram* program = nullptr;
  std::string line;
  try {
    program = regex_compile(pattern.data(), pattern.data() + pattern.size(), c.fold);
  } catch (const EvalUnwind&) {
    line = "E " + probe_message(g_fatal_text);
  } catch (const ProgramExit&) {
    line = "D";
  }
  if (program) {
    if (pattern != c.pattern) *bad = "pattern text not restored";
    const char* begin = subject->buffer;
    const char* end = begin + c.subject.size();
    ScalarValue* studied = nullptr;
    try {
      if (setting.study && study_subject(subject, true) && c.position == 0) studied = subject;
      bool matched = false;
      for (int run = 0; run <= setting.repeats; ++run) {
        matched = regex_exec(program, begin + c.position, end, begin, 0, studied, setting.safe_base);
      }
      if (!matched) {
        line.assign(1, 'N');
      } else {
        const char* base = program->copy_made ? program->subject_begin : begin;
        std::size_t length = program->copy_made ? static_cast<std::size_t>(program->subject_end - base)
                                                : c.subject.size();
        if (length != c.subject.size()) *bad = "the copy has another length";
        else line = probe_match_line(program, base, length, c.subject, bad);
      }
    } catch (const EvalUnwind&) {
      line = "F " + probe_message(g_fatal_text);
    } catch (const ProgramExit&) {
      line = "D";
    }
    if (setting.study) study_release();
    regex_free(program);
  }
  scalar_free(subject);
  g_diag.depth = 0;
  return line;
}

void probe_case(const ProbeCase& c) {
  std::string first;
  std::string extra;
  auto started = std::chrono::steady_clock::now();
  for (const ProbeSetting& setting : kSettings) {
    // The many runs of one program are made only for cases the matcher
    // answers quickly; a case that backtracks for long would take minutes.
    if (setting.repeats && std::chrono::steady_clock::now() - started > kSlowCase) continue;
    std::string bad;
    std::string line = probe_run(c, setting, &bad);
    if (&setting == &kSettings[0]) first = line;
    if (!bad.empty()) extra += std::string(" ## ") + setting.name + "=BAD " + bad;
    else if (line != first) extra += std::string(" ## ") + setting.name + "=" + line;
  }
  std::cout << first << extra << '\n';
}

void probe_prepare() {
  scalar_init();
  io_init_standard_streams();
  env_init(environ);
  sjis_init(nullptr);
  install_upward_calls();
  // "Recursion too deep" and the like are written to standard error before
  // the program ends; the protocol reports them as D.
  int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    io_stream_free(g_io.standard_error);
    g_io.standard_error = io_stream_from_fd(null_fd, false, true);
  }
  g_diag.in_eval = 1;
  g_diag.unwind_into_eval = probe_unwind;
  g_diag.main_catches_exit = true;
}

int g_status = 0;

void* probe_main(void*) {
  probe_prepare();
  std::string line;
  long number = 0;
  while (std::getline(std::cin, line)) {
    ++number;
    ProbeCase c;
    if (!probe_parse(line, &c)) {
      std::cerr << "regex_probe: line " << number << ": cannot read the case\n";
      g_status = 2;
      break;
    }
    probe_case(c);
  }
  std::cout.flush();
  return nullptr;
}

// The matcher recurses once per node it walks; deep but bounded recursion
// needs the stack the interpreter itself runs with.
constexpr std::size_t kProbeStack = 256u * 1024u * 1024u;

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, kProbeStack) == 0 &&
      pthread_create(&thread, &attributes, probe_main, nullptr) == 0) {
    pthread_join(thread, nullptr);
  } else {
    probe_main(nullptr);
  }
  return g_status;
}
