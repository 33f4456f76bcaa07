// velquanta-capture: renders the show offline on a fixed virtual clock into a
// video (or PNG frames and a WAV), frame-exact, with the soundtrack itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "capture_args.h"
#include "chapters.h"
#include "containers.h"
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
  std::string chapters_left_out;  // why a video has no list beside it, for the closing line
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

// The longest name the folder of path takes.
long longest_name_in_folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
  return longest > 0 ? longest : NAME_MAX;
}

// The chapter list beside a video file: the one --chapters names, or
// NAME.chapters.txt beside NAME.EXT; none beside a video written in place,
// nor where that name would be longer than the folder takes (the video's
// own name may be as long as that), which the closing line then says.
std::string chapters_name(Capture& c) {
  if (c.args.chapters_given) return c.args.chapters;
  if (c.video.kind != OUTPUT_REPLACED) return "";
  const std::string beside = name_stem(c.args.out) + ".chapters.txt";
  const size_t slash = beside.rfind('/');
  const size_t base = beside.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (static_cast<long>(base) <= longest_name_in_folder_of(beside)) return beside;
  c.chapters_left_out = "; no chapter list beside it, since " + output_shown(beside.substr(slash + 1)) +
                        " would be too long a name there (--chapters names one)";
  return "";
}

bool claim_video_outputs(Capture& c, std::string& error) {
  if (!output_look(&c.video, c.args.out)) return error = output_failure(c.video, errno), false;
  const std::string chapters = chapters_name(c);
  if (!chapters.empty()) {
    if (!output_look(&c.chapters, chapters)) return error = output_failure(c.chapters, errno), false;
    if (!output_distinct({&c.video, &c.chapters}, &error)) return false;
  }
  return open_output(&c.video, c.args.out, error) && (chapters.empty() || open_output(&c.chapters, chapters, error));
}

bool claim_outputs(Capture& c, std::string& error) {
  const CaptureArgs& a = c.args;
  if (!a.frames) return claim_video_outputs(c, error);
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

bool commit(OutputFile* f, std::string& error) {
  if (output_commit(f)) return true;
  error = output_failure(*f, errno);
  return false;
}

// Both or neither, whatever signal comes in between.
bool commit_both(OutputFile* a, OutputFile* b, std::string& error) {
  stop_hold();
  bool ok = commit(a, error) && (b->fd < 0 || commit(b, error));
  stop_release();
  return ok;
}

// The chapter list, the soundtrack of the range and, for a video, the
// encoder. A frames capture has its soundtrack and chapters whole before
// the first frame, so that a capture stopped halfway has them with the
// frames it finished.
bool prepare_outputs(Capture& c, std::string& error) {
  const CaptureArgs& a = c.args;
  std::string text = chapters_text(capture_chapters(a.fps, c.first, c.end), a.fps);
  if (c.chapters.fd >= 0 && !output_write(&c.chapters, text.data(), text.size()))
    return error = output_failure(c.chapters, errno), false;
  if (!a.frames) {
    const std::string written = c.video.kind == OUTPUT_REPLACED ? c.video.temp : "";
    if (start_video(a, c.first, c.end, written, c.video.fd, c.inputs, c.encoder, error)) return true;
    error = output_failure(a.out, error);
    return false;
  }
  return write_soundtrack(c, range_soundtrack(a.fps, c.first, c.end), error) && commit_both(&c.wav, &c.chapters, error);
}

bool store_video_frame(void* target, int64_t, const uint8_t* rows, std::string& error) {
  return encode_frame(static_cast<Capture*>(target)->encoder, rows, true, error);
}

bool store_png_frame(void* target, int64_t k, const uint8_t* rows, std::string& error) {
  Capture& c = *static_cast<Capture*>(target);
  return png_save_rgb(frame_name(c.args.frames_dir, k), rows, kCaptureWidth, kCaptureHeight, true, &error);
}

bool finish_outputs(Capture& c, std::string& error) {
  if (c.args.frames) return true;
  std::string encoder_error;
  if (!finish_encoder(c.encoder, encoder_error)) {
    error = output_failure(c.args.out, encoder_error);
    return false;
  }
  return commit_both(&c.video, &c.chapters, error);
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

  const auto started = std::chrono::steady_clock::now();
  FrameRun run;
  run.rate = a.fps;
  run.first = c.first;
  run.end = c.end;
  run.serial = a.serial;
  run.store = a.frames ? store_png_frame : store_video_frame;
  run.target = &c;
  run.progress = true;
  RunEnd end = run_frames(run, error);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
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
  const std::string beside = a.frames                  ? ""
                             : c.chapters.path.empty() ? c.chapters_left_out
                                                       : ", chapters in " + output_shown(c.chapters.path);
  fprintf(stderr, "velquanta-capture: %lld %s to %s%s (%lld drawn in %.1f s, %.1f a second)\n",
          static_cast<long long>(c.end - c.first), progress_units("frame", c.end - c.first).c_str(), written.c_str(),
          beside.c_str(), static_cast<long long>(c.end), seconds, seconds > 0 ? c.end / seconds : 0.0);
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
