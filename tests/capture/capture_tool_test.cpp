// The capture tool run as a user runs it, on the test display.
#include <gtest/gtest.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture_run.h"
#include "png_read.h"
#include "playback.h"
#include "process.h"
#include "synth.h"

namespace {

TEST(CaptureTool, BadArgumentsGiveOneLineAndStatus2WithoutRendering) {
  std::string dir = make_dir("bad");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--fps", "0"},
      {"--from", "20", "--to", "10"},
      {"--out", "/nonexistent-dir/show.mkv"},
      {"--out", "/proc/show.mkv"},
      {"--frames", "/proc/frames"},
      {"--out", dir + "/show.mkv", "--size", "100"},
      {"--out", dir + "/show.mkv", "--frames", dir + "/frames"},
      {"--frames", ""},
      {"--fps", "30000/0"},
      {"--lossless", "--out", dir + "/show.mp4"},
      // Containers none of the encoders' files is, and one without FFV1.
      {"--out", dir + "/show.avi"},
      {"--out", dir + "/show.wav"},
      {"--out", dir + "/show.ogg"},
      {"--out", dir + "/show.mp3"},
      {"--lossless", "--out", dir + "/show.webm"},
      {"--out", dir + "/show.mkv", "--size", "100000x100000"},
      {"--out", dir + "/show.mkv", "--size", "16386x1080"},
      {"--from", "0x10"},
      {"--fps", "1/1000000"},
      {"--out", dir + "/show.mkv", "--chapters", dir + "/show.mkv"},
  };
  for (const auto& args : cases) {
    ProcessResult r = capture(args);
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_TRUE(r.exited) << line;
    EXPECT_EQ(r.status, 2) << line << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("velquanta-capture: ", 0), 0u) << r.err;
    // Refused before the show starts: no frame drawn, none counted.
    EXPECT_EQ(r.err.find("pre-roll"), std::string::npos) << line << r.err;
    EXPECT_EQ(r.err.find("capturing"), std::string::npos) << line << r.err;
  }
  EXPECT_TRUE(list_dir(dir).empty());
  remove_dir(dir);
}

TEST(CaptureTool, OutputsThatAreOneFileAreRefusedBeforeWriting) {
  std::string dir = make_dir("same");
  const std::string frames = dir + "/frames";
  mkdir(frames.c_str(), 0755);
  shell_output("printf keep > '" + frames + "/chapters.txt' && ln -s chapters.txt '" + frames + "/soundtrack.wav'");
  ProcessResult r = capture({"--frames", frames, "--fps", "4", "--from", "17", "--to", "18"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(frames + "/soundtrack.wav and " + frames + "/chapters.txt are the same file"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(frames + "/chapters.txt"), "keep");
  EXPECT_EQ(list_dir(frames), (std::vector<std::string>{"chapters.txt", "soundtrack.wav"}));
  remove_dir(dir);
}

TEST(CaptureTool, FailsClearlyWithoutFfmpegOrGlAndLeavesNoFile) {
  std::string dir = make_dir("env");
  ProcessResult no_ffmpeg = capture({"--out", dir + "/show.mkv"}, {"PATH=/nonexistent"});
  EXPECT_EQ(no_ffmpeg.status, 1);
  EXPECT_NE(no_ffmpeg.err.find("install Debian's ffmpeg package"), std::string::npos) << no_ffmpeg.err;
  ProcessResult no_gl = capture({"--frames", dir + "/frames"}, {"DISPLAY", "SDL_VIDEODRIVER=x11"});
  EXPECT_TRUE(no_gl.exited);
  EXPECT_NE(no_gl.status, 0);
  EXPECT_NE(no_gl.err.find("velquanta-capture: cannot"), std::string::npos) << no_gl.err;
  EXPECT_EQ(list_dir(dir + "/frames"), std::vector<std::string>{});
  std::vector<std::string> left = list_dir(dir);
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"frames"});
  remove_dir(dir);
}

