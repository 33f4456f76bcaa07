#include "progress.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "synth.h"

namespace {

void draw_bar(int ticks) {
  const int width = 40;
  int filled = ticks * width / SYNTH_TICKS;
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = '\0';
  std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, ticks * 100 / SYNTH_TICKS);
  std::fflush(stderr);
}

}  // namespace

void render_with_progress(float* buffer) {
  bool terminal = isatty(STDERR_FILENO);
  std::atomic<bool> done{false};
  std::exception_ptr failure;  // what the render threw, thrown again here
  std::thread worker;
  try {
    worker = std::thread([buffer, &done, &failure] {
      try {
        synth_render(buffer);
      } catch (...) {
        failure = std::current_exception();
      }
      done.store(true);
    });
  } catch (const std::system_error&) {
    // No thread to spare: render here, without progress.
    synth_render(buffer);
    return;
  }
  int shown = -1;  // ticks on the bar, or tenths already printed
  if (!terminal) shown = 0;
  for (;;) {
    bool finished = done.load();
    int ticks = finished ? SYNTH_TICKS : synth_progress();
    if (terminal) {
      if (ticks != shown) draw_bar(ticks);
      shown = ticks;
    } else {
      // A log gets one line per tenth of the song.
      while (shown < ticks * 10 / SYNTH_TICKS) std::fprintf(stderr, "rendering: %d%%\n", ++shown * 10);
    }
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.join();
  if (terminal) std::fputc('\n', stderr);
  if (failure) std::rethrow_exception(failure);
}
