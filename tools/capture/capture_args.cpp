#include "capture_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "output_file.h"

const char* CAPTURE_USAGE =
    "usage: velquanta-capture [--out FILE | --frames DIR] [--fps RATE] [--size WxH]\n"
    "                         [--from SECONDS] [--to SECONDS] [--lossless] [--serial]\n"
    "\n"
    "Renders the show on a fixed clock, frame by frame, with its soundtrack.\n"
    "\n"
    "  --out FILE      the video (default velquanta.mkv): H.264 (CRF 12, preset medium,\n"
    "                  yuv420p) with FLAC audio and a chapter for each scene; - (standard\n"
    "                  output), a FIFO or a device is written in place\n"
    "  --frames DIR    numbered PNG frames at 1024x768, soundtrack.wav and chapters.txt\n"
    "                  (time and scene name a line) instead of a video\n"
    "  --fps RATE      frames a second, whole or a fraction: 60 (default), 50,\n"
    "                  30000/1001, 60000/1001; the audio stays sample-exact\n"
    "  --size WxH      the video's size (even numbers); the picture is scaled to fit\n"
    "  --from SECONDS  start of the range on the show's clock (default 0); the frames\n"
    "                  before it are drawn too, so the picture is that of a whole run\n"
    "  --to SECONDS    end of the range (default 168, the show's end)\n"
    "  --lossless      RGB lossless video (FFV1 in Matroska) whose frames equal the\n"
    "                  PNG frames of --frames, byte for byte\n"
    "  --serial        draw, read back and encode one frame after the other instead\n"
    "                  of overlapping them (slower; the frames are the same)\n"
    "\n"
    "Needs a display with OpenGL (Xvfb will do) and, for a video, ffmpeg. Ctrl-C,\n"
    "SIGTERM, SIGHUP or closing the window stop it at once; an older file of the same\n"
    "name stays as it was until the new one is whole.\n";

static bool parse_whole(const char* text, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (errno || end == text || *end || v < 1 || v > max || !(*text >= '0' && *text <= '9')) return false;
  value = v;
  return true;
}

static bool parse_int(const char* text, int& value) {
  long v = 0;
  if (!parse_whole(text, 100000, v)) return false;
  value = static_cast<int>(v);
  return true;
}

// "N" or "N/D", at most a thousand frames a second.
static bool parse_rate(const char* text, FrameRate& rate) {
  const char* slash = strchr(text, '/');
  long num = 0, den = 1;
  if (!slash) {
    if (!parse_whole(text, 1000, num)) return false;
  } else {
    std::string n(text, slash);
    if (!parse_whole(n.c_str(), 1000000, num) || !parse_whole(slash + 1, 1000000, den)) return false;
    if (num > 1000 * den) return false;
  }
  rate = {num, den};
  return true;
}

static bool parse_seconds(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  double v = strtod(text, &end);
  if (errno || end == text || *end || !std::isfinite(v) || v < 0.0) return false;
  value = v;
  return true;
}

static bool parse_size(const char* text, int& width, int& height) {
  const char* x = strchr(text, 'x');
  if (!x) return false;
  std::string w(text, x);
  return parse_int(w.c_str(), width) && parse_int(x + 1, height) && width % 2 == 0 && height % 2 == 0;
}

static std::string extension_of(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

static bool takes_value(const std::string& flag) {
  return flag == "--out" || flag == "--frames" || flag == "--fps" || flag == "--size" || flag == "--from" ||
         flag == "--to";
}

bool parse_capture_args(int argc, char** argv, CaptureArgs& args, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      error = "";
      return false;
    }
    if (flag == "--lossless") {
      args.lossless = true;
      continue;
    }
    if (flag == "--serial") {
      args.serial = true;
      continue;
    }
    if (!takes_value(flag)) return error = "unknown argument " + output_shown(flag), false;
    if (i + 1 >= argc) return error = flag + " needs a value", false;
    const char* value = argv[++i];
    if (flag == "--out") {
      if (!*value) return error = "--out needs a file name", false;
      args.out = value;
      args.out_given = true;
    } else if (flag == "--frames") {
      if (!*value) return error = "--frames needs a folder name", false;
      args.frames_dir = value;
      args.frames = true;
    } else if (flag == "--fps") {
      if (!parse_rate(value, args.fps))
        return error = "--fps needs frames a second, whole or a fraction like 30000/1001, up to 1000", false;
    } else if (flag == "--size") {
      if (!parse_size(value, args.width, args.height))
        return error = "--size needs WIDTHxHEIGHT with even numbers, for example 1920x1080", false;
    } else if (flag == "--from") {
      if (!parse_seconds(value, args.from)) return error = "--from needs seconds, 0 or more", false;
    } else {
      if (!parse_seconds(value, args.to)) return error = "--to needs seconds, 0 or more", false;
    }
  }
  if (args.to > SHOW_END_TIME) args.to = SHOW_END_TIME;
  if (args.from >= args.to) return error = "--from must lie before --to (and before the show's end at 168 s)", false;
  if (first_frame(args.from, args.fps) >= end_frame(args.to, args.fps))
    return error = "no frame at this --fps lies between --from and --to", false;
  if (args.frames && args.out_given) return error = "--out and --frames exclude each other: give one", false;
  if (args.frames && (args.width != 1024 || args.height != 768))
    return error = "--size applies to the video only; frames are written at 1024x768", false;
  if (args.frames && args.lossless) return error = "--lossless applies to the video only; frames are PNG", false;
  if (args.lossless && (args.width != 1024 || args.height != 768))
    return error = "--lossless keeps the frames as drawn, at 1024x768: leave out --size", false;
  if (args.lossless && !extension_of(args.out).empty() && extension_of(args.out) != ".mkv")
    return error = "--lossless writes Matroska: give --out a name ending in .mkv", false;
  return true;
}
