// platform_test.cpp: the platform layer's write loop and signals: a signal
// that lands while a write to a full pipe has done part of its work is
// handed to the safe point before the rest waits again, so an interrupt
// can always end a program stuck on output nobody reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

struct SignalSeen {};

void throw_at_the_safe_point() {
  if (plat_take_pending_signal() == SIGUSR1) throw SignalSeen{};
}

TEST(Platform, ASignalCutsAPartlyDoneWriteShort) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
  const int capacity = ::fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  struct sigaction previous {};
  sigaction(SIGUSR1, nullptr, &previous);
  plat_record_signal(SIGUSR1, false);
  auto saved_hook = g_signal_safe_point;
  g_signal_safe_point = throw_at_the_safe_point;

  const pthread_t writer = pthread_self();
  std::atomic<bool> done{false};
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(writer, SIGUSR1);
    // A write that waits on regardless is set free after a while, so a
    // failure shows as a failed expectation and not as a hang.
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char sink[4096];
    while (!done) {
      if (::read(fds[0], sink, sizeof sink) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::string data(static_cast<std::size_t>(capacity) * 2, 'x');
  bool seen = false;
  try {
    plat_write(fds[1], data.data(), data.size());
  } catch (const SignalSeen&) {
    seen = true;
  }
  done = true;
  helper.join();
  g_signal_safe_point = saved_hook;
  sigaction(SIGUSR1, &previous, nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_TRUE(seen);
}

}  // namespace
