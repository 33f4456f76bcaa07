// The browser's entry point and main-loop driver. The browser owns the main
// loop: start-up runs as a sequence of steps, one or more per browser frame
// (the 5 s wait counted, not slept; the precalculation between frames; the
// click that starts the sound), then each browser frame draws one frame of
// the show. Both clocks of the live show follow the sound the page plays:
// the music time is the song's position as heard, and the frame clock
// advances by the sound's time, so the picture stays on the music however
// the browser delays the sound, and stands with it while the sound cannot
// play. With ?fps=N in the address the show runs on the capture tool's
// fixed clock instead, without sound, as far as the page asks.
#include <GL/gl.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "gfx.h"
#include "gl_shim.h"
#include "playback.h"
#include "precalc.h"
#include "scene_frame.h"
#include "scenes.h"
#include "startup.h"
#include "synth.h"
#include "virtual_clock.h"
#include "warm_up.h"
#include "web_page.h"

namespace {

enum web_step { STEP_WAIT, STEP_PRECALC, STEP_READY, STEP_PLAYING };

constexpr uint32_t kWaitMs = 5000;
constexpr int kWidth = 1024, kHeight = 768;

web_step step = STEP_WAIT;
uint32_t wait_start = 0;
uint32_t last_frame_ms = 0;  // the previous frame's time on the sound's clock
bool first_frame = true;
bool sound_opened = false;
double frames_drawn = 0;  // for the page's frame rate

// The fixed clock: the next frame to draw and the frame the page waits for.
int fixed_fps = 0;
VirtualClock fixed_clock;
int64_t fixed_next = 0;
int64_t fixed_target = -1;

// The last frame the fixed clock was asked for, top row first, RGB.
uint8_t frame_rgba[kWidth * kHeight * 4];
uint8_t frame_rgb[kWidth * kHeight * 3];

void read_frame() {
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame_rgba);
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* in = frame_rgba + static_cast<size_t>(kHeight - 1 - y) * kWidth * 4;
    uint8_t* out = frame_rgb + static_cast<size_t>(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      out[3 * x] = in[4 * x];
      out[3 * x + 1] = in[4 * x + 1];
      out[3 * x + 2] = in[4 * x + 2];
    }
  }
}

// The playback position of the sound heard `seconds` into the song.
int32_t heard_position(double seconds) {
  const double frames = seconds * SYNTH_SAMPLE_RATE;
  return static_cast<int32_t>(std::min(frames, static_cast<double>(first_paused_position())));
}

// The shader-support test asks GLEW, which newer toolchains answer from
// WebGL's own extension names, where the ARB shader objects the GL emulation
// offers are missing; GLEW is given the emulation's list, as older ones did.
EM_JS(void, glew_takes_emulated_extensions, (), {
  GLEW.extensions = UTF8ToString(_glGetString(0x1F03 /* GL_EXTENSIONS */)).split(" ");
});

// Start-up steps 8 to 14 of the desktop demo, after the wait, but for the
// GL state and the deform program, made during the wait (see main). The
// device is the page's audio context, made during the wait.
void prepare_show() {
  if (fixed_fps == 0 && !sound_opened) {
    fwrite("SDL_OpenAudio() failed\n", 1, 23, stderr);
    SDL_Quit();
    exit(1);
  }
  SDL_ShowCursor(SDL_DISABLE);
  precalc_start();
  step = STEP_PRECALC;
}

// The desktop main loop's event handling: an Escape release or a quit
// event ends the show. Those before the start are dropped (see
// velquanta_start).
void poll_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if ((event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_ESCAPE) || event.type == SDL_QUIT) exit(0);
  }
}

// One frame of the live show, on the sound's clock: the playback position
// is what is heard, and the frame clock advances by the sound's time from
// one frame to the next (in the desktop's whole milliseconds). While no
// sound is heard nothing is drawn and neither clock moves: the show waits
// for the sound and goes on in step with it.
void live_frame() {
  const double heard = web_sound_seconds();
  if (heard < 0) return;
  const uint32_t now = static_cast<uint32_t>(heard * 1000.0);
  if (!first_frame) advance_frame_clock(last_frame_ms, now);
  last_frame_ms = now;
  samplePosition.store(heard_position(heard), std::memory_order_relaxed);
  render();
  ++frames_drawn;
  if (first_frame) web_mark_time("firstFrame");
  first_frame = false;
}

// The next frame of the fixed clock, while the page waits for one, as the
// capture tool draws it: frame k at k / fps of the show. One a callback,
// so every frame is shown as the browser shows the live ones.
void fixed_frame() {
  if (fixed_next > fixed_target) return;
  const int64_t k = fixed_next++;
  timedelta = frame_clock(k, fixed_clock.rate);
  const int32_t position = clock_position(fixed_clock, k);
  sync_snapshot(position);
  render_scenes(music_time(position));
  ++frames_drawn;
  if (k == fixed_target) {
    read_frame();
    web_frame_drawn(static_cast<double>(k));
  }
}

