// The capture tool's command line.
#pragma once
#include <string>

struct CaptureArgs {
  std::string out = "velquanta.mkv";  // the video file
  std::string frames_dir;             // PNG frames and soundtrack.wav instead of a video
  int fps = 60;
  int width = 1024, height = 768;     // the video's size
  double from = 0.0, to = 168.0;      // frame-clock range, seconds
};

// Parses argv into args; on a bad argument returns false with one line of
// explanation in error.
bool parse_capture_args(int argc, char** argv, CaptureArgs& args, std::string& error);

extern const char* CAPTURE_USAGE;
