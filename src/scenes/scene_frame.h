// The scene frame every scene draws through: a 512x512 scene pass over the
// previous frame's picture (the trail), a capture into the feedback texture,
// and a full-screen post pass through the deform program. Each scene is one
// record of frame parameters and the three steps of its own.
#pragma once

struct rgba {
  float r, g, b, a;
};

struct scene_frame_params {
  const char* name;
  // Window on the music time, half-open: start <= T < end, exact values.
  double start, end;

  // Scene-specific steps; any may be null.
  void (*growth)(float T);   // before the scene pass
  void (*extra_quads)();     // inside the trail quad's glBegin, before its corners
  void (*content)();         // the scene's own drawing, after the trail

  // Scene pass.
  rgba (*scene_clear)();
  bool scene_blend;                      // GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA
  float trail_tilt;                      // degrees, times cos(td * 0.002)
  rgba trail_tint;
  double (*trail_jitter)(double td);     // added to both coordinates
  float trail_inset;                     // margin of the default corners
  const float (*trail_corners)[2];       // own corners before the jitter, or null

  // Post pass.
  float shader_mode;
  double (*post_mult)(double td);
  bool post_blend;                       // additive: GL_SRC_ALPHA, GL_ONE
  rgba post_clear;
};

constexpr int SCENE_COUNT = 8;
extern const scene_frame_params scene_table[SCENE_COUNT];

// Mode of the most recent post pass; 8 until the first one.
extern float currentShader;

// The index of the scene whose window holds T, or -1 outside [0, 168).
int scene_at(float T);

// The fade term of the First and Second tree multipliers.
double fade_term_fB(double td);

// One frame of the scene: the growth step, then the scene pass, capture and
// post pass. The caller swaps.
void scene_frame(const scene_frame_params& scene, float T);
