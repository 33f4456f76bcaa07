/*
 * Runs the frame prologue and epilogue around an empty scene step.
 */
#include "scenes.h"
#include "playback.h"
void render_scenes(float) {}
void render() {
  uint32_t start = 0;
  float T = frame_prologue(&start);
  render_scenes(T);
  frame_epilogue(start);
}
