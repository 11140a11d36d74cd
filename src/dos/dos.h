// dos/dos.h: the services the interpreter provides where the system it was
// made for had none: the expansion of file-name patterns, and running
// commands with emulated pipes. Commands run one after another; a
// pipeline's stages are joined through temporary files, a read pipe runs its
// command at open into a temporary file and a write pipe collects into one
// and runs its command at close.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Argument expansion. A line is split into words (blanks separate them;
// quotes group and are dropped; a backslash before a quote gives the quote),
// and every word with "*", "?", "[" or "{" outside quotes is a pattern:
// it becomes the names of the regular files of its directory that match,
// sorted by unsigned bytes, or stays as it is when none matches. Names
// beginning with "." are never listed. The directory part ends at the last
// "/". Matching is case-sensitive; "[...]" sets ("^" negates, "x-y" ranges)
// and "{a,b}" alternatives (the longest that matches is kept, with no
// second try) are understood, with Shift-JIS characters as units.
//
// A "[" or "{" without its closing bracket stops the expansion of the line:
// "xargs: Missing ].\r\n" or "xargs: Missing }.\r\n" goes to standard
// error and the line gives no names (the script goes on).
struct ExpandedWord {
  std::string text;
  bool pattern = false;
};
std::vector<ExpandedWord> expand_split_words(std::string_view line);
std::vector<std::string> expand_word(const std::string& word);
// Every word of the line, each expanded, in order.
std::vector<std::string> expand_line(std::string_view line);
// Whether the name matches the name pattern (no directory part).
bool expand_match(std::string_view name, std::string_view pattern);

// Commands. Statuses are the raw wait status of the last stage (exit code
// x 256, or the signal number in the low 7 bits); -256 when a stage could
// not be started. Callers flush their output before calling: a child's
// bytes on a shared terminal or file then come in script order.
// system with one text: a text with ">", "<" or "|" runs as a pipeline;
// otherwise it is split into words and started directly, and when that
// cannot start, run as a pipeline.
int dos_run_string(const std::string& command);
// system with a list: the arguments as they are; the program is `program`
// when non-empty, else the first argument. -1 when it could not start.
int dos_run_list(const std::string& program, const std::vector<std::string>& arguments);
// The command interpreter (COMSPEC, else /bin/sh) on its own, for the user
// at the terminal; -1 when it could not start.
int dos_run_command_interpreter();
// exec: return only when the program could not be started (false).
bool dos_exec_string(const std::string& command);
bool dos_exec_list(const std::string& program, const std::vector<std::string>& arguments);

// A command pipe. Reading: the command has run and the descriptor reads its
// output. Writing: the descriptor collects what the command reads at
// close. -1 on failure (error number set; E2BIG for a command of 1,024
// bytes or more). The temporary file has no name left once it is open.
int dos_pipe_open(const std::string& command, bool writing);
// A read pipe from programs (each an argument vector, its program looked up
// along PATH) run one after another, each reading what the one before
// wrote; the first reads `in_fd` (-1: the interpreter's standard input). No
// command text is built, so no argument can change the command.
int dos_pipe_open_programs(const std::vector<std::vector<std::string>>& stages, int in_fd);
// Closes a descriptor from dos_pipe_open (a write pipe runs its command
// first) and returns the command's status; -1 for a descriptor that is no
// command pipe.
int dos_pipe_close(int fd);
// Whether the descriptor is an open write pipe.
bool dos_is_write_pipe(int fd);
