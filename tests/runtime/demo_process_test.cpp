// The real demo binary, started as a viewer starts it, on a display of its own.
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "demo_harness.h"
#include "playback.h"
#include "synth.h"
#include "x_windows.h"

namespace {

using namespace std::chrono;

const char* kWaitCaption = "Velquanta by Ostrane - please wait, precalculating music";
const char* kShowCaption = "Velquanta by Ostrane";
// How long a demo told to end may take at most, however loaded the machine.
const int kEndMs = 60000;

void sleep_ms(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Waits for the window titled title to reach the given size.
bool wait_for_size(const PrivateDisplay& display, const Process& demo, const std::string& title,
                   const std::string& size, int timeout_ms) {
  auto deadline = steady_clock::now() + milliseconds(timeout_ms);
  while (steady_clock::now() < deadline && process_running(demo)) {
    std::string window = wait_for_window(display, demo, title, 200);
    if (!window.empty() && window_size(display, window) == size) return true;
    sleep_ms(100);
  }
  return false;
}

// Waits for the window titled title to carry a property of the given value
// (the icon title may follow the window's mapping by a moment); returns the
// value last seen.
std::string wait_for_property(const PrivateDisplay& display, const Process& demo, const std::string& title,
                              const std::string& property, const std::string& value, int timeout_ms) {
  auto deadline = steady_clock::now() + milliseconds(timeout_ms);
  std::string seen;
  while (steady_clock::now() < deadline && process_running(demo)) {
    std::string window = wait_for_window(display, demo, title, 200);
    if (!window.empty()) seen = window_property(display, window, property);
    if (seen == value) break;
    sleep_ms(100);
  }
  return seen;
}

class DemoRun : public ::testing::Test {
 protected:
  PrivateDisplay display;
  std::string audio = temp_path("audio.raw");
  Process demo;

  void SetUp() override { ASSERT_TRUE(display.ok()) << "Xvfb did not start"; }
  void TearDown() override {
    if (demo.pid > 0) wait_process(demo, 0);
    unlink(audio.c_str());
  }

  // Waits until the window has shown three more frames: the demo has read
  // its events at least once since anything sent before.
  bool frames_go_on(const std::string& window) {
    return !window.empty() && wait_for_new_pictures(display.name, demo, std::stoul(window), 3, 60000);
  }

  // Starts the windowed demo and waits for the show to begin.
  std::string start_show(const std::vector<std::string>& more_env = {}) {
    std::vector<std::string> env = demo_env(display, audio, 93);
    env.insert(env.end(), more_env.begin(), more_env.end());
    demo = start_process({demo_binary(), "-w"}, env);
    std::string window = wait_for_window(display, demo, kShowCaption, 180000);
    EXPECT_FALSE(window.empty()) << "the show caption never came";
    return window;
  }
};

TEST_F(DemoRun, WindowCaptionsAndEscapeRelease) {
  auto started = steady_clock::now();
  demo = start_process({demo_binary(), "-w"}, demo_env(display, audio, 93));
  std::string window = wait_for_window(display, demo, kWaitCaption, 120000);
  ASSERT_FALSE(window.empty()) << "no window with the start-up caption";
  EXPECT_TRUE(wait_for_size(display, demo, kWaitCaption, "1024x768", 60000));
  EXPECT_EQ(wait_for_property(display, demo, kWaitCaption, "WM_ICON_NAME", "\"Velquanta\"", 30000), "\"Velquanta\"");

  // The first caption stays up through the fixed five-second wait (on a
  // loaded machine the start alone may already have used that time).
  auto elapsed = [&] { return duration_cast<milliseconds>(steady_clock::now() - started).count(); };
  if (elapsed() < 3500) sleep_ms(static_cast<int>(3500 - elapsed()));
  if (elapsed() < 4500) {
    const bool wait_caption = !wait_for_window(display, demo, kWaitCaption, 300).empty();
    const bool show_caption = !wait_for_window(display, demo, kShowCaption, 100).empty();
    // The demo started after `started`: what was seen before five seconds
    // from then was seen during its wait, however long this test was held up.
    if (elapsed() < 5000) {
      EXPECT_TRUE(wait_caption);
      EXPECT_FALSE(show_caption);
    }
  }
  window = wait_for_window(display, demo, kShowCaption, 180000);
  ASSERT_FALSE(window.empty()) << "the show caption never came";
  EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - started).count(), 5000);
  EXPECT_EQ(wait_for_property(display, demo, kShowCaption, "WM_ICON_NAME", "\"Velquanta\"", 30000), "\"Velquanta\"");

