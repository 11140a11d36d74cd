// dos/command.cpp: system, exec and the command pipes, run the MS-DOS way:
// one program at a time, the stages of a pipeline joined through temporary
// files, the command interpreter (COMSPEC, else /bin/sh) for its built-in
// commands and batch files, other programs started directly after a PATH
// search.
//
// Every temporary file is made by mkstemp and loses its name at once: the
// layer keeps only the descriptor, so no exit path (a failed stage, a fatal
// error, an interrupt, a kill) can leave a file behind. Redirections are
// attached to the child's descriptors, never composed into command text.
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/platform.h"
#include "values/values.h"

namespace {

constexpr std::size_t kPipeCommandLimit = 1024;

const char* const kBuiltins[] = {"dir",  "type",  "rem",    "ren",  "rename", "erase", "del",   "copy",
                                 "pause", "date", "time",   "ver",  "vol",    "cd",    "chdir", "md",
                                 "mkdir", "rd",   "rmdir",  "break", "verify", "set",  "prompt", "path",
                                 "exit",  "ctty", "echo",   "if",   "for",    "cls",   "goto",  "shift"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool lead_byte(const std::string& t, std::size_t i) {
  return i + 1 < t.size() && sjis_is_lead(static_cast<unsigned char>(t[i]));
}

bool same_ignoring_case(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// The words of an argument text, with the word rules of argument
// expansion but no expansion.
std::vector<std::string> split_words(const std::string& t) {
  std::vector<std::string> words;
  for (ExpandedWord& w : expand_split_words(t)) words.push_back(std::move(w.text));
  return words;
}

struct Stage {
  std::string program;
  std::string arguments;
  std::string input_file;
  std::string output_file;
  bool has_input = false;
  bool has_output = false;
  bool append = false;
  int fd_map[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
};

// The stages of a command line: split at "|" outside double quotes (a
// double-byte character is never a "|" or a quote).
std::vector<std::string> split_stages(std::string c) {
  if (!c.empty() && c.back() == '\n') c.pop_back();
  std::vector<std::string> stages(1);
  bool quoted = false;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (lead_byte(c, i)) {
      stages.back() += c.substr(i, 2);
      ++i;
      continue;
    }
    if (c[i] == '"') quoted = !quoted;
    if (c[i] == '|' && !quoted) {
      stages.emplace_back();
      continue;
    }
    stages.back() += c[i];
  }
  return stages;
}

std::string redirection_word(const std::string& t, std::size_t* i) {
  while (*i < t.size() && is_blank(t[*i])) ++*i;
  std::string word;
  while (*i < t.size() && !is_blank(t[*i]) && t[*i] != '<' && t[*i] != '>') word += t[(*i)++];
  return word;
}

Stage parse_stage(const std::string& t) {
  Stage s;
  std::size_t i = 0;
  while (i < t.size() && is_blank(t[i])) ++i;
  while (i < t.size() && !is_blank(t[i]) && t[i] != '"' && t[i] != '\'' && t[i] != '<' && t[i] != '>') {
    if (lead_byte(t, i)) s.program += t[i++];
    s.program += t[i++];
  }
  if (i < t.size() && is_blank(t[i])) ++i;
  while (i < t.size()) {
    char c = t[i];
    bool word_start = s.arguments.empty() || is_blank(s.arguments.back());
    if (lead_byte(t, i)) {
      s.arguments += t.substr(i, 2);
      i += 2;
    } else if (c == '"') {
      std::size_t end = t.find('"', i + 1);
      end = end == std::string::npos ? t.size() : end + 1;
      s.arguments += t.substr(i, end - i);
      i = end;
    } else if (word_start && i + 3 < t.size() + 0 && c >= '0' && c <= '9' && t[i + 1] == '>' && t[i + 2] == '&' &&
               t[i + 3] >= '0' && t[i + 3] <= '9') {
      s.fd_map[c - '0'] = t[i + 3] - '0';
      i += 4;
    } else if (c == '<') {
      ++i;
      std::string file = redirection_word(t, &i);
      if (!s.has_input) s.input_file = file, s.has_input = true;
    } else if (c == '>') {
      ++i;
      bool append = i < t.size() && t[i] == '>';
      if (append) ++i;
      std::string file = redirection_word(t, &i);
      if (!s.has_output) s.output_file = file, s.has_output = true, s.append = append;
    } else {
      s.arguments += c;
      ++i;
    }
  }
  return s;
}

std::string extension_of(const std::string& p) {
  std::size_t dot = p.rfind('.');
  std::size_t sep = p.find_last_of("/\\:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
  return p.substr(dot);
}

// A program by name: as given when it names a path, else along PATH only
// (an empty entry or "." is the current directory). Without an extension
// ".com", ".exe" and ".bat" are tried after the name itself.
std::string locate(const std::string& p) {
  if (p.empty()) return "";
  bool bare = extension_of(p).empty();
  auto try_name = [bare](const std::string& name) -> std::string {
    if (plat_is_program(name.c_str())) return name;
    if (bare) {
      for (const char* ext : {".com", ".exe", ".bat"})
        if (plat_is_program((name + ext).c_str())) return name + ext;
    }
    return "";
  };
  if (p.find('/') != std::string::npos) return try_name(p);
  const char* path = std::getenv("PATH");
  std::string entries = path ? path : "/bin:/usr/bin";
  std::size_t from = 0;
  while (true) {
    std::size_t colon = entries.find(':', from);
    std::string dir = entries.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    std::string found = try_name(dir.empty() ? p : dir + (dir.back() == '/' ? "" : "/") + p);
    if (!found.empty()) return found;
    if (colon == std::string::npos) return "";
    from = colon + 1;
  }
}

int spawn(const std::string& path, const std::vector<std::string>& arguments, const std::vector<PlatDup>& dups) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return plat_run(path.c_str(), argv.data(), dups.data(), static_cast<int>(dups.size()));
}

std::string command_interpreter() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec && *comspec ? comspec : "/bin/sh";
}

// The command interpreter with "-c" and the program and its argument text
// as one command.
int run_interpreted(const Stage& s, const std::vector<PlatDup>& dups) {
  std::string interpreter = command_interpreter();
  std::string path = interpreter.find('/') == std::string::npos ? locate(interpreter) : interpreter;
  if (path.empty()) return -2;
  return spawn(path, {interpreter, "-c", s.program + " " + s.arguments}, dups);
}

// One stage: its raw wait status, or -1 when it could not be started.
int run_stage(const Stage& s, const std::vector<PlatDup>& dups) {
  for (const char* name : kBuiltins)
    if (same_ignoring_case(s.program, name)) return run_interpreted(s, dups);
  if (same_ignoring_case(extension_of(s.program), ".bat")) return run_interpreted(s, dups);
  std::string path = locate(s.program);
  if (path.empty()) {
    plat_set_error(ENOENT);
    return -1;
  }
  if (same_ignoring_case(extension_of(path), ".bat")) {
    Stage batch = s;
    batch.program = path;
    return run_interpreted(batch, dups);
  }
  std::vector<std::string> argv = split_words(s.arguments);
  argv.insert(argv.begin(), path);
  return spawn(path, argv, dups);
}

struct TempFile {
  int fd = -1;
  ~TempFile() {
    if (fd >= 0) plat_close(fd);
  }
};

// A temporary file without a name: the descriptor is all there is.
int nameless_temp(const char* prefix) {
  std::string path;
  int fd = plat_make_temp(prefix, &path);
  if (fd >= 0) plat_unlink_quietly(path.c_str());
  return fd;
}

int status_of(int result) {
  if (result == -2) return 127;
  if (result < 0) return -256;
  return result;
}

// The two temporary files that join the stages of a pipeline, in turn.
bool make_joints(TempFile (&joints)[2], std::size_t stages) {
  if (stages < 2) return true;
  joints[0].fd = nameless_temp("p1");
  joints[1].fd = nameless_temp("p2");
  return joints[0].fd >= 0 && joints[1].fd >= 0;
}

// The output of a stage: the next joint (emptied) while more stages follow.
int stage_output(TempFile (&joints)[2], int current, bool more, int out_fd) {
  if (!more) return out_fd;
  int out = joints[current].fd;
  plat_truncate_fd(out);
  plat_seek(out, 0, SEEK_SET);
  return out;
}

// Runs a pipeline; the first stage reads `in_fd` and the last writes
// `out_fd` unless they redirect themselves (-1: the interpreter's own).
int xsystem(const std::string& command, int in_fd, int out_fd) {
  std::vector<std::string> texts = split_stages(command);
  TempFile temps[2];
  if (!make_joints(temps, texts.size())) return -256;
  int result = -1;
  int previous = in_fd;
  int current = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    Stage s = parse_stage(texts[k]);
    bool more = k + 1 < texts.size();
    env_set("CMDLINE", (s.program + " " + s.arguments).c_str(), s.program.size() + 1 + s.arguments.size());
    TempFile input, output;
    int in = previous, out = stage_output(temps, current, more, out_fd);
    bool opened = true;
    if (s.has_input) {
      input.fd = plat_open(s.input_file.c_str(), O_RDONLY, 0);
      in = input.fd;
      opened = in >= 0;
    }
    if (opened && s.has_output) {
      output.fd = plat_open(s.output_file.c_str(), O_WRONLY | O_CREAT | (s.append ? O_APPEND : O_TRUNC), 0666);
      out = output.fd;
      opened = out >= 0;
    }
    std::vector<PlatDup> dups;
    if (in >= 0) dups.push_back({in, 0});
    if (out >= 0) dups.push_back({out, 1});
    for (int n = 0; n < 10; ++n)
      if (s.fd_map[n] != n) dups.push_back({s.fd_map[n], n});
    result = opened ? run_stage(s, dups) : -1;
    if (more) {
      plat_seek(temps[current].fd, 0, SEEK_SET);
      previous = temps[current].fd;
      current ^= 1;
    }
  }
  return status_of(result);
}

struct PipeRecord {
  int fd;
  std::string command;  // a write pipe's, run at close
  bool writing;
  int status;           // a read pipe's, from its run at open
};
std::vector<PipeRecord> g_pipes;

// Programs run one after another, the first reading `in_fd`, each other
// what the one before wrote, and the last writing `out_fd`; each gets its
// arguments as they are.
int run_programs(const std::vector<std::vector<std::string>>& stages, int in_fd, int out_fd) {
  TempFile temps[2];
  if (!make_joints(temps, stages.size())) return -256;
  int result = -1;
  int previous = in_fd;
  int current = 0;
  for (std::size_t k = 0; k < stages.size(); ++k) {
    bool more = k + 1 < stages.size();
    int out = stage_output(temps, current, more, out_fd);
    std::vector<PlatDup> dups;
    if (previous >= 0) dups.push_back({previous, 0});
    dups.push_back({out, 1});
    std::string path = stages[k].empty() ? "" : locate(stages[k][0]);
    if (path.empty()) {
      plat_set_error(ENOENT);
      result = -1;
    } else {
      result = spawn(path, stages[k], dups);
    }
    if (more) {
      plat_seek(temps[current].fd, 0, SEEK_SET);
      previous = temps[current].fd;
      current ^= 1;
    }
  }
  return status_of(result);
}

}  // namespace

