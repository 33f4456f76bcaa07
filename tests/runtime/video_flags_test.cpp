#include <gtest/gtest.h>

#include <vector>

#include "startup.h"

namespace {

struct FlagsCase {
  std::vector<const char*> args;  // after the program name
  Uint32 expected;
};

TEST(VideoFlags, OnlyExactlyDashWFirstGivesAWindow) {
  const Uint32 full = SDL_OPENGL | SDL_FULLSCREEN;
  const FlagsCase cases[] = {
      {{}, full},
      {{""}, full},
      {{"-W"}, full},
      {{"-wx"}, full},
      {{"-"}, full},
      {{"x", "-w"}, full},
      {{"-w"}, SDL_OPENGL},
      {{"-w", "extra"}, SDL_OPENGL},
  };
  for (const FlagsCase& c : cases) {
    std::vector<char*> argv{const_cast<char*>("velquanta")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    EXPECT_EQ(video_flags(static_cast<int>(argv.size()) - 1, argv.data()), c.expected)
        << "first argument: " << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

}  // namespace
