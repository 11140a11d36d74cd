// tests/unit/terminal_test.cpp: the serial-line calls of the platform layer
// on a pseudo-terminal pair: exclusive opening, raw mode and its undoing,
// non-blocking transfers, the hang-up seen as a lost carrier, and the speed
// table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

struct PseudoTerminal {
  int master = -1;
  const char* slave = nullptr;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
};

// Waits (generously) until the descriptor has something to read.
void wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, 5000);
}

bool same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(PlatformLine, ALineIsTakenExclusivelyMadeRawAndPutBack) {
  PseudoTerminal pt;
  ASSERT_NE(pt.slave, nullptr);
  int fd = plat_line_open(pt.slave);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_LT(plat_line_open(pt.slave), 0);  // held already
  termios before{};
  ASSERT_EQ(tcgetattr(fd, &before), 0);
  ASSERT_TRUE(plat_line_raw(fd, plat_line_speed(9600)));
  termios raw{};
  ASSERT_EQ(tcgetattr(fd, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_TRUE(raw.c_cflag & CLOCAL);
  // Bytes both ways, unchanged; nothing waiting reads as 0.
  unsigned char buffer[16];
  EXPECT_EQ(plat_line_read(fd, buffer, sizeof buffer), 0);
  ASSERT_EQ(write(pt.master, "a\rb\n", 4), 4);
  long got_in = 0;
  for (int tries = 0; got_in < 4 && tries < 50; ++tries) {
    wait_readable(fd);
    long n = plat_line_read(fd, buffer + got_in, sizeof buffer - static_cast<std::size_t>(got_in));
    ASSERT_GE(n, 0);
    got_in += n;
  }
  ASSERT_EQ(got_in, 4);
  EXPECT_EQ(std::memcmp(buffer, "a\rb\n", 4), 0);
  EXPECT_EQ(plat_line_write_byte(fd, '\n', 50), 1);
  char got[4] = {};
  wait_readable(pt.master);
  ASSERT_EQ(read(pt.master, got, sizeof got), 1);
  EXPECT_EQ(got[0], '\n');
  EXPECT_TRUE(plat_line_carrier(fd));
  plat_terminals_restore();
  termios after{};
  ASSERT_EQ(tcgetattr(fd, &after), 0);
  EXPECT_TRUE(same(before, after));
  // The other side gone: a hang-up, which a pseudo-terminal reports as the
  // carrier lost.
  close(pt.master);
  pt.master = -1;
  EXPECT_FALSE(plat_line_carrier(fd));
  EXPECT_EQ(plat_line_read(fd, buffer, sizeof buffer), -1);
  close(fd);
}

TEST(PlatformLine, OnlyTerminalsAreLines) {
  EXPECT_LT(plat_line_open("/dev/null"), 0);
  EXPECT_LT(plat_line_open("/nonexistent/line"), 0);
}

TEST(PlatformLine, Speeds) {
  EXPECT_EQ(plat_line_speed(9600), static_cast<unsigned>(B9600));
  EXPECT_EQ(plat_line_speed(115200), static_cast<unsigned>(B115200));
  EXPECT_EQ(plat_line_speed(300), static_cast<unsigned>(B300));
  EXPECT_EQ(plat_line_speed(12345), 0u);
  EXPECT_EQ(plat_line_speed(0), 0u);
}

}  // namespace
