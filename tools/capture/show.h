// The show as the capture draws it: the demo's own start-up without the
// wait, the audio device and the cursor, and one frame at a time on the
// virtual clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "virtual_clock.h"

constexpr int kCaptureWidth = 1024, kCaptureHeight = 768;

enum class ShowStart { ready, failed, window_closed };
// SDL, the window, the L-systems, GL state, the shaders and the song. The
// window is watched while the song is rendered, so closing it stops at once.
ShowStart start_show(std::string& error);
// Frame k of the show into the back buffer (no swap).
void draw_frame(VirtualClock& clock, int64_t k);
// Drains the event queue; true once the window has been closed.
bool window_closed();
// The soundtrack of frames [first, end) as the viewer hears it, stereo
// 16-bit samples at 44,100 Hz, sample-exact at any frame rate.
std::vector<int16_t> range_soundtrack(FrameRate rate, int64_t first, int64_t end);
