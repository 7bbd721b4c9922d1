// The procedural textures: draws per routine, generator states after the assembly, and known texels.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/rng.h"
#include "render/renderer.h"
#include "render/textures.h"

using namespace dm;

namespace {
// How many draws took the texture generator from one state to the other.
int drawsBetween(uint32_t from, uint32_t to) {
  int n = 0;
  while (from != to && n < 100000) {
    from = from * 1664525u + 1013904223u;
    n++;
  }
  return n;
}

std::array<int, 4> texel(const Texture& t, int x, int y) {
  const uint8_t* p = t.data() + (y * 64 + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}
}  // namespace

// In the order of the boot assembly, continuing the one generator, as the game paints them.
TEST(Textures, DrawCountsAndTopLeftTexelsInBootOrder) {
  struct Case {
    const char* name;
    std::function<Texture(Rnd&)> paint;
    int draws;
    std::array<int, 4> topLeft;  // alpha 0 means not checked
  } cases[] = {
      {"brick", texBrick, 4136, {174, 72, 54, 255}},
      {"door", texDoor, 6430, {74, 50, 28, 255}},
      {"exit shut", [](Rnd& r) { return texExit(r, false); }, 9048, {0, 0, 0, 0}},
      {"chalkboard", texBoard, 7852, {0, 0, 0, 0}},
      {"lockers", texLocker, 8234, {30, 34, 40, 255}},
      {"exit open", [](Rnd& r) { return texExit(r, true); }, 9048, {0, 0, 0, 0}},
      {"panel wall", texPanelWall, 4096, {0, 0, 0, 0}},
      {"steel door", texMetalDoor, 6001, {0, 0, 0, 0}},
      {"hall floor", texHallFloor, 8192, {53, 55, 51, 255}},
      {"wood floor", texWoodFloor, 4104, {60, 40, 24, 255}},
      {"carpet", texCarpet, 4096, {0, 0, 0, 0}},
      {"ceiling", texCeiling, 7696, {0, 0, 0, 0}},
      {"drop ceiling", texTileCeiling, 7080, {130, 132, 136, 255}},
      {"moon", texMoon, 4117, {0, 0, 0, 0}},
      {"missing", [](Rnd&) { return texMissing(); }, 0, {4, 4, 4, 255}},
  };
  Rnd r;
  for (const Case& c : cases) {
    const uint32_t before = r.seed;
    const Texture t = c.paint(r);
    EXPECT_EQ(drawsBetween(before, r.seed), c.draws) << c.name;
    if (c.topLeft[3]) EXPECT_EQ(texel(t, 0, 0), c.topLeft) << c.name;
    for (int i = 0; i < 4096; i++) ASSERT_EQ(t[i * 4 + 3], 255) << c.name << " texel " << i << " unpainted";
  }
}

TEST(Textures, AssemblyLeavesTheGeneratorWhereTheFarlandsExpectIt) {
  Rnd r;
  r.seed = 20261009;
  texBrick(r);
  EXPECT_EQ(r.seed, 3599264633u);
  Rnd h;
  Renderer R;
  bootTextures(R, h);
  EXPECT_EQ(h.seed, 1868085512u);
  moonTextures(R, h);
  EXPECT_EQ(h.seed, 4118218747u);
  EXPECT_EQ(R.WALLTEX[1].size(), size_t(LV * TEXN));
  EXPECT_TRUE(R.WALLTEX[0].empty());
  EXPECT_EQ(R.FLOORS.size(), size_t(3 * LV * TEXN));
  EXPECT_EQ(R.CEILS.size(), size_t(2 * LV * TEXN));
  // The missing texture glows: even at level 0 it keeps its magenta.
  EXPECT_EQ(R.MISSTEX[16], 0xFF000000u | (214u << 16) | 255u);
}

TEST(Textures, PaintingWrapsAtTheEdges) {
  struct Case {
    double x, y;
    int cx, cy;
  } cases[] = {{64, 3, 0, 3}, {-1, 3, 63, 3}, {5.9, -0.5, 5, 0}, {130.2, 65, 2, 1}};
  for (const Case& c : cases) {
    Texture t{};
    px(t, c.x, c.y, 10, 20, 30);
    EXPECT_EQ(texel(t, c.cx, c.cy), (std::array<int, 4>{10, 20, 30, 255})) << c.x << "," << c.y;
  }
  Texture t{};
  px(t, 0, 0, 300, -4, 2.5);  // clamped, and a half rounds to even
  EXPECT_EQ(texel(t, 0, 0), (std::array<int, 4>{255, 0, 2, 255}));
}

TEST(Textures, ExitSignLettersAndColours) {
  Rnd r;
  const Texture shut = texExit(r, false);
  const Texture open = texExit(r, true);
  EXPECT_EQ(texel(shut, 20, 4), (std::array<int, 4>{255, 255, 255, 255})) << "top-left of the E";
  EXPECT_EQ(texel(shut, 21, 5), (std::array<int, 4>{235, 40, 34, 255})) << "sign face inside the E";
  EXPECT_EQ(texel(open, 21, 5), (std::array<int, 4>{40, 235, 90, 255}));
  EXPECT_EQ(texel(open, 17, 2), (std::array<int, 4>{20, 20, 20, 255})) << "sign box";
}

// Every texel of every baked surface read back through its indexed set, at every level: walls column by column,
// floors and ceilings row by row; texels that share all their levels share one palette entry.
TEST(Textures, IndexedSetsGiveBackEveryBakedTexel) {
  Rnd h;
  Renderer R;
  bootTextures(R, h);
  auto check = [](const TexSet& set, const std::vector<const uint32_t*>& baked, bool byColumn) {
    ASSERT_EQ(set.idx.size(), baked.size() * TEXN);
    ASSERT_EQ(set.pal.size(), size_t(LV) * set.stride);
    size_t bad = 0;
    for (size_t t = 0; t < baked.size(); t++)
      for (int i = 0; i < TEXN; i++) {
        const uint16_t k = set.idx[t * TEXN + (byColumn ? (i & 63) * 64 + (i >> 6) : i)];
        for (int lv = 0; lv < LV; lv++) bad += set.pal[size_t(lv) * set.stride + k] != baked[t][lv * TEXN + i];
      }
    EXPECT_EQ(bad, 0u);
  };
  auto walls = [&R] {
    return std::vector<const uint32_t*>{R.WALLTEX[1].data(), R.WALLTEX[2].data(), R.WALLTEX[3].data(),
                                        R.WALLTEX[4].data(), R.WALLTEX[5].data(), R.WALLTEX[6].data(),
                                        R.WALLX.data(), R.DOORX.data()};
  };
  check(R.wallSet, walls(), true);
  check(R.flatSet, {R.CEILS.data(), R.CEILS.data() + LV * TEXN, R.FLOORS.data(), R.FLOORS.data() + LV * TEXN,
                    R.FLOORS.data() + 2 * LV * TEXN}, false);
  // The school's painted surfaces have few distinct texels; that is what keeps a frame's surfaces in the cache.
  EXPECT_LT(R.wallSet.stride, 8u * 256);
  EXPECT_LT(R.flatSet.stride, 5u * 256);
  // A texture whose every texel differs at some level still fits: the set only grows.
  for (int i = 0; i < TEXN; i++) R.WALLX[size_t(LVM) * TEXN + i] = 0xFF000000u | uint32_t(i);
  indexTextures(R);
  check(R.wallSet, walls(), true);
  EXPECT_GE(R.wallSet.stride, uint32_t(TEXN));
}
