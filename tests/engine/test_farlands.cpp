// The Farlands: the way in, the moon's generation, walking on it, the crash, and its frame over coded textures.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"
#include "farlands/farlands.h"
#include "farlands/moon.h"
#include "farlands/render_moon.h"
#include "play/controls.h"
#include "play/update.h"
#include "play/view.h"
#include "render/raycast.h"
#include "render/tables.h"
#include "render/textures.h"
#include "recording_port.h"

using namespace dm;

namespace {
// Twenty updates of this step make one simulated second; the stamina case relies on that to expect
// exactly RUN tiles of travel.
constexpr double DT = 0.05;
constexpr double DEG = M_PI / 180;
// Moon grids are row-major, with the cell at (x, y) stored at y * MOON_N + x.
constexpr size_t CELLS = size_t(MOON_N) * MOON_N;

// Each SetUp boots a fresh 1920 by 1080 game on normal difficulty, already in play, with the
// recording port attached. Table-driven cases call SetUp again for every row, so no state carries
// over from one row to the next.
struct Farlands : ::testing::Test {
  Game g;
  RecordingPort port;
  void SetUp() override {
    g = Game();
    port = RecordingPort();
    g.port = &port;
    boot(g, 1920, 1080);
    applyDifficulty(g, "normal");
    reset(g);
    g.state = S_PLAY;
    g.inRun = true;
  }
  // Clearing first means keys from an earlier row never stay held.
  void hold(std::initializer_list<const char*> codes) {
    g.ctl.keys.clear();
    for (const char* c : codes) setHeld(g.ctl, c, true);
  }
  // A floor cell of the school with a wall east of it and floor north, south and west.
  void besideEastWall(int& cx, int& cy) {
    const World& w = g.W;
    auto floor = [&](int x, int y) { return w.grid[size_t(y) * w.MW + x] == T_FLOOR; };
    // The scan starts at 2 and stops 2 short of each side, so every neighbour it reads is inside
    // the grid. The out parameters are left on the first match in row-major order.
    for (cy = 2; cy < w.MH - 2; cy++)
      for (cx = 2; cx < w.MW - 2; cx++)
        if (floor(cx, cy) && floor(cx - 1, cy) && floor(cx, cy - 1) && floor(cx, cy + 1) && floor(cx - 1, cy - 1) &&
            floor(cx - 1, cy + 1) && w.grid[size_t(cy) * w.MW + cx + 1] == T_BRICK &&
            w.grid[size_t(cy - 1) * w.MW + cx + 1] == T_BRICK && w.grid[size_t(cy + 1) * w.MW + cx + 1] == T_BRICK)
          return;
    // This is reached only when no cell matches; FAIL also returns from the helper.
    FAIL() << "no wall to run into";
  }
  // An open moon with only its edge, the player at its centre facing east.
  void openMoon() {
    // Dropping the moon lets enterFarlands build a new one.
    g.run.moon.reset();
    ASSERT_TRUE(enterFarlands(g));
    Moon& m = *g.run.moon;
    // The grid is repainted as an edge ring around open cells, and its shapes are removed, so only
    // the cubes and shapes a case adds can block the player.
    for (int y = 0; y < MOON_N; y++)
      for (int x = 0; x < MOON_N; x++)
        m.g[size_t(y) * MOON_N + x] = (x == 0 || y == 0 || x == MOON_N - 1 || y == MOON_N - 1) ? MC_EDGE : MC_OPEN;
    m.objs.clear();
    g.P.a = 0;
    // Replacing the port after entering means counts such as crashScreens and sfxs cover only what
    // follows.
    port = RecordingPort();
  }
  void cube(int x, int y) { g.run.moon->g[size_t(y) * MOON_N + x] = MC_CUBE; }
};
}  // namespace

