#include "pipeline.h"

#include <SDL/SDL.h>

#include <time.h>

#include <chrono>

#include "readback.h"
#include "show.h"

using PhaseClock = std::chrono::steady_clock;

// How often the window shows a frame. A swap copies the whole picture to the
// X server, about a millisecond a frame of the render thread's and the
// server's time, which the capture needs; the frames do not depend on it,
// since each clears what it draws into and the feedback copy reads the
// frame's own scene pass. The last frame is always shown.
constexpr std::chrono::milliseconds kShownEvery{100};

// Processor time of this process, all its threads.
static double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Adds the time since the last mark to a phase, when phases are timed.
struct PhaseMark {
  PhaseTimes* times;
  PhaseClock::time_point at = PhaseClock::now();
  void to(double PhaseTimes::*phase) {
    if (!times) return;
    PhaseClock::time_point now = PhaseClock::now();
    times->*phase += std::chrono::duration<double>(now - at).count();
    at = now;
  }
};

// Hands the oldest frame read back to the writer, straight from where it
// was read into.
static bool hand_over(Readback& readback, FrameWriter& writer, std::string& error) {
  int64_t frame = -1;
  const uint8_t* rows = nullptr;
  return readback_collect(readback, frame, rows, error) && writer_submit(writer, rows, frame);
}

// Frees the oldest buffer of the ring once the writer has stored its frame.
static bool free_oldest(Readback& readback, FrameWriter& writer, std::string& error) {
  if (readback.released == readback.collected && !hand_over(readback, writer, error)) return false;
  return writer_wait(writer, readback.released + 1) && readback_release(readback, error);
}

RunEnd run_frames(const FrameRun& run, std::string& error) {
  Readback readback;
  FrameWriter writer;
  if (!readback_open(readback, kCaptureWidth, kCaptureHeight, !run.serial, error)) return RunEnd::failed;
  writer_start(writer, !run.serial, run.store, run.target);

  VirtualClock clock{run.rate};
  RunEnd result = RunEnd::done;
  const PhaseClock::time_point started = PhaseClock::now();
  const double started_cpu = run.phases ? process_seconds() : 0;
  PhaseMark mark{nullptr};
  PhaseClock::time_point next_shown = started;
  // The pre-roll and the range are two phases of the progress line, each
  // with its own count and rate: the range is read back and stored, and
  // goes at a pace of its own.
  Progress preroll, range;
  Progress* shown = nullptr;  // the phase on the line, ended when the loop is
  if (run.progress && run.first > 0) shown = &(preroll = progress_start("pre-roll", "frame", run.first));
  for (int64_t k = 0; k < run.end && result == RunEnd::done; ++k) {
    if (k == run.first && run.phases) {
      mark = PhaseMark{run.phases};
      run.phases->preroll = std::chrono::duration<double>(mark.at - started).count();
      run.phases->preroll_cpu = process_seconds() - started_cpu;
    }
    if (k == run.first && run.progress) {
      if (shown) progress_end(*shown);
      shown = &(range = progress_start("capturing", "frame", run.end - run.first));
    }
    draw_frame(clock, k);
    mark.to(&PhaseTimes::draw);
    if (k >= run.first && run.read_back) {
      if (readback_full(readback) && !free_oldest(readback, writer, error)) result = RunEnd::failed;
      mark.to(&PhaseTimes::wait);
      if (result == RunEnd::done && !readback_issue(readback, k, error)) result = RunEnd::failed;
      mark.to(&PhaseTimes::issue);
      while (result == RunEnd::done && readback_due(readback))
        if (!hand_over(readback, writer, error)) result = RunEnd::failed;
      mark.to(&PhaseTimes::collect);
    }
    if (k + 1 == run.end || PhaseClock::now() >= next_shown) {
      SDL_GL_SwapBuffers();
      next_shown = PhaseClock::now() + kShownEvery;
    }
    mark.to(&PhaseTimes::swap);
    if (result == RunEnd::done && window_closed()) result = RunEnd::window_closed;
    if (shown) progress_show(*shown, k < run.first ? k + 1 : k + 1 - run.first);
  }
  if (shown) progress_end(*shown);
  while (result == RunEnd::done && readback_pending(readback))
    if (!hand_over(readback, writer, error)) result = RunEnd::failed;
  // The writer is done with every buffer before the ring goes.
  std::string store_error;
  if (!writer_finish(writer, store_error) && result != RunEnd::window_closed) {
    result = RunEnd::failed;
    error = store_error;
  }
  readback_close(readback);
  return result;
}
