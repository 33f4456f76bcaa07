// velquanta-wav as a musician runs it: the float file holds the rendered
// song bit for bit, the 16-bit file what the demo's audio callback plays,
// the envelope file the table; bad arguments and paths give status 2 and
// leave no file behind.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "playback.h"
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

// Runs the tool with its standard error in a file; returns the exit status.
int run_tool(const std::string& args, std::string* err = nullptr) {
  std::string log = scratch_dir() + "/stderr.txt";
  int status = std::system((kTool + " " + args + " 2>" + log).c_str());
  if (err) {
    std::ifstream in(log);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scratch directory holds two whole songs; it goes when the process ends.
struct RemoveScratch : ::testing::Environment {
  void TearDown() override { std::system(("rm -rf " + scratch_dir()).c_str()); }
};
const auto* const remove_scratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The song as the demo renders it, into the demo's own buffer.
void render_song_once() {
  static bool done = [] {
    synth_render(synthBuffer);
    return true;
  }();
  (void)done;
}

TEST(WavTool, FloatFileAndEnvelopeTableHoldTheRenderedValuesExactly) {
  render_song_once();
  std::string wav = scratch_dir() + "/song.wav", env = scratch_dir() + "/env.f32";
  std::string err;
  ASSERT_EQ(run_tool(wav + " --envelopes " + env, &err), 0) << err;
  EXPECT_NE(err.find("rendering"), std::string::npos) << "progress on standard error";

  SF_INFO info{};
  SNDFILE* sf = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, SYNTH_SONG_FRAMES);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<float> read(kSamples);
  ASSERT_EQ(sf_readf_float(sf, read.data(), SYNTH_SONG_FRAMES), SYNTH_SONG_FRAMES);
  sf_close(sf);
  EXPECT_EQ(std::memcmp(read.data(), synthBuffer, sizeof(float) * kSamples), 0);

  std::ifstream in(env, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), sizeof synth_envelope_buffer);
  for (int r = 0; r < SYNTH_ENVELOPE_ROWS; ++r)
    for (int c = 0; c < SYNTH_ENVELOPE_COLUMNS; ++c) {
      size_t at = 4 * (static_cast<size_t>(r) * SYNTH_ENVELOPE_COLUMNS + c);
      uint32_t bits = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
      float v;
      std::memcpy(&v, &bits, 4);
      ASSERT_EQ(v, synth_envelope_buffer[r][c]) << "row " << r << " column " << c;
    }
}

TEST(WavTool, Pcm16FileEqualsWhatTheAudioCallbackPlays) {
  render_song_once();
  std::string wav = scratch_dir() + "/song16.wav";
  ASSERT_EQ(run_tool("--pcm16 " + wav), 0);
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

TEST(WavTool, BadArgumentsGiveOneErrorLineAndStatusTwo) {
  const std::string out = scratch_dir() + "/never.wav";
  const std::string cases[] = {
      "",
      "--bogus " + out,
      out + " " + out + "2",
      out + " --envelopes",
      "--pcm16",
  };
  for (const std::string& args : cases) {
    std::string err;
    EXPECT_EQ(run_tool(args, &err), 2) << "args: " << args;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "args: " << args << "\n" << err;
    EXPECT_EQ(err.rfind("velquanta-wav: ", 0), 0u) << err;
  }
  EXPECT_FALSE(exists(out));
}

TEST(WavTool, UnwritablePathsFailAtOnceAndLeaveNoFile) {
  const std::string dir = scratch_dir();
  std::string err;
  EXPECT_EQ(run_tool(dir + "/no/such/dir/song.wav", &err), 2);
  EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
  // A good WAV path with a bad envelope path: neither file appears.
  EXPECT_EQ(run_tool(dir + "/half.wav --envelopes " + dir + "/missing/env.f32", &err), 2);
  EXPECT_FALSE(exists(dir + "/half.wav"));
  EXPECT_EQ(err.find("rendering"), std::string::npos) << "fails before rendering";
  // Nothing of the temporary files is left either.
  std::string listing;
  FILE* p = popen(("ls " + dir).c_str(), "r");
  char line[512];
  while (fgets(line, sizeof line, p)) listing += line;
  pclose(p);
  EXPECT_EQ(listing.find(".tmp."), std::string::npos) << listing;
}

}  // namespace
