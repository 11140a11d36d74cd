// driver/main.cpp: the process entry point. The interpreter runs on a thread
// with a large stack, so that deep but bounded recursion in scripts and
// patterns never meets the host's default stack limit.
//
// A signal sent to the process goes to a thread that does not block it.
// The first thread only waits in pthread_join, so it blocks every signal:
// they all reach the interpreter's thread, where they cut a blocking read
// short and are handled at its safe points. That thread starts with the
// mask the process was given.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include "driver/driver.h"

extern char** environ;

namespace {

constexpr std::size_t kInterpreterStack = 256u * 1024u * 1024u;

struct MainCall {
  int argc;
  char** argv;
  char** envp;
  sigset_t mask;  // the mask the process started with
  int status;
};

void* interpreter_thread(void* data) {
  auto* call = static_cast<MainCall*>(data);
  pthread_sigmask(SIG_SETMASK, &call->mask, nullptr);
  call->status = skua_main(call->argc, call->argv, call->envp);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  MainCall call{argc, argv, environ, {}, 0};
  sigset_t all;
  sigfillset(&all);
  // Blocked before the thread is made, so no signal can land here in
  // between; the thread inherits this mask and sets the saved one.
  pthread_sigmask(SIG_BLOCK, &all, &call.mask);
  // One thread allocates: it shares the main heap instead of setting up
  // an arena of its own (a reservation and trimming of its own at start).
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, kInterpreterStack) == 0 &&
      pthread_create(&thread, &attributes, interpreter_thread, &call) == 0) {
    pthread_join(thread, nullptr);
    return call.status;
  }
  pthread_sigmask(SIG_SETMASK, &call.mask, nullptr);
  return skua_main(argc, argv, environ);
}