TEST(MoonWorld, GenerationKeepsItsRulesOverManyMoons) {
  Urand r;
  seedUnseeded(r, 77);
  for (int k = 0; k < 60; k++) {
    const MoonWorld w = buildMoonWorld(r);
    ASSERT_EQ(w.g.size(), CELLS);
    // ASSERT_LE on the value comes before count[v]++ so the index stays within the array.
    int count[3] = {};
    for (int y = 0; y < MOON_N; y++)
      for (int x = 0; x < MOON_N; x++) {
        const int v = w.g[size_t(y) * MOON_N + x];
        ASSERT_LE(v, 2);
        count[v]++;
        // The ring check runs both ways: every cell on the outer ring is an edge cell, and no
        // inner cell is.
        const bool ring = x == 0 || y == 0 || x == MOON_N - 1 || y == MOON_N - 1;
        EXPECT_EQ(v == MC_EDGE, ring) << x << "," << y;
        if (v == MC_CUBE) {
          // A cube's cell centre must lie more than 5 tiles from (48, 48), and the cube must stay
          // within rows and columns 2 to 94.
          EXPECT_GT(std::hypot(x + 0.5 - 48, y + 0.5 - 48), 5) << "a cube in the arrival circle";
          EXPECT_TRUE(x >= 2 && y >= 2 && x <= 94 && y <= 94) << x << "," << y;
        }
      }
    // Each side of the ring has MOON_N cells, and the four corners are each shared by two sides.
    EXPECT_EQ(count[MC_EDGE], 4 * MOON_N - 4);
    // 150 tries, some with a neighbour, some landing twice or in the clear circle.
    EXPECT_GT(count[MC_CUBE], 100);
    EXPECT_LT(count[MC_CUBE], 260);
    EXPECT_LE(w.objs.size(), 60u);
    EXPECT_GT(w.objs.size(), 30u);
    for (const MoonShape& o : w.objs) {
      EXPECT_GT(std::hypot(o.x - 48, o.y - 48), 6);
      // Shapes stand only on open cells, either on the ground (z = 0) or floating between 0.3 and
      // 1.7.
      EXPECT_EQ(moonSolid(w.g, o.x, o.y), MC_OPEN);
      EXPECT_TRUE(o.s >= 0.5 && o.s < 1.8) << o.s;
      EXPECT_TRUE(o.z == 0 || (o.z >= 0.3 && o.z < 1.7)) << o.z;
      EXPECT_TRUE(o.bob >= 0 && o.bob < 6);
      EXPECT_TRUE(o.shape >= 0 && o.shape < SH_COUNT);
    }
  }
}

TEST(MoonWorld, SolidAtTruncatedPointsAndEdgeOffTheGrid) {
  MoonWorld w;
  w.g.assign(CELLS, MC_OPEN);
  w.g[size_t(10) * MOON_N + 20] = MC_CUBE;
  const struct {
    double x, y;
    int v;
  } cases[] = {{20.0, 10.0, MC_CUBE}, {20.99, 10.99, MC_CUBE}, {19.99, 10.5, MC_OPEN}, {-0.1, 5, MC_EDGE},
               {96, 5, MC_EDGE}, {5, NAN, MC_EDGE}, {INFINITY, 5, MC_EDGE}};
  for (const auto& c : cases) EXPECT_EQ(moonSolid(w.g, c.x, c.y), c.v) << c.x << "," << c.y;
  EXPECT_EQ(moonSolid({}, 5, 5), MC_EDGE);
}

TEST_F(Farlands, OnlyBothEffectsAndAWallHitOpenTheWay) {
  int cx, cy;
  besideEastWall(cx, cy);
  const struct {
    const char* name;
    double boost, spoil, angle;
    bool opens;
  } cases[] = {
      {"straight into the wall with both", 5, 5, 0, true},
      {"only the sweets", 0, 5, 0, false},
      {"only the coil", 5, 0, 0, false},
      {"a shallow angle still carries enough into the wall", 5, 5, -65 * DEG, true},
      {"sliding along the wall", 5, 5, -75 * DEG, false},
  };
  for (const auto& c : cases) {
    SetUp();
    // The body's east side starts 0.001 short of the wall at cx + 1, so a single update with W
    // held reaches the wall.
    g.P.x = cx + 1 - BODY - 0.001;
    g.P.y = cy + 0.5;
    g.P.a = c.angle;
    // As the case names show, boostT is the coil's effect and spoilT the sweets'. Only both
    // together, pushing squarely enough, open the moon: -65° still carries into the wall, while
    // -75° counts as sliding along it.
    g.run.boostT = c.boost;
    g.run.spoilT = c.spoil;
    hold({"KeyW"});
    update(g, DT);
    EXPECT_EQ(g.run.moon.has_value(), c.opens) << c.name;
  }
}

