// platform/platform.h: the thin Linux layer that answers what the
// interpreter asks of its operating system: file calls that keep the
// interpreter's own error number, temporary files, terminal probes, signals
// recorded for a safe point, ids and the temporary directory.
//
// Only a failing call made for the script sets the error number; probes and
// calls that succeed leave it alone. $! and the fatal exit status read it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatformState {
  int error_number = 0;
  // Signals recorded by the handler, taken at the next safe point.
  volatile std::sig_atomic_t pending[65] = {};
  volatile std::sig_atomic_t any_pending = 0;
  // Signals that end the program when they arrive (no script handler), and
  // whether one has arrived: code that reaches no safe point for a long
  // time (the regex matcher) polls `urgent` and ends the program at once.
  volatile std::sig_atomic_t ends_program[65] = {};
  volatile std::sig_atomic_t urgent = 0;
};
extern PlatformState g_platform;

int plat_error();
void plat_set_error(int error_number);
// The C library's text for an error number (not changed by locale).
const char* plat_error_text(int error_number);

// File calls made for the script. Each returns what the system call returns;
// a failure records errno as the interpreter's error number. Reads and
// writes are retried when a signal interrupts them, after the signal has
// been handed to the safe-point hook.
long plat_read(int fd, void* buffer, std::size_t n);
long plat_write(int fd, const void* buffer, std::size_t n);
int plat_open(const char* path, int flags, int mode);
int plat_close(int fd);
int plat_stat(const char* path, struct stat* status);
int plat_fstat(int fd, struct stat* status);
int plat_chdir(const char* path);
int plat_unlink(const char* path);
int plat_rename(const char* from, const char* to);
// A duplicate of the descriptor on the lowest free number, close-on-exec;
// a duplicate onto `to` (dup2).
int plat_duplicate(int fd);
int plat_duplicate_to(int fd, int to);
// Moves the descriptor's offset; returns the new offset or -1.
long plat_seek(int fd, long offset, int whence);
// Positioned reads and writes (the descriptor's offset does not move), for
// files read and written in fixed blocks. A read returns the bytes read, all
// n unless the file ends first (0 beyond its end); a write returns n. -1 on
// failure.
long plat_read_at(int fd, void* buffer, std::size_t n, std::int64_t offset);
long plat_write_at(int fd, const void* buffer, std::size_t n, std::int64_t offset);
int plat_fchmod(int fd, mode_t mode);
// The status of the name itself (a symbolic link is not followed).
int plat_lstat(const char* path, struct stat* status);
int plat_chmod(const char* path, mode_t mode);
// Sets the access and modification times, in whole seconds.
int plat_utime(const char* path, std::int64_t access, std::int64_t modification);
int plat_mkdir(const char* path, mode_t mode);
int plat_rmdir(const char* path);
// Cuts or extends a file to `length` bytes.
int plat_truncate(const char* path, std::int64_t length);
int plat_ftruncate(int fd, std::int64_t length);
// Whether the descriptor is ready now, for reading or for writing (a hang-up
// counts as ready): 1 yes, 0 no, -1 failure.
int plat_ready(int fd, bool for_reading);
// Replaces the interpreter with the program at `path` (no PATH search).
// Returns only when that failed, with the error number set.
int plat_exec(const char* path, char* const argv[]);
// The same with a PATH search (an empty entry or "." is the current
// directory; nothing else is searched).
int plat_exec_search(const char* file, char* const argv[]);

// Starts the program at `path` with `argv` and the current environment,
// first making each child descriptor dups[i].to a copy of dups[i].from in
// order, and waits for it. Returns the raw wait status (exit code x 256, or
// the signal number in the low 7 bits), or -1 with the error number set
// when the program could not be started.
struct PlatDup {
  int from, to;
};
int plat_run(const char* path, char* const argv[], const PlatDup* dups, int dup_count);
// Whether the name is an executable regular file (a probe).
bool plat_is_program(const char* path);
int plat_truncate_fd(int fd);

// Directories, listed whole in one call (what find-first and find-next
// give, entry by entry): every name in the order the system gives them,
// "." and ".." included, with whether it is a regular file (a link counts
// as what it points at). `with_kinds` false leaves `regular` false and
// spares the status queries. A failure to open records the error number and
// returns false; a failure while reading ends the list there.
struct PlatDirEntry {
  std::string name;
  bool regular = false;
};
bool plat_list_directory(const char* path, bool with_kinds, std::vector<PlatDirEntry>* entries);

// A standard descriptor (0, 1, 2) the process was started without is held
// by /dev/null opened the other way round: using it fails with EBADF as a
// closed one would, and no file the script opens can take its number (so
// output for standard output never lands in that file).
void plat_hold_standard_descriptors();

// Probes: never change the error number.
bool plat_is_terminal(int fd);
bool plat_is_directory(const char* path);
// Whether the name exists; its status in *status when it does.
bool plat_exists(const char* path, struct stat* status);
// Whether the descriptor was opened for appending.
bool plat_is_append(int fd);
// Sets or clears the descriptor's close-on-exec flag.
void plat_set_close_on_exec(int fd, bool on);
// Removes a name the interpreter made for itself (an unlinked temporary
// file), not one the script asked for.
void plat_unlink_quietly(const char* path);

