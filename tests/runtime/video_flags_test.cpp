#include <gtest/gtest.h>

#include <cstring>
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
    // Each argument in a buffer of exactly its own size, so that a sanitizer
    // build sees any read past its end.
    std::vector<std::vector<char>> copies;
    copies.emplace_back(std::vector<char>{'v', 'q', '\0'});
    for (const char* a : c.args) copies.emplace_back(a, a + std::strlen(a) + 1);
    std::vector<char*> argv;
    for (std::vector<char>& copy : copies) argv.push_back(copy.data());
    argv.push_back(nullptr);
    EXPECT_EQ(video_flags(static_cast<int>(argv.size()) - 1, argv.data()), c.expected)
        << "first argument: " << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

}  // namespace
