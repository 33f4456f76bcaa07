#include "capture_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char* CAPTURE_USAGE =
    "usage: velquanta-capture [--out FILE | --frames DIR] [--fps N] [--size WxH] [--from SECONDS] [--to SECONDS]\n";

static bool parse_int(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (errno || end == text || *end || v < 1 || v > 100000) return false;
  value = static_cast<int>(v);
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

bool parse_capture_args(int argc, char** argv, CaptureArgs& args, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      error = "";
      return false;
    }
    if (i + 1 >= argc) {
      error = flag.rfind("--", 0) == 0 && (flag == "--out" || flag == "--frames" || flag == "--fps" ||
                                          flag == "--size" || flag == "--from" || flag == "--to")
                  ? flag + " needs a value"
                  : "unknown argument " + flag;
      return false;
    }
    const char* value = argv[++i];
    if (flag == "--out") {
      args.out = value;
    } else if (flag == "--frames") {
      args.frames_dir = value;
    } else if (flag == "--fps") {
      if (!parse_int(value, args.fps)) return error = "--fps needs a whole number of frames a second, 1 or more", false;
    } else if (flag == "--size") {
      if (!parse_size(value, args.width, args.height))
        return error = "--size needs WIDTHxHEIGHT with even numbers, for example 1920x1080", false;
    } else if (flag == "--from") {
      if (!parse_seconds(value, args.from)) return error = "--from needs seconds, 0 or more", false;
    } else if (flag == "--to") {
      if (!parse_seconds(value, args.to)) return error = "--to needs seconds, 0 or more", false;
    } else {
      --i;
      error = "unknown argument " + flag;
      return false;
    }
  }
  if (args.to > 168.0) args.to = 168.0;
  if (args.from >= args.to) {
    error = "--from must lie before --to (and before the show's end at 168 s)";
    return false;
  }
  if (!args.frames_dir.empty() && (args.width != 1024 || args.height != 768)) {
    error = "--size applies to the video only; frames are written at 1024x768";
    return false;
  }
  return true;
}
