// Runs built binaries and helper commands from tests: environment changes,
// captured standard output and error, exit status, and a private X display.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct Process {
  pid_t pid = -1;
  std::string out_path;  // captured standard output
  std::string err_path;  // captured standard error
};

struct ProcessResult {
  bool exited = false;    // false: killed by a signal or by the timeout
  int status = -1;        // exit status when exited
  bool timed_out = false;
  std::string out;
  std::string err;
};

// env: "NAME=value" sets, "NAME" alone unsets; everything else is inherited.
Process start_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// Waits up to timeout_ms; a process still running then is killed.
ProcessResult wait_process(Process& process, int timeout_ms);
// Start, wait, collect.
ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                          int timeout_ms = 60000);
// Runs a shell command line and returns its standard output (trailing newline removed).
std::string shell_output(const std::string& command);
bool process_running(const Process& process);

// An Xvfb of the test's own, so window searches and key presses never meet
// another test's window. Stopped by the destructor. screen is Xvfb's
// WIDTHxHEIGHTxDEPTH; options go to Xvfb as they are.
struct PrivateDisplay {
  pid_t pid = -1;
  std::string name;  // ":N"
  explicit PrivateDisplay(const std::string& screen = "1280x1024x24", const std::vector<std::string>& options = {});
  ~PrivateDisplay();
  bool ok() const { return pid > 0; }
  std::string env() const { return "DISPLAY=" + name; }
};

std::string read_file(const std::string& path);
std::string temp_path(const std::string& stem);
// The names in a directory, sorted, without "." and ".."; empty when it cannot be read.
std::vector<std::string> list_dir(const std::string& dir);
