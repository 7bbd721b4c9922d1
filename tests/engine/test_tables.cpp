// Posterize, baking, the light and row tables per fog and resolution, the cone and the lens.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"
#include "render/tables.h"

using namespace dm;

namespace {
// Packs a colour as the baked tables hold it: red in the lowest byte, then green and blue, with
// full alpha in the top byte.
uint32_t word(int r, int g, int b) { return 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r); }
// Bakes a single pixel; the result holds one word per light level, which the tests index from 0 to
// 23.
std::vector<uint32_t> bakeOne(int r, int g, int b, int a, int glow = 0) {
  const uint8_t px[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  return bake(px, 1, glow);
}
}  // namespace

TEST(Tables, LightBandsAndPosterize) {
  const LightTables& T = lightTables();
  EXPECT_EQ(T.LIGHT[0], 0.0f);
  EXPECT_NEAR(T.LIGHT[18], 0.9933, 1e-4);
  EXPECT_FLOAT_EQ(T.LIGHT[23], 1.4f);
  const int bands[] = {0, 23, 65, 119, 182, 255};
  for (int i = 0; i < 6; i++) EXPECT_EQ(T.BAND[i], bands[i]);
  // Posterize snaps to the nearest band, ties going down: 44 lies midway between 23 and 65 and
  // stays 23, 150.5 splits 119 from 182, and values past 255 up to 511 still read 255.
  const std::pair<int, int> post[] = {{0, 0}, {11, 0}, {12, 23}, {44, 23}, {45, 65}, {92, 65}, {93, 119},
                                      {150, 119}, {151, 182}, {218, 182}, {219, 255}, {511, 255}};
  for (auto [v, band] : post) EXPECT_EQ(T.POST[v], band) << v;
}

TEST(Tables, BakeRules) {
  // Opaque black, the alpha cut, and the glow floor.
  for (uint32_t w : bakeOne(0, 0, 0, 255)) EXPECT_EQ(w, 0xFF000001u);
  // Alpha below 128 clears the pixel to 0 at every level; 128 is the first alpha that keeps it.
  for (uint32_t w : bakeOne(200, 200, 200, 127)) EXPECT_EQ(w, 0u);
  EXPECT_NE(bakeOne(200, 200, 200, 128)[23], 0u);
  for (uint32_t w : bakeOne(255, 255, 255, 255, 600)) EXPECT_EQ(w, word(255, 242, 214));
  EXPECT_EQ(bakeOne(255, 255, 255, 255)[0], 0xFF000001u) << "no glow: black at level 0";
  // The channels here sum to 599 against a glow of 600, so the pixel stays dark at level 0.
  EXPECT_EQ(bakeOne(200, 200, 199, 255, 600)[0], 0xFF000001u) << "599 is not above the threshold";
  // Mid grey through the levels: the red channel's band per level.
  const auto grey = bakeOne(128, 128, 128, 255);
  for (int l = 0; l < 24; l++) {
    // Expected red band for mid grey: levels 0-3 give 1, as the black words above do, then 23, 65,
    // 119 and 182 as the light rises.
    const int r = l <= 3 ? 1 : l <= 8 ? 23 : l <= 14 ? 65 : l <= 20 ? 119 : 182;
    EXPECT_EQ(int(grey[l] & 255), r) << "level " << l;
  }
  // Only red lands on a band here; green 172 and blue 152 fall between bands.
  EXPECT_EQ(grey[21], word(182, 172, 152));
}

TEST(Tables, LightWithoutAndWithFog) {
  Renderer R;
  buildLight(R, 0);
  const std::pair<double, int> amb[] = {{0, 7}, {0.875, 7}, {1, 6}, {2, 5}, {3, 4}, {4.375, 4}, {4.5, 2}, {29.875, 2}};
  for (auto [d, a] : amb) EXPECT_EQ(R.AMB[int(d * 8)], a) << d;
  EXPECT_FLOAT_EQ(R.FLT[0], 255);
  EXPECT_FLOAT_EQ(R.FLT[36], 146.625f);
  EXPECT_NEAR(R.FLT[64], 70, 0.5);
  EXPECT_NEAR(R.FLT[239], 6.5, 0.1);
  // With fog ending at 5.5 tiles, entry 44 (5.5 × 8) is the first where the flashlight and fog
  // factor reach zero.
  buildLight(R, 5.5);
  EXPECT_EQ(R.AMB[36], 0);
  EXPECT_EQ(R.FLT[44], 0.0f);
  EXPECT_EQ(R.FOGK[44], 0.0f);
  EXPECT_GT(R.FLT[43], 0.0f);
  EXPECT_FLOAT_EQ(R.FOGK[12], 1.0f) << "clear up to 1.5 tiles";
  EXPECT_DOUBLE_EQ(R.FOG_END, 5.5);
}

