// velquanta-capture: renders the show offline on a fixed virtual clock into a
// video (or PNG frames and a WAV), frame-exact, with the soundtrack itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture_args.h"
#include "chapters.h"
#include "output_file.h"
#include "outputs.h"
#include "pipeline.h"
#include "playback.h"
#include "progress.h"
#include "show.h"
#include "stop.h"
#include "virtual_clock.h"

namespace {

int fail(int status, const std::string& message) {
  fprintf(stderr, "velquanta-capture: %s\n", message.c_str());
  return status;
}

// A user's file, written under a temporary name that the signal handler
// knows, until it is whole.
struct Output {
  OutputFile file;
  int slot = -1;
};

bool claim(Output& o, const std::string& path, std::string& error) {
  if (!output_open(&o.file, path)) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  o.slot = register_temporary(o.file.temp.c_str());
  return true;
}

bool commit(Output& o, std::string& error) {
  bool ok = output_commit(&o.file);
  if (!ok) error = "cannot write " + o.file.path + ": " + strerror(errno);
  unregister_temporary(o.slot);
  o.slot = -1;
  return ok;
}

void discard(Output& o) {
  output_discard(&o.file);
  unregister_temporary(o.slot);
  o.slot = -1;
}

std::string frame_name(const std::string& dir, int64_t k) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(k));
  return dir + name;
}

// Everything one capture writes.
struct Capture {
  CaptureArgs args;
  int64_t first = 0, end = 0;
  Output video, wav, chapters;
  EncoderInputs inputs;
  VideoEncoder encoder;
};

void discard_all(Capture& c) {
  if (c.encoder.pid > 0) {
    std::string ignored;
    finish_encoder(c.encoder, ignored);
  }
  scratch_remove(c.encoder.log);
  discard(c.video);
  discard(c.wav);
  discard(c.chapters);
  remove_inputs(c.inputs);
}

// Two outputs that are one file under two names (a symlink in the frames
// folder) would overwrite each other.
bool distinct_outputs(const Capture& c, std::string& error) {
  if (!c.args.frames) return true;
  std::vector<std::string> names = {c.args.frames_dir + "/soundtrack.wav", c.args.frames_dir + "/chapters.txt"};
  for (int64_t k = c.first; k < c.end; ++k) names.push_back(frame_name(c.args.frames_dir, k));
  std::vector<std::pair<std::pair<dev_t, ino_t>, size_t>> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    struct stat st;
    if (stat(names[i].c_str(), &st) != 0) continue;
    for (const auto& s : seen)
      if (s.first.first == st.st_dev && s.first.second == st.st_ino) {
        error = names[s.second] + " and " + names[i] + " are the same file: give each output a file of its own";
        return false;
      }
    seen.push_back({{st.st_dev, st.st_ino}, i});
  }
  return true;
}