void main_loop_step() {
  switch (step) {
    case STEP_WAIT:
      // The desktop demo waits 5000 ms here; the fixed clock, like the
      // capture tool, does not.
      if (fixed_fps > 0 || SDL_GetTicks() - wait_start >= kWaitMs) {
        web_mark_time("waitEnd");
        prepare_show();
      }
      break;
    case STEP_PRECALC:
      precalc_continue();
      web_show_progress(precalc_progress(), SYNTH_TICKS);
      if (!precalc_done()) break;
      // The page's sound ends where the desktop pauses it, drawn frame or
      // not: a hidden tab draws none.
      if (fixed_fps == 0) web_sound_load(first_paused_position());
      step = fixed_fps > 0 ? STEP_PLAYING : STEP_READY;
      web_set_state(fixed_fps > 0 ? "playing" : "ready");
      break;
    case STEP_READY:
      break;  // until the click
    case STEP_PLAYING:
      if (fixed_fps > 0) {
        fixed_frame();
      } else {
        live_frame();
        poll_events();
      }
      break;
  }
  // The browser shows the canvas as it stands when the callback returns.
  shim_flush();
}

}  // namespace

extern "C" {

// The click that starts the show: browsers allow sound only after one. Keys
// pressed before it (an Escape during the wait) are not the show's.
EMSCRIPTEN_KEEPALIVE void velquanta_start() {
  if (step != STEP_READY) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  web_sound_play();
  set_captions(CAPTION_SHOW, CAPTION_ICON);
  step = STEP_PLAYING;
  web_set_state("playing");
}

// Fixed clock: draw on up to frame k; the page hears of it through
// web_frame_drawn. Returns false for a frame already passed.
EMSCRIPTEN_KEEPALIVE int velquanta_run_until(double k) {
  if (fixed_fps == 0 || k < fixed_next - 1) return 0;
  if (k == fixed_next - 1) {
    web_frame_drawn(k);
    return 1;
  }
  fixed_target = static_cast<int64_t>(k);
  return 1;
}

EMSCRIPTEN_KEEPALIVE double velquanta_music_time() {
  return music_time(samplePosition.load(std::memory_order_relaxed));
}

EMSCRIPTEN_KEEPALIVE double velquanta_frame_clock() { return timedelta; }
EMSCRIPTEN_KEEPALIVE double velquanta_frames() { return frames_drawn; }
EMSCRIPTEN_KEEPALIVE uint8_t* velquanta_frame_pixels() { return frame_rgb; }
EMSCRIPTEN_KEEPALIVE float* velquanta_song() { return synthBuffer; }
EMSCRIPTEN_KEEPALIVE int velquanta_song_bytes() { return static_cast<int>(sizeof synthBuffer); }
EMSCRIPTEN_KEEPALIVE float* velquanta_envelopes() { return &synth_envelope_buffer[0][0]; }
EMSCRIPTEN_KEEPALIVE int velquanta_envelope_bytes() { return static_cast<int>(sizeof synth_envelope_buffer); }

// Frames [first, first + count) of the song as the device gets it (16-bit,
// interleaved), silent from the pause on, for the page's sound. The buffer
// is reused by the next call.
EMSCRIPTEN_KEEPALIVE int16_t* velquanta_sound_pcm16(int first, int count) {
  static int16_t out[2 * 65536];
  count = std::clamp(count, 0, 65536);
  audio_track(synthBuffer, first_paused_position(), first, count, out);
  return out;
}

// The timeline's scene windows on the music time, for the page's reports.
EMSCRIPTEN_KEEPALIVE int velquanta_scene_count() { return SCENE_COUNT; }
EMSCRIPTEN_KEEPALIVE double velquanta_scene_start(int k) { return scene_table[k].start; }
EMSCRIPTEN_KEEPALIVE double velquanta_scene_end(int k) { return scene_table[k].end; }

// The memory the program has taken: the end of its heap, in bytes.
EMSCRIPTEN_KEEPALIVE double velquanta_heap_end() { return static_cast<double>(reinterpret_cast<uintptr_t>(sbrk(0))); }

}  // extern "C"

int main() {
  fixed_fps = web_fixed_fps();
  if (fixed_fps > 0) fixed_clock.rate = FrameRate{fixed_fps, 1};
  // A window-sized mode: the page scales the canvas and goes full screen
  // on request.
  char name[] = "velquanta", window[] = "-w";
  char* argv[] = {name, window, nullptr};
  init_sdl();
  open_video(2, argv);
  web_set_state("precalculating");
  build_lsystems();
  wait_start = SDL_GetTicks();
  web_mark_time("waitStart");
  // The audio device: the browser takes some 70 ms to make an audio context
  // (its audio service answers first); made now, it is there after the
  // wait, and stays silent until the click.
  if (fixed_fps == 0) sound_opened = web_sound_open() != 0;
  precalc_during_wait();
  // The wait is idle time: the GL state, the deform program and the scenes'
  // unseen frames are made in it, and the song has every core after it.
  init_gl_state();
  glew_takes_emulated_extensions();
  build_shaders();
  if (web_warm_up()) warm_up_scenes();
  emscripten_set_main_loop(main_loop_step, 0, 1);
  return 0;
}
