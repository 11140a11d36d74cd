// tests/fault/write_fault.cpp: a shim, loaded with LD_PRELOAD, that makes
// the file system full for the fault-injection cases. With
// SKUA_FAULT_WRITE_LIMIT=N in the environment, writes to regular files pass
// the first N bytes (counted over every file of the process) and then fail
// with ENOSPC; the write that reaches the limit is cut short, as on a real
// full disk. Standard error, pipes, terminals and devices are not touched,
// so the messages (and a captured standard output) still come through.
// Without the variable every write goes through unchanged.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

struct Fault {
  WriteCall real = nullptr;
  long long limit = -1;  // -1: no fault
  long long used = 0;
};

Fault& fault() {
  static Fault state = [] {
    Fault f;
    f.real = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    if (const char* text = std::getenv("SKUA_FAULT_WRITE_LIMIT")) {
      char* end = nullptr;
      long long n = std::strtoll(text, &end, 10);
      if (end != text && *end == '\0' && n >= 0) f.limit = n;
    }
    return f;
  }();
  return state;
}

bool regular_file(int fd) {
  struct stat status;
  int saved = errno;
  bool yes = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  errno = saved;
  return yes;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t n) {
  Fault& f = fault();
  if (f.limit < 0 || n == 0 || fd == 2 || !regular_file(fd)) return f.real(fd, buffer, n);
  if (f.used >= f.limit) {
    errno = ENOSPC;
    return -1;
  }
  auto room = static_cast<size_t>(f.limit - f.used);
  ssize_t put = f.real(fd, buffer, n < room ? n : room);
  if (put > 0) f.used += put;
  return put;
}
