// platform/platform.cpp: the Linux answers behind platform.h.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Wraps Linux system calls so that a failure on the script's behalf lands in
// g_platform.error_number, while probes such as plat_exists put errno back as they found it.
// Transfers loop: when a signal interrupts one, g_signal_safe_point runs and the call is tried
// again. The signal handler only sets flags in g_platform; plat_take_pending_signal and
// plat_take_urgent_signal collect them later in ordinary code. The hook starts out null, so it
// must be installed before a transfer can be interrupted.
PlatformState g_platform;
void (*g_signal_safe_point)() = nullptr;

int plat_error() { return g_platform.error_number; }
void plat_set_error(int error_number) { g_platform.error_number = error_number; }

const char* plat_error_text(int error_number) { return std::strerror(error_number); }

namespace {

// Hands a system call's result through unchanged and copies errno when it is negative. It has to
// wrap the call directly, since another call in between could overwrite errno.
int failed(int result) {
  if (result < 0) g_platform.error_number = errno;
  return result;
}

// A signal interrupted a blocking call: let the script's handler run before
// the call is retried.
bool interrupted() {
  // This path must leave errno untouched: when the answer is false, the caller still reads the
  // real failure from it.
  if (errno != EINTR) return false;
  g_signal_safe_point();
  return true;
}

}  // namespace

// Returns after the first read that succeeds, so the count may be less than n, and 0 means end of
// file.
long plat_read(int fd, void* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, n);
    if (got >= 0) return got;
    if (interrupted()) continue;
    g_platform.error_number = errno;
    return -1;
  }
}

long plat_write(int fd, const void* buffer, std::size_t n) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    // A short write resumes behind the last byte taken: with n = 10 and 4 bytes accepted, the next
    // round offers 6 bytes from p + 4.
    ssize_t put = ::write(fd, p + done, n - done);
    if (put < 0) {
      if (interrupted()) continue;
      g_platform.error_number = errno;
      return -1;
    }
    done += static_cast<std::size_t>(put);
    // A signal that lands once part of the data is written (a full pipe)
    // cuts the write short instead of failing it: it is handled before
    // the rest waits again.
    if (done < n && g_platform.any_pending) g_signal_safe_point();
  }
  return static_cast<long>(done);
}

// O_CLOEXEC joins whatever flags the caller gives, so a program started later does not inherit the
// descriptor unless the flag is cleared first.
int plat_open(const char* path, int flags, int mode) { return failed(::open(path, flags | O_CLOEXEC, mode)); }
int plat_close(int fd) { return failed(::close(fd)); }
int plat_stat(const char* path, struct stat* status) { return failed(::stat(path, status)); }
int plat_fstat(int fd, struct stat* status) { return failed(::fstat(fd, status)); }
int plat_chdir(const char* path) { return failed(::chdir(path)); }
int plat_unlink(const char* path) { return failed(::unlink(path)); }
int plat_rename(const char* from, const char* to) { return failed(::rename(from, to)); }
int plat_duplicate(int fd) { return failed(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }
// Unlike plat_duplicate, dup2 leaves close-on-exec clear on the new number, so the copy survives
// an exec. When both numbers are equal nothing changes, the flag included.
int plat_duplicate_to(int fd, int to) { return failed(::dup2(fd, to)); }
int plat_fchmod(int fd, mode_t mode) { return failed(::fchmod(fd, mode)); }
int plat_lstat(const char* path, struct stat* status) { return failed(::lstat(path, status)); }
int plat_chmod(const char* path, mode_t mode) { return failed(::chmod(path, mode)); }
int plat_mkdir(const char* path, mode_t mode) { return failed(::mkdir(path, mode)); }
int plat_rmdir(const char* path) { return failed(::rmdir(path)); }
int plat_truncate(const char* path, std::int64_t length) { return failed(::truncate(path, static_cast<off_t>(length))); }
int plat_ftruncate(int fd, std::int64_t length) { return failed(::ftruncate(fd, static_cast<off_t>(length))); }

int plat_utime(const char* path, std::int64_t access, std::int64_t modification) {
  // The braces zero tv_nsec, so both times fall on whole seconds. utimensat expects access at
  // index 0 and modification at index 1.
  struct timespec times[2] {};
  times[0].tv_sec = static_cast<time_t>(access);
  times[1].tv_sec = static_cast<time_t>(modification);
  return failed(::utimensat(AT_FDCWD, path, times, 0));
}

long plat_seek(int fd, long offset, int whence) {
  off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0) g_platform.error_number = errno;
  return static_cast<long>(at);
}

