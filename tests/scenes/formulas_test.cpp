// The scenes' own formulas, each against a table of clock values and what it
// must give there, so that a wrong formula names itself before any golden
// frame moves. The expected values were worked out apart from the code, in
// double from the float clocks and sync values, as the scenes must.
#include <gtest/gtest.h>

#include <cmath>

#include "beat.h"
#include "clocks.h"
#include "scene_content.h"
#include "scene_frame.h"
#include "turtle.h"

namespace {

struct Sync {
  float td, strings, basari, snare, melodia, bauns;
};

void set(const Sync& s) {
  timedelta = s.td;
  stringsEnv = s.strings;
  basariEnv = s.basari;
  snareEnv = s.snare;
  melodiaEnv = s.melodia;
  bauns = s.bauns;
}

// The divisor the run writes before each symbol, or the state's own 4.
void divisor_of(const turtle_run& run) { p.divisor = run.divisor != TURTLE_NONE ? run.divisor : 4.0f; }

const Sync kQuiet = {33.25f, 0, 0, 0, 0, 0};
const Sync kBusy = {33.25f, 0.3f, 0.6f, 0.7f, 0.45f, 0.004f};

TEST(SceneFormulas, TurnAngles) {
  const struct {
    const char* scene;
    const turtle_run* run;
    Sync sync;
    double minus, plus;
  } cases[] = {
      {"First tree, no beat", &first_tree_run, kQuiet, 90.0, 90.0},
      {"First tree", &first_tree_run, kBusy, 90.0, 90.09009009437342},
      {"Second tree", &second_tree_run, kBusy, 90.00800000037998, 90.00800000037998},
      {"Third tree, silent", &third_tree_run, kQuiet, 24.0, 24.0},
      {"Third tree", &third_tree_run, kBusy, 24.27000000357628, 24.420000009536743},
      {"Fourth tree", &fourth_tree_run, {115.5f, 0.3f, 0.6f, 0.7f, 0.45f, 0}, 45.2326081010589, 45.253469929960445},
      {"Finale, silent", &finale_run, kQuiet, 120.0, 120.0},
      {"Finale", &finale_run, kBusy, 120.27000000357629, 120.42000000953675},
  };
  for (const auto& c : cases) {
    set(c.sync);
    divisor_of(*c.run);
    EXPECT_DOUBLE_EQ(c.run->minus_turn(0), c.minus) << c.scene;
    EXPECT_DOUBLE_EQ(c.run->plus_turn(0), c.plus) << c.scene;
  }
  p.divisor = 4.0f;
}

TEST(SceneFormulas, SymbolColours) {
  const struct {
    const char* scene;
    const turtle_run* run;
    Sync sync;
    int i;
    double rgb[3];
  } cases[] = {
      {"First tree", &first_tree_run, kBusy, 700, {1.6648488199525708, 0.6160000002384186, 13.884710798438228}},
      {"Second tree", &second_tree_run, {80.5f, 0.3f, 0.6f, 0.7f, 0.45f, 0}, 700,
       {0.007759243246733775, 0.001079621671050603, 0.00047485816118172355}},
      {"Third tree", &third_tree_run, {104.0f, 0.3f, 0.6f, 0.7f, 0.45f, 0}, 900,
       {0.9218911845519054, 0.6760000002384186, 16.418047935681663}},
      {"Fourth tree", &fourth_tree_run, {115.5f, 0.3f, 0.6f, 0.7f, 0.45f, 0}, 5000,
       {-0.25888246153061445, 1.9030000001192091, 90.654710753787}},
      {"Finale", &finale_run, {158.75f, 0.3f, 0.6f, 0.7f, 0.45f, 0}, 321,
       {-0.8115029914341899, 0.5023000002384186, 11.771740860786252}},
  };
  for (const auto& c : cases) {
    set(c.sync);
    double rgb[3];
    c.run->color(c.i, rgb);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], c.rgb[k], 1e-12) << c.scene << " channel " << k;
  }
}

// The one ground that pulses: the First tree's red with the hi-hat, its
// green with the snare.
TEST(SceneFormulas, FirstTreeGround) {
  const struct {
    float basari, snare;
    rgba clear;
  } cases[] = {{0, 0, {0.3f, 0.2f, 0.8f, 1}}, {1, 1, {0.5f, 1.0f, 0.8f, 1}}, {0.25f, 0.5f, {0.35f, 0.6f, 0.8f, 1}}};
  for (const auto& c : cases) {
    set({30.0f, 0, c.basari, c.snare, 0, 0});
    const rgba got = scene_table[1].scene_clear();
    EXPECT_FLOAT_EQ(got.r, c.clear.r) << c.basari;
    EXPECT_FLOAT_EQ(got.g, c.clear.g) << c.snare;
    EXPECT_EQ(got.b, c.clear.b);
    EXPECT_EQ(got.a, c.clear.a);
  }
}

TEST(SceneFormulas, TitleZoom) {
  const struct {
    double td, zoom;
  } cases[] = {{60.0, 0.0}, {68.796604, 0.0}, {70.796604, 2.0}, {71.5, 2.703395999999998}};
  for (const auto& c : cases) EXPECT_NEAR(title_zoom(c.td), c.zoom, 1e-12) << c.td;
}

TEST(SceneFormulas, SecondTreeTilt) {
  const struct {
    double td;
    float tilt;
  } cases[] = {{80.0, 0.0f}, {85.4, 0.0f}, {90.0, 4.501698017120361f}, {95.498302, 10.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(second_tree_tilt(c.td), c.tilt) << c.td;
}

TEST(SceneFormulas, FourthTreeGridPoints) {
  const struct {
    int r, c;
    double td;
    grid_point point;
  } cases[] = {
      // The first point of every frame: size 0, which GL rejects.
      {0, 0, 115.0, {0.0f, 0.15000000596046448f, 0.0f, 0.1f, -0.8999999761581421f, -0.8999999761581421f}},
      {5, 5, 115.0, {19.54055404663086f, 0.08708983659744263f, -0.0762418583035469f, 0.1f, 0.1f, 0.1f}},
      {9, 3, 120.0, {22.13014793395996f, -0.019194552674889565f, -0.14714042842388153f, 0.1f, -0.3f, 0.9f}},
  };
  for (const auto& c : cases) {
    const grid_point got = fourth_tree_grid_point(c.r, c.c, c.td);
    EXPECT_FLOAT_EQ(got.size, c.point.size) << c.r << ", " << c.c;
    EXPECT_FLOAT_EQ(got.r, c.point.r) << c.r << ", " << c.c;
    EXPECT_FLOAT_EQ(got.g, c.point.g) << c.r << ", " << c.c;
    EXPECT_FLOAT_EQ(got.b, c.point.b) << c.r << ", " << c.c;
    EXPECT_FLOAT_EQ(got.x, c.point.x) << c.r << ", " << c.c;
    EXPECT_FLOAT_EQ(got.y, c.point.y) << c.r << ", " << c.c;
  }
}

TEST(SceneFormulas, CreditsSecondSphere) {
  const struct {
    double td;
    float turn;
  } cases[] = {{0.0, 0.0f}, {5 * M_PI, 180.0f}, {140.0, 178.309326171875f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(credits_sphere_turn(c.td), c.turn) << c.td;
  // Only the second sphere has a radius; it is drawn under both turns.
  EXPECT_EQ(credits_sphere_radius(0), 0.0);
  EXPECT_EQ(credits_sphere_radius(1), 1.19);
}

}  // namespace
