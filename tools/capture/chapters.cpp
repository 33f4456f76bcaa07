/*
 * Finds the scene changes of a capture by walking the show's clock frame by frame from 0, then
 * writes them out as readable times or as ffmpeg metadata. Chapter frames count from the start of
 * the range, not of the show.
 */
#include "chapters.h"

#include <cstdio>

#include "playback.h"
#include "scene_frame.h"

std::vector<Chapter> capture_chapters(FrameRate rate, int64_t first, int64_t end) {
  std::vector<Chapter> chapters;
  VirtualClock clock{rate};
  int last = -1;
  for (int64_t k = 0; k < end; ++k) {
    int scene = scene_at(music_time(clock_position(clock, k)));
    // With first at 600, a change at frame 750 is stored as 150. Frames without a scene add
    // nothing but still reset last, so a scene resuming after them opens a new chapter.
    if (k >= first && scene >= 0 && (k == first || scene != last)) chapters.push_back({k - first, scene_table[scene].name});
    last = scene;
  }
  return chapters;
}

std::string chapters_text(const std::vector<Chapter>& chapters, FrameRate rate) {
  std::string text;
  for (const Chapter& c : chapters) {
    // Rounds down: frame 100 at 30000/1001 is 3336 ms, "0:00:03.336".
    int64_t ms = c.frame * rate.den * 1000 / rate.num;
    char line[128];
    snprintf(line, sizeof line, "%lld:%02lld:%02lld.%03lld %s\n", static_cast<long long>(ms / 3600000),
             static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
             static_cast<long long>(ms % 1000), c.name);
    text += line;
  }
  return text;
}

std::string chapters_ffmetadata(const std::vector<Chapter>& chapters, FrameRate rate, int64_t frames) {
  std::string text = ";FFMETADATA1\n";
  for (size_t i = 0; i < chapters.size(); ++i) {
    int64_t stop = i + 1 < chapters.size() ? chapters[i + 1].frame : frames;
    char block[256];
    // One tick of this time base is one frame, so START and END are exact frame numbers.
    snprintf(block, sizeof block, "[CHAPTER]\nTIMEBASE=%lld/%lld\nSTART=%lld\nEND=%lld\ntitle=%s\n",
             static_cast<long long>(rate.den), static_cast<long long>(rate.num),
             static_cast<long long>(chapters[i].frame), static_cast<long long>(stop), chapters[i].name);
    text += block;
  }
  return text;
}
