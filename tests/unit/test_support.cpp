// tests/unit/test_support.cpp: brings the run-time services up once for the
// whole unit-test program, as start-up does for the interpreter.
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

const ::testing::Environment* const g_runtime = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
