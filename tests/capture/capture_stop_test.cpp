// A capture stopped early, by a signal, by its window or by a failure late
// in the run: the older video stays as it was and nothing is left behind,
// beside the video or in the scratch folder.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "capture_run.h"
#include "process.h"
#include "x_windows.h"

namespace {

bool has_name_starting(const std::string& dir, const std::string& start) {
  for (const std::string& name : list_dir(dir))
    if (name.rfind(start, 0) == 0) return true;
  return false;
}

// A folder with an older video in it, and a scratch folder of its own.
struct Scene {
  std::string dir = make_dir("stop");
  std::string video = dir + "/show.mkv";
  std::string scratch = dir + "/scratch";
  Scene() {
    mkdir(scratch.c_str(), 0755);
    shell_output("printf 'older video' > '" + video + "'");
  }
  ~Scene() { remove_dir(dir); }
  std::vector<std::string> env() const { return {"TMPDIR=" + scratch}; }
  bool encoding() const { return has_name_starting(scratch, "velquanta-capture-log"); }
  void expect_untouched() const {
    EXPECT_TRUE(read_file(video) == "older video") << "the older video was replaced";
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"scratch", "show.mkv"}));
    EXPECT_EQ(list_dir(scratch), std::vector<std::string>{});
  }
};

Process start_capture(const Scene& s, const std::vector<std::string>& extra = {},
                      const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {capture_tool(), "--out", s.video};
  argv.insert(argv.end(), extra.begin(), extra.end());
  std::vector<std::string> all_env = s.env();
  all_env.insert(all_env.end(), env.begin(), env.end());
  return start_process(argv, all_env);
}

// The capture's ffmpeg once frames reach it, or 0 if that never happens.
pid_t encoder_once_encoding(const Process& p, const Scene& s) {
  pid_t encoder = 0;
  const bool found = wait_until([&] {
    encoder = child_named(p.pid, "ffmpeg");
    return encoder > 0 && s.encoding();
  });
  return found ? encoder : 0;
}

TEST(CaptureStop, SignalsEndTheCaptureWith128PlusTheSignalAndKeepTheOlderVideo) {
  struct Case {
    int sig;
    bool while_encoding;  // else at start-up, while the song is rendered
  };
  for (const Case& c : {Case{SIGINT, false}, Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGHUP, true}}) {
    Scene s;
    Process p = start_capture(s);
    ASSERT_TRUE(wait_until([&] {
      return c.while_encoding ? s.encoding() : has_name_starting(s.dir, "show.mkv.");
    })) << "the capture did not get going";
    kill(p.pid, c.sig);
    ProcessResult r = wait_process(p, 120000);
    ASSERT_TRUE(r.exited) << strsignal(c.sig);
    EXPECT_EQ(r.status, 128 + c.sig) << strsignal(c.sig) << " " << r.err;
    s.expect_untouched();
  }
}

