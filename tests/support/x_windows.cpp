#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono;

int failed_requests = 0;

// A request on a window that has gone fails with BadWindow (or BadMatch for
// one no longer viewable): counted, never fatal.
int count_failed_request(Display*, XErrorEvent*) {
  ++failed_requests;
  return 0;
}

// One connection, under the tests' own error handler until it is closed
// (errors of requests still in flight arrive as the connection closes).
struct Connection {
  XErrorHandler before = XSetErrorHandler(count_failed_request);
  Display* d;
  explicit Connection(const std::string& name) : d(XOpenDisplay(name.c_str())) {}
  ~Connection() {
    if (d) XCloseDisplay(d);
    XSetErrorHandler(before);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Runs the requests sent so far; true when none of them failed.
  bool sync() {
    const int before_sync = failed_requests;
    XSync(d, False);
    return failed_requests == before_sync;
  }
};

bool owned_by(Display* d, Window w, pid_t pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  bool owned = false;
  if (XGetWindowProperty(d, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &value) ==
          Success &&
      value && type == XA_CARDINAL && format == 32 && count == 1)
    owned = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid;
  if (value) XFree(value);
  return owned;
}

bool named(Display* d, Window w, const std::string& title) {
  XTextProperty name{};
  if (!XGetWMName(d, w, &name)) return false;
  // The titles looked for are ASCII, the same bytes in every encoding X
  // allows for a name.
  const bool same = name.value && std::string_view(reinterpret_cast<char*>(name.value), name.nitems) == title;
  if (name.value) XFree(name.value);
  return same;
}

bool viewable(Display* d, Window w) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
}

// The whole tree, so a window manager's frames would not hide a window.
void find_windows(Display* d, Window w, pid_t pid, const std::string& title, std::vector<unsigned long>& found) {
  if (owned_by(d, w, pid) && named(d, w, title) && viewable(d, w)) found.push_back(w);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) find_windows(d, children[i], pid, title, found);
  if (children) XFree(children);
}

std::vector<unsigned long> windows_of(Connection& c, const Process& process, const std::string& title) {
  std::vector<unsigned long> found;
  if (c.d && process.pid > 0) find_windows(c.d, DefaultRootWindow(c.d), process.pid, title, found);
  return found;
}

// A window gone in the meantime fails the request, harmlessly: the next
// round looks the windows up again.
void send_delete(Connection& c, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(c.d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(c.d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(c.d, w, False, NoEventMask, &e);
  c.sync();
}

// Polls ready every 20 ms while the process runs, up to timeout_ms.
bool poll_while_running(const Process& process, int timeout_ms, const std::function<bool()>& ready) {
  const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
  for (;;) {
    if (ready()) return true;
    if (steady_clock::now() >= deadline || !process_running(process)) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

}  // namespace

std::vector<unsigned long> process_windows(const std::string& display, const Process& process,
                                           const std::string& title) {
  Connection c(display);
  return windows_of(c, process, title);
}

unsigned long wait_for_process_window(const std::string& display, const Process& process, const std::string& title,
                                      int timeout_ms) {
  unsigned long window = 0;
  poll_while_running(process, timeout_ms, [&] {
    std::vector<unsigned long> windows = process_windows(display, process, title);
    window = windows.empty() ? 0 : windows.front();
    return window != 0;
  });
  return window;
}

bool close_process_window(const std::string& display, const Process& process, const std::string& title,
                          int timeout_ms) {
  const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
  while (process_running(process) && steady_clock::now() < deadline) {
    {
      Connection c(display);
      for (unsigned long w : windows_of(c, process, title)) send_delete(c, w);
    }
    // A second to end before the next round.
    const int left = static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
    poll_while_running(process, std::max(0, std::min(1000, left)), [] { return false; });
  }
  return !process_running(process);
}

WindowPicture window_picture(const std::string& display, unsigned long window) {
  WindowPicture picture;
  Connection c(display);
  if (!c.d) return picture;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(c.d, window, &attributes) || attributes.map_state != IsViewable) return picture;
  XImage* image = XGetImage(c.d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return picture;
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
  picture.digest = std::hash<std::string_view>{}(std::string_view(image->data, bytes));
  picture.read = true;
  XDestroyImage(image);
  return picture;
}

bool wait_for_new_pictures(const std::string& display, const Process& process, unsigned long window, int changes,
                           int timeout_ms) {
  WindowPicture last = window_picture(display, window);
  int seen = 0;
  return poll_while_running(process, timeout_ms, [&] {
    const WindowPicture now = window_picture(display, window);
    if (now.read && last.read && now.digest != last.digest) ++seen;
    if (now.read) last = now;
    return seen >= changes;
  });
}

bool key_repeat_off(const std::string& display) {
  Connection c(display);
  if (!c.d) return false;
  XAutoRepeatOff(c.d);
  return c.sync();
}
