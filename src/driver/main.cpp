// driver/main.cpp: the process entry point. The interpreter runs on a thread
// with a large stack, so that deep but bounded recursion in scripts and
// patterns never meets the host's default stack limit.
#include <pthread.h>

#include "driver/driver.h"

extern char** environ;

namespace {

constexpr std::size_t kInterpreterStack = 256u * 1024u * 1024u;

struct MainCall {
  int argc;
  char** argv;
  char** envp;
  int status;
};

void* interpreter_thread(void* data) {
  auto* call = static_cast<MainCall*>(data);
  call->status = skua_main(call->argc, call->argv, call->envp);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  MainCall call{argc, argv, environ, 0};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, kInterpreterStack) == 0 &&
      pthread_create(&thread, &attributes, interpreter_thread, &call) == 0) {
    pthread_join(thread, nullptr);
    return call.status;
  }
  return skua_main(argc, argv, environ);
}
