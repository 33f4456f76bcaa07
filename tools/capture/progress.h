// Progress of a capture on standard error: a bar on a terminal, one summary
// line otherwise.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
  int64_t total = 0;
  bool terminal = false;
  std::chrono::steady_clock::time_point started;
};

Progress start_progress(int64_t total);
void show_progress(const Progress& progress, int64_t done);
void finish_progress(const Progress& progress, int64_t done, const std::string& written);
