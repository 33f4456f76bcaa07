// A long job's progress on standard error. On a terminal one line redrawn in
// place: a bar, the share done, the count, the rate and the time left. In a
// log, a line at every tenth.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

struct Progress {
  const char* label = "";  // what is being done: "rendering", "capturing"
  const char* unit = "";   // what is counted: "ticks", "frames"
  int64_t total = 0;
  bool terminal = false;
  int tenths = 0;          // tenths already logged
  std::chrono::steady_clock::time_point started, drawn;
  // The rate is taken over the last few seconds, so a fast stretch at the
  // start (or a slow one) does not skew the time left for long.
  std::chrono::steady_clock::time_point mark;
  int64_t mark_done = 0;
  double rate = 0;
};

Progress progress_start(const char* label, const char* unit, int64_t total);
void progress_show(Progress& p, int64_t done);
// Ends the line on a terminal; the seconds since the start.
double progress_end(Progress& p);
// Runs job on a thread of its own while the calling thread shows count()
// out of the total; ends the line when the job is done. What the job throws
// (std::bad_alloc when memory is short) comes out here. Without a thread to
// be had the job runs here, without a progress line.
void progress_while(Progress& p, const std::function<void()>& job, const std::function<int64_t()>& count);