// The expected KFOG values fit floor(height / (2 × fog)) + 1: at fog 5.5 and height 360, 360 / 11
// = 32.7 gives 33; at fog 9, 360 / 18 = 20 gives 21; no fog gives 1.
TEST(Tables, FogRowPerResolution) {
  struct Case {
    double fog;
    int kfog[4];
  } cases[] = {{0, {1, 1, 1, 1}}, {5.5, {33, 25, 20, 17}}, {9, {21, 16, 13, 11}}};
  for (const Case& c : cases)
    for (int i = 0; i < 4; i++) {
      Game g;
      setRes(g.R, i);
      buildLight(g.R, c.fog);
      buildRows(g.R);
      EXPECT_EQ(g.R.KFOG, c.kfog[i]) << "fog " << c.fog << " height " << RES[i];
      EXPECT_EQ(g.R.ROWA.size(), size_t(2 * RES[i] + 4));
      EXPECT_FLOAT_EQ(g.R.ROWD[0], g.R.ROWD[1]);
      EXPECT_FLOAT_EQ(g.R.ROWD[2], RES[i] / 2.0f);
    }
}

// Height comes from the index (360, 270, 216, 180, out-of-range indexes clamped) and width from
// the window's shape: 16:9 and an empty window give 480 at 270, a square one is held to 360 (4:3)
// and a 3:1 one to 648 (2.4:1).
TEST(Tables, ResolutionFollowsTheWindowShape) {
  struct Case {
    double w, h;
    int idx, RW, RH;
  } cases[] = {{1920, 1080, 0, 640, 360}, {1920, 1080, 1, 480, 270}, {1920, 1080, 2, 384, 216},
               {1920, 1080, 3, 320, 180}, {0, 0, 1, 480, 270},       {800, 800, 1, 360, 270},
               {3000, 1000, 1, 648, 270}, {1920, 1080, 9, 320, 180}, {1920, 1080, -2, 640, 360}};
  for (const Case& c : cases) {
    Game g;
    g.R.winW = c.w;
    g.R.winH = c.h;
    setRes(g.R, c.idx);
    EXPECT_EQ(g.R.RW, c.RW) << c.w << "x" << c.h << " idx " << c.idx;
    EXPECT_EQ(g.R.RH, c.RH);
    EXPECT_EQ(g.R.FB.size(), size_t(c.RW) * c.RH);
    EXPECT_EQ(g.R.ZB.size(), size_t(c.RW));
    EXPECT_DOUBLE_EQ(g.R.PLANE, 0.5 * c.RW / c.RH);
  }
}

TEST(Tables, ConeAndLensAt640) {
  Game g;
  setRes(g.R, 0);
  const Renderer& R = g.R;
  // Decodes a FISH entry, stored as source y × 640 + source x, into a column and row.
  auto fish = [&](int x, int y) {
    const uint32_t s = R.FISH[size_t(y) * 640 + x];
    return std::make_pair(int(s % 640), int(s / 640));
  };
  // The centre maps to itself while the edges are pulled inward: the left edge reads column 12,
  // the top edge row 21.
  EXPECT_EQ(fish(0, 0), std::make_pair(0, 0));
  EXPECT_EQ(fish(0, 180), std::make_pair(12, 180));
  EXPECT_EQ(fish(320, 0), std::make_pair(320, 21));
  EXPECT_EQ(fish(320, 180), std::make_pair(320, 180));
  EXPECT_EQ(R.CONE[180 * 640 + 320], 255);
  EXPECT_EQ(R.CONE[0], 17);
  EXPECT_EQ(R.CONE[180 * 640], 17);
  EXPECT_EQ(R.CONE[size_t(359) * 640 + 639], 17);
  double x, y;
  unFish(R, 320, 180, x, y);
  EXPECT_DOUBLE_EQ(x, 320);
  EXPECT_DOUBLE_EQ(y, 180);
  // unFish inverts the lens: the source pixel (12, 180) shows at about (0, 180).
  unFish(R, 12.5, 180.5, x, y);
  EXPECT_NEAR(x, 0.5, 1.0);
  EXPECT_NEAR(y, 180.5, 0.5);
  // SEEN_COS widens half the horizontal view angle, atan(PLANE), by 5 degrees; the fresh Game
  // below is checked without setRes.
  EXPECT_NEAR(R.SEEN_COS, std::cos(std::atan(R.PLANE) + 5 * M_PI / 180), 1e-12);
  Game fresh;
  EXPECT_NEAR(fresh.R.SEEN_COS, std::cos(47 * M_PI / 180), 1e-12);
  EXPECT_NEAR(fresh.R.VIS_COS, std::cos(53 * M_PI / 180), 1e-12);
}