TEST_F(Farlands, EnteringClearsEveryEffectAndBuildsTheArtOnce) {
  g.run.boostT = 3, g.run.spoilT = 3, g.run.spoilK = 0.8, g.run.xrayT = 4, g.run.prankT = 9, g.run.graceT = 2;
  g.run.shake = 0.5;
  // A daze effect is set as well, so the check that fx returns to FX_NONE is meaningful.
  g.run.fx = Fx{FX_DAZE, 3, 2};
  g.run.chaseAmt = 0.7;
  g.P.a = 1.25;
  g.P.pitch = 0.3;
  g.run.lightOn = true;
  ASSERT_TRUE(enterFarlands(g));
  const dm::Run& run = g.run;
  for (double v : {run.boostT, run.spoilT, run.spoilK, run.xrayT, run.prankT, run.graceT, run.shake, run.chaseAmt})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(run.fx.mode, FX_NONE);
  EXPECT_FALSE(run.smiler);
  // The player arrives at the centre cell (48.5, 48.5), keeping the heading but with pitch
  // levelled to 0.
  EXPECT_EQ(g.P.x, 48.5);
  EXPECT_EQ(g.P.y, 48.5);
  EXPECT_EQ(g.P.a, 1.25);
  EXPECT_EQ(g.P.pitch, 0);
  EXPECT_EQ(run.moon->t, 0);
  EXPECT_EQ(run.moon->glitchT, 0.3);
  EXPECT_TRUE(run.moon->rot >= 0 && run.moon->rot < 1);
  ASSERT_FALSE(port.hums.empty());
  EXPECT_EQ(port.hums.back(), std::make_pair(0.0, 0.05));
  EXPECT_EQ(port.says.back(), "WHERE...");
  EXPECT_EQ(port.achs, std::vector<std::string>{"farlands"});
  EXPECT_EQ(port.audioSyncs, 1);
  EXPECT_EQ(port.moonArts, 1);
  // The moon's textures continue the texture generator from the school's.
  EXPECT_EQ(g.texRnd.seed, 4118218747u);
  EXPECT_EQ(g.R.MOONTEX.size(), size_t(LV) * TEXN);
  EXPECT_EQ(g.R.MISSTEX.size(), size_t(LV) * TEXN);
  // A visit already on, or the light switch, do nothing; a later visit reuses the art.
  EXPECT_FALSE(enterFarlands(g));
  toggleLight(g);
  EXPECT_TRUE(g.run.lightOn);
  // Nor do the school's items: their effects would never run out here.
  g.run.inv[0] = IT_COIL;
  g.run.sel = 0;
  // Using a coil on the moon neither starts its boost nor uses it up.
  press(g, g.ctl.binds[A_USE]);
  EXPECT_EQ(g.run.boostT, 0);
  EXPECT_EQ(g.run.inv[0], IT_COIL);
  reset(g);
  EXPECT_FALSE(g.run.moon);
  // The sky is overwritten with a marker value before entering again. Because moonArts stays at 1
  // and the seed does not move, the art is not rebuilt on the second visit.
  g.R.SKY.assign(size_t(SKYW) * SKYH, 0xFF000001u);
  ASSERT_TRUE(enterFarlands(g));
  EXPECT_EQ(port.moonArts, 1);
  EXPECT_EQ(g.texRnd.seed, 4118218747u);
}

// Both an active ending and the paused state refuse entry, and neither leaves a moon behind.
TEST_F(Farlands, NoWayInDuringTheEndingOrOutsidePlay) {
  g.run.ending.emplace();
  EXPECT_FALSE(enterFarlands(g));
  g.run.ending.reset();
  g.state = S_PAUSE;
  EXPECT_FALSE(enterFarlands(g));
  EXPECT_FALSE(g.run.moon);
}

