#include "capture_run.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

std::string capture_tool() { return std::string(VELQUANTA_BINARY_DIR) + "/velquanta-capture"; }

ProcessResult capture(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{capture_tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, env, 600000);
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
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
  unlink(raw.c_str());
  return bytes;
}

bool close_window(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XCloseDisplay(d);
  return sent;
}

bool wait_until(const std::function<bool()>& ready) {
  for (int i = 0; i < 1200; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