long plat_read_at(int fd, void* buffer, std::size_t n, std::int64_t offset) {
  char* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    // Buffer and file position advance together: for 512 bytes at offset 1024, a first result of
    // 200 leads to a request for 312 bytes at 1224.
    ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got == 0) break;
    if (got < 0) {
      if (interrupted()) continue;
      g_platform.error_number = errno;
      return -1;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

long plat_write_at(int fd, const void* buffer, std::size_t n, std::int64_t offset) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0) {
      if (interrupted()) continue;
      g_platform.error_number = errno;
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long>(done);
}

int plat_ready(int fd, bool for_reading) {
  struct pollfd probe {};
  probe.fd = fd;
  probe.events = for_reading ? POLLIN : POLLOUT;
  int ready = ::poll(&probe, 1, 0);
  if (ready < 0) {
    g_platform.error_number = errno;
    return -1;
  }
  // poll reports POLLHUP without being asked for it, hence the wider mask. A descriptor that is
  // not open gives POLLNVAL alone, which is outside the mask and counts as not ready.
  return ready > 0 && (probe.revents & (probe.events | POLLHUP)) ? 1 : 0;
}

void plat_hold_standard_descriptors() {
  int saved = errno;
  // Going upwards matters: open takes the lowest free number, so once 0 is filled, opening for a
  // missing 1 normally gives 1 itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // No O_CLOEXEC here, so a program started later inherits the placeholder as well.
    int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  errno = saved;
}

bool plat_is_terminal(int fd) {
  int saved = errno;
  bool yes = ::isatty(fd) == 1;
  errno = saved;
  return yes;
}

bool plat_is_directory(const char* path) {
  struct stat status;
  int saved = errno;
  bool yes = ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
  errno = saved;
  return yes;
}

bool plat_exists(const char* path, struct stat* status) {
  int saved = errno;
  bool found = ::stat(path, status) == 0;
  errno = saved;
  return found;
}

bool plat_list_directory(const char* path, bool with_kinds, std::vector<PlatDirEntry>* entries) {
  // Cleared before the open, so a failure leaves the caller with an empty list instead of old
  // entries.
  entries->clear();
  DIR* directory = ::opendir(path);
  if (!directory) {
    g_platform.error_number = errno;
    return false;
  }
  int saved = errno;
  int fd = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    PlatDirEntry item;
    item.name = entry->d_name;
    if (with_kinds) {
      // A plain d_type answers without a query. A link has to be followed, and some file systems
      // report DT_UNKNOWN, so these two cases need fstatat.
      if (entry->d_type == DT_REG) {
        item.regular = true;
      } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat status {};
        // The name is resolved against the open directory, so no path has to be joined. Flag 0
        // follows links; a dangling one fails and counts as not regular.
        item.regular = ::fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
      }
    }
    entries->push_back(std::move(item));
  }
  ::closedir(directory);
  errno = saved;
  return true;
}

bool plat_is_append(int fd) {
  int saved = errno;
  int flags = ::fcntl(fd, F_GETFL);
  errno = saved;
  // The sign is tested first because -1 has every bit set and would look like O_APPEND.
  return flags >= 0 && (flags & O_APPEND);
}

void plat_set_close_on_exec(int fd, bool on) {
  if (fd < 0) return;
  int saved = errno;
  int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) {
    int wanted = on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
    if (wanted != flags) ::fcntl(fd, F_SETFD, wanted);
  }
  errno = saved;
}

void plat_unlink_quietly(const char* path) {
  int saved = errno;
  ::unlink(path);
  errno = saved;
}

std::string plat_temp_dir() {
  for (const char* name : {"TMP", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the result is never empty; plat_make_temp relies on
    // that when it looks at dir.back().
    if (value && *value) return value;
  }
  return "/tmp";
}

int plat_make_temp(const char* prefix, std::string* path) {
  std::string dir = plat_temp_dir();
  if (dir.back() != '/') dir += '/';
  std::string name = dir + prefix + "XXXXXX";
  // mkostemp replaces the six X characters inside `name` itself, so afterwards `name` is the real
  // path. The caller's *path is written only on success.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    g_platform.error_number = errno;
    return -1;
  }
  *path = name;
  return fd;
}

namespace {
extern "C" void record_signal(int signal_number) {
  // A fault would only repeat on return: let it take its default action.
  if (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL) {
    ::signal(signal_number, SIG_DFL);
    return;
  }
  if (signal_number > 0 && signal_number < 65) {
    // These are flags, not counters: several arrivals of one signal before it is taken become one.
    // The signal's own flag is set before any_pending, so whoever sees the summary finds the
    // entry.
    g_platform.pending[signal_number] = 1;
    g_platform.any_pending = 1;
    if (g_platform.ends_program[signal_number]) g_platform.urgent = 1;
  }
}
}  // namespace

