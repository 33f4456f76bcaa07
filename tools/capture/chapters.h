// The chapters of a capture: one for each scene the range shows, named
// after the scene, at the first frame that draws it (the scene in progress
// when the range begins starts the first chapter at 0).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "virtual_clock.h"

struct Chapter {
  int64_t frame;  // frames into the video
  const char* name;
};

std::vector<Chapter> capture_chapters(FrameRate rate, int64_t first, int64_t end);
// "H:MM:SS.mmm name", a line each, for a video description.
std::string chapters_text(const std::vector<Chapter>& chapters, FrameRate rate);
// The same as ffmpeg's metadata input, each chapter ending where the next
// begins and the last at the end of the video.
std::string chapters_ffmetadata(const std::vector<Chapter>& chapters, FrameRate rate, int64_t frames);
