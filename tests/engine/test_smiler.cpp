// The Smilers on the normal map: where they appear, their deadlines on both difficulties, the glances that count,
// and the face test against the screen, the walls and the widened view of spoiled sweets.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"
#include "play/outcome.h"
#include "play/smiler.h"
#include "play/update.h"
#include "play/view.h"
#include "recording_port.h"

using namespace dm;

namespace {
constexpr double DT = 0.05;
constexpr double PI = 3.141592653589793;

struct Smilers : ::testing::Test {
  Game g;
  RecordingPort port;
  void SetUp() override { start("normal"); }
  void start(const char* profile) {
    g = Game();
    port = RecordingPort();
    g.port = &port;
    seedUnseeded(g.chance, 5);
    boot(g, 1280, 720);
    applyDifficulty(g, profile);
    reset(g);
    g.run.items.clear();
    g.state = S_PLAY;
    for (Entity& e : g.ents) e.x = e.y = 1.5, e.blind = 1e9;
  }
  void me(double x, double y, double a, double pitch = 0) {
    g.P.x = x, g.P.y = y, g.P.a = a, g.P.pitch = pitch;
    syncMe(g);
  }
  // Seconds of frames until the Smiler has gone or has killed; the second says which.
  std::pair<double, bool> outcome(double limit, double turnAt = 1e9) {
    for (double t = DT; t < limit; t += DT) {
      if (t >= turnAt) g.P.a = PI;
      drawFrame(g);  // the face test reads the last frame's walls
      updateSmiler(g, DT);
      if (g.state == S_SCARE) return {t, true};
      if (!g.run.smiler) return {t, false};
    }
    return {limit, false};
  }
};
}  // namespace

TEST_F(Smilers, AppearsBehindThePlayerOrNotAtAll) {
  me(10.5, 15.5, 0);
  ASSERT_TRUE(spawnSmiler(g, SMILER));
  EXPECT_NEAR(g.run.smiler->x, 9.1, 1e-9);
  EXPECT_EQ(port.voices.back().name, "behind");
  EXPECT_EQ(port.voices.back().vol, 1.25);
  vanishSmiler(g);
  EXPECT_FALSE(g.run.smiler);
  EXPECT_EQ(port.hushes.back().first, V_SMILER);

  // Back to the wall: no Smiler, and the next roll is 30 s later.
  g.D().smilerChance = 1;
  me(3.5, 15.5, 0);
  g.run.smT = 0.01;
  updateSmiler(g, DT);
  EXPECT_FALSE(g.run.smiler);
  EXPECT_EQ(g.run.smT, 30);
  // Dazed: no roll this time either.
  me(10.5, 15.5, 0);
  g.run.fx.mode = FX_DAZE;
  g.run.smT = 0.01;
  updateSmiler(g, DT);
  EXPECT_FALSE(g.run.smiler);
  EXPECT_EQ(g.run.smT, 30);
  g.run.fx.mode = FX_NONE;
  g.run.smT = 0.01;
  updateSmiler(g, DT);
  EXPECT_TRUE(g.run.smiler);
}

TEST_F(Smilers, DeadlinesOnBothDifficulties) {
  const struct {
    const char* profile;
    int kind;
    double turnAt;  // when the player turns round to face it
    double at;
    bool kills;
  } cases[] = {
      {"normal", SMILER, 1e9, 5.213, true},  {"hard", SMILER, 1e9, 4.213, true},
      {"normal", SMILER, 3, 3.55, false},     {"normal", SMILER2, 1e9, 2.985, false},
      {"hard", SMILER2, 1e9, 3.985, false},  {"normal", SMILER2, 1, 1.5, true},
  };
  for (const auto& c : cases) {
    start(c.profile);
    me(g.W.startX + 7, g.W.startY, 0);  // down the long hallway from the start
    ASSERT_TRUE(spawnSmiler(g, c.kind));
    const auto [t, killed] = outcome(8, c.turnAt);
    EXPECT_EQ(killed, c.kills) << c.profile << " " << c.kind << " " << c.turnAt;
    EXPECT_NEAR(t, c.at, DT + 1e-9) << c.profile << " " << c.kind;
    if (c.turnAt > 100) EXPECT_GE(t + 1e-9, c.at) << "not a frame before its deadline";
    if (killed) EXPECT_EQ(g.scareE, BY_SMILER);
  }
}

TEST_F(Smilers, SeenTheSmilerBlinksAwayWithItsSoundFading) {
  me(10.5, 15.5, 0);
  ASSERT_TRUE(spawnSmiler(g, SMILER));
  g.P.a = PI;
  drawFrame(g);
  updateSmiler(g, DT);
  EXPECT_EQ(g.run.smiler->gone, 0.5);
  EXPECT_EQ(port.hushes.back(), std::make_pair(int(V_SMILER), 0.15));
  g.P.a = 0;
  const auto [t, killed] = outcome(2);
  EXPECT_FALSE(killed);
  EXPECT_NEAR(t, 0.5, DT + 1e-9);
}

TEST_F(Smilers, GlancesAtSmiler2AddUp) {
  me(10.5, 15.5, 0);
  ASSERT_TRUE(spawnSmiler(g, SMILER2));
  for (int glance = 1; glance <= 3; glance++) {
    for (double a : {PI, 0.0}) {
      g.P.a = a;
      drawFrame(g);
      for (int i = 0; i < 4 && g.state == S_PLAY; i++) updateSmiler(g, DT);
    }
    EXPECT_EQ(g.state == S_SCARE, glance == 3) << "glance " << glance;
  }
}

TEST_F(Smilers, TheFaceMustBeOnTheScreenAndInSight) {
  const struct {
    const char* what;
    double px, py, a, pitch, sx, sy;
    bool seen;
  } cases[] = {
      {"face on, two tiles ahead", 10.5, 15.5, 0, 0, 12.5, 15.5, true},
      {"up close only the legs show", 10.5, 15.5, 0, 0, 10.9, 15.5, false},
      {"looking down, the face is above the screen", 10.5, 15.5, 0, -0.3, 12.5, 15.5, false},
      {"behind the player", 10.5, 15.5, PI, 0, 12.5, 15.5, false},
      {"behind a pillar", 22.2, 11.5, 0, 0, 24.5, 11.5, false},
  };
  for (const auto& c : cases) {
    me(c.px, c.py, c.a, c.pitch);
    drawFrame(g);
    EXPECT_EQ(faceSeen(g, c.sx, c.sy), c.seen) << c.what;
  }
}

TEST_F(Smilers, SpoiledSweetsWidenWhatCountsAsSeen) {
  me(28.5, 9.5, PI / 2);
  // Three tiles ahead and as far to the right as only the widened view reaches.
  const double depth = 3, side = depth * (g.R.PLANE + 1.7321) / 2;
  const double x = 28.5 - side, y = 9.5 + depth;
  ASSERT_FALSE(solid(g.W, x, y));
  ASSERT_TRUE(los(g.W, 28.5, 9.5, x, y, false));
  drawFrame(g);
  EXPECT_FALSE(faceSeen(g, x, y));
  g.run.spoilK = 1;
  drawFrame(g);
  EXPECT_TRUE(faceSeen(g, x, y));
}
