// A process's windows on an X display, looked at and acted on from a test.
// A window found a moment ago may be gone when it is used: SDL may replace
// the window it shows while it sets the video mode, and a process that ends
// takes its windows along. So every request here runs under an X error
// handler of the tests' own, and a failed request is the caller's to retry,
// where Xlib's default handler would end the whole test program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "process.h"

// The viewable windows that process owns (their _NET_WM_PID) named exactly
// title; empty when there are none or the display cannot be opened.
std::vector<unsigned long> process_windows(const std::string& display, const Process& process,
                                           const std::string& title);
// Waits up to timeout_ms, while the process runs, for one of them; 0 when none came.
unsigned long wait_for_process_window(const std::string& display, const Process& process, const std::string& title,
                                      int timeout_ms);

// Sends what a window manager sends when the user closes a window
// (WM_DELETE_WINDOW) to the process's windows named title, and again each
// second while it runs (a window may be replaced before its owner reads its
// events), for up to timeout_ms. True once the process has ended; it is not
// reaped, so wait_process still gives its status.
bool close_process_window(const std::string& display, const Process& process, const std::string& title,
                          int timeout_ms);

// A digest of what the window shows, or nothing when it cannot be read
// (gone or not viewable).
struct WindowPicture {
  bool read = false;
  uint64_t digest = 0;
};
WindowPicture window_picture(const std::string& display, unsigned long window);
// Waits up to timeout_ms, while the process runs, until the window has shown
// `changes` new pictures: as many frames drawn, and as many rounds of the
// owner's main loop past anything that came before.
bool wait_for_new_pictures(const std::string& display, const Process& process, unsigned long window, int changes,
                           int timeout_ms);

// Turns the X server's key repeat off: a key held down then stays down
// however long the test is held up before it lets go, instead of the server
// sending releases of its own.
bool key_repeat_off(const std::string& display);
