/*
 * Measures a job's rate and prints its progress to standard error, as a redrawn bar or as log
 * lines. progress_start sets the clocks that progress_show then updates on each call, and
 * progress_end closes the line. progress_while drives all this from the calling thread while the
 * job runs on a worker, polling about every 50 ms.
 */
#include "progress.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <cstdio>
#include <system_error>
#include <thread>

using Clock = std::chrono::steady_clock;

static double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

Progress progress_start(const char* label, const char* unit, int64_t total) {
  Progress p;
  p.label = label;
  p.unit = unit;
  p.total = total;
  p.terminal = isatty(STDERR_FILENO) != 0;
  p.started = p.drawn = p.mark = Clock::now();
  return p;
}

// Averages from the mark to now. Once the mark is more than 3 seconds old it moves up to now, and
// the rate just computed stands until half a second has passed again.
static void update_rate(Progress& p, int64_t done, Clock::time_point now) {
  double since = seconds_between(p.mark, now);
  // Over the time so far until the first mark moves, so that a job done in
  // less than half a second has a rate too; then over half a second or more.
  if (since <= 0 || (since < 0.5 && p.mark != p.started)) return;
  p.rate = (done - p.mark_done) / since;
  if (since > 3.0) {
    p.mark = now;
    p.mark_done = done;
  }
}

static void time_left(const Progress& p, int64_t done, char* text, size_t size) {
  text[0] = '\0';
  if (p.rate <= 0) return;
  // Rounds to whole seconds: 1000 units left at 8 a second are 125 s, shown as 2:05.
  long s = static_cast<long>((p.total - done) / p.rate + 0.5);
  snprintf(text, size, ", %ld:%02ld left", s / 60, s % 60);
}

void progress_show(Progress& p, int64_t done) {
  Clock::time_point now = Clock::now();
  update_rate(p, done, now);
  const int percent = p.total > 0 ? static_cast<int>(done * 100 / p.total) : 100;
  char left[32];
  if (!p.terminal) {
    // One call can cross several tenths and prints a line for each: a first call with 25 of 100
    // logs 10% and 20%. A total of 0 logs all ten at once.
    while (p.tenths < 10 && done * 10 >= (p.tenths + 1) * p.total) {
      time_left(p, done, left, sizeof left);
      fprintf(stderr, "%s: %d%% (%lld/%lld %s, %.1f %s/s%s)\n", p.label, ++p.tenths * 10,
              static_cast<long long>(done), static_cast<long long>(p.total), p.unit, p.rate, p.unit, left);
    }
    return;
  }
  // A few redraws a second are enough for the eye; the last one always shows.
  if (done < p.total && seconds_between(p.drawn, now) < 0.2) return;
  p.drawn = now;
  const int width = 30;
  const int filled = p.total > 0 ? static_cast<int>(width * done / p.total) : width;
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = '\0';
  time_left(p, done, left, sizeof left);
  fprintf(stderr, "\r%s [%s] %3d%%  %lld/%lld %s, %.1f %s/s%s ", p.label, bar, percent, static_cast<long long>(done),
          static_cast<long long>(p.total), p.unit, p.rate, p.unit, left);
  fflush(stderr);
}

double progress_end(Progress& p) {
  if (p.terminal) fputc('\n', stderr);
  return seconds_between(p.started, Clock::now());
}

// count runs on the calling thread while job is still working, so whatever both of them touch must
// stand concurrent use.
void progress_while(Progress& p, const std::function<void()>& job, const std::function<int64_t()>& count) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&job, &done, &failure] {
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
      // Reached after an exception too; otherwise the loop below would never end. failure is set
      // before this store and read only after the join.
      done.store(true);
    });
  } catch (const std::system_error&) {
    // The job has not started when creating the thread fails, so it runs once here, and what it
    // throws goes straight to the caller.
    job();
    return;
  }
  while (!done.load()) {
    progress_show(p, count());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.join();
  if (failure) {
    progress_end(p);
    std::rethrow_exception(failure);
  }
  progress_show(p, p.total);
  progress_end(p);
}
