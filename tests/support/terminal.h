// Runs a program on a pseudo-terminal of its own, as from a terminal
// window, and reads back what it wrote there.
#pragma once
#include <string>
#include <vector>

struct TerminalRun {
  std::string output;  // everything written to the terminal, escapes and all
  bool exited = false;
  int status = -1;
};

// argv on a new 80x24 terminal that is its standard input, output and error;
// env as for start_process ("NAME=value" sets, "NAME" alone unsets). Waits
// up to timeout_ms; a program still running then is killed.
TerminalRun run_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            int timeout_ms = 60000);

// Whether the terminal shows its alternate screen once it has taken the
// first `end` bytes of output (full-screen programs draw there, and what is
// written meanwhile vanishes when they switch back).
bool on_alternate_screen(const std::string& output, size_t end);
