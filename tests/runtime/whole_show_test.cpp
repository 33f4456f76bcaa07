// The whole show, start to end, as a viewer who never touches a key sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "demo_harness.h"

namespace {

TEST(WholeShow, EndsByItselfWithStatus0WhenTheFrameClockReaches168) {
  PrivateDisplay display;
  ASSERT_TRUE(display.ok());
  std::string audio = temp_path("audio.raw");
  auto started = std::chrono::steady_clock::now();
  ProcessResult result = run_process({demo_binary(), "-w"}, demo_env(display, audio, 93), 380000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  unlink(audio.c_str());
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  // Five seconds of start-up wait plus 168 seconds of frame clock at least.
  EXPECT_GE(seconds, 173.0);
}

}  // namespace