TEST(CaptureStop, ASignalDuringAFramesCaptureLeavesWholeFramesWithTheSoundtrackAndChapters) {
  Scene s;
  const std::string frames = s.dir + "/frames";
  mkdir(frames.c_str(), 0755);
  shell_output("printf 'older sound' > '" + frames + "/soundtrack.wav'");
  Process p = start_process({capture_tool(), "--frames", frames}, s.env());
  ASSERT_TRUE(wait_until([&] { return has_name_starting(frames, "frame-"); }));
  kill(p.pid, SIGTERM);
  ProcessResult r = wait_process(p, 120000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  // The soundtrack and the chapters come whole before the first frame.
  EXPECT_EQ(read_file(frames + "/soundtrack.wav").substr(0, 4), "RIFF");
  EXPECT_EQ(read_file(frames + "/chapters.txt").rfind("0:00:00.000 Intro\n", 0), 0u);
  for (const std::string& name : list_dir(frames)) EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
  EXPECT_EQ(list_dir(s.scratch), std::vector<std::string>{});
}

TEST(CaptureStop, ClosingTheWindowStopsTheCapture) {
  struct Case {
    const char* when;
    bool while_encoding;  // else at start-up, while the song is rendered
    std::vector<std::string> xvfb;
  };
  const Case cases[] = {
      {"at start-up", false, {}},
      {"while encoding", true, {}},
      // Where the screen's default visual is not the one OpenGL draws with,
      // SDL replaces the window it made first while it sets the video mode.
      {"at start-up, its first window replaced", false, {"-cc", "5"}},
  };
  for (const Case& c : cases) {
    PrivateDisplay display("1280x1024x24", c.xvfb);
    ASSERT_TRUE(display.ok()) << c.when;
    Scene s;
    Process p = start_capture(s, {}, {display.env()});
    ASSERT_TRUE(wait_until([&] {
      return !process_windows(display.name, p, "velquanta-capture").empty() && (!c.while_encoding || s.encoding());
    })) << "no window of the capture's " << c.when;
    EXPECT_TRUE(close_process_window(display.name, p, "velquanta-capture", 120000)) << "still running " << c.when;
    ProcessResult r = wait_process(p, 10000);
    ASSERT_TRUE(r.exited) << c.when;
    EXPECT_EQ(r.status, 1) << c.when;
    EXPECT_NE(r.err.find("velquanta-capture: the window was closed: the capture to " + s.video), std::string::npos)
        << c.when << ": " << r.err;
    s.expect_untouched();
  }
}

TEST(CaptureStop, LosingTheDisplayMidwayLeavesNothingBehind) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  Scene s;
  Process p = start_capture(s, {}, {display.env()});
  ASSERT_TRUE(wait_until([&] { return s.encoding(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let frames flow
  kill(display.pid, SIGKILL);
  ProcessResult r = wait_process(p, 120000);
  ASSERT_TRUE(r.exited) << "still running or killed";
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("velquanta-capture: ended by the display or the graphics library (see above): " + s.video +
                       " is not written"),
            std::string::npos)
      << r.err;
  s.expect_untouched();
}

TEST(CaptureStop, EncoderKilledMidwaySaysWhatFailedAndLeavesNothing) {
  Scene s;
  Process p = start_capture(s);
  const pid_t encoder = encoder_once_encoding(p, s);
  ASSERT_GT(encoder, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let frames flow
  kill(encoder, SIGKILL);
  ProcessResult r = wait_process(p, 120000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("velquanta-capture: cannot write " + s.video + ": ffmpeg stopped taking frames (Broken pipe)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ffmpeg was killed by signal 9"), std::string::npos) << r.err;
  s.expect_untouched();
}

// The renderer's threads come first: ffmpeg runs ten steps nicer than the
// capture (or as nice as it gets) and, where it is the faster half (at the
// picture's own size), as idle work that any thread of the capture preempts
// at once. Scaled up it is the slower half and keeps its turns.
TEST(CaptureStop, TheEncoderRunsBelowTheCapturesPriority) {
  struct Case {
    std::vector<std::string> args;
    int policy;
  };
  for (const Case& c : {Case{{}, SCHED_IDLE}, Case{{"--size", "1920x1440"}, SCHED_OTHER}}) {
    const std::string size = c.args.empty() ? "1024x768" : c.args[1];
    Scene s;
    Process p = start_capture(s, c.args);
    const pid_t encoder = encoder_once_encoding(p, s);
    ASSERT_GT(encoder, 0) << size;
    errno = 0;
    const int capture_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(p.pid));
    const int encoder_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(encoder));
    ASSERT_EQ(errno, 0) << strerror(errno);
    EXPECT_EQ(encoder_nice, std::min(capture_nice + 10, 19)) << size;
    EXPECT_EQ(sched_getscheduler(encoder), c.policy) << size << " " << strerror(errno);
    EXPECT_EQ(sched_getscheduler(p.pid), sched_getscheduler(0)) << size;
    kill(p.pid, SIGTERM);
    ProcessResult r = wait_process(p, 120000);
    ASSERT_TRUE(r.exited) << size;
    EXPECT_EQ(r.status, 128 + SIGTERM) << size << " " << r.err;
    s.expect_untouched();
  }
}

TEST(CaptureStop, FullDiskSaysWhyAndLeavesTheOlderFiles) {
  // ulimit -f with SIGXFSZ ignored: a file may not grow past the limit and
  // the write fails with EFBIG, as on a full disk. Two seconds of lossless
  // video pass 500 kB, and their WAV 100 kB.
  struct Case {
    std::string args;
    int limit_kb;
    std::string expected;  // what the message says after the tool's name
  };
  Scene s;
  const std::string frames = s.dir + "/frames";
  const Case cases[] = {
      {"--out '" + s.video + "' --lossless --fps 30 --from 17 --to 19", 500, "cannot write " + s.video + ": "},
      {"--frames '" + frames + "' --fps 30 --from 17 --to 19", 100,
       "cannot write " + frames + "/soundtrack.wav: File too large"},
  };
  for (const Case& c : cases) {
    ProcessResult r = run_process({"bash", "-c",
                                   "trap '' XFSZ; ulimit -f " + std::to_string(c.limit_kb) + "; exec '" +
                                       capture_tool() + "' " + c.args},
                                  s.env(), 600000);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("velquanta-capture: " + c.expected), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".tmp."), std::string::npos) << "names a temporary: " << r.err;
    EXPECT_TRUE(read_file(s.video) == "older video") << "the older video was replaced";
    EXPECT_EQ(list_dir(s.scratch), std::vector<std::string>{});
  }
  EXPECT_EQ(list_dir(frames), std::vector<std::string>{});
}

}  // namespace
