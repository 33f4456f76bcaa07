/*
 * Runs the capture tool for the tests and looks at its results from outside, through ffprobe,
 * ffmpeg and /proc. A test makes a folder, runs the tool into it, reads the output back and
 * removes the folder. For a tool still running, wait_until can poll child_named until the encoder
 * appears.
 */
#include "capture_run.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <thread>

std::string capture_tool() { return std::string(VELQUANTA_BINARY_DIR) + "/velquanta-capture"; }

ProcessResult capture(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{capture_tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, env, 600000);
}

std::string make_dir(const std::string& stem) {
  std::string dir = temp_path(stem);
  mkdir(dir.c_str(), 0755);
  return dir;
}

void remove_dir(const std::string& dir) { shell_output("rm -rf '" + dir + "'"); }

std::string probe(const std::string& file, const std::string& what) {
  return shell_output("ffprobe -v error " + what + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
}

std::string decoded_rgb(const std::string& video) {
  std::string raw = video + ".rgb";
  shell_output("ffmpeg -v error -i '" + video + "' -map 0:v -f rawvideo -pix_fmt rgb24 -y '" + raw + "'");
  std::string bytes = read_file(raw);
  // The raw file lies beside the video, so it goes before a test lists that folder.
  unlink(raw.c_str());
  return bytes;
}

bool wait_until(const std::function<bool()>& ready) {
  // 3600 sleeps of 50 ms make 180 seconds, plus the time ready itself takes.
  for (int i = 0; i < 3600; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

pid_t child_named(pid_t parent, const std::string& name) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(proc)) {
    if (found || e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // "pid (comm) state ppid ...": the name ends at the last parenthesis.
    std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
    size_t open = stat.find('('), close = stat.rfind(')');
    // A process may end between the listing and this read, leaving no usable text.
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
    // In "7 (a) S 42" the parenthesis closes at 4, so the parent's id starts at 8.
    int ppid = atoi(stat.c_str() + close + 4);
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) found = atoi(e->d_name);
  }
  closedir(proc);
  return found;
}
