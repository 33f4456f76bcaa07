// velquanta-capture: renders the show offline on a fixed virtual clock into a
// video (or PNG frames and a WAV), frame-exact, with the soundtrack itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture_args.h"
#include "gfx.h"
#include "output_file.h"
#include "outputs.h"
#include "playback.h"
#include "progress.h"
#include "scenes.h"
#include "startup.h"
#include "synth.h"
#include "virtual_clock.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

int fail(int status, const std::string& message) {
  fprintf(stderr, "velquanta-capture: %s\n", message.c_str());
  return status;
}

// The demo's own start-up, minus the wait, the audio device and the cursor.
bool start_show(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) {
    error = std::string("cannot open a display for OpenGL: ") + SDL_GetError();
    return false;
  }
  atexit(SDL_Quit);
  SDL_WM_SetCaption("velquanta-capture", "velquanta-capture");
  if (!SDL_SetVideoMode(kWidth, kHeight, 32, SDL_OPENGL)) {
    error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
    return false;
  }
  build_lsystems();
  init_gl_state();
  build_shaders();
  synth_render(synthBuffer);
  return true;
}

// The finished picture, top row first.
void read_frame(std::vector<uint8_t>& rgb) {
  static std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * kHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = static_cast<size_t>(kWidth) * 3;
  for (int y = 0; y < kHeight; ++y) memcpy(&rgb[y * stride], &rows[(kHeight - 1 - y) * stride], stride);
}

// One frame of the show at frame k of the virtual clock.
void draw_frame(VirtualClock& clock, int64_t k) {
  timedelta = frame_clock(k, clock.fps);
  int32_t position = clock_position(clock, k);
  sync_snapshot(position);
  render_scenes(music_time(position));
}

std::string frame_name(const std::string& dir, int64_t k) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(k));
  return dir + name;
}

struct Outputs {
  bool video = true;
  OutputFile out, pcm, wav;  // pcm: the encoder's audio input, never committed
  VideoEncoder encoder;
};

bool claim(OutputFile* file, const std::string& path, std::string& error) {
  if (output_open(file, path)) return true;
  error = "cannot write " + path + ": " + strerror(errno);
  return false;
}

bool commit(OutputFile* file, std::string& error) {
  if (output_commit(file)) return true;
  error = "cannot write " + file->path + ": " + strerror(errno);
  return false;
}

bool claim_outputs(const CaptureArgs& args, Outputs& o, std::string& error) {
  o.video = args.frames_dir.empty();
  if (o.video) return claim(&o.out, args.out, error) && claim(&o.pcm, args.out + ".pcm", error);
  if (mkdir(args.frames_dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot write " + args.frames_dir + ": " + strerror(errno);
    return false;
  }
  return claim(&o.wav, args.frames_dir + "/soundtrack.wav", error);
}

void discard_outputs(Outputs& o) {
  output_discard(&o.out);
  output_discard(&o.pcm);
  output_discard(&o.wav);
}

bool write_audio(const CaptureArgs& args, Outputs& o, int64_t first, int64_t end, std::string& error) {
  int64_t audio_first = steady_total(first, args.fps), audio_end = steady_total(end, args.fps);
  std::vector<int16_t> pcm(static_cast<size_t>(audio_end - audio_first) * 2);
  audio_track(synthBuffer, pause_total(args.fps), audio_first, audio_end - audio_first, pcm.data());
  if (!o.video) return write_wav(o.wav.temp, pcm, error);
  return write_raw_pcm(o.pcm.temp, pcm, error) && start_encoder(args, o.pcm.temp, o.out.temp, o.encoder, error);
}

bool store_frame(const CaptureArgs& args, Outputs& o, int64_t k, const std::vector<uint8_t>& rgb, std::string& error) {
  if (o.video) return encode_frame(o.encoder, rgb, error);
  OutputFile png;
  bool ok = claim(&png, frame_name(args.frames_dir, k), error) && write_png(png.temp, rgb, kWidth, kHeight, error) &&
            commit(&png, error);
  output_discard(&png);
  return ok;
}

bool finish_outputs(Outputs& o, std::string& error) {
  if (!o.video) return commit(&o.wav, error);
  bool ok = finish_encoder(o.encoder, error) && commit(&o.out, error);
  output_discard(&o.pcm);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureArgs args;
  std::string error;
  if (!parse_capture_args(argc, argv, args, error)) {
    if (error.empty()) {
      fputs(CAPTURE_USAGE, stdout);
      return 0;
    }
    return fail(2, error + " (see --help)");
  }
  if (args.frames_dir.empty() && !find_on_path("ffmpeg"))
    return fail(1, "ffmpeg not found: install Debian's ffmpeg package (apt-get install ffmpeg)");

  // The outputs are claimed before anything is rendered.
  Outputs o;
  if (!claim_outputs(args, o, error)) {
    discard_outputs(o);
    return fail(2, error);
  }
  if (!start_show(error)) {
    discard_outputs(o);
    return fail(1, error);
  }

  const int64_t first = first_frame(args.from, args.fps), end = end_frame(args.to, args.fps);
  if (!write_audio(args, o, first, end, error)) {
    discard_outputs(o);
    return fail(1, error);
  }

  // Every frame from the start of the show is drawn, so the trail, the beat
  // accumulator and the growing figures are those of a whole capture; only
  // the frames inside the range are read back.
  VirtualClock clock{args.fps};
  Progress progress = start_progress(end - first);
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int64_t k = 0; k < end; ++k) {
    draw_frame(clock, k);
    if (k >= first) {
      read_frame(rgb);
      if (!store_frame(args, o, k, rgb, error)) {
        finish_encoder(o.encoder, error);
        discard_outputs(o);
        return fail(1, error);
      }
      show_progress(progress, k - first + 1);
    }
    SDL_GL_SwapBuffers();
    SDL_PumpEvents();
  }
  if (!finish_outputs(o, error)) {
    discard_outputs(o);
    return fail(1, error);
  }
  finish_progress(progress, end - first, o.video ? args.out : args.frames_dir);
  return 0;
}
