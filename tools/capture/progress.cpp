/*
 * Reports progress on standard error from the one value made at the start, which holds the total
 * and the starting time, so each rate is an average over the whole run.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

Progress start_progress(int64_t total) {
  return {total, isatty(2) != 0, std::chrono::steady_clock::now()};
}

static double seconds_since(const Progress& progress) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
}

void show_progress(const Progress& progress, int64_t done) {
  if (!progress.terminal) return;
  double seconds = seconds_since(progress);
  double rate = seconds > 0 ? done / seconds : 0.0;
  // With 600 of 3000 frames done in 20 s the rate is 30, so 80 s are left, shown as 1:20.
  int left = rate > 0 ? static_cast<int>((progress.total - done) / rate) : 0;
  const int width = 30;
  // A total of zero shows a full bar instead of dividing by zero.
  int filled = progress.total > 0 ? static_cast<int>(width * done / progress.total) : width;
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '-';
  bar[width] = 0;
  fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  %d:%02d left ", bar, static_cast<long long>(done),
          static_cast<long long>(progress.total), rate, left / 60, left % 60);
  fflush(stderr);
}

void finish_progress(const Progress& progress, int64_t done, const std::string& written) {
  double seconds = seconds_since(progress);
  // The bar leaves its line open, so the summary needs a fresh one.
  if (progress.terminal) fputc('\n', stderr);
  fprintf(stderr, "velquanta-capture: %lld frames in %.1f s (%.1f fps) to %s\n", static_cast<long long>(done),
          seconds, seconds > 0 ? done / seconds : 0.0, written.c_str());
}
