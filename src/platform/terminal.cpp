// platform/terminal.cpp: serial lines and the console terminal for the
// device link: exclusive opening, raw and key modes through termios, modem
// lines, waiting on the line and the keyboard, the monotonic clock, and the
// record of changed terminals that every way out of the program puts back.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"

namespace {

// The terminals whose settings were changed, with the settings they had.
// Plain storage: a signal handler reads it.
constexpr int kRemembered = 4;
// One slot of the table. An fd of -1 marks it free, and `original` has meaning only once fd is
// set.
struct Remembered {
  int fd = -1;
  struct termios original {};
};
Remembered g_remembered[kRemembered];

const int kGuarded[] = {SIGTERM, SIGHUP, SIGQUIT};
volatile std::sig_atomic_t g_guard_on = 0;

// Must run before the settings are changed. The first call for a descriptor wins, so a later call
// cannot replace the original settings with ones the interpreter made. When all four slots are
// taken, a further terminal is not recorded.
void remember(int fd) {
  for (const Remembered& r : g_remembered)
    if (r.fd == fd) return;
  for (Remembered& r : g_remembered) {
    if (r.fd < 0) {
      // The slot is claimed only after tcgetattr has succeeded, so an entry in use has settings to
      // put back.
      if (tcgetattr(fd, &r.original) == 0) r.fd = fd;
      return;
    }
  }
}

void restore_entry(Remembered& r) {
  // This can run inside a signal handler, where the interrupted code may be about to read errno.
  int saved = errno;
  if (r.fd >= 0) tcsetattr(r.fd, TCSANOW, &r.original);
  errno = saved;
}

void end_by_guarded_signal(int signal_number) {
  // The terminals come first, because the process ends once the raised signal is delivered.
  plat_terminals_restore();
  ::signal(signal_number, SIG_DFL);
  // Delivered again once the handler returns, now with the default action.
  ::raise(signal_number);
}

bool has_default_action(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  // With SA_SIGINFO set the handler is held in sa_sigaction, so sa_handler may be compared only
  // without that flag.
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

void install_guard(int signal_number) {
  struct sigaction action {};
  action.sa_handler = end_by_guarded_signal;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

bool is_guarded(int signal_number) {
  for (int s : kGuarded)
    if (s == signal_number) return true;
  return false;
}

}  // namespace

// The guard survives a script's return to the default action.
bool plat_guard_takes_default(int signal_number) {
  // False tells plat_default_signal to set SIG_DFL itself; true means the guard's handler now
  // stands in for it.
  if (!g_guard_on || !is_guarded(signal_number)) return false;
  install_guard(signal_number);
  return true;
}

int plat_line_open(const char* path) {
  int saved = errno;
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The tests run left to right and the first failure closes the descriptor. TIOCEXCL turns away
  // later opens, while the lock detects another program that already holds the line by flock.
  if (fd >= 0 && (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)) {
    ::close(fd);
    fd = -1;
  }
  errno = saved;
  return fd;
}

bool plat_line_usable(int fd) {
  int saved = errno;
  struct termios t {};
  bool ok = fd >= 0 && tcgetattr(fd, &t) == 0;
  errno = saved;
  return ok;
}

unsigned plat_line_speed(long bits_per_second) {
  static const struct {
    long bits;
    speed_t constant;
  } kSpeeds[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},     {4800, B4800},
                 {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                 {230400, B230400}, {460800, B460800}, {921600, B921600}};
  // Only exact matches count: 9600 gives B9600, 14400 gives 0. On Linux 0 is also B0, which asks
  // for a hang-up, so a caller has to check for it before plat_line_raw.
  for (const auto& s : kSpeeds)
    if (s.bits == bits_per_second) return static_cast<unsigned>(s.constant);
  return 0;
}

bool plat_line_raw(int fd, unsigned speed) {
  int saved = errno;
  remember(fd);
  struct termios t {};
  bool ok = tcgetattr(fd, &t) == 0;
  if (ok) {
    cfmakeraw(&t);
    // cfmakeraw does not deal with stop bits, hardware flow control, IXOFF or IXANY, so they are
    // cleared by hand. CLOCAL makes the driver ignore the modem status lines.
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | CS8;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // The two speed calls only edit the struct; nothing reaches the line until tcsetattr.
    ok = cfsetispeed(&t, static_cast<speed_t>(speed)) == 0 && cfsetospeed(&t, static_cast<speed_t>(speed)) == 0 &&
         tcsetattr(fd, TCSANOW, &t) == 0;
  }
  errno = saved;
  return ok;
}

void plat_line_raise_modem(int fd) {
  int saved = errno;
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &bits);  // a pseudo-terminal answers ENOTTY or EINVAL
  errno = saved;
}

long plat_line_read(int fd, unsigned char* buffer, std::size_t n) {
  int saved = errno;
  long got;
  for (;;) {
    got = ::read(fd, buffer, n);
    if (got >= 0 || errno != EINTR) break;
  }
  // EAGAIN means nothing is waiting and gives 0, other errors give -1. A read of 0 gets -1 here
  // for the moment, and the poll below settles it.
  long result = got > 0 ? got : got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  // VMIN = 0 reads give 0 with nothing waiting; only a hang-up is an end.
  if (got == 0) {
    struct pollfd p {fd, POLLIN, 0};
    result = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) ? -1 : 0;
  }
  errno = saved;
  return result;
}

