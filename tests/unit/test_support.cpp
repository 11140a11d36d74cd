// tests/unit/test_support.cpp: brings the run-time services up once for the
// whole unit-test program, as start-up does for the interpreter, and gives
// every test the same message state: whatever position sources, warning
// switch or error number one test installs are put back after it.
#include <gtest/gtest.h>

#include "io/io.h"
#include "platform/platform.h"
#include "values/values.h"

extern char** environ;

namespace {

struct RuntimeEnvironment : ::testing::Environment {
  void SetUp() override {
    scalar_init();
    io_init_standard_streams();
    env_init(environ);
    sjis_init(nullptr);
    plat_set_error(0);
  }
};

struct MessageStateGuard : ::testing::EmptyTestEventListener {
  DiagState saved;
  void OnTestStart(const ::testing::TestInfo&) override {
    saved = g_diag;
    plat_set_error(0);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    g_diag = saved;
    plat_set_error(0);
  }
};

const ::testing::Environment* const g_runtime = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

struct ListenerInstaller {
  ListenerInstaller() { ::testing::UnitTest::GetInstance()->listeners().Append(new MessageStateGuard); }
};
const ListenerInstaller g_listener_installer;

}  // namespace