  // Pressing Escape does nothing; releasing it ends the show. With key
  // repeat off the server sends no releases of its own, however long the key
  // stays down.
  ASSERT_TRUE(key_repeat_off(display.name));
  xdotool(display, "mousemove --window " + window + " 100 100");
  xdotool(display, "keydown Escape");
  EXPECT_TRUE(frames_go_on(window)) << "no frames after the key went down";
  EXPECT_TRUE(process_running(demo)) << "a key-down alone must not end the demo";
  xdotool(display, "keyup Escape");
  ProcessResult result = wait_process(demo, kEndMs);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
}

TEST_F(DemoRun, QuitEventEndsWithStatus0) {
  const std::string window = start_show();
  ASSERT_TRUE(frames_go_on(window)) << "the show drew no frames";
  kill(demo.pid, SIGTERM);  // SDL turns it into a quit event
  ProcessResult result = wait_process(demo, kEndMs);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
}

// Mesa names every GL error on standard error when MESA_DEBUG is set. The
// compatibility layer over SDL2, which draws through a framebuffer of its
// own, makes one of its own while it sets that up: it asks for the stencil
// size of a framebuffer that has no stencil buffer.
TEST_F(DemoRun, NoGLErrorFromStartUpIntoTheShow) {
  const std::string window = start_show({"MESA_DEBUG=1"});
  ASSERT_TRUE(frames_go_on(window)) << "the show drew no frames";
  kill(demo.pid, SIGTERM);
  ProcessResult result = wait_process(demo, kEndMs);
  EXPECT_EQ(result.status, 0);
  const bool layer = SDL_Linked_Version()->patch >= 50;  // the layer counts from 1.2.50
  const std::string layer_probe = "glGetFramebufferAttachmentParameteriv(invalid pname "
                                  "GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE)";
  std::istringstream lines(result.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Mesa", 0) != 0) continue;
    if (layer && line.find(layer_probe) != std::string::npos) continue;
    ADD_FAILURE() << line;
  }
}

TEST_F(DemoRun, OtherKeysAndMouseDoNothing) {
  std::string window = start_show();
  xdotool(display, "mousemove --window " + window + " 200 200");
  for (const char* command : {"click 1", "key space", "key Return", "key q", "key F1"}) xdotool(display, command);
  EXPECT_TRUE(frames_go_on(window)) << "no frames after the keys";
  EXPECT_TRUE(process_running(demo));
  kill(demo.pid, SIGTERM);
  EXPECT_EQ(wait_process(demo, kEndMs).status, 0);
}

// What the disk driver wrote is the callback's conversion of the rendered
// song. While the device is paused during start-up SDL plays silence, so the
// song starts after some whole buffers of zeros.
TEST_F(DemoRun, AudioDeviceGetsTheSongAsSigned16Bit) {
  const size_t buffer_samples = 2 * 4096;
  const size_t second = 2 * 44100;  // samples
  start_show();
  // The driver writes in real time however loaded the machine is: wait until
  // a second of sound and a buffer more have come after the first sound.
  auto deadline = steady_clock::now() + seconds(120);
  bool heard = false;
  while (!heard && steady_clock::now() < deadline && process_running(demo)) {
    const std::string written = read_file(audio);
    const int16_t* pcm = reinterpret_cast<const int16_t*>(written.data());
    const size_t samples = written.size() / 2;
    size_t first = 0;
    while (first < samples && pcm[first] == 0) ++first;
    heard = first < samples && samples - first >= second + buffer_samples;
    if (!heard) sleep_ms(100);
  }
  ASSERT_TRUE(heard) << "less than a second of sound came";
  kill(demo.pid, SIGTERM);
  ASSERT_EQ(wait_process(demo, kEndMs).status, 0);

  std::string bytes = read_file(audio);
  ASSERT_EQ(bytes.size() % (2 * buffer_samples), 0u) << "the device plays whole 4096-frame buffers";
  const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t samples = bytes.size() / 2;

  std::vector<float> song(static_cast<size_t>(SYNTH_SONG_FRAMES) * 2);
  synth_render(song.data());
  auto matches_from = [&](size_t start) {
    for (size_t i = 0; i < start; ++i)
      if (pcm[i] != 0) return false;
    for (size_t i = start; i < samples; ++i)
      if (pcm[i] != pcm16_sample(song[i - start])) return false;
    return true;
  };
  size_t start = 0;
  while (start < samples && !matches_from(start)) start += buffer_samples;
  ASSERT_LT(start, samples) << "no alignment of the written audio matches the song";
  EXPECT_GE(samples - start, second) << "the show played less than a second of audio";
}

