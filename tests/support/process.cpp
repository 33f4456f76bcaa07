/*
 * Children are forked with their output sent to temporary files, and a Process carries the pid and
 * both paths from the start to the wait that reaps the child, reads the files back and deletes
 * them. Asking whether a child still runs leaves its exit status in place, so that may be repeated
 * before the wait. PrivateDisplay starts its server the same way but removes the files itself and
 * keeps the pid for its destructor.
 */
#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

// Only makes a name, creating nothing. The pid keeps test programs running side by side apart, the
// serial keeps calls within one apart: with TMPDIR unset, a first call for "stdout" in process 41
// gives /tmp/velquanta-test-41-0-stdout.
std::string temp_path(const std::string& stem) {
  static int serial = 0;
  const char* dir = getenv("TMPDIR");
  std::ostringstream path;
  path << (dir ? dir : "/tmp") << "/velquanta-test-" << getpid() << "-" << serial++ << "-" << stem;
  return path.str();
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting lets callers compare lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

static void apply_env(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    // Split at the first '=': "A=b=c" sets A to "b=c", and "A=" sets it empty rather than
    // unsetting it.
    size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
}

Process start_process(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Process process;
  process.out_path = temp_path("stdout");
  process.err_path = temp_path("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    // The child leads a process group of its own, so that a timeout can kill its descendants along
    // with it.
    setpgid(0, 0);
    apply_env(env);
    int out = open(process.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(process.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied
    // from the test program.
    _exit(127);
  }
  process.pid = pid;
  return process;
}

bool process_running(const Process& process) {
  if (process.pid <= 0) return false;
  // Look without reaping: the exit status is still wanted by wait_process.
  siginfo_t info;
  // With WNOHANG, waitid also succeeds when the child has not ended, and si_pid is then 0;
  // clearing info first makes that test dependable.
  memset(&info, 0, sizeof info);
  if (waitid(P_PID, process.pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

ProcessResult wait_process(Process& process, int timeout_ms) {
  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    // Checked before the deadline, so a child that has already ended is not counted as timed out,
    // however late the check comes.
    pid_t done = waitpid(process.pid, &status, WNOHANG);
    if (done == process.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      // A negative pid addresses the whole group set up in start_process.
      kill(-process.pid, SIGKILL);
      waitpid(process.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Once reaped, the number may be given to another process; -1 makes process_running answer false
  // from here on.
  process.pid = -1;
  if (WIFEXITED(status) && !result.timed_out) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  }
  result.out = read_file(process.out_path);
  result.err = read_file(process.err_path);
  unlink(process.out_path.c_str());
  unlink(process.err_path.c_str());
  return result;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          int timeout_ms) {
  Process process = start_process(argv, env);
  return wait_process(process, timeout_ms);
}

std::string shell_output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

PrivateDisplay::PrivateDisplay(const std::string& screen, const std::vector<std::string>& options) {
  // Xvfb picks a free display number itself and writes it to its standard
  // output, so tests started at the same moment never share a display.
  std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "+extension", "GLX",
                                   "-nolisten", "tcp", "-noreset"};
  argv.insert(argv.end(), options.begin(), options.end());
  Process xvfb = start_process(argv);
  // A loaded machine may take a long while to bring it up; one that ended
  // will not come up at all.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline && process_running(xvfb)) {
    std::string number = read_file(xvfb.out_path);
    // The newline shows that the number is whole: "1" read while "12" is being written would name
    // another display.
    if (!number.empty() && number.back() == '\n') {
      number.pop_back();
      name = ":" + number;
      // A number alone does not prove that the server answers; xdpyinfo succeeds only once it has
      // connected.
      if (system(("DISPLAY=" + name + " xdpyinfo >/dev/null 2>&1").c_str()) == 0) {
        pid = xvfb.pid;
        unlink(xvfb.out_path.c_str());
        unlink(xvfb.err_path.c_str());
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The loop never reaps, so the pid still belongs to this server even if it has ended. The member
  // pid stays -1, which makes ok() false.
  kill(xvfb.pid, SIGKILL);
  waitpid(xvfb.pid, nullptr, 0);
  unlink(xvfb.out_path.c_str());
  unlink(xvfb.err_path.c_str());
}

PrivateDisplay::~PrivateDisplay() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}
