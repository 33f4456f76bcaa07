#include "stop_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kTempSlots = 32;
constexpr int kTempPathMax = 4096;
constexpr int kChildSlots = 8;

// A slot's name is complete before its flag is set, and the flag is cleared
// before the name changes, so the handler only ever reads whole names.
volatile sig_atomic_t temp_used[kTempSlots];
char temp_paths[kTempSlots][kTempPathMax];
volatile sig_atomic_t child_pids[kChildSlots];

volatile sig_atomic_t received = 0;
volatile sig_atomic_t held = 0;

void on_stop_signal(int sig) {
  if (received == 0) received = sig;
  if (!held) stop_exit(128 + sig);
}

}  // namespace

void stop_signals_install() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_stop_signal;
  sigfillset(&action.sa_mask);  // one cleanup, never interrupted by another signal
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int stop_signal_received() {
  return received;
}

void stop_hold() {
  held = held + 1;
}

void stop_release() {
  if (held > 0) held = held - 1;
  if (held == 0 && received != 0) stop_exit(128 + received);
}

void stop_exit(int status) {
  // The children end first: an encoder that has not opened its output yet
  // would otherwise create it again after the temporaries are gone. Our ends
  // of their pipes are closed so that none waits for more input.
  bool children = false;
  for (int i = 0; i < kChildSlots; ++i)
    if (child_pids[i] > 0) children = true;
  if (children) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int i = 0; i < kChildSlots; ++i)
      if (child_pids[i] > 0) kill(static_cast<pid_t>(child_pids[i]), SIGTERM);
    // Half a second for them to go, then they are killed.
    const struct timespec step = {0, 10 * 1000 * 1000};
    for (int tick = 0; tick < 50; ++tick) {
      bool running = false;
      for (int i = 0; i < kChildSlots; ++i) {
        const pid_t pid = static_cast<pid_t>(child_pids[i]);
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) running = true;
      }
      if (!running) break;
      nanosleep(&step, nullptr);
    }
    for (int i = 0; i < kChildSlots; ++i) {
      const pid_t pid = static_cast<pid_t>(child_pids[i]);
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  for (int i = 0; i < kTempSlots; ++i)
    if (temp_used[i]) unlink(temp_paths[i]);
  _exit(status);
}

int stop_register_temp(const char* path) {
  if (std::strlen(path) >= static_cast<size_t>(kTempPathMax)) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    if (temp_used[i]) continue;
    std::strcpy(temp_paths[i], path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temp_used[i] = 1;
    return i;
  }
  return -1;
}

void stop_unregister_temp(int slot) {
  if (slot >= 0 && slot < kTempSlots) temp_used[slot] = 0;
}

void stop_register_child(pid_t pid) {
  for (int i = 0; i < kChildSlots; ++i)
    if (child_pids[i] == 0) {
      child_pids[i] = pid;
      return;
    }
}

void stop_unregister_child(pid_t pid) {
  for (int i = 0; i < kChildSlots; ++i)
    if (child_pids[i] == pid) child_pids[i] = 0;
}