TEST_F(Farlands, WalkingTheMoonStopsAtTheEdgeAndCrashesOnCubesAndLowShapes) {
  struct Case {
    const char* name;
    double x, y, a;
    int cubeX, cubeY;  // -1 for none
    double shapeZ;     // a shape of size 1 just ahead, or none when negative
    bool crashes;
  } cases[] = {
      {"into the edge just stops", 94.5, 48.5, 0, -1, -1, -1, false},
      {"a cube ahead", 50.5, 48.5, 0, 51, 48, -1, true},
      // Walking north-east past a cube's corner: the square's corner brushes the cube cell.
      {"a cube's corner brushed", 50.7, 47.3, -45 * DEG, 51, 46, -1, true},
      {"a cube beside, not touched", 50.5, 48.5, 0, 51, 46, -1, false},
      {"a standing shape", 48.5, 48.5, 0, -1, -1, 0, true},
      {"a shape floating low", 48.5, 48.5, 0, -1, -1, 0.59, true},
      {"walking under a high shape", 48.5, 48.5, 0, -1, -1, 0.6, false},
  };
  for (const Case& c : cases) {
    SetUp();
    openMoon();
    if (c.cubeX >= 0) cube(c.cubeX, c.cubeY);
    // The shape is placed 0.9 ahead on the same row with size 1. A height of 0.59 still crashes,
    // while 0.6 lets the player walk under it.
    if (c.shapeZ >= 0) g.run.moon->objs.push_back(MoonShape{c.x + 0.9, c.y, SH_BALL, 1, c.shapeZ, 0});
    g.P.x = c.x, g.P.y = c.y, g.P.a = c.a;
    hold({"KeyW"});
    // The loop runs for up to one second and stops as soon as the state leaves play.
    for (int i = 0; i < 20 && g.state == S_PLAY; i++) update(g, DT);
    EXPECT_EQ(g.state == S_CRASH, c.crashes) << c.name;
    EXPECT_EQ(port.crashScreens, c.crashes ? 1 : 0) << c.name;
    if (!c.crashes) {
      EXPECT_GT(g.P.x, c.x) << c.name;
      // The body never gets closer than 0.22 to the west side of the edge cell in column MOON_N -
      // 1.
      EXPECT_LE(g.P.x, MOON_N - 1 - 0.22) << c.name;
    }
  }
}

TEST_F(Farlands, TheMoonHasNoStaminaAndNoSteps) {
  openMoon();
  hold({"KeyW", "ShiftLeft"});
  const double stam = g.P.stam;
  for (int i = 0; i < 20; i++) update(g, DT);
  // With W and Shift held for 20 updates of 0.05 s, the player moves exactly RUN tiles. Stamina
  // stays unchanged and no steps are played, yet the view still bobs vertically and never
  // sideways.
  EXPECT_NEAR(g.P.x, 48.5 + RUN * 1.0, 1e-9);
  EXPECT_EQ(g.P.stam, stam);
  EXPECT_EQ(port.sfxCount("step"), 0);
  EXPECT_GT(std::fabs(g.P.bobZ), 0);
  EXPECT_EQ(g.P.bobX, 0);
  // Broken sounds keep coming, and sometimes a second one a moment later.
  for (int i = 0; i < 2000; i++) update(g, DT);
  int echoes = 0;
  for (const auto& s : port.sfxs)
    if (s.name == "glitchSound" && s.vol > 0) {
      echoes++;
      EXPECT_TRUE(s.vol >= 60 && s.vol < 200) << s.vol;
    }
  const int all = port.sfxCount("glitchSound");
  EXPECT_GT(all - echoes, 50);  // one every 0.25 to 2.45 s over 100 s
  EXPECT_GT(echoes, 5);
}

TEST_F(Farlands, TheCrashTearsTheFrameOnceAndLeavesTheParty) {
  openMoon();
  // Setting NET.run makes crash announce "pleave" and clear the flag.
  g.NET.run = true;
  drawFrame(g);
  const std::vector<uint32_t> before = g.R.FB;
  crash(g);
  EXPECT_EQ(g.state, S_CRASH);
  EXPECT_NE(g.R.FB, before);
  size_t magenta = 0;
  // The frame is torn with pixels of the colour 0xFFF800F8u, which this case counts.
  for (uint32_t p : g.R.FB) magenta += p == 0xFFF800F8u;
  EXPECT_GT(magenta, 0u);
  EXPECT_EQ(port.sfxCount("crashBuzz"), 1);
  EXPECT_EQ(port.audioSyncs, 1);
  EXPECT_EQ(port.crashScreens, 1);
  ASSERT_FALSE(port.hudOns.empty());
  EXPECT_FALSE(port.hudOns.back().first);
  EXPECT_EQ(port.sent, std::vector<std::string>{R"({"t":"pleave"})"});
  EXPECT_FALSE(g.NET.run);
  const std::vector<uint32_t> torn = g.R.FB;
  // A second crash followed by a step leaves the torn frame untouched, and the crash screen is
  // still shown only once.
  crash(g);
  step(g, DT);
  EXPECT_EQ(g.R.FB, torn);
  EXPECT_EQ(port.crashScreens, 1);
}

