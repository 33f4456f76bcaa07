// The fast renderer where the system refuses threads: in a child process
// under an address-space limit (RLIMIT_AS, what `ulimit -v` sets) that
// leaves room for the render's own memory but only for a few thread stacks,
// a render asked for 64 threads runs on the ones that start and gives the
// same song as an unlimited one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "synth.h"

namespace {

constexpr size_t kSamples = static_cast<size_t>(SYNTH_SONG_FRAMES) * 2;
// Room above what the process already maps: the render's rings and lanes
// (about 11 MB) and a stack or two.
constexpr long kHeadroom = 32L << 20;

uint64_t hash(const std::vector<float>& song) {
  uint64_t h = 1469598103934665603ull;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(song.data());
  for (size_t i = 0; i < song.size() * sizeof(float); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

long mapped_bytes() {
  long pages = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  if (std::fscanf(f, "%ld", &pages) != 1) pages = -1;
  std::fclose(f);
  return pages * sysconf(_SC_PAGESIZE);
}

// How many threads can start at once (up to `most`) before the system
// refuses one.
int threads_that_start(int most) {
  std::mutex m;
  std::condition_variable go;
  bool release = false;
  std::vector<std::thread> started;
  started.reserve(most);
  for (int k = 0; k < most; ++k) {
    try {
      started.emplace_back([&] {
        std::unique_lock<std::mutex> hold(m);
        go.wait(hold, [&] { return release; });
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  {
    std::lock_guard<std::mutex> hold(m);
    release = true;
  }
  go.notify_all();
  for (std::thread& t : started) t.join();
  return static_cast<int>(started.size());
}

struct ChildReport {
  uint64_t hash;
  int threads;
  bool fast;        // the render took the fast path
  int ran, lanes;   // on so many threads, of so many lanes
};

TEST(ThreadLimit, ARenderWithoutRoomForItsThreadsRunsOnFewerWithTheSameSong) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
  std::vector<float> song(kSamples, 0.0f);
  synth_reset();
  synth_render_threads(song.data(), 8);
  const uint64_t expected = hash(song);
  ASSERT_TRUE(synth_last_plan.fast) << synth_last_plan.plain_because;

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    synth_reset();
    std::fill(song.begin(), song.end(), 0.0f);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped_bytes() + kHeadroom);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    synth_render_threads(song.data(), 64);
    ChildReport report = {hash(song), threads_that_start(63), synth_last_plan.fast, synth_last_plan.threads,
                          synth_last_plan.lanes};
    ssize_t n = write(fds[1], &report, sizeof report);
    _exit(n == static_cast<ssize_t>(sizeof report) ? 0 : 4);
  }
  close(fds[1]);
  ChildReport report = {};
  ssize_t n = read(fds[0], &report, sizeof report);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof report));
  EXPECT_EQ(report.hash, expected) << "the song differs on the threads that started";
  // The limit must refuse the render most of its 63 workers to show anything,
  // and the render says how many it ran on.
  EXPECT_LT(report.threads, 63);
  EXPECT_TRUE(report.fast);
  EXPECT_GE(report.ran, 1);
  EXPECT_LT(report.ran, std::min(64, report.lanes));
}

}  // namespace
