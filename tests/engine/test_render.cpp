// The raycast frame over coded textures and sprites, whose every texel names its surface, level, row and column.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"
#include "recording_port.h"
#include "play/view.h"
#include "render/raycast.h"
#include "render/tables.h"
#include "render/textures.h"

using namespace dm;

namespace {

constexpr double EAST = 0, SOUTH = M_PI / 2, NORTH = -M_PI / 2;
enum Surface { BRICK = 1, DOOR = 2, EXIT_SHUT = 3, BOARD = 4, LOCKERS = 5, EXIT_OPEN = 6, PANEL = 7, STEEL = 8,
               FLOOR0 = 9, CEIL0 = 12 };
constexpr int SPRITE0 = 32;  // sprite s is coded as surface SPRITE0 + s

uint32_t code(int surface, int lv, int ty, int tx) {
  return 0xFF000000u | uint32_t(surface) << 18 | uint32_t(lv) << 12 | uint32_t(ty & 63) << 6 | uint32_t(tx & 63);
}
struct Texel {
  int surface, lv, ty, tx;
};
Texel decode(uint32_t p) { return {int(p >> 18 & 63), int(p >> 12 & 63), int(p >> 6 & 63), int(p & 63)}; }

std::vector<uint32_t> coded(int surface, int blocks = 1) {
  std::vector<uint32_t> t(size_t(blocks) * LV * TEXN);
  for (int b = 0; b < blocks; b++)
    for (int lv = 0; lv < LV; lv++)
      for (int i = 0; i < TEXN; i++) t[size_t(b) * LV * TEXN + lv * TEXN + i] = code(surface + b, lv, i >> 6, i & 63);
  return t;
}

struct Scene : ::testing::Test {
  Game g;
  RecordingPort port;
  void SetUp() override {
    g.port = &port;
    boot(g, 1920, 1080);
    setRes(g.R, 0);
    showMenu(g);
    g.state = S_PLAY;
    for (int k = 1; k <= 6; k++) g.R.WALLTEX[k] = coded(k);
    g.R.WALLX = coded(PANEL);
    g.R.DOORX = coded(STEEL);
    g.R.FLOORS = coded(FLOOR0, 3);
    g.R.CEILS = coded(CEIL0, 2);
    indexTextures(g.R);
    for (int s = 0; s < SP_COUNT; s++) {
      Sprite& sp = g.R.SPR[s];
      sp.w = 16, sp.h = 32;
      sp.data.assign(size_t(16) * 32 * LV, 0);
      for (int lv = 0; lv < LV; lv++)
        for (int i = 0; i < 16 * 32; i++) sp.data[lv * 16 * 32 + i] = code(SPRITE0 + s, lv, i / 16, i % 16);
    }
  }
  void look(const char* map, double x, double y, double a) {
    if (g.W.name != map) {
      applyDifficulty(g, map);
      reset(g);
    }
    g.P.x = x, g.P.y = y, g.P.a = a;
    for (Entity& e : g.ents) e.x = e.y = 1.5;  // out of sight, in the corner wall
    g.run.rusts.clear();
    g.run.items.clear();
    drawFrame(g);
  }
  int mid() const { return g.R.RW / 2; }
  int hz() const { return g.R.RH / 2; }
  Texel at(int x, int y) const { return decode(g.R.SRC[size_t(y) * g.R.RW + x]); }
};

}  // namespace

TEST_F(Scene, SlidingDoorCoversItsHigherPart) {
  const int d = 11 * 41 + 16;  // an other room's door, walked through along x
  struct Case {
    float open;
    int surface320, tx320;
    double zb319;
  } cases[] = {{0, STEEL, 32, 1.0}, {0.5f, STEEL, 0, 4.5}, {1, PANEL, -1, 4.5}};
  for (const Case& c : cases) {
    g.W.doorOpen[d] = c.open;
    look("normal", 15.5, 11.5, EAST);
    const Texel t = at(mid(), hz());
    EXPECT_EQ(t.surface, c.surface320) << c.open;
    if (c.tx320 >= 0) EXPECT_EQ(t.tx, c.tx320) << c.open;
    EXPECT_NEAR(g.R.ZB[mid() - 1], c.zb319, 1e-3) << c.open;
    EXPECT_EQ(g.R.frames > 0, true);
  }
}