void plat_record_signal(int signal_number, bool ends_program) {
  if (signal_number <= 0 || signal_number >= 65) return;
  // Stored before the handler is installed, so that the first arrival already finds the right
  // value when it decides about `urgent`.
  g_platform.ends_program[signal_number] = ends_program ? 1 : 0;
  struct sigaction action {};
  action.sa_handler = record_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocking read returns EINTR and dispatches
  sigaction(signal_number, &action, nullptr);
}

void plat_default_signal(int signal_number) {
  if (signal_number > 0 && signal_number < 65) g_platform.ends_program[signal_number] = 0;
  // When the guard claims the signal it has installed its own handler, and setting SIG_DFL below
  // would undo that.
  if (plat_guard_takes_default(signal_number)) return;
  ::signal(signal_number, SIG_DFL);
}

void plat_ignore_signal(int signal_number) {
  // An arrival already recorded stays pending, but plat_take_urgent_signal no longer picks it.
  if (signal_number > 0 && signal_number < 65) g_platform.ends_program[signal_number] = 0;
  ::signal(signal_number, SIG_IGN);
}

bool plat_signal_ignored(int signal_number) {
  int saved = errno;
  struct sigaction current {};
  // A null new action only queries. If the query fails, the zeroed struct reads as SIG_DFL and the
  // answer is false.
  sigaction(signal_number, nullptr, &current);
  errno = saved;
  return current.sa_handler == SIG_IGN;
}

int plat_take_pending_signal() {
  if (!g_platform.any_pending) return 0;
  // Cleared before the scan: a signal recorded meanwhile sets it again.
  g_platform.any_pending = 0;
  // Takes one signal per call, lowest number first. With 2 and 15 pending, three calls return 2,
  // 15 and 0, and only the last leaves any_pending clear.
  for (int i = 1; i < 65; ++i) {
    if (g_platform.pending[i]) {
      g_platform.pending[i] = 0;
      g_platform.any_pending = 1;  // others may still wait
      return i;
    }
  }
  return 0;
}

int plat_take_urgent_signal() {
  // Cleared before the scan, as above.
  g_platform.urgent = 0;
  for (int i = 1; i < 65; ++i) {
    // any_pending is not touched here, so a later plat_take_pending_signal may scan the table and
    // still return 0.
    if (g_platform.pending[i] && g_platform.ends_program[i]) {
      g_platform.pending[i] = 0;
      return i;
    }
  }
  return 0;
}

PlatformIds plat_ids() {
  return {static_cast<std::int64_t>(::getuid()), static_cast<std::int64_t>(::geteuid()),
          static_cast<std::int64_t>(::getgid()), static_cast<std::int64_t>(::getegid())};
}

bool plat_in_supplementary_groups(std::int64_t gid) {
  int saved = errno;
  int n = ::getgroups(0, nullptr);
  bool found = false;
  if (n > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    // The first call only counted the groups; this one fills the array. Its result replaces n, so
    // a failure of -1 makes the loop run zero times.
    n = ::getgroups(n, groups.data());
    for (int i = 0; i < n && !found; ++i) found = static_cast<std::int64_t>(groups[static_cast<std::size_t>(i)]) == gid;
  }
  errno = saved;
  return found;
}

int plat_pid() { return static_cast<int>(::getpid()); }

int plat_exec(const char* path, char* const argv[]) {
  // The constructor puts the terminals back before the exec. A successful exec does not return, so
  // the destructor, which brings the interpreter's settings back, runs only after a failure.
  TerminalsHandedOver handed;
  ::execv(path, argv);
  g_platform.error_number = errno;
  return -1;
}

int plat_exec_search(const char* file, char* const argv[]) {
  TerminalsHandedOver handed;
  ::execvp(file, argv);
  g_platform.error_number = errno;
  return -1;
}

int plat_run(const char* path, char* const argv[], const PlatDup* dups, int dup_count) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child performs these in order, so a later entry sees the earlier ones: 5 to 1 followed by
  // 1 to 2 leaves both 1 and 2 as copies of 5.
  for (int i = 0; i < dup_count; ++i) posix_spawn_file_actions_adddup2(&actions, dups[i].from, dups[i].to);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    g_platform.error_number = rc;
    return -1;
  }
  int status = 0;
  // An interrupted wait is repeated without calling the safe-point hook, so recorded signals stay
  // pending while the child runs.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      g_platform.error_number = errno;
      return -1;
    }
  }
  // The mask keeps the result non-negative and so distinct from -1: exit code 3 gives 768, death
  // by signal 9 gives 9 in the low bits.
  return status & 0xffff;
}

bool plat_is_program(const char* path) {
  struct stat status;
  // Directories can carry execute permission too, hence the regular-file test. access checks
  // against the real user and group ids, not the effective ones.
  return ::stat(path, &status) == 0 && S_ISREG(status.st_mode) && ::access(path, X_OK) == 0;
}

int plat_truncate_fd(int fd) { return failed(::ftruncate(fd, 0)); }