// Without -w the demo takes the whole screen: on a 1024x768 display its
// window covers it and the first scene, the grey intro picture, builds up on
// it. The slow disk driver holds the music time, which picks the scene, in
// the intro however long the picture takes; the frame clock, which builds
// it, runs on.
class DemoFullScreen : public ::testing::Test {
 protected:
  PrivateDisplay display{"1024x768x24"};
  std::string audio = temp_path("audio.raw");  // the compatibility layer's disk driver refuses /dev/null
  Process demo;

  void SetUp() override { ASSERT_TRUE(display.ok()) << "Xvfb did not start"; }
  void TearDown() override {
    if (demo.pid > 0) wait_process(demo, 0);
    unlink(audio.c_str());
  }
};

TEST_F(DemoFullScreen, CoversTheScreenWithTheIntro) {
  demo = start_process({demo_binary()}, demo_env(display, audio, 400));
  std::string window = wait_for_window(display, demo, kShowCaption, 180000);
  ASSERT_FALSE(window.empty()) << "the show caption never came";
  EXPECT_EQ(window_size(display, window), "1024x768");

  // Wait for a tenth of the screen to be bright, then look at it.
  const size_t pixels = 1024 * 768;
  std::string rgb;
  size_t bright = 0;
  auto deadline = steady_clock::now() + seconds(120);
  while (steady_clock::now() < deadline && process_running(demo)) {
    rgb = screen_rgb(display);
    bright = 0;
    if (rgb.size() == pixels * 3)
      for (size_t p = 0; p < pixels; ++p) bright += static_cast<uint8_t>(rgb[p * 3]) > 128;
    if (bright > pixels / 10) break;
    sleep_ms(500);
  }
  EXPECT_GT(bright, pixels / 10) << "the screen stayed dark";
  size_t coloured = 0;
  for (size_t p = 0; p < rgb.size() / 3; ++p) {
    int r = static_cast<uint8_t>(rgb[p * 3]), g = static_cast<uint8_t>(rgb[p * 3 + 1]),
        b = static_cast<uint8_t>(rgb[p * 3 + 2]);
    coloured += std::max({r, g, b}) - std::min({r, g, b}) > 24;
  }
  // The intro is grey but for a few edge pixels; the next scenes are coloured all over.
  EXPECT_LT(coloured, pixels / 100) << "a coloured screen is another scene";

  kill(demo.pid, SIGTERM);
  ProcessResult result = wait_process(demo, kEndMs);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
}

struct FatalCase {
  const char* name;
  std::vector<std::string> env;
  bool needs_display;
  std::string message;  // the whole of standard error, or its start when with_reason
  bool with_reason;     // SDL's reason follows, then a newline
};

TEST(DemoFatal, StartupFailuresPrintTheirMessageAndExit1) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  const FatalCase cases[] = {
      {"no display", {"DISPLAY", "SDL_VIDEODRIVER=x11"}, false, "Unable to init SDL: ", true},
      {"no OpenGL video", {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}, false,
       "Unable to set 1024x768 video: ", true},
      {"no audio device",
       {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent-dir/audio.raw"}, true,
       "SDL_OpenAudio() failed\n", false},
  };
  for (const FatalCase& c : cases) {
    std::vector<std::string> env = c.env;
    if (c.needs_display) env.push_back(display.env());
    ProcessResult result = run_process({demo_binary(), "-w"}, env, 30000);
    EXPECT_TRUE(result.exited) << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    if (c.with_reason) {
      EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << c.name << ": " << result.err;
      EXPECT_GT(result.err.size(), c.message.size() + 1) << c.name << ": the reason is missing";
      EXPECT_EQ(result.err.back(), '\n') << c.name;
    } else {
      EXPECT_EQ(result.err, c.message) << c.name;
    }
  }
}

}  // namespace
