// What the bridge lets through from the page: points and cells on the map, pixel counts that fit, usable steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/game.h"
#include "platform/guard.h"

using namespace dm;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
}  // namespace

TEST(Guard, PointsAndCellsOnTheMap) {
  World w;
  ASSERT_TRUE(loadMap(w, "end"));  // 72 x 5
  struct Case {
    double x, y;
    bool on;
  } points[] = {{0, 0, true},   {71.99, 4.99, true}, {72, 2, false}, {-0.01, 2, false}, {3, 5, false},
                {NaN, 2, false}, {2, INF, false},    {-INF, 0, false}, {1e300, 1, false}};
  for (const Case& c : points) EXPECT_EQ(onMap(w, c.x, c.y), c.on) << c.x << "," << c.y;
  struct Cell {
    int cell;
    bool on;
  } cells[] = {{0, true}, {72 * 5 - 1, true}, {72 * 5, false}, {-1, false}, {std::numeric_limits<int>::max(), false}};
  for (const Cell& c : cells) EXPECT_EQ(cellOnMap(w, c.cell), c.on) << c.cell;
}

TEST(Guard, PixelCountsFitTheBytesAndTheHeap) {
  struct Case {
    int64_t n, bytes;
    bool fits;
  } cases[] = {
      {1, 4, true},           {16, 64, true},  {17, 64, false},  {0, 64, false}, {-1, 64, false},
      {178956971, int64_t(178956971) * 4, false},  // 24 words a pixel would wrap a 32-bit size
      {22369621, int64_t(22369621) * 4, true},     // just under 2 GiB baked
  };
  for (const Case& c : cases) EXPECT_EQ(pixelsFit(c.n, c.bytes), c.fits) << c.n << " in " << c.bytes;
  EXPECT_TRUE(spriteFits(80, 160, 80 * 160 * 4));
  EXPECT_FALSE(spriteFits(80, 160, 80 * 160 * 4 - 1));
  EXPECT_FALSE(spriteFits(0, 160, 1 << 20));
  EXPECT_FALSE(spriteFits(65536, 65536, int64_t(1) << 40)) << "w * h overflows an int";
}

TEST(Guard, StepsThatAreNotTimeCountAsNone) {
  const double cases[][2] = {{0.016, 0.016}, {0, 0}, {-1, 0}, {NaN, 0}, {INF, 0}, {-INF, 0}};
  for (const auto& c : cases) EXPECT_EQ(safeDt(c[0]), c[1]) << c[0];
  // A game stepped with what the page might hand it keeps turning on the title afterwards.
  Game g;
  applyDifficulty(g, "normal");
  reset(g);
  g.state = S_TITLE;
  step(g, safeDt(NaN));
  step(g, 0.5);
  EXPECT_DOUBLE_EQ(g.P.a, 0.06);
}
