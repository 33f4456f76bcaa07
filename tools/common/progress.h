// A long job's progress on standard error, one phase at a time. On a
// terminal one line redrawn in place: a bar, the share done, the count, the
// rate and the time left. In a log, a line each time the count reaches a
// further tenth, its share the count's own.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct Progress {
  const char* label = "";  // what is being done: "rendering", "capturing"
  const char* unit = "";   // what is counted, one of it: "tick", "frame"
  int64_t total = 0;
  bool terminal = false;
  int tenths = 0;          // tenths reached so far, logged
  // The rate is the phase's average so far: the time left follows the
  // whole phase, not the last moments, whose pace swings from scene to scene.
  std::chrono::steady_clock::time_point started, drawn;
};

// Starts a phase now: its rate counts from here.
Progress progress_start(const char* label, const char* unit, int64_t total);
void progress_show(Progress& p, int64_t done);
// Ends the line on a terminal; the seconds since the phase started.
double progress_end(Progress& p);
// "1 frame", "2 frames": a count and the unit it counts.
std::string progress_units(const char* unit, int64_t count);
// Runs job on a thread of its own while the calling thread shows count()
// out of the total; ends the line when the job is done. What the job throws
// (std::bad_alloc when memory is short) comes out here. Without a thread to
// be had the job runs here, without a progress line.
void progress_while(Progress& p, const std::function<void()>& job, const std::function<int64_t()>& count);