TEST_F(Farlands, PausingShowsQuestionMarksAndResumesOnTheSameMoon) {
  openMoon();
  cube(60, 60);
  const std::vector<uint8_t> grid = g.run.moon->g;
  pause(g);
  ASSERT_FALSE(port.menus.empty());
  EXPECT_NE(port.menus.back().find("???"), std::string::npos) << port.menus.back();
  startPlay(g);
  ASSERT_TRUE(g.run.moon);
  EXPECT_EQ(g.run.moon->g, grid);
  quitToMenu(g);
  EXPECT_FALSE(g.run.moon);
}

TEST_F(Farlands, APartyMemberGoesAway) {
  g.NET.run = true;
  ASSERT_TRUE(enterFarlands(g));
  // Going to the moon marks this party member PS_AWAY and relays "s":"away".
  EXPECT_EQ(g.ME().s, PS_AWAY);
  bool told = false;
  for (const std::string& r : port.relays) told |= r.find(R"("s":"away")") != std::string::npos;
  EXPECT_TRUE(told);
  // A mouse button does not switch to watching someone else on the moon, where the mouse still looks around.
  press(g, "Mouse0");
  EXPECT_EQ(g.specId, -1);
  EXPECT_EQ(&camObj(g), &g.ME());
  const double a = g.P.a;
  mouseLook(g, 40, 0, 1);
  EXPECT_NE(g.P.a, a);
}

// The frame over coded surfaces: every texel names its surface, level, row and column.
namespace {
// The values start at 1, so an uncoded zero texel never decodes as any surface.
enum Surface { SKY_S = 1, GROUND = 2, MISSING = 3, SHAPE = 4 };
// Surface goes in bits 20 to 23, level in 14 to 19, row in 7 to 13 and column in 0 to 6, with
// alpha set. For example, code(GROUND, 15, 3, 5) = 0xFF000000 | 0x200000 | 0x3C000 | 0x180 | 5 =
// 0xFF23C185, which decode turns back into {2, 15, 3, 5}.
uint32_t code(int surface, int lv, int ty, int tx) {
  return 0xFF000000u | uint32_t(surface) << 20 | uint32_t(lv) << 14 | uint32_t(ty & 127) << 7 | uint32_t(tx & 127);
}
struct Texel {
  int surface, lv, ty, tx;
};
Texel decode(uint32_t p) { return {int(p >> 20 & 15), int(p >> 14 & 63), int(p >> 7 & 127), int(p & 127)}; }

struct MoonFrame : Farlands {
  void SetUp() override {
    Farlands::SetUp();
    setRes(g.R, 0);
    g.R.MOONTEX.assign(size_t(LV) * TEXN, 0);
    g.R.MISSTEX.assign(size_t(LV) * TEXN, 0);
    for (int lv = 0; lv < LV; lv++)
      for (int i = 0; i < TEXN; i++) {
        // Each level's texture is read as 64 columns per row, with i >> 6 as the row and i & 63 as
        // the column.
        g.R.MOONTEX[size_t(lv) * TEXN + i] = code(GROUND, lv, i >> 6, i & 63);
        g.R.MISSTEX[size_t(lv) * TEXN + i] = code(MISSING, lv, i >> 6, i & 63);
      }
    // The sky codes its own row in the level bits and its column's low bits.
    g.R.SKY.resize(size_t(SKYW) * SKYH);
    for (int v = 0; v < SKYH; v++)
      for (int u = 0; u < SKYW; u++) g.R.SKY[size_t(v) * SKYW + u] = 0xFF000000u | uint32_t(SKY_S) << 20 | uint32_t(v) << 10 | uint32_t(u);
    for (int s = SP_M_PYR; s <= SP_M_CUBE; s++) {
      Sprite& sp = g.R.SPR[s];
      sp.w = sp.h = 96;
      sp.data.assign(size_t(96) * 96 * LV, 0);
      for (int lv = 0; lv < LV; lv++)
        for (int i = 0; i < 96 * 96; i++) sp.data[size_t(lv) * 96 * 96 + i] = code(SHAPE, lv, i / 96, i % 96);
    }
    openMoon();
    // With rot at 0, the sky column depends only on heading, column angle and time.
    g.run.moon->rot = 0;
  }
  void draw() { drawFrame(g); }
  uint32_t src(int x, int y) const { return g.R.SRC[size_t(y) * g.R.RW + x]; }
};
}  // namespace

