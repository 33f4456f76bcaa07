// The demo played through a real sound server: a PulseAudio of the test's
// own with a null sink of the demo's format, whose monitor is recorded while
// the show starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "demo_harness.h"
#include "playback.h"
#include "synth.h"

namespace {

using namespace std::chrono;

const int kRate = 44100;
const size_t kCompared = 4 * kRate;  // frames of the song compared

// A sound server on a socket of its own: no configuration script, no session
// bus, nothing but the native protocol and one null sink at 44,100 Hz,
// signed 16-bit little-endian stereo, like the demo's device.
struct SoundServer {
  std::string dir;
  std::string socket;
  Process server;

  SoundServer() {
    dir = temp_path("pulse");
    mkdir(dir.c_str(), 0700);
    socket = dir + "/native";
    server = start_process({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                            "--system=no", "--disable-shm=yes", "-L",
                            "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                            "module-null-sink sink_name=velquanta rate=44100 format=s16le channels=2"},
                           env());
  }
  ~SoundServer() {
    kill(server.pid, SIGTERM);
    wait_process(server, 10000);
    shell_output("rm -rf '" + dir + "'");
  }
  // Client and server alike keep their files in the test's directory.
  std::vector<std::string> env() const {
    return {"PULSE_SERVER=unix:" + socket, "PULSE_RUNTIME_PATH=" + dir, "HOME=" + dir, "XDG_RUNTIME_DIR=" + dir};
  }
  bool wait_ready(int timeout_ms) const {
    auto deadline = steady_clock::now() + milliseconds(timeout_ms);
    while (steady_clock::now() < deadline && process_running(server)) {
      if (run_process({"pactl", "info"}, env(), 10000).status == 0) return true;
      std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
  }
};

struct Frame {
  int16_t left, right;
  bool operator==(const Frame& o) const { return left == o.left && right == o.right; }
  bool silent() const { return left == 0 && right == 0; }
};

// How far past song frame `at` the recording from frame r on is the song
// again, for a run of frames (up to a second on), or 0.
size_t skip_to_match(const std::vector<Frame>& recorded, size_t r, const std::vector<Frame>& expected, size_t at) {
  const size_t run = 32;
  if (r + run > recorded.size()) return 0;
  for (size_t skip = 1; skip <= static_cast<size_t>(kRate) && at + skip + run <= expected.size(); ++skip)
    if (std::equal(recorded.begin() + r, recorded.begin() + r + run, expected.begin() + at + skip)) return skip;
  return 0;
}

std::vector<Frame> frames_of(const std::string& bytes) {
  std::vector<Frame> out(bytes.size() / sizeof(Frame));
  memcpy(out.data(), bytes.data(), out.size() * sizeof(Frame));
  return out;
}

size_t first_sound(const std::vector<Frame>& frames) {
  size_t i = 0;
  while (i < frames.size() && frames[i].silent()) ++i;
  return i;
}

TEST(SoundServer, RecordedMonitorIsTheSongAfterTheLeadIn) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  SoundServer pulse;
  ASSERT_TRUE(pulse.wait_ready(60000)) << "the sound server did not start: " << read_file(pulse.server.err_path);

  Process recorder = start_process(
      {"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--device=velquanta.monitor"},
      pulse.env());
  std::vector<std::string> env = pulse.env();
  for (const std::string& e : {display.env(), std::string("SDL_AUDIODRIVER=pulse"), std::string("SDL_VIDEODRIVER=x11")})
    env.push_back(e);
  Process demo = start_process({demo_binary(), "-w"}, env);

  // The song, converted as the callback converts it.
  std::vector<float> song(static_cast<size_t>(SYNTH_SONG_FRAMES) * 2);
  synth_render(song.data());
  std::vector<Frame> expected(SYNTH_SONG_FRAMES);
  for (size_t i = 0; i < expected.size(); ++i)
    expected[i] = {pcm16_sample(song[2 * i]), pcm16_sample(song[2 * i + 1])};
  const size_t song_start = first_sound(expected);
  ASSERT_LT(song_start, expected.size());

  // The server records in real time whatever the machine's load: wait until
  // a second more than the compared part has come after the first sound.
  auto deadline = steady_clock::now() + seconds(240);
  std::vector<Frame> recorded;
  size_t start = 0;
  while (steady_clock::now() < deadline && process_running(demo)) {
    recorded = frames_of(read_file(recorder.out_path));
    start = first_sound(recorded);
    if (start < recorded.size() && recorded.size() - start > kCompared + kRate) break;
    std::this_thread::sleep_for(milliseconds(500));
  }
  ASSERT_TRUE(process_running(demo)) << read_file(demo.err_path);
  kill(demo.pid, SIGTERM);
  EXPECT_EQ(wait_process(demo, 10000).status, 0);
  kill(recorder.pid, SIGTERM);
  wait_process(recorder, 10000);
  ASSERT_GT(recorded.size() - start, kCompared) << "the show's sound never reached the sink";

  // Where the client fell behind, the server played silence and went on with
  // the next samples: silent frames that the song does not have are gaps.
  // A server that is itself held up may also drop samples that came too
  // late: the song then goes on a little further on, which a run of frames
  // matched there shows. Every other frame is the song's own, in order.
  size_t at = song_start, compared = 0, gap_frames = 0, skipped_frames = 0;
  for (size_t r = start; r < recorded.size() && compared < kCompared; ++r) {
    if (recorded[r] == expected[at]) {
      ++at;
      ++compared;
    } else if (recorded[r].silent()) {
      ++gap_frames;
    } else if (size_t skip = skip_to_match(recorded, r, expected, at); skip > 0 && skipped_frames + skip <= kRate) {
      skipped_frames += skip;
      at += skip;
      --r;  // compared again where the song goes on
    } else {
      FAIL() << "recorded frame " << r - start << " after the first sound is (" << recorded[r].left << ", "
             << recorded[r].right << "), song frame " << at << " is (" << expected[at].left << ", "
             << expected[at].right << ")";
    }
  }
  EXPECT_EQ(compared, kCompared);
  RecordProperty("gap_frames", static_cast<int>(gap_frames));
  RecordProperty("skipped_frames", static_cast<int>(skipped_frames));
}

}  // namespace
