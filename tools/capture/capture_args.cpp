/*
 * Turns the command line into a CaptureArgs that the capture can use without checking it again. A
 * single pass over argv hands each value to a small strict parser, which accepts the whole text or
 * refuses it. Checks that involve several options wait until the pass is over, so the order of
 * options on the command line does not decide whether they conflict. The first problem found ends
 * the parse with one line of explanation, and args may by then be partly filled in.
 */
#include "capture_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "output_file.h"

// The limits and defaults quoted here are plain text, so a change to the parsers below or to the
// defaults in CaptureArgs has to be repeated here by hand.
const char* CAPTURE_USAGE =
    "usage: velquanta-capture [--out FILE | --frames DIR] [--fps RATE] [--size WxH]\n"
    "                         [--from SECONDS] [--to SECONDS] [--chapters FILE]\n"
    "                         [--lossless] [--serial]\n"
    "\n"
    "Renders the show on a fixed clock, frame by frame, with its soundtrack.\n"
    "\n"
    "  --out FILE      the video (default velquanta.mkv), in the container its\n"
    "                  extension names, each with a chapter for each scene:\n"
    "                    .mkv   H.264 (CRF 12, preset medium) and FLAC audio\n"
    "                    .mp4   H.264 and AAC 320k, index at the front (+faststart)\n"
    "                    .mov   the same in QuickTime\n"
    "                    .webm  VP9 (CRF 18) and Opus 256k\n"
    "                  (any other extension is refused before anything is drawn);\n"
    "                  4:2:0 with the BT.709 matrix at video range, tagged so;\n"
    "                  - (standard output, Matroska), a FIFO or a device is\n"
    "                  written in place\n"
    "  --chapters FILE the chapter list (time and scene name a line, for a video\n"
    "                  description); by default NAME.chapters.txt beside a video\n"
    "                  file NAME.EXT, none for a video written in place\n"
    "  --frames DIR    numbered PNG frames at 1024x768, soundtrack.wav and\n"
    "                  chapters.txt instead of a video; the last two come first\n"
    "  --fps RATE      frames a second, whole or a fraction, from 1 to 1000:\n"
    "                  60 (default), 50, 30000/1001, 60000/1001; the audio stays\n"
    "                  sample-exact\n"
    "  --size WxH      the video's size, even numbers up to 16384 (the encoders'\n"
    "                  limit); the picture is scaled to fit\n"
    "  --from SECONDS  start of the range on the show's clock, in decimal\n"
    "                  (default 0); the frames before it are drawn too, so the\n"
    "                  picture is that of a whole run\n"
    "  --to SECONDS    end of the range (default 168, the show's end)\n"
    "  --lossless      RGB lossless video (FFV1 in Matroska, .mkv only) whose\n"
    "                  frames equal the PNG frames of --frames, byte for byte\n"
    "  --serial        draw, read back and encode one frame after the other instead\n"
    "                  of overlapping them (slower; the frames are the same)\n"
    "\n"
    "Needs a display with OpenGL (Xvfb -noreset will do) and, for a video, ffmpeg.\n"
    "Ctrl-C, SIGTERM, SIGHUP or closing the window stop it at once; an older file\n"
    "of the same name stays as it was until the new one is whole.\n";

// Accepts a decimal number from 1 to max that fills the whole text, and leaves value alone
// otherwise. strtol by itself would skip leading spaces and take a sign, so the first character
// must be a digit: "+5" and " 5" are refused. errno is cleared first because strtol sets it on
// overflow but never resets it.
static bool parse_whole(const char* text, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (errno || end == text || *end || v < 1 || v > max || !(*text >= '0' && *text <= '9')) return false;
  value = v;
  return true;
}

// "N" or "N/D", from one to a thousand frames a second: below one frame a
// second a capture would be all pre-roll and its frames would say little.
static bool parse_rate(const char* text, FrameRate& rate) {
  const char* slash = strchr(text, '/');
  long num = 0, den = 1;
  if (!slash) {
    if (!parse_whole(text, 1000, num)) return false;
  } else {
    // Only the first slash splits the text; a second one, as in "30/1/1", stays in the denominator
    // and makes parse_whole refuse it.
    std::string n(text, slash);
    if (!parse_whole(n.c_str(), 1000000, num) || !parse_whole(slash + 1, 1000000, den)) return false;
    // The range is tested by multiplying, which keeps it exact: 30000/1001 passes because 30000 is
    // at least 1001 and at most 1001000, while 1000/1001 is just under one and fails. The fraction
    // is stored as given, not reduced.
    if (num > 1000 * den || num < den) return false;
  }
  rate = {num, den};
  return true;
}

