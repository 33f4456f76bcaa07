// The seven pictures as data: sizes, layouts, the zeros that belong to no
// triangle, the range each fills, and that every drawn triangle has area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "art.h"

namespace {

// What each picture's layout is meant to be, and the zeros after its last
// triangle. Its counts and range come from the art table.
struct AssetCase {
  const char* name;
  const art_asset* art;
  int per;       // floats a triangle
  int trailing;  // zero floats after the last triangle
};

const AssetCase cases[] = {
    {"intro", &art_assets[0], 6, 0},     {"title", &art_assets[1], 6, 4},     {"credits", &art_assets[2], 6, 0},
    {"portrait1", &art_assets[3], 6, 0}, {"portrait2", &art_assets[4], 6, 0}, {"portrait3", &art_assets[5], 9, 1},
    {"logo", &art_assets[6], 6, 0},
};

// x and y of vertex v of triangle t, in either layout.
double vx(const AssetCase& a, int t, int v) { return a.art->data[t * a.per + v * (a.per / 3)]; }
double vy(const AssetCase& a, int t, int v) { return a.art->data[t * a.per + v * (a.per / 3) + 1]; }

// A case prints, and names its tests, by the picture's short name.
void PrintTo(const AssetCase& a, std::ostream* os) { *os << a.name; }

class Asset : public ::testing::TestWithParam<AssetCase> {};

TEST_P(Asset, StoresItsTrianglesAndTrailingZeros) {
  const AssetCase& a = GetParam();
  EXPECT_STREQ(a.art->name, (std::string("art_") + a.name).c_str());
  EXPECT_EQ(a.art->per_triangle, a.per);
  EXPECT_EQ(a.art->floats, a.art->stored * a.per + a.trailing);
  for (int i = 0; i < a.trailing; ++i) EXPECT_EQ(a.art->data[a.art->stored * a.per + i], 0.0f) << i;
  for (int i = 0; i < a.art->floats; ++i) ASSERT_TRUE(std::isfinite(a.art->data[i])) << i;
}

TEST_P(Asset, FillsItsRange) {
  const AssetCase& a = GetParam();
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (int t = 0; t < a.art->drawn; ++t)
    for (int v = 0; v < 3; ++v) {
      x0 = std::min(x0, vx(a, t, v));
      x1 = std::max(x1, vx(a, t, v));
      y0 = std::min(y0, vy(a, t, v));
      y1 = std::max(y1, vy(a, t, v));
    }
  const double* r = a.art->range;
  EXPECT_GE(x0, r[0]);
  EXPECT_LE(x1, r[1]);
  EXPECT_GE(y0, r[2]);
  EXPECT_LE(y1, r[3]);
  EXPECT_GE(x1 - x0, 0.9 * (r[1] - r[0]));
  EXPECT_GE(y1 - y0, 0.9 * (r[3] - r[2]));
}

TEST_P(Asset, DrawnTrianglesHaveArea) {
  const AssetCase& a = GetParam();
  for (int t = 0; t < a.art->drawn; ++t) {
    const double area = (vx(a, t, 1) - vx(a, t, 0)) * (vy(a, t, 2) - vy(a, t, 0)) -
                        (vx(a, t, 2) - vx(a, t, 0)) * (vy(a, t, 1) - vy(a, t, 0));
    EXPECT_NE(area, 0.0) << "triangle " << t;
  }
}

// A picture is not a scattering of specks: its triangles cover a fair share
// of its range, and no triangle is a long sliver across it.
TEST_P(Asset, TrianglesFormAPicture) {
  const AssetCase& a = GetParam();
  double covered = 0;
  const double* r = a.art->range;
  const double diag = std::hypot(r[1] - r[0], r[3] - r[2]);
  for (int t = 0; t < a.art->drawn; ++t) {
    covered += 0.5 * std::fabs((vx(a, t, 1) - vx(a, t, 0)) * (vy(a, t, 2) - vy(a, t, 0)) -
                               (vx(a, t, 2) - vx(a, t, 0)) * (vy(a, t, 1) - vy(a, t, 0)));
    for (int v = 0; v < 3; ++v)
      EXPECT_LT(std::hypot(vx(a, t, v) - vx(a, t, (v + 1) % 3), vy(a, t, v) - vy(a, t, (v + 1) % 3)), 0.75 * diag)
          << "triangle " << t;
  }
  const double range = (r[1] - r[0]) * (r[3] - r[2]);
  EXPECT_GT(covered, 0.1 * range);
  EXPECT_LT(covered, 0.9 * range);
}

INSTANTIATE_TEST_SUITE_P(Art, Asset, ::testing::ValuesIn(cases), ::testing::PrintToStringParamName());

TEST(Art, LogoEndsWithItsZeroTriangle) {
  EXPECT_EQ(ART_LOGO_DRAWN, ART_LOGO_TRIANGLES - 1);
  for (int i = ART_LOGO_DRAWN * 6; i < ART_LOGO_TRIANGLES * 6; ++i) EXPECT_EQ(art_logo[i], 0.0f) << i;
}

TEST(Art, SpatialPortraitCarriesZeroDepth) {
  int zero = 0;
  for (int v = 0; v < ART_PORTRAIT3_TRIANGLES * 3; ++v)
    if (art_portrait3[v * 3 + 2] == 0.0f) ++zero;
  EXPECT_GE(zero, ART_PORTRAIT3_TRIANGLES * 3 * 9 / 10);
}

}  // namespace
