// The capture's frame loop. Every frame from the start of the show is drawn,
// so the trail, the beat accumulator and the growing figures are those of a
// whole run; only the frames of the range are read back and stored.
// Overlapped, drawing, reading back and storing run side by side: a ring of
// pixel buffers between the first two, a writer thread after them. The
// window shows a frame about ten times a second, not every frame.
#pragma once
#include <cstdint>
#include <string>

#include "frame_writer.h"
#include "progress.h"
#include "virtual_clock.h"

enum class RunEnd { done, failed, window_closed };

// Where the render thread's time goes, summed over the frames of the range,
// in seconds, and the time it took to draw the frames before them; the
// benchmark asks for it to show which step grows when the encoder runs, and
// to give rates of the range alone.
struct PhaseTimes {
  double draw = 0, issue = 0, collect = 0, wait = 0, swap = 0;
  double preroll = 0, preroll_cpu = 0;  // wall and process time
};

struct FrameRun {
  FrameRate rate;
  int64_t first = 0, end = 0;  // the range to store
  bool serial = false;
  bool read_back = true;  // false: the range is drawn only (the benchmark's render stage)
  StoreFrame store = nullptr;
  void* target = nullptr;
  bool progress = false;          // a progress line: the pre-roll, then the range
  PhaseTimes* phases = nullptr;   // when given, summed into
};

RunEnd run_frames(const FrameRun& run, std::string& error);
