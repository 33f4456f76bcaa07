#include "pipeline.h"

#include <SDL/SDL.h>

#include "readback.h"
#include "show.h"

// Copies the oldest frame read back into a free buffer of the writer.
static bool hand_over(Readback& readback, FrameWriter& writer, std::string& error) {
  int buffer = writer_claim(writer);
  if (buffer < 0) return false;
  int64_t frame = -1;
  if (!readback_collect(readback, frame, writer_buffer(writer, buffer), error)) return false;
  return writer_submit(writer, buffer, frame);
}

RunEnd run_frames(const FrameRun& run, std::string& error) {
  Readback readback;
  FrameWriter writer;
  const size_t bytes = static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 3;
  if (!readback_open(readback, kCaptureWidth, kCaptureHeight, !run.serial, error)) return RunEnd::failed;
  writer_start(writer, bytes, 4, !run.serial, run.store, run.target);

  VirtualClock clock{run.rate};
  RunEnd result = RunEnd::done;
  for (int64_t k = 0; k < run.end && result == RunEnd::done; ++k) {
    draw_frame(clock, k);
    if (k >= run.first) {
      if (readback_full(readback) && !hand_over(readback, writer, error)) result = RunEnd::failed;
      if (result == RunEnd::done && !readback_issue(readback, k, error)) result = RunEnd::failed;
      if (result == RunEnd::done && !readback.overlapped && !hand_over(readback, writer, error))
        result = RunEnd::failed;
    }
    SDL_GL_SwapBuffers();
    if (result == RunEnd::done && window_closed()) result = RunEnd::window_closed;
    if (run.progress) progress_show(*run.progress, k + 1);
  }
  while (result == RunEnd::done && readback_pending(readback))
    if (!hand_over(readback, writer, error)) result = RunEnd::failed;
  std::string store_error;
  if (!writer_finish(writer, store_error) && result != RunEnd::window_closed) {
    result = RunEnd::failed;
    error = store_error;
  }
  readback_close(readback);
  return result;
}
