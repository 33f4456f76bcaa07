// Runs the real demo binary on a private X display and looks at it from the
// outside: its window, captions, exit status and what the disk audio driver
// wrote.
#pragma once
#include <string>
#include <vector>

#include "process.h"

std::string demo_binary();

// The environment of a demo run: the private display, and SDL's disk audio
// driver writing to audio_path with the given per-buffer delay.
std::vector<std::string> demo_env(const PrivateDisplay& display, const std::string& audio_path, int delay_ms);

// Waits, while the demo runs, until a viewable window of its own is titled
// exactly title; returns its id or "". Looked up afresh on every call, as SDL
// may replace the window it shows while it sets the video mode.
std::string wait_for_window(const PrivateDisplay& display, const Process& demo, const std::string& title,
                            int timeout_ms);
// One property of a window as xprop prints its value (without the name).
std::string window_property(const PrivateDisplay& display, const std::string& window, const std::string& property);
// Width x height as xwininfo reports them.
std::string window_size(const PrivateDisplay& display, const std::string& window);
// The whole screen as RGB bytes, top row first (empty when it cannot be read).
std::string screen_rgb(const PrivateDisplay& display);
// Runs one xdotool command line on the display.
void xdotool(const PrivateDisplay& display, const std::string& args);