TEST(CaptureTool, TwoCapturesOfARangeAreIdentical) {
  std::string a = make_dir("a"), b = make_dir("b");
  for (const std::string& dir : {a, b}) {
    ProcessResult r = capture({"--frames", dir, "--fps", "4", "--from", "17", "--to", "19.5"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::vector<std::string> names = list_dir(a);
  ASSERT_EQ(names, list_dir(b));
  ASSERT_EQ(names.size(), 12u);  // the chapters, frames 68 to 77 and the soundtrack
  EXPECT_EQ(names[0], "chapters.txt");
  EXPECT_EQ(names[1], "frame-000068.png");
  EXPECT_EQ(names.back(), "soundtrack.wav");
  for (const std::string& name : names)
    EXPECT_TRUE(read_file(a + "/" + name) == read_file(b + "/" + name)) << name << " differs";
  remove_dir(a);
  remove_dir(b);
}

std::vector<int16_t> read_soundtrack(const std::string& wav_path, SF_INFO& info) {
  SNDFILE* wav = sf_open(wav_path.c_str(), SFM_READ, &info);
  if (!wav) return {};
  std::vector<int16_t> pcm(static_cast<size_t>(info.frames) * 2);
  sf_readf_short(wav, pcm.data(), info.frames);
  sf_close(wav);
  return pcm;
}

// The song as the device plays it up to the pause, then silence, at a rate
// whose frames land between the pause and the song's end and at one whose
// frames step past both, where the song must not start over.
TEST(CaptureTool, SoundtrackIsTheSongUpToThePauseThenSilence) {
  struct Case {
    const char* fps;
    int64_t pause;  // the sample the audio stops at
  };
  const Case cases[] = {
      // At four frames a second the first frame that reaches music time
      // 164.9 is the one at 166.75 s; the audio stops there.
      {"4", 667 * 44100 / 4},
      // At one a second frame 166 (164.3 in music time) is the last before
      // the song's end and frame 167 is past it: the audio stops at the
      // first position whose music time is 164.9.
      {"1", 7346296},
  };
  std::vector<float> song(static_cast<size_t>(SYNTH_SONG_FRAMES) * 2);
  synth_render(song.data());
  for (const Case& c : cases) {
    std::string dir = make_dir("audio");
    ProcessResult r = capture({"--frames", dir, "--fps", c.fps, "--from", "165", "--to", "168"});
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    std::vector<int16_t> pcm = read_soundtrack(dir + "/soundtrack.wav", info);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    const int64_t first = 165 * 44100, frames = 3 * 44100;
    ASSERT_EQ(info.frames, frames) << c.fps;
    int64_t wrong = 0;
    for (int64_t f = 0; f < frames; ++f) {
      int64_t at = first + f;
      for (int ch = 0; ch < 2; ++ch) {
        int16_t expected = at < c.pause ? pcm16_sample(song[2 * at + ch]) : 0;
        if (pcm[2 * f + ch] != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.fps;
    remove_dir(dir);
  }
}

double mean_level(const RgbImage& image) {
  double sum = 0;
  for (uint8_t v : image.rgb) sum += v;
  return image.rgb.empty() ? 0 : sum / image.rgb.size();
}

// At one frame a second the last frame comes after the song's end with no
// frame before it at the pause: it shows the finale at the paused music
// time, fading on from the frame before, not the intro drawn over it.
TEST(CaptureTool, AtOneFrameASecondTheShowEndsOnTheFinale) {
  std::string dir = make_dir("one-fps");
  ProcessResult r = capture({"--frames", dir, "--fps", "1", "--from", "160"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/chapters.txt"), "0:00:00.000 Finale\n");
  RgbImage before, last;
  ASSERT_TRUE(read_png(dir + "/frame-000166.png", before));
  ASSERT_TRUE(read_png(dir + "/frame-000167.png", last));
  // The intro's picture over the finale's trail triples the light.
  EXPECT_LT(mean_level(last), 1.5 * mean_level(before)) << mean_level(last) << " after " << mean_level(before);
  EXPECT_GT(mean_level(last), 0.5 * mean_level(before)) << mean_level(last) << " after " << mean_level(before);
  remove_dir(dir);
}

TEST(CaptureTool, VideoHasTheStatedStreamsAndFrameCount) {
  std::string dir = make_dir("video");
  std::string full = dir + "/show.mkv", wide = dir + "/wide.mkv";
  ASSERT_EQ(capture({"--out", full, "--fps", "10", "--from", "1", "--to", "3"}).status, 0);
  ASSERT_EQ(capture({"--out", wide, "--fps", "10", "--from", "1", "--to", "2", "--size", "1280x720"}).status, 0);
  EXPECT_EQ(list_dir(dir),
            (std::vector<std::string>{"show.chapters.txt", "show.mkv", "wide.chapters.txt", "wide.mkv"}));

  EXPECT_EQ(probe(full, "-select_streams v:0 -show_entries stream=codec_name,width,height"), "h264\n1024\n768");
  EXPECT_EQ(probe(full, "-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels"),
            "flac\n44100\n2");
  EXPECT_EQ(probe(full, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"), "20");
  EXPECT_EQ(probe(wide, "-select_streams v:0 -show_entries stream=width,height"), "1280\n720");

  // The audio track decodes to exactly the samples the demo's device plays.
  std::string decoded = dir + "/audio.raw";
  shell_output("ffmpeg -v error -i '" + full + "' -map 0:a -f s16le -acodec pcm_s16le '" + decoded + "'");
  std::string bytes = read_file(decoded);
  ASSERT_EQ(bytes.size(), 2u * 44100 * 2 * 2);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes.data());
  std::vector<float> song(static_cast<size_t>(SYNTH_SONG_FRAMES) * 2);
  synth_render(song.data());
  size_t wrong = 0;
  for (size_t i = 0; i < bytes.size() / 2; ++i)
    if (pcm[i] != pcm16_sample(song[2 * 44100 + i])) ++wrong;
  EXPECT_EQ(wrong, 0u);
  unlink(decoded.c_str());
  EXPECT_EQ(probe(wide, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"), "10");
  remove_dir(dir);
}

// Names ffmpeg would read as an option or a protocol, and one as long as
// the file system takes (its chapter list's name would be longer, so it
// has none, and says so).
TEST(CaptureTool, NamesStartingWithADashOrAsLongAsTheFileSystemTakesWork) {
  const std::string dir = make_dir("names");
  struct Case {
    std::string name;
    const char* chapters;  // the list beside it, or nullptr for none
  };
  const Case cases[] = {{"-x.mkv", "-x.chapters.txt"},
                        {"file:y.mp4", "file:y.chapters.txt"},
                        {std::string(246, 'n') + ".mkv", nullptr}};
  for (const Case& c : cases) {
    ProcessResult r = run_process(
        {"bash", "-c", "cd '" + dir + "' && exec '" + capture_tool() + "' --out '" + c.name + "' --fps 10 --from 1 --to 2"},
        {}, 600000);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(probe(dir + "/" + c.name, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"), "10")
        << c.name;
    std::vector<std::string> expected = {c.name};
    if (c.chapters) {
      expected.push_back(c.chapters);
      EXPECT_EQ(read_file(dir + "/" + c.chapters), "0:00:00.000 Intro\n");
    } else {
      EXPECT_NE(r.err.find("no chapter list beside it"), std::string::npos) << r.err;
    }
    std::vector<std::string> names = list_dir(dir);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.name;
    for (const std::string& name : names) unlink((dir + "/" + name).c_str());
  }
  remove_dir(dir);
}

// A size the encoder takes but the memory allowed does not hold: ffmpeg
// fails once the first frames reach it, and the message gives its reason,
// not ffmpeg's closing words.
TEST(CaptureTool, WhenFfmpegFailsTheMessageCarriesItsReason) {
  const std::string dir = make_dir("reason");
  ProcessResult r = run_process({"bash", "-c",
                                 "ulimit -v 4000000; exec '" + capture_tool() + "' --out '" + dir +
                                     "/big.mkv' --size 16384x16128 --fps 10 --from 1 --to 1.5"},
                                {}, 600000);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("velquanta-capture: cannot write " + dir + "/big.mkv: ffmpeg failed with status "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": x264 [error]: malloc of size "), std::string::npos) << r.err;
  EXPECT_EQ(list_dir(dir), std::vector<std::string>{});
  remove_dir(dir);
}

mode_t file_type(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(CaptureTool, SymlinksAreFollowedAndFifosPipesAndDevicesWrittenInPlace) {
  struct Case {
    const char* name;
    std::string setup;    // shell lines run in the case's folder first
    std::string command;  // the run there ($T is the tool, $R the range)
    const char* output;   // the name given to the tool, checked afterwards
    mode_t type;          // what that name must still be
    const char* video;    // the file that must then hold the video
  };
  const Case cases[] = {
      {"symlink", "echo older > real.mkv; ln -s real.mkv link.mkv", "$T --out link.mkv $R", "link.mkv", S_IFLNK,
       "real.mkv"},
      {"pipe", "", "set -o pipefail; $T --out - $R | cat > piped.mkv", nullptr, 0, "piped.mkv"},
      {"fifo", "mkfifo fifo", "cat fifo > read.mkv & $T --out fifo $R; s=$?; wait; exit $s", "fifo", S_IFIFO,
       "read.mkv"},
  };
  for (const Case& c : cases) {
    const std::string dir = make_dir(std::string("in-place-") + c.name);
    ProcessResult r = run_process({"bash", "-c",
                                   "cd '" + dir + "' && T='" + capture_tool() + "' && R='--fps 10 --from 1 --to 2' && " +
                                       (c.setup.empty() ? "" : c.setup + " && ") + "{ " + c.command + "\n}"},
                                  {}, 600000);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    if (c.output) {
      EXPECT_EQ(file_type(dir + "/" + c.output), c.type) << c.name;
    }
    EXPECT_EQ(probe(dir + "/" + c.video, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"), "10")
        << c.name;
    for (const std::string& name : list_dir(dir)) EXPECT_EQ(name.find(".tmp."), std::string::npos) << c.name;
    remove_dir(dir);
  }
  // A device that takes nothing: the reason, with the user's path.
  ProcessResult full = capture({"--out", "/dev/full", "--fps", "10", "--from", "1", "--to", "2"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("velquanta-capture: cannot write /dev/full: "), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;

  // A folder on a full file system (a 300 KB one of the test's own, mounted
  // in a namespace of its own, a user namespace where not root, and
  // unmounted at the end, since in a chroot its mounts are not private):
  // ffmpeg may meet the full disk only at the file's end and still end with
  // status 0; the older video must stay, the reason must be given, and no
  // temporary may be left.
  const std::string small = make_dir("full-folder");
  ProcessResult r = run_process(
      {"unshare", geteuid() == 0 ? "-m" : "-rm", "--propagation", "unchanged", "bash", "-c",
       "mount -t tmpfs -o size=300k none '" + small + "' && cd '" + small + "' && echo older > kept.mkv && '" +
           capture_tool() + "' --out kept.mkv --from 10 --to 12; s=$?; cat kept.mkv; ls -a; cd /; umount '" + small +
           "'; exit $s"},
      {}, 600000);
  remove_dir(small);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("velquanta-capture: cannot write kept.mkv: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("older\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(".tmp."), std::string::npos) << r.out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

TEST(CaptureTool, ProgressShowsThePreRollAndTheRangeEachWithItsRateAndTimeLeft) {
  // On a terminal (script gives it one) the pre-roll and the range are two
  // lines, each with its own count: from 30 s at 10 frames a second, 300
  // frames drawn first, then the 10 stored.
  const std::string dir = make_dir("progress");
  ProcessResult r = run_process(
      {"script", "-qec", capture_tool() + " --frames '" + dir + "' --fps 10 --from 30 --to 31", "/dev/null"}, {},
      600000);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pre-roll ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("300/300 frames"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("capturing ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("10/10 frames"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frames/s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" left"), std::string::npos) << r.out;

  // In a log: a line when a further tenth is reached, its share that of its
  // count; a step over several tenths gives one line. Three frames are a
  // third each; one is "1 frame".
  struct Case {
    std::vector<std::string> range;
    std::vector<std::string> expected;  // the lines' beginnings
    const char* closing;                // in the last line
  };
  const Case cases[] = {
      {{"--fps", "2", "--from", "0", "--to", "1.5"},
       {"capturing: 33% (1/3 frames", "capturing: 66% (2/3 frames", "capturing: 100% (3/3 frames"},
       "velquanta-capture: 3 frames to "},
      {{"--fps", "2", "--from", "1", "--to", "1.5"},
       {"pre-roll: 50% (1/2 frames", "pre-roll: 100% (2/2 frames", "capturing: 100% (1/1 frame,"},
       "velquanta-capture: 1 frame to "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--frames", dir + "/log"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    ProcessResult log = capture(args);
    ASSERT_EQ(log.status, 0) << log.err;
    std::vector<std::string> lines = lines_of(log.err);
    ASSERT_EQ(lines.size(), c.expected.size() + 1) << log.err;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(lines[i].rfind(c.expected[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines.back().rfind(c.closing, 0), 0u) << lines.back();
  }
  remove_dir(dir);
}

// The environment the encoder of a capture into a scratch folder starts
// with: it inherits the one the capture gave itself.
std::string encoder_environment(std::vector<std::string> args, const std::vector<std::string>& env) {
  std::string dir = make_dir("environ");
  args.insert(args.begin(), {capture_tool(), "--out", dir + "/show.mkv"});
  Process p = start_process(args, env);
  // Read once the encoder's exec has laid out its environment: for a
  // moment after its name changes there is none yet.
  std::string environ;
  EXPECT_TRUE(wait_until([&] {
    pid_t encoder = child_named(p.pid, "ffmpeg");
    if (encoder > 0) environ = read_file("/proc/" + std::to_string(encoder) + "/environ");
    return !environ.empty();
  }));
  kill(p.pid, SIGTERM);
  wait_process(p, 120000);
  remove_dir(dir);
  return environ;
}

// The SDL 1.2 layer over SDL2 draws unscaled only when told so before SDL
// starts; the capture tells itself, unless the user said otherwise.
TEST(CaptureTool, TurnsOffTheCompatibilityLayersScalingUnlessTheUserSetIt) {
  struct Case {
    std::vector<std::string> env;
    const char* seen;
  };
  for (const Case& c : {Case{{"SDL12COMPAT_OPENGL_SCALING"}, "SDL12COMPAT_OPENGL_SCALING=0"},
                        Case{{"SDL12COMPAT_OPENGL_SCALING=1"}, "SDL12COMPAT_OPENGL_SCALING=1"}}) {
    std::string environ = encoder_environment({}, c.env);
    EXPECT_NE(environ.find(std::string(c.seen) + '\0'), std::string::npos) << c.seen;
  }
}

// Scaled up, or in VP9, where the encoder is the slower half, the rasteriser
// gets two fifths of the cores (at least two), unless the user chose its
// threads; H.264 at the picture's own size leaves it them all.
TEST(CaptureTool, AScaledUpVideoLeavesTheEncoderMostCoresUnlessTheUserChose) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int cores = CPU_COUNT(&set), share = std::max(2, cores * 2 / 5);
  const std::string held = share < cores ? "LP_NUM_THREADS=" + std::to_string(share) : "";
  struct Case {
    std::vector<std::string> args, env;
    std::string seen;  // empty: no LP_NUM_THREADS at all
  };
  const std::string webm_dir = make_dir("webm-environ");
  for (const Case& c : {Case{{"--size", "1920x1440"}, {"LP_NUM_THREADS"}, held},
                        Case{{"--size", "1920x1440"}, {"LP_NUM_THREADS=3"}, "LP_NUM_THREADS=3"},
                        Case{{"--out", webm_dir + "/show.webm"}, {"LP_NUM_THREADS"}, held},
                        Case{{}, {"LP_NUM_THREADS"}, ""}}) {
    const std::string environ = '\0' + encoder_environment(c.args, c.env);
    const std::string what = c.args.empty() ? "own size" : c.args[1];
    if (c.seen.empty()) {
      EXPECT_EQ(environ.find("LP_NUM_THREADS="), std::string::npos) << what;
    } else {
      EXPECT_NE(environ.find('\0' + c.seen + '\0'), std::string::npos) << what << ": " << c.seen;
    }
  }
  remove_dir(webm_dir);
}

}  // namespace
