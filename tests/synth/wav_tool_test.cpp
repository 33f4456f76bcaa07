// velquanta-wav as a musician runs it: the float file holds the rendered
// song bit for bit, the 16-bit file what the demo's audio callback plays,
// the envelope file the table. Outputs are the user's files: symlinks are
// followed, devices, FIFOs and pipes written in place, one file under two
// names refused; bad arguments give status 2 before anything is written;
// a stop signal or a lack of memory leaves older files as they were and no
// temporary behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "playback.h"
#include "process.h"
#include "synth.h"

namespace {

const std::string kTool = std::string(VELQUANTA_BINARY_DIR) + "/velquanta-wav";
constexpr int kSamples = SYNTH_SONG_FRAMES * 2;

std::string scratch_dir() {
  static std::string dir = [] {
    char name[] = "/tmp/velquanta-wav-test.XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return dir;
}

// The scratch directory holds whole songs; it goes when the process ends.
struct RemoveScratch : ::testing::Environment {
  void TearDown() override { shell_output("rm -rf '" + scratch_dir() + "'"); }
};
const auto* const remove_scratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

// A fresh directory of its own for one case.
std::string case_dir(const std::string& name) {
  std::string dir = scratch_dir() + "/" + name;
  shell_output("rm -rf '" + dir + "'; mkdir -p '" + dir + "'");
  return dir;
}

mode_t file_type(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Runs a shell command line under bash; its exit status and standard error.
ProcessResult run_shell(const std::string& command) {
  return run_process({"bash", "-c", command}, {}, 300000);
}

ProcessResult run_tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kTool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, {}, 300000);
}

// The song as the demo renders it, into the demo's own buffer.
void render_song_once() {
  static bool done = [] {
    synth_render(synthBuffer);
    return true;
  }();
  (void)done;
}

// Decodes a float WAV and tells whether it holds the rendered song exactly.
::testing::AssertionResult holds_the_song(const std::string& path) {
  SF_INFO info{};
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
  if (sf == nullptr) return ::testing::AssertionFailure() << path << ": " << sf_strerror(nullptr);
  std::vector<float> read(kSamples);
  sf_count_t frames = sf_readf_float(sf, read.data(), SYNTH_SONG_FRAMES);
  sf_close(sf);
  if (info.format != (SF_FORMAT_WAV | SF_FORMAT_FLOAT) || info.channels != 2 || info.samplerate != 44100 ||
      info.frames != SYNTH_SONG_FRAMES || frames != SYNTH_SONG_FRAMES)
    return ::testing::AssertionFailure() << path << ": format " << std::hex << info.format << std::dec << ", "
                                         << info.frames << " frames";
  if (std::memcmp(read.data(), synthBuffer, sizeof(float) * kSamples) != 0)
    return ::testing::AssertionFailure() << path << ": samples differ from the render";
  return ::testing::AssertionSuccess();
}

TEST(WavTool, FloatFileAndEnvelopeTableHoldTheRenderedValuesExactly) {
  render_song_once();
  std::string wav = scratch_dir() + "/song.wav", env = scratch_dir() + "/env.f32";
  ProcessResult r = run_tool({wav, "--envelopes", env});
  ASSERT_EQ(r.status, 0) << r.err;
  // A line at each further tenth, its share that of the ticks it counts.
  EXPECT_NE(r.err.find("rendering: 100% (" + std::to_string(SYNTH_TICKS) + "/" + std::to_string(SYNTH_TICKS) + " ticks"),
            std::string::npos)
      << "progress on standard error: " << r.err;
  int lines = 0;
  for (size_t at = 0; (at = r.err.find("rendering: ", at)) != std::string::npos; ++at, ++lines) {
    int percent = 0, done = 0, total = 0;
    ASSERT_EQ(sscanf(r.err.c_str() + at, "rendering: %d%% (%d/%d ticks", &percent, &done, &total), 3);
    EXPECT_EQ(percent, done * 100 / total) << r.err.substr(at, 40);
  }
  EXPECT_LE(lines, 10) << r.err;
  // Each tenth logged has a rate, however soon it came.
  EXPECT_EQ(r.err.find(" 0.0 ticks/s"), std::string::npos) << r.err;
  EXPECT_TRUE(holds_the_song(wav));

  std::string bytes = read_file(env);
  ASSERT_EQ(bytes.size(), sizeof synth_envelope_buffer);
  for (int r = 0; r < SYNTH_ENVELOPE_ROWS; ++r)
    for (int c = 0; c < SYNTH_ENVELOPE_COLUMNS; ++c) {
      const unsigned char* at =
          reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * (static_cast<size_t>(r) * SYNTH_ENVELOPE_COLUMNS + c);
      uint32_t bits = at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24;
      float v;
      std::memcpy(&v, &bits, 4);
      ASSERT_EQ(v, synth_envelope_buffer[r][c]) << "row " << r << " column " << c;
    }
}

TEST(WavTool, Pcm16FileEqualsWhatTheAudioCallbackPlays) {
  render_song_once();
  std::string wav = scratch_dir() + "/song16.wav";
  // --plan tells how the render ran, on standard error beside the progress,
  // and --help says so.
  EXPECT_NE(run_tool({"--help"}).out.find("\n  --plan "), std::string::npos);
  ProcessResult run = run_tool({"--pcm16", wav, "--plan"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\nrenderer: fast, "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nlane 0: instrument 0, steps 0 to "), std::string::npos) << run.err;
  SF_INFO info{};
  SNDFILE* sf = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(info.frames, SYNTH_SONG_FRAMES);
  std::vector<int16_t> file(kSamples);
  ASSERT_EQ(sf_readf_short(sf, file.data(), SYNTH_SONG_FRAMES), SYNTH_SONG_FRAMES);
  sf_close(sf);
  // The callback, fed 4096-frame buffers from the start of the song.
  samplePosition.store(0);
  std::vector<int16_t> played(kSamples);
  const int chunk = 4096;
  for (int f = 0; f < SYNTH_SONG_FRAMES; f += chunk) {
    int n = std::min(chunk, SYNTH_SONG_FRAMES - f);
    synthCallback(synthBuffer, reinterpret_cast<uint8_t*>(&played[2 * f]), 4 * n);
  }
  EXPECT_EQ(std::memcmp(file.data(), played.data(), sizeof(int16_t) * kSamples), 0);
}

// Two exports of the song are the same bytes: no PEAK chunk, whose
// timestamp would tell them apart.
TEST(WavTool, TwoFloatExportsAreByteIdentical) {
  const std::string dir = case_dir("twice");
  ASSERT_EQ(run_tool({dir + "/a.wav"}).status, 0);
  ASSERT_EQ(run_tool({dir + "/b.wav"}).status, 0);
  const std::string a = read_file(dir + "/a.wav"), b = read_file(dir + "/b.wav");
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b) << "the two exports differ";
  EXPECT_EQ(a.find("PEAK"), std::string::npos);
  shell_output("rm -rf '" + dir + "'");
}

