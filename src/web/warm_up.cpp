// The browser's software WebGL compiles its drawing routines the first time
// a draw uses a new state (blend, texture, primitive, program), a tenth of a
// second and more at a time, which the live show would lose as frames. So
// during the wait under the caption every scene draws one frame the page
// never shows; the globals a frame moves are put back and the feedback
// texture emptied, so the show starts as it would have without it.
#include "warm_up.h"

#include <GL/gl.h>

#include <cstdlib>

#include "beat.h"
#include "clocks.h"
#include "gfx.h"
#include "scene_frame.h"
#include "scenes.h"
#include "turtle.h"

namespace {

// What a frame leaves behind in the scenes' globals.
struct scene_globals {
  float timedelta;
  float bauns;
  int32_t bauns_t;
  int32_t lastframe;
  float currentShader;
  plotter p;
};

stack saved_st, saved_st2;  // 360 KB each: kept out of the stack

}  // namespace

void warm_up_scenes() {
  const scene_globals saved = {timedelta, bauns, bauns_t, lastframe, currentShader, p};
  saved_st = st;
  saved_st2 = st2;
  for (int k = 0; k < SCENE_COUNT; ++k) {
    // Halfway through its window every scene draws its figures.
    const double T = 0.5 * (scene_table[k].start + scene_table[k].end);
    timedelta = static_cast<float>(T);
    render_scenes(static_cast<float>(T));
  }
  timedelta = saved.timedelta;
  bauns = saved.bauns;
  bauns_t = saved.bauns_t;
  lastframe = saved.lastframe;
  currentShader = saved.currentShader;
  p = saved.p;
  st = saved_st;
  st2 = saved_st2;
  // Empty again, as the first frame's trail found it. Every frame sets the
  // rest of the GL state it draws with.
  glBindTexture(GL_TEXTURE_2D, texture);
  void* zeros = calloc(512 * 512, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
  free(zeros);
  // Black under the caption until the show.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}
