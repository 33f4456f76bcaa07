// The drawing tools started from a terminal with no display: the reason
// they give up is the last thing on the terminal, not on a screen SDL's
// text-mode driver takes away with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "process.h"
#include "terminal.h"

namespace {

TEST(ToolsOnATerminal, WithoutADisplayTheReasonStaysOnTheMainScreen) {
  const std::string bin = VELQUANTA_BINARY_DIR;
  const std::string dir = temp_path("terminal-outputs");
  const std::vector<std::vector<std::string>> runs = {
      {bin + "/velquanta-artview", dir},
      {bin + "/velquanta-capture", "--out", dir + "/show.mkv", "--from", "10", "--to", "10.1"},
  };
  for (const std::vector<std::string>& argv : runs) {
    const std::string tool = argv[0].substr(argv[0].rfind('/') + 1);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    TerminalRun run = run_on_terminal(argv, {"DISPLAY", "SDL_VIDEODRIVER", "TERM=xterm"});
    ASSERT_TRUE(run.exited) << tool << ": " << run.output;
    const std::vector<std::string> left = list_dir(dir);
    shell_output("rm -rf '" + dir + "'");
    // SDL 1.2's compatibility layer over SDL2 may find a driver that draws
    // without any display (its offscreen one): the tool then simply works.
    if (run.status == 0) {
      EXPECT_FALSE(left.empty()) << tool << " ended with status 0 and wrote nothing";
      continue;
    }
    EXPECT_EQ(run.status, 1) << tool;
    EXPECT_EQ(left, std::vector<std::string>{}) << tool << ": a failed run leaves nothing";
    const size_t message = run.output.rfind(tool + ": ");
    ASSERT_NE(message, std::string::npos) << tool << " said nothing:\n" << run.output;
    EXPECT_FALSE(on_alternate_screen(run.output, message)) << tool << ": written on the alternate screen";
    const std::string tail = run.output.substr(message);
    EXPECT_EQ(tail.find("\r\n"), tail.size() - 2) << tail;
    EXPECT_EQ(tail.find('\x1b'), std::string::npos) << tail;
  }
}

}  // namespace