// The extension names the format, as far as libsndfile writes it here.
TEST(WavTool, FormatFollowsTheExtension) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    int format;
  };
  const Case cases[] = {
      {"song.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"song16.flac", {"--pcm16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"SONG.OGG", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  const std::string dir = case_dir("formats");
  for (const Case& c : cases) {
    SF_INFO want{};
    want.samplerate = 44100;
    want.channels = 2;
    want.format = c.format;
    const std::string path = dir + "/" + c.name;
    std::vector<std::string> args = c.flags;
    args.push_back(path);
    ProcessResult r = run_tool(args);
    if (!sf_format_check(&want)) {
      EXPECT_EQ(r.status, 2) << c.name << " is refused where libsndfile cannot write it";
      continue;
    }
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << c.name;
    sf_close(sf);
    EXPECT_EQ(info.format, c.format) << c.name;
    EXPECT_EQ(info.frames, SYNTH_SONG_FRAMES) << c.name;
  }
}

// Refused before anything is opened or rendered: one line, status 2, and
// the directory as it was.
TEST(WavTool, BadArgumentsGiveOneErrorLineAndStatusTwoBeforeAnythingIsWritten) {
  const std::string dir = case_dir("bad");
  const std::string out = dir + "/never.wav";
  struct Case {
    std::vector<std::string> args;
    const char* says;  // part of the message
  };
  const Case cases[] = {
      {{}, "no output file"},
      {{"--bogus", out}, "unknown option"},
      {{out, out + "2"}, "more than one output"},
      {{out, "--envelopes"}, "--envelopes needs a file name"},
      {{"--pcm16"}, "no output file"},
      {{out, "--envelopes", out}, "are the same file"},
      {{out, "--envelopes", dir + "/./never.wav"}, "are the same file"},
      {{dir + "/out.xyz"}, "out.xyz: unknown sound file extension '.xyz'"},
      {{dir + "/song"}, "song: no sound file extension"},
      {{"--pcm16", dir + "/song.ogg"}, "--pcm16 needs .wav or .flac"},
      {{"-", "--envelopes", "-"}, "- and - are the same file"},
  };
  for (const Case& c : cases) {
    ProcessResult r = run_tool(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_TRUE(r.exited) << label;
    EXPECT_EQ(r.status, 2) << label << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("velquanta-wav: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << label;
  }
  EXPECT_EQ(list_dir(dir), std::vector<std::string>{});

  // The same file under two names that both exist already: the song is kept.
  shell_output("echo older song > '" + dir + "/a.wav'; ln '" + dir + "/a.wav' '" + dir + "/hard.wav'");
  ProcessResult r = run_tool({dir + "/a.wav", "--envelopes", dir + "/hard.wav"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(read_file(dir + "/a.wav"), "older song\n");
  EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"a.wav", "hard.wav"}));
}

TEST(WavTool, UnwritablePathsFailAtOnceNamingThePathAndLeaveNoFile) {
  const std::string dir = case_dir("unwritable");
  const std::string missing = dir + "/no/such/dir/song.wav";
  ProcessResult r = run_tool({missing});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "velquanta-wav: cannot write " + missing + ": No such file or directory\n");
  r = run_tool({dir});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "velquanta-wav: cannot write " + dir + ": Is a directory\n");
  // A good WAV path with a bad envelope path: neither file appears.
  r = run_tool({dir + "/half.wav", "--envelopes", dir + "/missing/env.f32"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("rendering"), std::string::npos) << "fails before rendering";
  EXPECT_EQ(list_dir(dir), std::vector<std::string>{});
}

// Outputs that are not plain files get the whole song where they point, and
// stay what they are.
TEST(WavTool, SymlinksAreFollowedAndDevicesFifosAndPipesWrittenInPlace) {
  render_song_once();
  struct Case {
    const char* name;
    std::string setup;    // shell lines run in the case's directory first
    std::string command;  // the run, in that directory ($T is the tool)
    const char* output;   // the name given to the tool, checked afterwards
    mode_t type;          // what that name must still be
    const char* song;     // the file that must then hold the song
  };
  // A null device of the test's own where it may make one (root, with the
  // right to make device nodes); else the shared one, which only root could
  // replace anyway.
  const std::string node_dir = case_dir("device-node");
  const std::string null_device =
      mknod((node_dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node_dir + "/null" : "/dev/null";
  const Case cases[] = {
      {"symlink", "echo older > real.wav; ln -s real.wav link.wav", "$T link.wav", "link.wav", S_IFLNK, "real.wav"},
      {"dangling symlink", "mkdir sub; ln -s sub/new.wav link.wav", "$T link.wav", "link.wav", S_IFLNK, "sub/new.wav"},
      {"pipe", "", "set -o pipefail; $T - | cat > piped.wav", nullptr, 0, "piped.wav"},
      {"fifo", "mkfifo fifo", "cat fifo > read.wav & $T fifo; s=$?; wait; exit $s", "fifo", S_IFIFO, "read.wav"},
      {"device", "", "$T " + null_device, null_device.c_str(), S_IFCHR, nullptr},
  };
  for (const Case& c : cases) {
    const std::string dir = case_dir(std::string("in-place-") + c.name);
    ProcessResult r = run_shell("cd '" + dir + "' && T='" + kTool + "' && " + (c.setup.empty() ? "" : c.setup + " && ") +
                                "{ " + c.command + "\n}");
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    if (c.output) {
      EXPECT_EQ(file_type(c.output[0] == '/' ? c.output : dir + "/" + c.output), c.type) << c.name;
    }
    if (c.song) {
      EXPECT_TRUE(holds_the_song(dir + "/" + c.song)) << c.name;
    }
    for (const std::string& name : list_dir(dir)) EXPECT_EQ(name.find(".tmp."), std::string::npos) << c.name;
    shell_output("rm -rf '" + dir + "'");  // a whole song each; /tmp may be memory
  }
}

// A device that takes nothing: the reason, named with the user's path.
TEST(WavTool, AFullDeviceFailsWithItsReason) {
  ProcessResult r = run_tool({"/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("velquanta-wav: cannot write /dev/full: No space left on device\n"), std::string::npos)
      << r.err;
}

// A stop signal sent to the running export: the older file stays, nothing
// is left behind, and the status is 128 + the signal.
TEST(WavTool, StopSignalsKeepTheOlderFileAndLeaveNothingBehind) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string dir = case_dir("stopped-" + std::to_string(sig));
    const std::string wav = dir + "/song.wav";
    shell_output("echo older song > '" + wav + "'");
    Process tool = start_process({kTool, wav, "--envelopes", dir + "/env.f32"});
    // Started once its temporaries are there; the render takes far longer.
    bool started = false;
    for (int i = 0; i < 6000 && !started && process_running(tool); ++i) {
      started = list_dir(dir).size() == 3;
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(started) << "signal " << sig;
    kill(tool.pid, sig);
    ProcessResult r = wait_process(tool, 60000);
    EXPECT_TRUE(r.exited) << "signal " << sig;
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_EQ(read_file(wav), "older song\n");
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"song.wav"});
  }
}

// Too little memory for even one renderer: one line, status 1, no file.
TEST(WavTool, MemoryTooShortGivesOneLineAndNoFile) {
  const std::string dir = case_dir("memory");
  ProcessResult r = run_shell("ulimit -v 200000 && exec '" + kTool + "' '" + dir + "/song.wav'");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("velquanta-wav: not enough memory", 0), 0u) << r.err;
  EXPECT_EQ(list_dir(dir), std::vector<std::string>{});
}

}  // namespace
