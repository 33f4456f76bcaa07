// Frames of the capture at fixed clock values against what they were on
// Debian 12. One in each scene against committed reference pictures, within
// a tolerance: they guard the scenes' content and frame parameters (a changed
// colour, matrix or count moves far more pixels than the tolerance allows).
// And frames of every scene byte for byte, as the sha256 of their whole
// 1024x768 picture in golden/frames.csv: the show must give the same bytes
// on every platform we test, whatever its SDL, Mesa or compiler. One capture
// serves both.
// VELQUANTA_UPDATE_GOLDEN=1 rewrites the references and the hashes; to check
// one more frame, add its row to the table (any hash) and rewrite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "golden_hashes.h"
#include "png_file.h"
#include "png_read.h"
#include "process.h"

namespace {

// The capture the checks read: from 10 s to the show's end, at two frames a
// second, so frame k is the show at k / 2 seconds.
std::string capture_frames() {
  std::string dir = temp_path("golden");
  ProcessResult r = run_process({std::string(VELQUANTA_BINARY_DIR) + "/velquanta-capture", "--frames", dir, "--fps",
                                 "2", "--from", "10", "--to", "168"},
                                {}, 600000);
  EXPECT_EQ(r.status, 0) << r.err;
  return dir;
}

std::string frame_path(const std::string& dir, int frame) {
  char name[64];
  snprintf(name, sizeof name, "/frame-%06d.png", frame);
  return dir + name;
}

std::string golden_path(const std::string& name) {
  return std::string(VELQUANTA_SOURCE_DIR) + "/tests/capture/golden/" + name;
}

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

// One frame of each scene against its reference picture, within the tolerance.
void check_references(const std::string& dir) {
  std::string error;
  const bool update = getenv("VELQUANTA_UPDATE_GOLDEN") != nullptr;
  for (const Golden& g : kGoldens) {
    RgbImage frame;
    ASSERT_TRUE(read_png(frame_path(dir, g.frame), frame)) << frame_path(dir, g.frame);
    RgbImage small = half(frame);
    const std::string reference_path = golden_path(std::string(g.scene) + ".png");
    if (update) {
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
}

// One row of golden/frames.csv: the show at a clock value, in a scene.
struct ExactFrame {
  std::string seconds;  // as written, a whole multiple of 0.5
  std::string scene;
  std::string sha256;
};

// The table has the golden table's shape: a header, then three fields a row.
std::vector<ExactFrame> read_exact_frames(const std::string& path) {
  std::vector<ExactFrame> rows;
  for (const GoldenHash& row : read_golden_table(path)) rows.push_back({row.what, row.name, row.sha256});
  return rows;
}

// The frames of golden/frames.csv against their hashes, byte for byte.
void check_exact_frames(const std::string& dir) {
  const std::string table_path = golden_path("frames.csv");
  std::vector<ExactFrame> table = read_exact_frames(table_path);
  ASSERT_FALSE(table.empty()) << "cannot read " << table_path;
  std::set<std::string> scenes;
  for (const ExactFrame& row : table) scenes.insert(row.scene);
  for (const Golden& g : kGoldens) EXPECT_EQ(scenes.count(g.scene), 1u) << g.scene << " has no frame in " << table_path;

  for (ExactFrame& row : table) {
    const double seconds = atof(row.seconds.c_str());
    ASSERT_EQ(std::fmod(seconds * 2, 1.0), 0.0) << row.seconds << " s is not a frame of the capture";
    RgbImage frame;
    const std::string path = frame_path(dir, static_cast<int>(seconds * 2));
    ASSERT_TRUE(read_png(path, frame)) << path;
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);
    const std::string now = sha256_hex(frame.rgb);
    if (getenv("VELQUANTA_UPDATE_GOLDEN")) row.sha256 = now;
    EXPECT_EQ(now, row.sha256) << "the " << row.scene << " scene at " << row.seconds << " s";
  }
  if (getenv("VELQUANTA_UPDATE_GOLDEN")) {
    std::ofstream out(table_path);
    out << "seconds,scene,sha256\n";
    for (const ExactFrame& row : table) out << row.seconds << "," << row.scene << "," << row.sha256 << "\n";
    ASSERT_TRUE(out.flush()) << "cannot write " << table_path;
  }
}

TEST(GoldenFrames, EverySceneAsOnDebian12) {
  const std::string dir = capture_frames();
  if (!HasFailure()) {
    check_references(dir);
    check_exact_frames(dir);
  }
  shell_output("rm -rf '" + dir + "'");
}

}  // namespace