int dos_run_string(const std::string& command) {
  if (command.find_first_of("<>|") != std::string::npos) return xsystem(command, -1, -1);
  std::vector<std::string> words = split_words(command);
  if (!words.empty()) {
    std::string path = locate(words[0]);
    if (!path.empty()) {
      int status = spawn(path, words, {});
      if (status >= 0) return status;
    }
  }
  return xsystem(command, -1, -1);
}

int dos_run_list(const std::string& program, const std::vector<std::string>& arguments) {
  const std::string& name = !program.empty() ? program : arguments.empty() ? program : arguments[0];
  std::string path = locate(name);
  if (path.empty()) {
    plat_set_error(ENOENT);
    return -1;
  }
  return spawn(path, arguments.empty() ? std::vector<std::string>{name} : arguments, {});
}

int dos_run_command_interpreter() {
  std::string interpreter = command_interpreter();
  std::string path = interpreter.find('/') == std::string::npos ? locate(interpreter) : interpreter;
  if (path.empty()) {
    plat_set_error(ENOENT);
    return -1;
  }
  return spawn(path, {interpreter}, {});
}

namespace {

bool exec_shell(const std::string& command) {
  char sh[] = "sh", dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  plat_exec("/bin/sh", argv);
  return false;
}

bool exec_words(const std::vector<std::string>& words, const std::string& program) {
  if (words.empty() && program.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(nullptr);
  plat_exec_search(program.empty() ? argv[0] : program.c_str(), argv.data());
  return false;
}

bool needs_shell(const std::string& c) {
  std::size_t i = 0;
  while (i < c.size() && ((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z'))) ++i;
  if (i > 0 && i < c.size() && c[i] == '=') return true;
  for (i = 0; i < c.size(); ++i) {
    if (lead_byte(c, i)) {
      ++i;
      continue;
    }
    if (std::strchr("$&*(){}[]'\";\\|?<>~`\n", c[i])) return true;
  }
  return false;
}

}  // namespace

bool dos_exec_string(const std::string& text) {
  std::string c = text;
  if (!c.empty() && c.back() == '\n') c.pop_back();
  if (needs_shell(c)) return exec_shell(c);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < c.size()) {
    while (i < c.size() && std::strchr(" \t\r\f\v", c[i])) ++i;
    std::size_t from = i;
    while (i < c.size() && !std::strchr(" \t\r\f\v", c[i])) ++i;
    if (i > from) words.push_back(c.substr(from, i - from));
  }
  if (words.empty()) return false;
  exec_words(words, "");
  if (plat_error() == ENOEXEC) return exec_shell(c);
  return false;
}

bool dos_exec_list(const std::string& program, const std::vector<std::string>& arguments) {
  return exec_words(arguments, program);
}

int dos_pipe_open(const std::string& text, bool writing) {
  if (text.size() >= kPipeCommandLimit) {
    plat_set_error(E2BIG);
    return -1;
  }
  std::string command = text;
  if (!command.empty() && command.back() == '\n') command.pop_back();
  int fd = nameless_temp("pp");
  if (fd < 0) return -1;
  if (writing) {
    g_pipes.push_back({fd, command, true, 0});
    return fd;
  }
  int status = xsystem(command, -1, fd);
  plat_seek(fd, 0, SEEK_SET);
  g_pipes.push_back({fd, "", false, status});
  return fd;
}

int dos_pipe_open_programs(const std::vector<std::vector<std::string>>& stages, int in_fd) {
  int fd = nameless_temp("pp");
  if (fd < 0) return -1;
  int status = run_programs(stages, in_fd, fd);
  plat_seek(fd, 0, SEEK_SET);
  g_pipes.push_back({fd, "", false, status});
  return fd;
}

int dos_pipe_close(int fd) {
  for (std::size_t i = 0; i < g_pipes.size(); ++i) {
    if (g_pipes[i].fd != fd) continue;
    PipeRecord record = g_pipes[i];
    g_pipes.erase(g_pipes.begin() + static_cast<std::ptrdiff_t>(i));
    if (record.writing) {
      plat_seek(fd, 0, SEEK_SET);
      record.status = xsystem(record.command, fd, -1);
    }
    if (plat_close(fd) < 0) return -1;
    return record.status;
  }
  return -1;
}

bool dos_is_write_pipe(int fd) {
  for (const PipeRecord& r : g_pipes)
    if (r.fd == fd && r.writing) return true;
  return false;
}
