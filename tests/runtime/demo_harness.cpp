/*
 * Builds the demo's path and environment, then looks at its window by running X command-line tools
 * through the shell. Window ids travel as decimal strings from wait_for_window into the property
 * and size queries.
 */
#include "demo_harness.h"

#include <unistd.h>

#include "x_windows.h"

std::string demo_binary() { return std::string(VELQUANTA_BINARY_DIR) + "/velquanta"; }

std::vector<std::string> demo_env(const PrivateDisplay& display, const std::string& audio_path, int delay_ms) {
  return {display.env(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio_path,
          "SDL_DISKAUDIODELAY=" + std::to_string(delay_ms), "SDL_VIDEODRIVER=x11"};
}

// The DISPLAY prefix applies to the first command of a pipeline only, so the X tool has to come
// first.
static std::string on_display(const PrivateDisplay& display, const std::string& command) {
  return shell_output("DISPLAY=" + display.name + " " + command + " 2>/dev/null");
}

std::string wait_for_window(const PrivateDisplay& display, const Process& demo, const std::string& title,
                            int timeout_ms) {
  const unsigned long window = wait_for_process_window(display.name, demo, title, timeout_ms);
  // Id 0 means no window was found.
  return window ? std::to_string(window) : "";
}

std::string window_property(const PrivateDisplay& display, const std::string& window, const std::string& property) {
  std::string line = on_display(display, "xprop -id " + window + " " + property);
  // WM_ICON_NAME(STRING) = "Velquanta" yields "Velquanta" with its quotes kept; a property that is
  // not set has no " = " and yields an empty string.
  size_t eq = line.find(" = ");
  return eq == std::string::npos ? "" : line.substr(eq + 3);
}

std::string window_size(const PrivateDisplay& display, const std::string& window) {
  std::string w = on_display(display, "xwininfo -id " + window + " | awk '/Width:/ {print $2}'");
  std::string h = on_display(display, "xwininfo -id " + window + " | awk '/Height:/ {print $2}'");
  // If xwininfo finds no window, both parts are empty and the result is "x", which equals no real
  // size.
  return w + "x" + h;
}

std::string screen_rgb(const PrivateDisplay& display) {
  std::string path = temp_path("screen.rgb");
  // The rgb: prefix selects headerless output, three bytes a pixel at depth 8: 1024x768 gives
  // 2359296 bytes.
  on_display(display, "import -window root -depth 8 rgb:'" + path + "'");
  std::string bytes = read_file(path);
  unlink(path.c_str());
  return bytes;
}

void xdotool(const PrivateDisplay& display, const std::string& args) { on_display(display, "xdotool " + args); }