int plat_line_write_byte(int fd, unsigned char byte, int wait_milliseconds) {
  int saved = errno;
  int result;
  for (;;) {
    long put = ::write(fd, &byte, 1);
    if (put == 1) {
      result = 1;
      break;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p {fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, wait_milliseconds);
      // A line that became writable also gives 0, with no second write, so the caller has to offer
      // the same byte again.
      result = ready > 0 && (p.revents & (POLLHUP | POLLERR)) ? -1 : 0;
      break;
    }
    result = -1;
    break;
  }
  errno = saved;
  return result;
}

bool plat_line_carrier(int fd) {
  int saved = errno;
  int bits = 0;
  bool present;
  // Success of TIOCMGET is what marks a line with modem controls; failure leads to the hang-up
  // test.
  if (ioctl(fd, TIOCMGET, &bits) == 0) {
    present = (bits & TIOCM_CAR) != 0;
  } else {
    struct pollfd p {fd, POLLIN, 0};
    present = !(::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP));
  }
  errno = saved;
  return present;
}

void plat_wait_input(const int* fds, int count, int milliseconds) {
  int saved = errno;
  struct pollfd p[4];
  int n = 0;
  // Skipped entries take up no place: {-1, 5, 7} polls 5 and 7. At most four descriptors are
  // watched.
  for (int i = 0; i < count && n < 4; ++i)
    if (fds[i] >= 0) p[n++] = pollfd{fds[i], POLLIN, 0};
  // poll takes a negative timeout as a wait without end.
  if (milliseconds < 0) milliseconds = 0;
  ::poll(p, static_cast<nfds_t>(n), milliseconds);
  errno = saved;
}

double plat_monotonic_seconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The starting point of this clock is arbitrary, so only differences between two results mean
  // anything.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int plat_console_open() {
  int saved = errno;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  errno = saved;
  return fd;
}

void plat_console_keys(int fd, bool on) {
  if (fd < 0) return;
  if (!on) {
    plat_terminal_restore(fd);
    return;
  }
  int saved = errno;
  remember(fd);
  struct termios t {};
  if (tcgetattr(fd, &t) == 0) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(fd, TCSANOW, &t);
  }
  errno = saved;
}

void plat_console_prompt(int fd) {
  if (fd < 0) return;
  int saved = errno;
  remember(fd);
  for (const Remembered& r : g_remembered) {
    if (r.fd != fd) continue;
    // Starting from the remembered settings brings line editing and echo back as they were. If the
    // terminal could not be remembered, no entry matches and nothing changes.
    struct termios t = r.original;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(fd, TCSANOW, &t);
  }
  errno = saved;
}

void plat_console_write(int fd, const char* bytes, std::size_t n) {
  int saved = errno;
  while (n > 0) {
    long put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    // A failure or a write of nothing ends the loop and the remaining bytes are dropped.
    if (put <= 0) break;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  errno = saved;
}

int plat_console_key(int fd) {
  if (fd < 0) return -1;
  int saved = errno;
  struct pollfd p {fd, POLLIN, 0};
  unsigned char byte = 0;
  int result = -1;
  // plat_console_open does not ask for O_NONBLOCK, so polling first keeps the read from waiting.
  // The byte is unsigned, 0 to 255, and cannot be confused with -1.
  if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && ::read(fd, &byte, 1) == 1) result = byte;
  errno = saved;
  return result;
}

void plat_terminal_restore(int fd) {
  for (Remembered& r : g_remembered)
    if (r.fd == fd) restore_entry(r);
}

void plat_terminals_restore() {
  for (Remembered& r : g_remembered) restore_entry(r);
}

namespace {
// Runs parallel to g_remembered: slot i holds the interpreter's own settings for the terminal in
// slot i while an exec is attempted.
struct termios g_handed_over[kRemembered];
}

TerminalsHandedOver::TerminalsHandedOver() {
  int saved = errno;
  // The current settings are captured before the restore below; afterwards they would be lost.
  for (int i = 0; i < kRemembered; ++i)
    if (g_remembered[i].fd >= 0) tcgetattr(g_remembered[i].fd, &g_handed_over[i]);
  plat_terminals_restore();
  errno = saved;
}

TerminalsHandedOver::~TerminalsHandedOver() {
  int saved = errno;
  for (int i = 0; i < kRemembered; ++i)
    if (g_remembered[i].fd >= 0) tcsetattr(g_remembered[i].fd, TCSANOW, &g_handed_over[i]);
  errno = saved;
}

void plat_terminal_guard(bool on) {
  if (on == static_cast<bool>(g_guard_on)) return;
  int saved = errno;
  g_guard_on = on ? 1 : 0;
  for (int s : kGuarded) {
    // A signal the script handles or ignores is left alone; only the default action is replaced.
    if (on && has_default_action(s)) install_guard(s);
    if (!on) {
      struct sigaction current {};
      sigaction(s, nullptr, &current);
      // Removes only the guard's own handler, so one the script installed in the meantime stays.
      if (current.sa_handler == end_by_guarded_signal) ::signal(s, SIG_DFL);
    }
  }
  errno = saved;
}