// Decimal seconds: digits with an optional fraction ("17", "17.5", ".5"),
// nothing strtod reads besides (no sign, exponent, hexadecimal or "inf").
static bool parse_seconds(const char* text, double& value) {
  // The text is measured before strtod sees it. For "17.5", whole is 2 and fraction is 1, which
  // leaves at on the terminator; "." also reaches the terminator but has no digit, so the sum of 0
  // refuses it.
  const char* at = text;
  size_t whole = strspn(at, "0123456789");
  at += whole;
  size_t fraction = 0;
  if (*at == '.') {
    fraction = strspn(at + 1, "0123456789");
    at += 1 + fraction;
  }
  if (*at || whole + fraction == 0) return false;
  value = strtod(text, nullptr);
  // A long enough run of digits passes the scan yet overflows to infinity, which is refused here.
  return std::isfinite(value);
}

// Both sides even (4:2:0 video), each within the H.264 and VP9 encoders'
// largest side, and the picture within the largest ffmpeg's image buffers
// take (eight bytes a pixel over a 128-pixel margin each way, under 2^31).
static bool parse_size(const char* text, int& width, int& height) {
  const char* x = strchr(text, 'x');
  if (!x) return false;
  std::string w(text, x);
  long wv = 0, hv = 0;
  if (!parse_whole(w.c_str(), kMaxVideoSide, wv) || !parse_whole(x + 1, kMaxVideoSide, hv)) return false;
  // The margin adds 128 to each side. 16384x16128 gives 8 * 16512 * 16256 = 2147352576 and just
  // fits; 16384x16384 gives 2181169152 and is refused although each side is within its own limit.
  if (wv % 2 || hv % 2 || 8 * (wv + 128) * (hv + 128) >= 2147483647L) return false;
  width = static_cast<int>(wv);
  height = static_cast<int>(hv);
  return true;
}

// Each flag listed here needs its own branch in parse_capture_args, where the final else stands
// for --to: a flag added only here would have its value read as the end time.
static bool takes_value(const std::string& flag) {
  return flag == "--out" || flag == "--frames" || flag == "--fps" || flag == "--size" || flag == "--from" ||
         flag == "--to" || flag == "--chapters";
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
    // The next argument is taken as the value whatever it looks like, so "--out --serial" names a
    // file "--serial". A repeated option overwrites the earlier value.
    const char* value = argv[++i];
    if (flag == "--out") {
      if (!*value) return error = "--out needs a file name", false;
      args.out = value;
      // args.out has a default name, so this flag is what tells a given --out from none when
      // --frames is checked.
      args.out_given = true;
    } else if (flag == "--chapters") {
      if (!*value) return error = "--chapters needs a file name", false;
      args.chapters = value;
      args.chapters_given = true;
    } else if (flag == "--frames") {
      if (!*value) return error = "--frames needs a folder name", false;
      args.frames_dir = value;
      args.frames = true;
    } else if (flag == "--fps") {
      if (!parse_rate(value, args.fps))
        return error = "--fps needs frames a second from 1 to 1000, whole or a fraction like 30000/1001", false;
    } else if (flag == "--size") {
      if (!parse_size(value, args.width, args.height))
        return error = "--size needs WIDTHxHEIGHT with even numbers up to 16384 (and at most 16384x16128), "
                       "for example 1920x1080",
               false;
    } else if (flag == "--from") {
      if (!parse_seconds(value, args.from)) return error = "--from needs seconds in decimal, like 17 or 17.5", false;
    } else {
      if (!parse_seconds(value, args.to)) return error = "--to needs seconds in decimal, like 17 or 17.5", false;
    }
  }
  // Clamping comes before the comparison, so "--from 170 --to 500" is refused rather than passed
  // as a range beyond the end.
  if (args.to > SHOW_END_TIME) args.to = SHOW_END_TIME;
  if (args.from >= args.to) return error = "--from must lie before --to (and before the show's end at 168 s)", false;
  // The end frame is exclusive in the capture, so equal bounds would mean a run without a single
  // frame, even though --from lies before --to.
  if (first_frame(args.from, args.fps) >= end_frame(args.to, args.fps))
    return error = "no frame at this --fps lies between --from and --to", false;
  if (args.frames && args.out_given) return error = "--out and --frames exclude each other: give one", false;
  // Sizes are compared with the default rather than tracked as given, so an explicit "--size
  // 1024x768" is accepted here and with --lossless.
  if (args.frames && (args.width != 1024 || args.height != 768))
    return error = "--size applies to the video only; frames are written at 1024x768", false;
  if (args.frames && args.lossless) return error = "--lossless applies to the video only; frames are PNG", false;
  if (args.lossless && (args.width != 1024 || args.height != 768))
    return error = "--lossless keeps the frames as drawn, at 1024x768: leave out --size", false;
  if (args.frames && args.chapters_given)
    return error = "--chapters applies to the video only; frames get chapters.txt in their folder", false;
  // A frames capture has no container, and args.out still holds its default name, so the extension
  // checks below are skipped.
  if (args.frames) return true;
  const Container* container = container_for(args.out);
  if (!container)
    return error = output_failure(args.out, "no video container has the extension " + name_extension(args.out) +
                                                " (give one of " + known_extensions() + ")"),
           false;
  if (args.lossless && !container->holds_lossless)
    return error = "--lossless writes FFV1, which only Matroska holds: give --out a name ending in .mkv", false;
  return true;
}
