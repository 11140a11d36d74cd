// dos/dos.h: running commands and the emulated pipes. Commands run one
// after another; a pipeline's stages are joined through temporary files, a
// read pipe runs its command at open into a temporary file and a write pipe
// collects into one and runs its command at close.
//
// Statuses are the raw wait status of the last stage (exit code x 256, or
// the signal number in the low 7 bits); -256 when a stage could not be
// started. Callers flush their output before calling: a child's bytes on a
// shared terminal or file then come in script order.
#pragma once

#include <string>
#include <vector>

// system with one text: a text with ">", "<" or "|" runs as a pipeline;
// otherwise it is split into words and started directly, and when that
// cannot start, run as a pipeline.
int dos_run_string(const std::string& command);
// system with a list: the arguments as they are; the program is `program`
// when non-empty, else the first argument. -1 when it could not start.
int dos_run_list(const std::string& program, const std::vector<std::string>& arguments);
// exec: return only when the program could not be started (false).
bool dos_exec_string(const std::string& command);
bool dos_exec_list(const std::string& program, const std::vector<std::string>& arguments);

// A command pipe. Reading: the command has run and the descriptor reads its
// output. Writing: the descriptor collects what the command reads at
// close. -1 on failure (error number set; E2BIG for a command of 1,024
// bytes or more). The temporary file has no name left once it is open.
int dos_pipe_open(const std::string& command, bool writing);
// Closes a descriptor from dos_pipe_open (a write pipe runs its command
// first) and returns the command's status; -1 for a descriptor that is no
// command pipe.
int dos_pipe_close(int fd);
// Whether the descriptor is an open write pipe.
bool dos_is_write_pipe(int fd);