TEST(MoonRender, SnapRoundsHalvesUpward) {
  const struct {
    double v, snapped;
  } cases[] = {{0, 0}, {1.49, 0}, {1.5, 3}, {4.49, 3}, {4.5, 6}, {-1.5, 0}, {-1.51, -3}, {-4.5, -3}, {181, 180}};
  for (const auto& c : cases) EXPECT_EQ(snap(c.v), c.snapped) << c.v;
}

TEST_F(MoonFrame, ColumnAnglesFollowTheResolution) {
  for (int idx : {0, 3}) {
    setRes(g.R, idx);
    const int W = g.R.RW;
    ASSERT_EQ(g.R.MCOLA.size(), size_t(W));
    for (int x = 0; x < W; x++)
      EXPECT_EQ(g.R.MCOLA[size_t(x)], float(std::atan((2 * (x + 0.5) / W - 1) * g.R.PLANE))) << x;
    EXPECT_EQ(g.R.MCOLA[0], -g.R.MCOLA[size_t(W) - 1]);
  }
}

TEST_F(MoonFrame, SkyAboveGroundBelowAndNoWallAtTheEdge) {
  g.P.x = 94.5;  // at the edge, looking out over it
  draw();
  const int W = g.R.RW, H = g.R.RH, hz = H / 2;
  // Looking east from 94.5, no column hits anything, so the depth buffer keeps its 1e9 everywhere.
  for (int x = 0; x < W; x++) EXPECT_EQ(g.R.ZB[size_t(x)], 1e9f);
  for (int y = 0; y < hz; y++) {
    // The sky row drops from 0.8 × 384 by 384 / (1.15 H) for each row above the horizon, and is
    // clamped at 0.
    const int v = std::max(0, int(0.8 * 384 - (hz - y) * 384 / (1.15 * H)));
    for (int x : {0, W / 2, W - 1}) {
      // The heading plus the column angle, as a fraction of a turn wrapped to [0, 1), gives one of
      // 1024 sky columns.
      double a = (0 + double(g.R.MCOLA[size_t(x)])) / (2 * M_PI);
      a -= std::floor(a);
      const uint32_t p = src(x, y);
      ASSERT_EQ(p >> 20 & 15, uint32_t(SKY_S)) << x << "," << y;
      EXPECT_EQ(int(p >> 10 & 511), v) << y;
      EXPECT_EQ(int(p & 1023), int(a * 1024)) << x;
    }
  }
  for (int y = hz; y < H; y++) {
    const double d = H * 0.5 / std::max(0.6, y - hz + 0.5);
    // Row depth is H / 2 / max(0.6, y - hz + 0.5). Depths below 6, 14, 26 and 45 give levels 15,
    // 13, 11 and 9; anything farther gives 7.
    const int lv = d < 6 ? 15 : d < 14 ? 13 : d < 26 ? 11 : d < 45 ? 9 : 7;
    for (int x : {0, W / 2, W - 1}) {
      const Texel t = decode(src(x, y));
      ASSERT_EQ(t.surface, GROUND) << x << "," << y;
      EXPECT_EQ(t.lv, lv) << y;
    }
  }
  // Straight ahead at the block's corner the ground texel is the world point's, wrapped past the edge.
  const int y = hz + 16;
  const double d = H * 0.5 / (y - hz + 0.5);
  // The world x of the ground point is 94.5 + d, snapped to eighths of a tile. It lies beyond the
  // edge, and its texel column wraps with & 63.
  const double wx = std::floor((94.5 + d) * 8 + 0.5) / 8;
  const Texel t = decode(src(W / 2, y));
  EXPECT_EQ(t.tx, int(wx * 64) & 63);
}

