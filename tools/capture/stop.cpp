#include "stop.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kSlots = 16;
constexpr size_t kPathMax = 4096;

// Each slot's path is written before its flag is set, and the handler reads
// only flagged slots, so it never sees half a name.
char paths[kSlots][kPathMax];
std::atomic<bool> used[kSlots];
std::atomic<bool> taken[kSlots];
std::atomic<pid_t> child{0};

void on_signal(int sig) {
  pid_t c = child.load();
  if (c > 0) kill(c, SIGTERM);
  for (int i = 0; i < kSlots; ++i)
    if (used[i].load()) unlink(paths[i]);
  _exit(128 + sig);
}

}  // namespace

void stop_on_signals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigfillset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

int register_temporary(const char* path) {
  if (strlen(path) >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!taken[i].compare_exchange_strong(expected, true)) continue;
    strcpy(paths[i], path);
    used[i].store(true);
    return i;
  }
  return -1;
}

void unregister_temporary(int slot) {
  if (slot < 0) return;
  used[slot].store(false);
  taken[slot].store(false);
}

void register_child(pid_t pid) { child.store(pid); }