TEST_F(Scene, WallTexturesDependOnTheSideSeen) {
  struct Case {
    double x, y, a;
    int surface;
  } cases[] = {
      {3.5, 15.5, NORTH, BRICK},     // hallway brick
      {4.5, 15.5, SOUTH, LOCKERS},   // lockers from the hallway
      {18.5, 10.5, EAST, PANEL},     // the same kind of brick, seen from inside an other room
      {11.5, 2.5, NORTH, BOARD},     // chalkboard over a classroom
      {16.5, 5.5, NORTH, STEEL},     // an other room's door
      {11.5, 5.5, NORTH, DOOR},      // a classroom door
  };
  for (const Case& c : cases) {
    look("normal", c.x, c.y, c.a);
    EXPECT_EQ(at(mid(), hz()).surface, c.surface) << c.x << "," << c.y;
  }
}

TEST_F(Scene, ExitGlowsOutOfTheDark) {
  for (bool open : {false, true}) {
    g.run.exitOpen = open;
    look("normal", 38.5, 15.5, EAST);
    const Texel t = at(mid(), hz());
    const int base = g.R.AMB[12];  // 1.5 tiles away, flashlight off
    EXPECT_EQ(t.surface, open ? EXIT_OPEN : EXIT_SHUT);
    EXPECT_EQ(t.lv, base + (open ? 10 : 5)) << open;
  }
  g.run.exitOpen = false;
}

TEST_F(Scene, FlashlightAddsItsConeAndAmbientFadesWithDistance) {
  look("normal", 3.5, 15.5, NORTH);  // brick half a tile away
  const int dark = at(mid(), hz()).lv;
  EXPECT_EQ(dark, 7);
  g.run.lightOn = true;
  look("normal", 3.5, 15.5, NORTH);
  EXPECT_EQ(at(mid(), hz()).lv, LVM);
  g.run.lightOn = false;
  look("normal", 4.5, 15.5, EAST);  // down the long hallway: the far exit has ambient 2 and its glow of 5
  EXPECT_EQ(at(mid(), hz()).surface, EXIT_SHUT);
  EXPECT_EQ(at(mid(), hz()).lv, 2 + 5);
}

TEST_F(Scene, HardFogCutsRaysAndSwallowsRows) {
  look("hard", 3.5, 16.5, EAST);  // 28 tiles of hallway ahead
  EXPECT_FLOAT_EQ(g.R.ZB[mid()], 1000);
  EXPECT_EQ(g.R.SRC[size_t(hz() - 1) * g.R.RW + mid()], BLACK);
  for (int y = hz() - g.R.KFOG + 1; y < hz() + g.R.KFOG - 1; y++)
    if (y != hz() - 1) EXPECT_EQ(g.R.SRC[size_t(y) * g.R.RW + mid()], FOG_BLACK) << y;
  look("hard", 3.5, 16.5, NORTH);  // lockers half a tile away are drawn
  EXPECT_EQ(at(mid(), hz()).surface, LOCKERS);
}

TEST_F(Scene, BillboardsFarToNearWithStableTies) {
  look("normal", 4.5, 15.5, EAST);
  Rust r;
  r.x = 7.5, r.y = 15.5;
  g.run.rusts = {r};
  g.ents[0].x = 10.5, g.ents[0].y = 15.5;  // behind the rust
  drawFrame(g);
  const int y = hz() + int(g.R.RH / 3.0 * 0.5 - 0.24 * g.R.RH / 3.0) - 2;
  EXPECT_EQ(at(mid(), y).surface, SPRITE0 + SP_RUST);
  // The same depth: the entity is added later, so it is drawn over the rust.
  g.ents[0].x = 7.5;
  drawFrame(g);
  EXPECT_EQ(at(mid(), y).surface, SPRITE0 + SP_ENTA);
  // Too close, or behind the camera: not drawn.
  g.ents[0].x = 4.6;
  g.run.rusts[0].x = 2.5;
  drawFrame(g);
  EXPECT_EQ(g.R.order.size(), 0u);
}

TEST_F(Scene, XrayShowsHuntersAndRustThroughWalls) {
  look("normal", 10.5, 15.5, NORTH);  // brick half a tile away
  g.ents[0].x = 10.5, g.ents[0].y = 12.5;
  Rust r;
  r.x = 10.5, r.y = 13.5;
  g.run.rusts = {r};
  drawFrame(g);
  EXPECT_EQ(at(mid(), hz()).surface, BRICK);
  g.run.xrayT = 5;
  drawFrame(g);
  int ent = 0, rust = 0;
  for (int y = 0; y < g.R.RH; y++) {
    const uint32_t p = g.R.SRC[size_t(y) * g.R.RW + mid()];
    ent += p == XR_ENT;
    rust += p == XR_RUST;
  }
  EXPECT_GT(ent, 10);
  EXPECT_GT(rust, 5);
  g.run.xrayT = 0;
}