TEST_F(MoonFrame, TheSkyTurnsInWholeColumns) {
  const int x = g.R.RW / 2;
  draw();
  const uint32_t first = src(x, 0) & 1023;
  g.run.moon->t = 10;  // 0.12 of a turn
  draw();
  // 0.12 × 1024 = 122.88, which the sky takes as 123 whole columns, wrapping at 1024.
  EXPECT_EQ(int(src(x, 0) & 1023), int((first + 123) % 1024));
}

TEST_F(MoonFrame, ACubeFaceInterpolatedAcrossTheScreenWithBandedLight) {
  cube(52, 48);
  draw();
  const int W = g.R.RW, H = g.R.RH, mid = W / 2;
  EXPECT_FLOAT_EQ(g.R.ZB[size_t(mid)], 3.5f);
  // Near face corners at depth 3.5, half a tile to each side.
  const double half = (W / 2.0) * 0.5 / (g.R.PLANE * 3.5);
  const double xa = snap(W / 2.0 - half), xb = snap(W / 2.0 + half), h = snap(H / 3.5);
  const double ys = snap(H / 2 - h * 0.5);
  // Skipping two columns at each end keeps clear of the snapped corners. The texel column then
  // follows t linearly in screen space.
  for (int x = int(xa) + 2; x < int(xb) - 2; x++) {
    const double t = std::clamp((x - xa) / (xb - xa), 0.0, 1.0);
    const Texel top = decode(src(x, int(ys) + 1));
    ASSERT_EQ(top.surface, MISSING) << x;
    EXPECT_EQ(top.lv, 15);
    EXPECT_EQ(top.tx, int(t * 64) & 63) << x;
    EXPECT_EQ(top.ty, int((int(ys) + 1 - ys) / h * 64) & 63);
  }
  // The row above the top edge and the row at the bottom edge are not the face.
  EXPECT_NE(decode(src(mid, int(ys) - 1)).surface, MISSING);
  EXPECT_NE(decode(src(mid, int(ys + h))).surface, MISSING);
  // Farther away the light steps down: y faces one band darker, and past 6 and 12 tiles.
  const struct {
    int cx, cy;
    double a;
    int level;
  } bands[] = {{52, 48, 0, 15}, {56, 48, 0, 14}, {63, 48, 0, 12}, {48, 52, M_PI / 2, 12}, {48, 56, M_PI / 2, 11},
               {48, 63, M_PI / 2, 9}};
  for (const auto& b : bands) {
    // openMoon clears the previous cube and faces east again, so the heading is set after it.
    openMoon();
    cube(b.cx, b.cy);
    g.P.a = b.a;
    draw();
    EXPECT_EQ(decode(src(mid, H / 2)).lv, b.level) << b.cx << "," << b.cy;
  }
}

TEST_F(MoonFrame, AFaceTooCloseTakesThePlainColumnHeight) {
  cube(52, 48);
  g.P.x = 51.95;  // the face's corners 0.05 ahead: nearer than the interpolation trusts
  g.P.y = 48.5;
  draw();
  const int W = g.R.RW, H = g.R.RH;
  // The player's x is snapped to eighteenths: 51.95 × 18 = 935.1 rounds to 935, so the face lies
  // 52 - 935/18 ≈ 0.056 ahead.
  const double perp = 52 - std::floor(51.95 * 18 + 0.5) / 18;  // every ray crosses x = 52 first
  for (int x = 0; x < W; x += 7) {
    const double ry = std::sin(0) + std::cos(0) * g.R.PLANE * (2 * (x + 0.5) / W - 1);
    // Each ray meets x = 52 at 48.5 plus perp times its y slope, and the fractional part of that
    // point picks the texel column.
    const double along = 48.5 + perp * ry;
    const Texel t = decode(src(x, H / 2));
    ASSERT_EQ(t.surface, MISSING) << x;
    EXPECT_EQ(t.tx, int((along - std::floor(along)) * 64) & 63) << x;
  }
}

