// velquanta-capture: renders the show offline on a fixed virtual clock into a
// video (or PNG frames and a WAV), frame-exact, with the soundtrack itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "capture_args.h"
#include "chapters.h"
#include "output_file.h"
#include "outputs.h"
#include "pipeline.h"
#include "png_file.h"
#include "progress.h"
#include "show.h"
#include "sound_file.h"
#include "stop_signals.h"
#include "virtual_clock.h"

namespace {

int fail(int status, const std::string& message) {
  fprintf(stderr, "velquanta-capture: %s\n", message.c_str());
  return status;
}

std::string frame_name(const std::string& dir, int64_t k) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(k));
  return dir + name;
}

// Everything one capture writes. Outputs are opened (and their temporaries
// registered for a stop) by one thread at a time: the main thread before
// and after the frame loop, the writer thread during it.
struct Capture {
  CaptureArgs args;
  int64_t first = 0, end = 0;
  OutputFile video, wav, chapters;
  EncoderInputs inputs;
  VideoEncoder encoder;
};

void discard_all(Capture& c) {
  if (c.encoder.pid > 0) {
    std::string ignored;
    finish_encoder(c.encoder, ignored);
  }
  scratch_remove(c.encoder.log);
  output_discard(&c.video);
  output_discard(&c.wav);
  output_discard(&c.chapters);
  remove_inputs(c.inputs);
}

bool open_output(OutputFile* f, const std::string& path, std::string& error) {
  if (output_open(f, path)) return true;
  error = output_failure(*f, errno);
  return false;
}

// Every file of a frames capture, looked at: two of them that are one file
// under two names (a symlink in the folder) would overwrite each other.
bool distinct_frame_outputs(const Capture& c, std::string& error) {
  const std::string& dir = c.args.frames_dir;
  std::vector<std::string> names = {dir + "/soundtrack.wav", dir + "/chapters.txt"};
  for (int64_t k = c.first; k < c.end; ++k) names.push_back(frame_name(dir, k));
  std::vector<OutputFile> files(names.size());
  std::vector<const OutputFile*> looked;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!output_look(&files[i], names[i])) {
      error = output_failure(files[i], errno);
      return false;
    }
    looked.push_back(&files[i]);
  }
  return output_distinct(looked, &error);
}

bool claim_outputs(Capture& c, std::string& error) {
  const CaptureArgs& a = c.args;
  if (!a.frames) return open_output(&c.video, a.out, error);
  if (!output_folder(a.frames_dir)) {
    error = output_failure(a.frames_dir, errno);
    return false;
  }
  return distinct_frame_outputs(c, error) && open_output(&c.wav, a.frames_dir + "/soundtrack.wav", error) &&
         open_output(&c.chapters, a.frames_dir + "/chapters.txt", error);
}

bool write_soundtrack(Capture& c, const std::vector<int16_t>& pcm, std::string& error) {
  int format = 0;
  SoundOut sound;
  const sf_count_t frames = static_cast<sf_count_t>(pcm.size() / 2);
  if (!sound_format_for(c.wav, true, &format, &error) || !sound_open(&sound, &c.wav, format, frames, &error))
    return false;
  sound_write_short(&sound, pcm.data(), frames);  // a failed write shows when it closes
  return sound_close(&sound, &error);
}

// The soundtrack of the range, the chapters, and for a video the encoder.
bool prepare_outputs(Capture& c, std::string& error) {
  const CaptureArgs& a = c.args;
  if (!a.frames) {
    const std::string written = c.video.kind == OUTPUT_REPLACED ? c.video.temp : "";
    if (start_video(a, c.first, c.end, written, c.video.fd, c.inputs, c.encoder, error)) return true;
    error = output_failure(a.out, error);
    return false;
  }
  std::string text = chapters_text(capture_chapters(a.fps, c.first, c.end), a.fps);
  if (!write_soundtrack(c, range_soundtrack(a.fps, c.first, c.end), error)) return false;
  if (!output_write(&c.chapters, text.data(), text.size())) return error = output_failure(c.chapters, errno), false;
  return true;
}

bool store_video_frame(void* target, int64_t, const uint8_t* rows, std::string& error) {
  return encode_frame(static_cast<Capture*>(target)->encoder, rows, true, error);
}

bool store_png_frame(void* target, int64_t k, const uint8_t* rows, std::string& error) {
  Capture& c = *static_cast<Capture*>(target);
  return png_save_rgb(frame_name(c.args.frames_dir, k), rows, kCaptureWidth, kCaptureHeight, true, &error);
}

bool commit(OutputFile* f, std::string& error) {
  if (output_commit(f)) return true;
  error = output_failure(*f, errno);
  return false;
}

bool finish_outputs(Capture& c, std::string& error) {
  if (c.args.frames) {
    // Both or neither, whatever signal comes in between.
    stop_hold();
    bool ok = commit(&c.wav, error) && commit(&c.chapters, error);
    stop_release();
    return ok;
  }
  std::string encoder_error;
  if (!finish_encoder(c.encoder, encoder_error)) {
    error = output_failure(c.args.out, encoder_error);
    return false;
  }
  return commit(&c.video, error);
}

// SDL, Xlib and the GL driver may end the process with exit() on their own
// (a display connection lost): the temporaries and ffmpeg go with it, and
// nothing waits on the driver's own clean-up, which can hang then.
bool capture_returned = false;
std::string capture_written;  // the user's name for what is being written

void on_unexpected_exit() {
  if (capture_returned) return;
  fprintf(stderr, "velquanta-capture: ended by the display or the graphics library (see above): %s is not written\n",
          capture_written.c_str());
  stop_exit(1);
}

// A closed window stops the capture as a signal would, ffmpeg with it.
[[noreturn]] void window_closed(const std::string& written) {
  fail(1, "the window was closed: the capture to " + written + " stopped before its end");
  stop_exit(1);
}

// One capture, from the outputs claimed to the last of them committed.
int capture_show(Capture& c) {
  std::string error;
  const CaptureArgs& a = c.args;
  if (!a.frames && !find_on_path("ffmpeg"))
    return fail(1, "ffmpeg not found: install Debian's ffmpeg package (apt-get install ffmpeg)");
  c.first = first_frame(a.from, a.fps);
  c.end = end_frame(a.to, a.fps);

  // The outputs are claimed before anything is rendered.
  stop_signals_install();
  if (!claim_outputs(c, error)) {
    discard_all(c);
    return fail(2, error);
  }
  const std::string written = output_shown(a.frames ? a.frames_dir : a.out);
  capture_written = written;
  atexit(on_unexpected_exit);
  share_cores_with_encoder(a);
  ShowStart show = start_show(error);
  atexit(on_unexpected_exit);  // again, to come before SDL's own clean-up
  if (show == ShowStart::window_closed) window_closed(written);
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
  if (end == RunEnd::window_closed) window_closed(written);
  if (end == RunEnd::failed) {
    if (!a.frames && c.encoder.pid > 0) {
      // Why ffmpeg stopped taking frames, if it did.
      std::string encoder_error = error;
      finish_encoder(c.encoder, encoder_error);
      error = output_failure(a.out, encoder_error);
    }
    discard_all(c);
    return fail(1, error);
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
  try {
    int status = capture_show(c);
    capture_returned = true;
    return status;
  } catch (const std::bad_alloc&) {
    // Short of memory: the stop path removes the temporaries and ffmpeg.
    fail(1, "not enough memory to capture " + output_shown(c.args.frames ? c.args.frames_dir : c.args.out));
    stop_exit(1);
  }
}