TEST_F(Scene, FogHidesItemsButNotXrayedHunters) {
  look("hard", 3.5, 16.5, EAST);
  Item it;
  it.type = IT_COIL;
  it.x = 9.1, it.y = 16.5;  // 5.6 tiles away
  g.run.items = {it};
  g.ents[0].x = 11.5, g.ents[0].y = 16.5;
  g.run.xrayT = 3;
  drawFrame(g);
  bool coil = false, ent = false;
  for (int y = 0; y < g.R.RH; y++)
    for (int x = mid() - 20; x < mid() + 20; x++) {
      const Texel t = at(x, y);
      coil |= t.surface == SPRITE0 + SP_COIL;
      if (t.surface == SPRITE0 + SP_ENTA) {
        ent = true;
        EXPECT_GE(t.lv, 12);
      }
    }
  EXPECT_FALSE(coil);
  EXPECT_TRUE(ent);
  g.run.xrayT = 0;
}

TEST_F(Scene, NameTagsOnlyForVisibleOtherPlayers) {
  g.NET.run = true;
  PlayerRec other;
  other.id = "c2";
  other.name = "ANNA";
  other.x = 9.5, other.y = 15.5;
  g.PLAYERS.push_back(other);
  look("normal", 4.5, 15.5, EAST);
  ASSERT_EQ(g.R.TAGS.size(), 1u);
  EXPECT_EQ(g.R.TAGS[0].player, 1);
  EXPECT_NEAR(g.R.TAGS[0].d, 5, 1e-9);
  // Placed on the finished frame: straight ahead stays on the middle column, and the lens lifts the head.
  double x, y;
  unFish(g.R, mid(), hz() + 0.5 * g.R.RH / 5 - 0.9 * g.R.RH / 5 - 3, x, y);
  EXPECT_DOUBLE_EQ(g.R.TAGS[0].x, mid());
  EXPECT_NEAR(g.R.TAGS[0].y, y, 1e-9);
  EXPECT_LT(g.R.TAGS[0].y, hz() + 0.5 * g.R.RH / 5 - 0.9 * g.R.RH / 5 - 3);
  g.PLAYERS[1].x = 10.5, g.PLAYERS[1].y = 13.5;  // behind the hallway's wall
  look("normal", 10.5, 15.5, NORTH);
  EXPECT_TRUE(g.R.TAGS.empty());
}

TEST_F(Scene, NauseaKeepsTheFrameWhole) {
  g.run.spoilK = 1;
  g.clock = 0.7;
  look("normal", 4.5, 15.5, EAST);
  for (uint32_t p : g.R.FB) ASSERT_EQ(p >> 24, 0xFFu);
  // The colour matrix moves colours: the frame differs from the plain lens pass.
  size_t moved = 0;
  for (size_t i = 0; i < g.R.FB.size(); i++) moved += g.R.FB[i] != g.R.SRC[g.R.FISH[i]];
  EXPECT_GT(moved, g.R.FB.size() / 2);
}

TEST_F(Scene, LensCopiesThroughItsTable) {
  look("normal", 4.5, 15.5, EAST);
  for (size_t i = 0; i < g.R.FB.size(); i += 97) ASSERT_EQ(g.R.FB[i], g.R.SRC[g.R.FISH[i]]);
}

TEST_F(Scene, BillboardLightFloorsInTheDark) {
  // Flashlight off, down the long hallway: each object alone in the middle of the view.
  enum Kind { RUST, COIL, ENEMY };
  struct Case {
    Kind kind;
    double d;
    int surface, level;
  } cases[] = {{RUST, 3, SPRITE0 + SP_RUST, 13},
               {COIL, 3, SPRITE0 + SP_COIL, 11},
               {ENEMY, 5, SPRITE0 + SP_ENTA, 8},
               {ENEMY, 10, SPRITE0 + SP_ENTA, 4}};
  for (const Case& c : cases) {
    look("normal", 4.5, 15.5, EAST);
    const double x = 4.5 + c.d, y = 15.5;
    if (c.kind == RUST) {
      Rust r;
      r.x = x, r.y = y;
      g.run.rusts = {r};
    } else if (c.kind == COIL) {
      Item it;
      it.type = IT_COIL;
      it.x = x, it.y = y;
      g.run.items = {it};
    } else {
      g.ents[0].x = x, g.ents[0].y = y;
    }
    drawFrame(g);
    int seen = 0;
    for (int row = 0; row < g.R.RH; row++) {
      const Texel t = at(mid(), row);
      if (t.surface != c.surface) continue;
      seen++;
      EXPECT_EQ(t.lv, c.level) << c.surface << " at " << c.d;
    }
    EXPECT_GT(seen, 0) << c.surface << " at " << c.d;
    g.run.items.clear();
  }
}
