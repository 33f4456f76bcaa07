// The capture tool's command line.
#pragma once
#include <string>

#include "clocks.h"
#include "containers.h"
#include "virtual_clock.h"

struct CaptureArgs {
  std::string out = "velquanta.mkv";  // the video file
  std::string chapters;               // the chapter list beside the video, when given
  bool chapters_given = false;        // --chapters given
  std::string frames_dir;             // PNG frames, chapters.txt and soundtrack.wav instead of a video
  bool frames = false;                // --frames given
  bool out_given = false;             // --out given
  FrameRate fps;
  int width = 1024, height = 768;     // the video's size
  double from = 0.0, to = SHOW_END_TIME;  // frame-clock range, seconds
  bool lossless = false;              // RGB FFV1 in Matroska instead of H.264
  bool serial = false;                // draw, read back and encode one after the other
};

// Parses argv into args; on a bad argument returns false with one line of
// explanation in error (empty for --help).
// The largest side the H.264 and VP9 encoders take.
constexpr int kMaxVideoSide = 16384;

bool parse_capture_args(int argc, char** argv, CaptureArgs& args, std::string& error);

extern const char* CAPTURE_USAGE;
