// Frames of the capture at fixed clock values, one in each scene, against
// committed reference pictures. They guard the scenes' content and frame
// parameters: a changed colour, matrix or count moves far more pixels than
// the tolerance allows. VELQUANTA_UPDATE_GOLDEN=1 rewrites the references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_file.h"
#include "png_read.h"
#include "process.h"

namespace {

// Half size by 2x2 averages: the references stay small and a pixel of
// rasterisation noise counts for a quarter.
RgbImage half(const RgbImage& in) {
  RgbImage out;
  out.width = in.width / 2;
  out.height = in.height / 2;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) { return in.rgb[(static_cast<size_t>(yy) * in.width + xx) * 3 + c]; };
        int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
        out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  return out;
}

struct Difference {
  double mean = 0;        // mean absolute difference per channel
  double far_share = 0;   // share of pixels with a channel off by more than 40
};

Difference compare(const RgbImage& a, const RgbImage& b) {
  Difference d;
  size_t pixels = static_cast<size_t>(a.width) * a.height, far = 0;
  double sum = 0;
  for (size_t p = 0; p < pixels; ++p) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      int diff = std::abs(a.rgb[p * 3 + c] - b.rgb[p * 3 + c]);
      sum += diff;
      if (diff > worst) worst = diff;
    }
    if (worst > 40) ++far;
  }
  d.mean = sum / (pixels * 3.0);
  d.far_share = static_cast<double>(far) / pixels;
  return d;
}

struct Golden {
  const char* scene;
  int frame;  // at two frames a second
};

const Golden kGoldens[] = {
    {"intro", 20},        {"first_tree", 80},  {"title", 124},   {"second_tree", 180},
    {"third_tree", 210},  {"fourth_tree", 236}, {"credits", 270}, {"finale", 306},
};

TEST(GoldenFrames, EachSceneLooksAsItsReference) {
  std::string dir = temp_path("golden");
  ProcessResult r = run_process({std::string(VELQUANTA_BINARY_DIR) + "/velquanta-capture", "--frames", dir, "--fps",
                                 "2", "--from", "10", "--to", "153.5"},
                                {}, 600000);
  ASSERT_EQ(r.status, 0) << r.err;
  const bool update = getenv("VELQUANTA_UPDATE_GOLDEN") != nullptr;
  for (const Golden& g : kGoldens) {
    char name[64];
    snprintf(name, sizeof name, "/frame-%06d.png", g.frame);
    RgbImage frame;
    ASSERT_TRUE(read_png(dir + name, frame)) << name;
    RgbImage small = half(frame);
    std::string reference_path = std::string(VELQUANTA_SOURCE_DIR) + "/tests/capture/golden/" + g.scene + ".png";
    if (update) {
      std::string error;
      ASSERT_TRUE(png_save_rgb(reference_path, small.rgb.data(), small.width, small.height, false, &error)) << error;
      continue;
    }
    RgbImage reference;
    ASSERT_TRUE(read_png(reference_path, reference)) << reference_path;
    ASSERT_EQ(reference.width, small.width);
    ASSERT_EQ(reference.height, small.height);
    Difference d = compare(small, reference);
    EXPECT_LT(d.mean, 1.5) << g.scene;
    EXPECT_LT(d.far_share, 0.005) << g.scene;
  }
  shell_output("rm -rf '" + dir + "'");
}

}  // namespace
