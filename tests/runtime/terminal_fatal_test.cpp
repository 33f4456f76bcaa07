// The demo started from a terminal with no display: whatever SDL's video
// driver does to the terminal while it is up, the fatal message is what the
// viewer is left looking at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "demo_harness.h"
#include "terminal.h"

namespace {

TEST(DemoOnATerminal, WithoutADisplayTheMessageStaysOnTheMainScreen) {
  const std::string audio = temp_path("terminal-audio.raw");
  TerminalRun run = run_on_terminal(
      {demo_binary(), "-w"},
      {"DISPLAY", "SDL_VIDEODRIVER", "TERM=xterm", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio});
  unlink(audio.c_str());
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.status, 1);
  // SDL 1.2 without a display reaches a text-mode driver, which cannot give
  // OpenGL; where no such driver is built in, SDL_Init fails instead.
  size_t message = run.output.rfind("Unable to set 1024x768 video: ");
  if (message == std::string::npos) message = run.output.rfind("Unable to init SDL: ");
  ASSERT_NE(message, std::string::npos) << "no fatal message on the terminal:\n" << run.output;
  EXPECT_FALSE(on_alternate_screen(run.output, message)) << "written on the alternate screen, which vanishes";
  // It is the last thing written: one line, the reason after the words,
  // nothing drawn over it.
  const std::string tail = run.output.substr(message);
  EXPECT_EQ(tail.find("\r\n"), tail.size() - 2) << tail;
  EXPECT_EQ(tail.find('\x1b'), std::string::npos) << tail;
  EXPECT_LT(tail.find(": ") + 2, tail.size() - 2) << "the reason is missing: " << tail;
}

}  // namespace
