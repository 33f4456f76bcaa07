// The timeline: which scene the music time shows, and the whole frame.
#include "clocks.h"
#include "scene_frame.h"
#include "scenes.h"

int scene_at(float T) {
  // The float T against the exact constants, each window by itself.
  const double t = T;
  for (int k = 0; k < SCENE_COUNT; ++k)
    if (t >= scene_table[k].start && t < scene_table[k].end) return k;
  return -1;
}

void render_scenes(float T) {
  // The windows are adjacent and never overlap: at most one scene a frame.
  int k = scene_at(T);
  if (k >= 0) scene_frame(scene_table[k], T);
}

void render() {
  uint32_t start = 0;
  float T = frame_prologue(&start);
  render_scenes(T);
  frame_epilogue(start);
}