bool claim_outputs(Capture& c, std::string& error) {
  const CaptureArgs& a = c.args;
  if (!a.frames) return claim(c.video, a.out, error);
  if (mkdir(a.frames_dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot write " + a.frames_dir + ": " + strerror(errno);
    return false;
  }
  return distinct_outputs(c, error) && claim(c.wav, a.frames_dir + "/soundtrack.wav", error) &&
         claim(c.chapters, a.frames_dir + "/chapters.txt", error);
}

// The soundtrack of the range, the chapters, and for a video the encoder.
bool prepare_outputs(Capture& c, std::string& error) {
  const CaptureArgs& a = c.args;
  if (!a.frames) {
    if (start_video(a, c.first, c.end, c.video.file.temp, c.inputs, c.encoder, error)) return true;
    error = "cannot write " + a.out + ": " + error;
    return false;
  }
  std::vector<int16_t> pcm = range_soundtrack(a.fps, c.first, c.end);
  std::string text = chapters_text(capture_chapters(a.fps, c.first, c.end), a.fps), why;
  if (!write_wav(c.wav.file.fd, pcm, why)) return error = "cannot write " + c.wav.file.path + ": " + why, false;
  if (!write_all(c.chapters.file.fd, text.data(), text.size()))
    return error = "cannot write " + c.chapters.file.path + ": " + strerror(errno), false;
  return true;
}

bool store_video_frame(void* target, int64_t, const uint8_t* rgb, std::string& error) {
  return encode_frame(static_cast<Capture*>(target)->encoder, rgb, error);
}

bool store_png_frame(void* target, int64_t k, const uint8_t* rgb, std::string& error) {
  Capture& c = *static_cast<Capture*>(target);
  Output png;
  std::string why;
  bool ok = claim(png, frame_name(c.args.frames_dir, k), error);
  if (ok && !write_png(png.file.fd, rgb, kCaptureWidth, kCaptureHeight, why)) {
    error = "cannot write " + png.file.path + ": " + why;
    ok = false;
  }
  ok = ok && commit(png, error);
  discard(png);
  return ok;
}

bool finish_outputs(Capture& c, std::string& error) {
  if (c.args.frames) return commit(c.wav, error) && commit(c.chapters, error);
  std::string encoder_error;
  if (!finish_encoder(c.encoder, encoder_error)) {
    error = "cannot write " + c.args.out + ": " + encoder_error;
    return false;
  }
  return commit(c.video, error);
}

}  // namespace

int main(int argc, char** argv) {
  Capture c;
  std::string error;
  if (!parse_capture_args(argc, argv, c.args, error)) {
    if (error.empty()) {
      fputs(CAPTURE_USAGE, stdout);
      return 0;
    }
    return fail(2, error + " (see --help)");
  }
  const CaptureArgs& a = c.args;
  if (!a.frames && !find_on_path("ffmpeg"))
    return fail(1, "ffmpeg not found: install Debian's ffmpeg package (apt-get install ffmpeg)");
  c.first = first_frame(a.from, a.fps);
  c.end = end_frame(a.to, a.fps);

  // The outputs are claimed before anything is rendered.
  stop_on_signals();
  if (!claim_outputs(c, error)) {
    discard_all(c);
    return fail(2, error);
  }
  const std::string& written = a.frames ? a.frames_dir : a.out;
  ShowStart show = start_show(error);
  if (show == ShowStart::window_closed) {
    discard_all(c);
    return fail(1, "the window was closed: the capture to " + written + " stopped before its end");
  }
  if (show == ShowStart::failed || !prepare_outputs(c, error)) {
    discard_all(c);
    return fail(1, error);
  }

  Progress progress = progress_start("capturing", "frames", c.end);
  FrameRun run;
  run.rate = a.fps;
  run.first = c.first;
  run.end = c.end;
  run.serial = a.serial;
  run.store = a.frames ? store_png_frame : store_video_frame;
  run.target = &c;
  run.progress = &progress;
  RunEnd end = run_frames(run, error);
  double seconds = progress_end(progress);
  if (end == RunEnd::window_closed) {
    discard_all(c);
    return fail(1, "the window was closed: the capture to " + written + " stopped before its end");
  }
  if (end == RunEnd::failed) {
    if (!a.frames && c.encoder.pid > 0) {
      // Why ffmpeg stopped taking frames, if it did.
      std::string encoder_error = error;
      finish_encoder(c.encoder, encoder_error);
      error = encoder_error;
    }
    discard_all(c);
    return fail(1, "cannot write " + written + ": " + error);
  }
  if (!finish_outputs(c, error)) {
    discard_all(c);
    return fail(1, error);
  }
  discard_all(c);
  fprintf(stderr, "velquanta-capture: %lld frames to %s (%lld drawn in %.1f s, %.1f a second)\n",
          static_cast<long long>(c.end - c.first), written.c_str(), static_cast<long long>(c.end), seconds,
          seconds > 0 ? c.end / seconds : 0.0);
  return 0;
}
