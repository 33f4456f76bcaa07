// The preview tool writes a whole picture and three build-up stages for each
// asset; the whole picture has more lit pixels than any stage before it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "process.h"

namespace {

// Counts lit pixels of a 1024x1024 RGB PNG, or -1 if it cannot be read.
long lit_pixels(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return -1;
  if (img.width != 1024 || img.height != 1024) {
    png_image_free(&img);
    return -1;
  }
  img.format = PNG_FORMAT_GRAY;
  std::string buf(PNG_IMAGE_SIZE(img), '\0');
  if (!png_image_finish_read(&img, nullptr, &buf[0], 0, nullptr)) return -1;
  long lit = 0;
  for (unsigned char c : buf)
    if (c > 128) ++lit;
  return lit;
}

TEST(ArtView, WritesEveryPictureAndItsBuildUp) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  char dir[] = "/tmp/artview-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = std::string(VELQUANTA_BINARY_DIR) + "/velquanta-artview " + dir;
  // An X server that resets when its last client leaves refuses connections
  // for a moment; a second try rides that out.
  int status = -1;
  for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = system(cmd.c_str());
  ASSERT_EQ(status, 0);
  for (const char* name : {"art_intro", "art_title", "art_credits", "art_portrait1", "art_portrait2",
                           "art_portrait3", "art_logo"}) {
    long previous = 0;
    for (const char* stage : {"_25", "_50", "_75", ""}) {
      const std::string path = std::string(dir) + "/" + name + stage + ".png";
      const long lit = lit_pixels(path);
      EXPECT_GT(lit, previous) << path;
      previous = lit;
      remove(path.c_str());
    }
    // A picture lights a fair part of its square, never all of it.
    EXPECT_GT(previous, 1024L * 1024 / 20) << name;
    EXPECT_LT(previous, 1024L * 1024 * 9 / 10) << name;
  }
  rmdir(dir);
}

// The tool's own words first, SDL's reason after them: the reason is worded
// differently by each SDL.
TEST(ArtView, WithoutADisplayItSaysWhatFailedAndExits1) {
  const std::string dir = temp_path("artview");
  ProcessResult r = run_process({std::string(VELQUANTA_BINARY_DIR) + "/velquanta-artview", dir},
                                {"DISPLAY", "SDL_VIDEODRIVER=x11"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  const std::string words = "velquanta-artview: cannot open a display for OpenGL: ";
  EXPECT_EQ(r.err.substr(0, words.size()), words) << r.err;
  EXPECT_GT(r.err.size(), words.size() + 1) << "the reason is missing";
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

}  // namespace
