#include "outputs.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

static std::vector<std::string> encoder_command(const CaptureArgs& args, const std::string& audio_path,
                                                const std::string& out_path) {
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", "1024x768",
                                  "-framerate", std::to_string(args.fps), "-i", "pipe:0",
                                  "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", audio_path,
                                  "-map", "0:v", "-map", "1:a"};
  if (args.width != 1024 || args.height != 768) {
    // Scaled to fit and pillarboxed (or letterboxed) where the aspect differs.
    std::string w = std::to_string(args.width), h = std::to_string(args.height);
    cmd.insert(cmd.end(), {"-vf", "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease:flags=lanczos,"
                                  "pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:black,setsar=1"});
  }
  // Visually lossless H.264 that every player takes, and lossless audio.
  cmd.insert(cmd.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "12", "-pix_fmt", "yuv420p",
                         "-c:a", "flac", out_path});
  return cmd;
}

bool start_encoder(const CaptureArgs& args, const std::string& audio_path, const std::string& out_path,
                   VideoEncoder& encoder, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = std::string("cannot start ffmpeg: ") + strerror(errno);
    return false;
  }
  std::vector<std::string> cmd = encoder_command(args, audio_path, out_path);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (std::string& a : cmd) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("ffmpeg", argv.data());
    _exit(127);
  }
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    error = std::string("cannot start ffmpeg: ") + strerror(errno);
    return false;
  }
  signal(SIGPIPE, SIG_IGN);  // a dead encoder shows as a write error instead
  encoder.pid = pid;
  encoder.pipe_fd = fds[1];
  return true;
}

bool encode_frame(VideoEncoder& encoder, const std::vector<uint8_t>& rgb, std::string& error) {
  size_t done = 0;
  while (done < rgb.size()) {
    ssize_t n = write(encoder.pipe_fd, rgb.data() + done, rgb.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "ffmpeg stopped taking frames";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool finish_encoder(VideoEncoder& encoder, std::string& error) {
  if (encoder.pipe_fd >= 0) close(encoder.pipe_fd);
  encoder.pipe_fd = -1;
  int status = 0;
  if (encoder.pid > 0 && waitpid(encoder.pid, &status, 0) == encoder.pid && WIFEXITED(status) &&
      WEXITSTATUS(status) == 0) {
    encoder.pid = -1;
    return true;
  }
  encoder.pid = -1;
  error = "ffmpeg failed to encode the video";
  return false;
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, std::string& error) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (fclose(file) != 0) {
    error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool write_raw_pcm(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
  FILE* file = fopen(path.c_str(), "wb");
  bool ok = file && fwrite(pcm.data(), sizeof(int16_t), pcm.size(), file) == pcm.size();
  if (file && fclose(file) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + strerror(errno);
  return ok;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
  SF_INFO info;
  memset(&info, 0, sizeof info);
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_count_t frames = static_cast<sf_count_t>(pcm.size() / 2);
  bool ok = sf_writef_short(file, pcm.data(), frames) == frames;
  if (sf_close(file) != 0) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}
