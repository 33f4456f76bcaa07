/*
 * Reports a job's progress on standard error, as a redrawn bar on a terminal and as separate lines
 * elsewhere. progress_start fixes the mode and the start time, progress_show prints from a count
 * and progress_end closes the line. progress_while ties them together: a worker thread runs the
 * job while the caller polls the count, until an atomic flag says the job has ended.
 */
#include "progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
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
  // With drawn set to the start, the first bar waits 0.2 seconds unless the job is complete by
  // then.
  p.started = p.drawn = Clock::now();
  return p;
}

std::string progress_units(const char* unit, int64_t count) {
  return count == 1 ? std::string(unit) : std::string(unit) + "s";
}

// ", 12.5 frames/s, 0:42 left" from the phase's average rate, or nothing
// before the first count.
static std::string rate_and_time_left(const Progress& p, int64_t done, Clock::time_point now) {
  const double seconds = seconds_between(p.started, now);
  if (done <= 0 || seconds <= 0) return "";
  const double rate = done / seconds;
  // The 0.5 rounds to the nearest second: 300 of 1000 done in 24 seconds is 12.5 a second, so the
  // other 700 take 56 seconds, shown as 0:56.
  const long left = static_cast<long>((p.total - done) / rate + 0.5);
  char text[96];
  snprintf(text, sizeof text, ", %.1f %s/s, %ld:%02ld left", rate, progress_units(p.unit, 2).c_str(), left / 60, left % 60);
  return text;
}

static int percent_of(const Progress& p, int64_t done) {
  // Rounds down, so 999 of 1000 is still 99%; a total of zero counts as complete.
  return p.total > 0 ? static_cast<int>(done * 100 / p.total) : 100;
}

void progress_show(Progress& p, int64_t done) {
  const Clock::time_point now = Clock::now();
  const long long count = done, total = p.total;
  const std::string units = progress_units(p.unit, p.total);
  if (!p.terminal) {
    // One line when a further tenth is reached, however many a step passed.
    const int tenths = p.total > 0 ? static_cast<int>(done * 10 / p.total) : 10;
    if (tenths <= p.tenths) return;
    p.tenths = tenths;
    fprintf(stderr, "%s: %d%% (%lld/%lld %s%s)\n", p.label, percent_of(p, done), count, total, units.c_str(),
            rate_and_time_left(p, done, now).c_str());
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
  // Cleared to the line's end: a shorter line leaves nothing of a longer one.
  fprintf(stderr, "\r%s [%s] %3d%%  %lld/%lld %s%s\033[K", p.label, bar, percent_of(p, done), count, total, units.c_str(),
          rate_and_time_left(p, done, now).c_str());
  fflush(stderr);
}

double progress_end(Progress& p) {
  if (p.terminal) fputc('\n', stderr);
  return seconds_between(p.started, Clock::now());
}

void progress_while(Progress& p, const std::function<void()>& job, const std::function<int64_t()>& count) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&job, &done, &failure] {
      try {
        job();
      } catch (...) {
        // An exception that left the thread's function would terminate the program, so it is
        // carried over to the caller.
        failure = std::current_exception();
      }
      done.store(true);
    });
  } catch (const std::system_error&) {
    job();
    return;
  }
  while (!done.load()) {
    progress_show(p, count());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.join();
  if (failure) {
    // Closes the bar's line first, so that an error message starts on a new one.
    progress_end(p);
    std::rethrow_exception(failure);
  }
  // The last polled count may lag behind the total, so the finished state is shown explicitly.
  progress_show(p, p.total);
  progress_end(p);
}