// Temporary files: "<dir>/<prefix>XXXXXX" made with mkstemp (0600,
// exclusive) in $TMP, else $TMPDIR, else /tmp. Returns the descriptor, or -1
// with the error number set; the path is written to `path`.
std::string plat_temp_dir();
int plat_make_temp(const char* prefix, std::string* path);

// Signals: the handler only records. g_signal_safe_point (the values
// layer's signal_safe_point, installed at start-up: a call up the layers)
// runs recorded signals when a signal interrupted a blocking call.
// `ends_program`: the signal has no script handler and its arrival ends the
// program.
void plat_record_signal(int signal_number, bool ends_program);
void plat_default_signal(int signal_number);
void plat_ignore_signal(int signal_number);
// Whether the signal is ignored now (a probe: the process may have been
// started with it ignored).
bool plat_signal_ignored(int signal_number);
int plat_take_pending_signal();
// A recorded signal that ends the program, taken; 0 when there is none
// (the others stay pending for the safe point).
int plat_take_urgent_signal();
extern void (*g_signal_safe_point)();

struct PlatformIds {
  std::int64_t uid, euid, gid, egid;
};
PlatformIds plat_ids();
// Whether the group is one of the process's supplementary groups (a probe).
bool plat_in_supplementary_groups(std::int64_t gid);
int plat_pid();

// ---------------------------------------------------------------------------
// Serial lines and the console terminal (platform/terminal.cpp), for the
// device link.
//
// Every terminal whose settings the interpreter changes is remembered first
// (at most a few); plat_terminals_restore puts every remembered one back as
// it was. It is safe inside a signal handler, and it runs before a program
// replaces the interpreter, when TERM, HUP or QUIT end the program while the
// guard is on, and at the end of the run.

// Opens a line read-write, without making it the controlling terminal,
// non-blocking and close-on-exec, and takes it exclusively (TIOCEXCL and a
// non-blocking exclusive flock): -1 when it cannot be had. A probe: the
// error number is left alone.
int plat_line_open(const char* path);
// Whether the descriptor is a terminal whose settings can be read.
bool plat_line_usable(int fd);
// The termios speed constant for bits per second; 0 for a speed the system
// has none for.
unsigned plat_line_speed(long bits_per_second);
// Raw mode for the line (remembered first): no translation, 8 data bits, no
// parity, no flow control, CLOCAL, the given speed, and reads that never
// wait (VMIN = VTIME = 0). False when the line refuses.
bool plat_line_raw(int fd, unsigned speed);
// Raises DTR and RTS; a line without modem controls (a pseudo-terminal) is
// left as it is.
void plat_line_raise_modem(int fd);
// Non-blocking transfers: the bytes read (0 when none wait, -1 when the
// line has hung up); a byte written (1), busy after waiting up to
// `wait_milliseconds` (0), or hung up (-1).
long plat_line_read(int fd, unsigned char* buffer, std::size_t n);
int plat_line_write_byte(int fd, unsigned char byte, int wait_milliseconds);
// Carrier detect: TIOCMGET's carrier bit on a line with modem controls; on a
// line without them (a pseudo-terminal) whether the other side is still
// there (no hang-up).
bool plat_line_carrier(int fd);
// Waits until one of the descriptors (a -1 entry is skipped) has input or
// has hung up, at most `milliseconds`; a signal ends the wait early.
void plat_wait_input(const int* fds, int count, int milliseconds);
// Seconds on the monotonic clock (never steps).
double plat_monotonic_seconds();

// The console: /dev/tty opened read-write, close-on-exec; -1 when the
// process has no terminal.
int plat_console_open();
// Key mode (remembered first): no line editing, no echo, reads that never
// wait; ISIG stays but the QUIT character is off, since Ctrl-\ is a key
// the script's link uses. `on` false puts the remembered settings back.
void plat_console_keys(int fd, bool on);
// Writes to the console, all of it or as much as it takes (a failure is
// not the script's and leaves the error number alone).
void plat_console_write(int fd, const char* bytes, std::size_t n);
// Line mode for a typed command line: the remembered settings (line editing
// and echo as they were), the QUIT character still off.
void plat_console_prompt(int fd);
// One byte from the console without waiting: the byte, or -1 when none.
int plat_console_key(int fd);

// Puts back one remembered terminal, or all of them.
void plat_terminal_restore(int fd);
void plat_terminals_restore();
// While on, TERM, HUP and QUIT whose action is the default restore the
// terminals and then end the program by the signal as before.
void plat_terminal_guard(bool on);
// For plat_default_signal: a guarded signal keeps the guard while it is on.
bool plat_guard_takes_default(int signal_number);
// A program that replaces the interpreter gets the terminals as they were;
// when it cannot be started, the interpreter's settings come back.
struct TerminalsHandedOver {
  TerminalsHandedOver();
  ~TerminalsHandedOver();
};
