/*
 * A program runs on the far side of a pseudo-terminal while its output is gathered from the master
 * side, until that side reports an end or the time is up; then it is reaped. The output keeps its
 * escape sequences, which on_alternate_screen replays to find the screen in use at a given offset.
 */
#include "terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

TerminalRun run_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            int timeout_ms) {
  TerminalRun run;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos)
        unsetenv(e.c_str());
      else
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    // Waiting in slices of 200 ms brings a silent program back to the deadline check.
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
  // A program ended by a signal, the kill above included, has no exit status and reports -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool on_alternate_screen(const std::string& output, size_t end) {
  bool alternate = false;
  for (size_t at = output.find("\x1b[?"); at != std::string::npos && at < end; at = output.find("\x1b[?", at + 1)) {
    size_t mode_end = output.find_first_not_of("0123456789;", at + 3);
    // The output stops inside this sequence, before the letter that says what it does.
    if (mode_end == std::string::npos) break;
    // The added semicolons make each mode match as a whole number: "1049;25" becomes ";1049;25;"
    // and matches, while "147" does not pass for 47.
    const std::string modes = ";" + output.substr(at + 3, mode_end - at - 3) + ";";
    const bool names_alternate = modes.find(";1049;") != std::string::npos ||
                                 modes.find(";1047;") != std::string::npos || modes.find(";47;") != std::string::npos;
    // 'h' switches a mode on and 'l' off; the last switch before end decides.
    if (names_alternate && output[mode_end] == 'h') alternate = true;
    if (names_alternate && output[mode_end] == 'l') alternate = false;
  }
  return alternate;
}