TEST_F(MoonFrame, ShapesDrawnByDistanceAndHiddenBehindCubes) {
  const struct {
    const char* name;
    double dist, s;
    bool drawn;
    int level;
  } cases[] = {{"near", 5, 1, true, 16}, {"middle", 15, 1, true, 13}, {"far", 30, 1.5, true, 10},
               {"too near", 0.15, 1, false, 0}, {"too far", 46, 1.8, false, 0}, {"too small", 20, 0.05, false, 0}};
  for (const auto& c : cases) {
    openMoon();
    g.P.x = 2.5;
    g.run.moon->objs.push_back(MoonShape{2.5 + c.dist, 48.5, SH_RING, c.s, 0, 0});
    draw();
    const int mid = g.R.RW / 2;
    // level keeps the last shape texel found in the middle column.
    int found = 0, level = -1;
    for (int y = 0; y < g.R.RH; y++) {
      const Texel t = decode(src(mid, y));
      if (t.surface == SHAPE) found++, level = t.lv;
    }
    EXPECT_EQ(found > 0, c.drawn) << c.name;
    if (c.drawn) EXPECT_EQ(level, c.level) << c.name;
  }
  openMoon();
  // The shape at 56.5 stands behind the cube at 52, so no shape texel may show in the middle
  // column.
  g.run.moon->objs.push_back(MoonShape{56.5, 48.5, SH_CUBE, 1, 0, 0});
  cube(52, 48);
  draw();
  for (int y = 0; y < g.R.RH; y++) EXPECT_NE(decode(src(g.R.RW / 2, y)).surface, SHAPE);
}

TEST_F(MoonFrame, SmallMovesBelowTheCameraStepsChangeNothing) {
  cube(55, 50);
  g.run.moon->objs.push_back(MoonShape{58.5, 47.5, SH_PYR, 1, 0.8, 1});
  g.P.y = 48.5;
  draw();
  const std::vector<uint32_t> still = g.R.FB;
  // 48.5 × 18 = 873 and 48.52 × 18 = 873.36 both round to 873, so the frame stays the same. 48.53
  // × 18 = 873.54 rounds to 874, so the frame changes.
  g.P.x = 48.52;  // within the same eighteenth of a tile
  g.P.a = 0.4 * DEG;
  draw();
  EXPECT_EQ(g.R.FB, still);
  g.P.x = 48.53;
  draw();
  EXPECT_NE(g.R.FB, still);
  g.P.x = 48.5;
  g.P.a = 0.6 * DEG;
  draw();
  EXPECT_NE(g.R.FB, still);
}

TEST(MoonSky, LoadedThroughThePosterizeTable) {
  Renderer R;
  std::vector<uint8_t> rgba(size_t(SKYW) * SKYH * 4, 0);
  const uint8_t px[][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {100, 50, 200, 255}, {2, 210, 9, 255}};
  for (int i = 0; i < 4; i++) std::copy(px[i], px[i] + 4, rgba.begin() + i * 4);
  ASSERT_TRUE(loadSky(R, rgba.data(), rgba.size()));
  const uint8_t* POST = lightTables().POST;
  for (int i = 0; i < 4; i++) {
    // Red and blue are scaled by 1.25 and green by 1.2, capped at index 511 of POST, and a red of
    // 0 becomes 1. White, for example, reads red at index 318.
    uint32_t r = POST[int(std::min(511.0, 1.25 * px[i][0]))];
    if (r == 0) r = 1;
    const uint32_t g = POST[int(std::min(511.0, 1.2 * px[i][1]))], b = POST[int(std::min(511.0, 1.25 * px[i][2]))];
    EXPECT_EQ(R.SKY[size_t(i)], 0xFF000000u | b << 16 | g << 8 | r) << i;
  }
  // A buffer 4 bytes short of SKYW × SKYH × 4 is refused, and so is a null pointer.
  EXPECT_FALSE(loadSky(R, rgba.data(), rgba.size() - 4));
  EXPECT_FALSE(loadSky(R, nullptr, rgba.size()));
}
