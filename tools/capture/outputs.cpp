#include "outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chapters.h"
#include "output_file.h"
#include "show.h"
#include "stop_signals.h"

// How far below the capture's own priority ffmpeg runs (besides running as
// idle work where it is the faster half).
constexpr int kEncoderNiceness = 10;

bool find_on_path(const std::string& program) {
  const char* path = getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool write_all(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool scratch_create(ScratchFile& f, const char* stem, const std::string& contents, std::string& error) {
  const char* dir = getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/velquanta-capture-" + stem + ".XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // Held, so that a stop signal cannot come between the file and its entry.
  stop_hold();
  int fd = mkstemp(buffer.data());
  if (fd >= 0) {
    f.path = buffer.data();
    f.slot = stop_register_temp(f.path.c_str());
  }
  const int made = errno;
  stop_release();
  if (fd < 0) {
    error = "cannot make a scratch file in " + name.substr(0, name.rfind('/')) + ": " + strerror(made);
    return false;
  }
  bool ok = write_all(fd, contents.data(), contents.size());
  int e = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    error = std::string("cannot write the encoder's ") + stem + " in " + name.substr(0, name.rfind('/')) + ": " +
            strerror(e);
    scratch_remove(f);
  }
  return ok;
}

void scratch_remove(ScratchFile& f) {
  if (!f.path.empty()) unlink(f.path.c_str());
  stop_unregister_temp(f.slot);
  f.slot = -1;
  f.path.clear();
}

// How the stream's colours are to be read: primaries, transfer, matrix and
// range, in the names ffmpeg's frame parameters and its encoder options
// both take, but for the matrix of RGB ("gbr" to the one, "rgb" to the other).
struct ColourTags {
  const char *primaries, *transfer, *matrix, *range;
  const char* encoder_matrix;
};
// The BT.709 matrix at video range, the convention of HD video and of the
// sites that show it, so that every player turns it back into the same
// colours. The frames are sRGB, whose primaries are BT.709's.
static const ColourTags kVideoColour = {"bt709", "bt709", "bt709", "tv", "bt709"};
// The lossless video keeps the frames' own RGB, tagged as the sRGB it is.
static const ColourTags kLosslessColour = {"bt709", "iec61966-2-1", "gbr", "pc", "rgb"};

// The tags on every frame (a filter: the encoder takes them from the frames)
// and on the encoder (which some muxers read).
static void tag_colour(std::vector<std::string>& cmd, std::string filters, const ColourTags& c) {
  filters += std::string(filters.empty() ? "" : ",") + "setparams=color_primaries=" + c.primaries +
             ":color_trc=" + c.transfer + ":colorspace=" + c.matrix + ":range=" + c.range;
  cmd.insert(cmd.end(), {"-vf", filters, "-color_primaries", c.primaries, "-color_trc", c.transfer, "-colorspace",
                         c.encoder_matrix, "-color_range", c.range});
}

// ffmpeg takes a name that starts with "-" for an option, and one with a
// colon for a protocol: through the file protocol a name is just a name.
static std::string ffmpeg_file_name(const std::string& path) { return "file:" + path; }

// ISO media time units a second for the video: a multiple of the rate's
// numerator, so that every frame lasts a whole number of them, doubled up
// to at least 10,000 as ffmpeg does for the edits the audio needs.
static int64_t video_timescale(FrameRate rate) {
  int64_t scale = rate.num;
  while (scale < 10000) scale *= 2;
  return scale;
}

static std::vector<std::string> encoder_command(const CaptureArgs& args, const std::string& audio_path,
                                                const std::string& chapters_path, const std::string& out_path,
                                                bool in_place) {
  const Container& container = *container_for(args.out);
  const std::string rate = std::to_string(args.fps.num) + "/" + std::to_string(args.fps.den);
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", "1024x768",
                                  "-framerate", rate, "-i", "pipe:0",
                                  "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", ffmpeg_file_name(audio_path),
                                  "-f", "ffmetadata", "-i", ffmpeg_file_name(chapters_path),
                                  "-map", "0:v", "-map", "1:a", "-map_chapters", "2"};
  if (args.lossless) {
    // Planar RGB holds the frames' own bytes; slices let it use the cores.
    cmd.insert(cmd.end(), {"-c:v", "ffv1", "-level", "3", "-slices", "12", "-pix_fmt", "gbrp"});
    tag_colour(cmd, "", kLosslessColour);
  } else {
    std::string filters;
    if (args.width != 1024 || args.height != 768) {
      // Scaled to fit and pillarboxed (or letterboxed) where the aspect differs.
      std::string w = std::to_string(args.width), h = std::to_string(args.height);
      filters = "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease:flags=lanczos,pad=" + w + ":" + h +
                ":(ow-iw)/2:(oh-ih)/2:black,setsar=1,";
    }
    filters += std::string("scale=out_color_matrix=") + kVideoColour.matrix + ":out_range=" + kVideoColour.range +
               ",format=yuv420p";
    tag_colour(cmd, filters, kVideoColour);
    cmd.insert(cmd.end(), container.video.begin(), container.video.end());
    cmd.insert(cmd.end(), {"-pix_fmt", "yuv420p"});
  }
  cmd.insert(cmd.end(), container.audio.begin(), container.audio.end());
  if (container.index_at_end) {
    cmd.insert(cmd.end(), {"-video_track_timescale", std::to_string(video_timescale(args.fps))});
    // The index moves to the front of a file, for playing while it loads; a
    // pipe or a device cannot be read back, and gets fragments instead.
    cmd.insert(cmd.end(), {"-movflags", in_place ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart"});
  }
  cmd.insert(cmd.end(), {"-f", container.muxer, out_path});
  return cmd;
}

static bool start_encoder(const std::vector<std::string>& command, int out_fd, bool as_idle_work,
                          VideoEncoder& encoder, std::string& error) {
  if (!scratch_create(encoder.log, "log", "", error)) return false;
  int log_fd = open(encoder.log.path.c_str(), O_WRONLY | O_CLOEXEC);
  int fds[2];
  if (log_fd < 0 || pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot start ffmpeg: " + std::string(strerror(errno));
    if (log_fd >= 0) close(log_fd);
    return false;
  }
  std::vector<std::string> cmd = command;
  std::vector<char*> argv;
  for (std::string& a : cmd) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    dup2(log_fd, 2);
    if (out_fd == 3) fcntl(3, F_SETFD, 0);
    else if (out_fd >= 0) dup2(out_fd, 3);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    // The renderer's threads wait on one another at every frame, so one of
    // them held back by an encoder thread holds back the whole frame: the
    // encoder yields the processor to them. Where the encoder is the slower
    // half, the renderer soon waits on a full queue and leaves it every core.
    if (nice(kEncoderNiceness) == -1) {
      // Best effort: at our own priority it encodes the same frames.
    }
    // Niceness alone leaves a woken renderer thread waiting for an encoder
    // thread's turn to end; as idle work the encoder gives the core up the
    // moment one wakes. That pays where drawing is the slower half; where
    // the encoder is (a scaled-up video), it would lose its turns to every
    // renderer wake-up and to any other work on the machine.
    const sched_param idle{};
    if (as_idle_work && sched_setscheduler(0, SCHED_IDLE, &idle) != 0) {
      // Best effort too: the niceness above still holds.
    }
    execvp("ffmpeg", argv.data());
    _exit(127);
  }
  int e = errno;
  close(fds[0]);
  close(log_fd);
  // A frame is 2.4 MB: a larger pipe takes it in fewer wake-ups of either
  // side. Where the system allows less, the pipe stays as it is.
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  if (pid < 0) {
    close(fds[1]);
    error = "cannot start ffmpeg: " + std::string(strerror(e));
    return false;
  }
  stop_register_child(pid);
  encoder.pid = pid;
  encoder.pipe_fd = fds[1];
  return true;
}

bool encoder_is_slower_half(const CaptureArgs& args) {
  if (args.frames) return false;
  const Container* container = container_for(args.out);
  if (container && container->slower_than_drawing) return true;
  return static_cast<int64_t>(args.width) * args.height > kCaptureWidth * kCaptureHeight;
}

void share_cores_with_encoder(const CaptureArgs& args) {
  if (!encoder_is_slower_half(args)) return;
  cpu_set_t set;
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  const int threads = std::max(2, cores * 2 / 5);
  if (threads < cores) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

bool start_video(const CaptureArgs& args, int64_t first, int64_t end, const std::string& written_path, int out_fd,
                 EncoderInputs& inputs, VideoEncoder& encoder, std::string& error) {
  std::vector<int16_t> pcm = range_soundtrack(args.fps, first, end);
  std::string raw(reinterpret_cast<const char*>(pcm.data()), pcm.size() * sizeof(int16_t));
  std::string chapters = chapters_ffmetadata(capture_chapters(args.fps, first, end), args.fps, end - first);
  if (!scratch_create(inputs.audio, "audio", raw, error) || !scratch_create(inputs.chapters, "chapters", chapters, error))
    return false;
  encoder.user_path = output_shown(args.out);
  // Written in place, ffmpeg knows the file as its descriptor's pipe name.
  const bool in_place = written_path.empty();
  encoder.written_path = in_place ? "pipe:3" : ffmpeg_file_name(written_path);
  return start_encoder(encoder_command(args, inputs.audio.path, inputs.chapters.path, encoder.written_path, in_place),
                       in_place ? out_fd : -1, !encoder_is_slower_half(args), encoder, error);
}

void remove_inputs(EncoderInputs& inputs) {
  scratch_remove(inputs.audio);
  scratch_remove(inputs.chapters);
}

// Rows of a picture in the pipe top row first, from a picture stored either
// way up, in as few calls as the pipe takes.
static bool write_rows(int fd, const uint8_t* picture, size_t stride, int height, bool bottom_up) {
  if (!bottom_up) return write_all(fd, picture, stride * static_cast<size_t>(height));
  constexpr int kRowsACall = 256;
  iovec parts[kRowsACall];
  int y = 0;        // rows out whole
  size_t into = 0;  // bytes out of row y
  while (y < height) {
    int n = 0;
    for (; n < kRowsACall && y + n < height; ++n) {
      const uint8_t* row = picture + stride * static_cast<size_t>(height - 1 - (y + n));
      const size_t skip = n == 0 ? into : 0;
      parts[n] = {const_cast<uint8_t*>(row) + skip, stride - skip};
    }
    ssize_t written = writev(fd, parts, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    const size_t out = into + static_cast<size_t>(written);
    y += static_cast<int>(out / stride);
    into = out % stride;
  }
  return true;
}

bool encode_frame(VideoEncoder& encoder, const uint8_t* rgb, bool bottom_up, std::string& error) {
  if (!write_rows(encoder.pipe_fd, rgb, static_cast<size_t>(kCaptureWidth) * 3, kCaptureHeight, bottom_up)) {
    error = "ffmpeg stopped taking frames (" + std::string(strerror(errno)) + ")";
    return false;
  }
  ++encoder.taken;
  return true;
}

// A line a library of ffmpeg's wrote: "[mp4 @ 0x55d0c0] flac in MP4 ..."
// (given as "mp4: flac in MP4 ...") or "x264 [error]: ...". It tells the
// reason; the lines of ffmpeg's own after it tell only what failed then.
static bool library_line(std::string& line) {
  if (line.find(" [error]: ") != std::string::npos) return true;
  const size_t at = line.find(" @ 0x"), close = line.find("] ");
  if (line[0] != '[' || at == std::string::npos || close == std::string::npos || at > close) return false;
  line = line.substr(1, at - 1) + ": " + line.substr(close + 2);
  return true;
}

// What ffmpeg said of the failure, in the user's terms: its last line about
// the video's file if there is one, else the first line of a library's,
// else its last line (a closing "Conversion failed!" says less than
// either); `about_the_file` tells whether it was about the file.
static std::string last_words(const VideoEncoder& encoder, bool* about_the_file) {
  *about_the_file = false;
  FILE* f = fopen(encoder.log.path.c_str(), "r");
  if (!f) return "";
  const std::string& written = encoder.written_path;
  std::string last, about_file, reason, line;
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, f)) {
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    last = line;
    if (!written.empty() && line.find(written) != std::string::npos) about_file = line;
    if (reason.empty() && library_line(line)) reason = line;
  }
  fclose(f);
  *about_the_file = !about_file.empty();
  std::string said = !about_file.empty() ? about_file : !reason.empty() ? reason : last;
  if (!written.empty() && written != encoder.user_path)
    for (size_t at; (at = said.find(written)) != std::string::npos;) said.replace(at, written.size(), encoder.user_path);
  return said;
}

bool finish_encoder(VideoEncoder& encoder, std::string& error) {
  if (encoder.pid <= 0) return true;
  if (encoder.pipe_fd >= 0) close(encoder.pipe_fd);
  encoder.pipe_fd = -1;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(encoder.pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  stop_unregister_child(encoder.pid);
  encoder.pid = -1;
  bool ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  bool about_the_file = false;
  std::string said = last_words(encoder, &about_the_file);
  // ffmpeg logs only errors here, and a full disk met while it writes the
  // file's end ("Error writing trailer", "Error closing file") still leaves
  // it with status 0: an error about the file is a failure whatever the
  // status says.
  if (about_the_file) ok = false;
  if (!ok) {
    std::string how = done <= 0                 ? "was lost"
                      : WIFSIGNALED(status)     ? "was killed by signal " + std::to_string(WTERMSIG(status))
                      : WEXITSTATUS(status) == 127 ? "could not be run"
                      : WEXITSTATUS(status) == 0   ? "could not finish the file"
                                                   : "failed with status " + std::to_string(WEXITSTATUS(status));
    std::string before = error.empty() ? "" : error + "; ";
    error = before + "ffmpeg " + how + " after " + std::to_string(encoder.taken) + " frames" +
            (said.empty() ? "" : ": " + said);
  }
  scratch_remove(encoder.log);
  return ok;
}
