// The demo started from a terminal with no display: whatever SDL's video
// driver does to the terminal while it is up, the fatal message is what the
// viewer is left looking at.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_harness.h"

namespace {

struct TerminalRun {
  std::string output;  // everything written to the terminal
  bool exited = false;
  int status = -1;
};

// Runs argv on a pseudo-terminal of its own (its standard input, output and
// error), as from an xterm with DISPLAY unset, and reads what it writes
// until it ends.
TerminalRun run_on_terminal(const std::vector<std::string>& argv, const std::string& audio) {
  TerminalRun run;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("TERM", "xterm", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the last of the terminal's users has gone
    run.output.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  run.exited = WIFEXITED(status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Whether the terminal shows its alternate screen once it has taken the
// first `end` bytes of output.
bool on_alternate_screen(const std::string& output, size_t end) {
  bool alternate = false;
  for (size_t at = output.find("\x1b[?"); at != std::string::npos && at < end; at = output.find("\x1b[?", at + 1)) {
    size_t mode_end = output.find_first_not_of("0123456789;", at + 3);
    if (mode_end == std::string::npos) break;
    const std::string modes = ";" + output.substr(at + 3, mode_end - at - 3) + ";";
    const bool names_alternate =
        modes.find(";1049;") != std::string::npos || modes.find(";1047;") != std::string::npos ||
        modes.find(";47;") != std::string::npos;
    if (names_alternate && output[mode_end] == 'h') alternate = true;
    if (names_alternate && output[mode_end] == 'l') alternate = false;
  }
  return alternate;
}

TEST(DemoOnATerminal, WithoutADisplayTheMessageStaysOnTheMainScreen) {
  const std::string audio = temp_path("terminal-audio.raw");
  TerminalRun run = run_on_terminal({demo_binary(), "-w"}, audio);
  unlink(audio.c_str());
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.status, 1);
  // SDL 1.2 without a display reaches a text-mode driver, which cannot give
  // OpenGL; where no such driver is built in, SDL_Init fails instead.
  size_t message = run.output.rfind("Unable to set 1024x768 video: ");
  if (message == std::string::npos) message = run.output.rfind("Unable to init SDL: ");
  ASSERT_NE(message, std::string::npos) << "no fatal message on the terminal:\n" << run.output;
  EXPECT_FALSE(on_alternate_screen(run.output, message)) << "written on the alternate screen, which vanishes";
  // It is the last thing written: one line, the reason after the words,
  // nothing drawn over it.
  const std::string tail = run.output.substr(message);
  EXPECT_EQ(tail.find("\r\n"), tail.size() - 2) << tail;
  EXPECT_EQ(tail.find('\x1b'), std::string::npos) << tail;
  EXPECT_LT(tail.find(": ") + 2, tail.size() - 2) << "the reason is missing: " << tail;
}

}  // namespace
