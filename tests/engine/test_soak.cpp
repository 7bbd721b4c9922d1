// Half an hour of play on each difficulty with a wandering player, checking after every step that the entities
// stay on the floor with sane fields and allowed states, and that a run only ends by a rule; prints what happened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "core/game.h"
#include "play/update.h"
#include "recording_port.h"

using namespace dm;

namespace {
constexpr double DT = 1.0 / 30;
constexpr double SOAK_S = 30 * 60;

// Sounds counted, not kept: half an hour asks for many.
struct CountingPort : RecordingPort {
  std::map<std::string, int> sounds;
  void sfx(std::string_view n, double, double) override { sounds[std::string(n)]++; }
};

bool allowed(const Entity& e) {
  if (e.state == LURED || e.state == FETCH) return true;
  if (e.role == STALKER) return e.state == STALK || e.state == FLEE;
  return e.state >= ROAMING && e.state <= LOST;
}

void soak(const char* diff) {
  Game g;
  CountingPort port;
  g.port = &port;
  seedUnseeded(g.chance, 2026);
  Urand hands;  // the player's own dice
  seedUnseeded(hands, 1234);
  boot(g, 1280, 720);
  int runs = 0, catches = 0, grabs = 0, spots = 0, flees = 0, wins = 0;
  double turnT = 0;
  auto begin = [&] {
    startSingle(g, diff, true);
    startPlay(g);
    runs++;
  };
  begin();
  int prevState[3] = {-1, -1, -1};
  int prevFx = FX_NONE, prevGame = g.state;
  for (double t = 0; t < SOAK_S; t += DT) {
    // The player: walks, turns now and then, runs in bursts, finds the light, takes the rust it passes.
    turnT -= DT;
    if (turnT <= 0) {
      turnT = 0.5 + 2 * urand(hands);
      g.P.a += (urand(hands) - 0.5) * 3;
      setHeld(g.ctl, "ShiftLeft", urand(hands) < 0.3);
      if (urand(hands) < 0.1) g.run.lightOn = !g.run.lightOn;
    }
    setHeld(g.ctl, "KeyW", true);
    for (Rust& r : g.run.rusts)
      if (!r.taken && std::hypot(r.x - g.P.x, r.y - g.P.y) < 1.2) r.taken = true, g.run.got++;
    g.run.exitOpen = g.run.got >= g.D().rust;
    // A step as the frame loop takes it, without drawing the picture nobody looks at.
    if (g.state == S_PLAY) update(g, DT);
    else step(g, DT);

    if (g.state == S_SCARE && prevGame != S_SCARE) catches++;
    if (g.run.fx.mode == FX_GRAB && prevFx != FX_GRAB) grabs++;
    if (g.state == S_WIN && prevGame != S_WIN) wins++;
    ASSERT_TRUE(g.state == S_PLAY || g.state == S_SCARE || g.state == S_DEAD || g.state == S_WIN ||
                g.state == S_TITLE) << "state " << g.state << " at " << t;
    if (g.state == S_PLAY && !g.run.ending)
      for (Entity& e : g.ents) {
        const size_t cell = size_t(int(e.y) * g.W.MW + int(e.x));
        ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && e.x >= 0 && e.y >= 0 && e.x < g.W.MW &&
                    e.y < g.W.MH) << "entity " << e.idx << " at " << t;
        ASSERT_TRUE(g.W.grid[cell] == T_FLOOR || g.W.grid[cell] == T_DOOR) << "entity " << e.idx << " in a wall at " << t;
        ASSERT_TRUE(allowed(e)) << "entity " << e.idx << " in state " << e.state;
        ASSERT_TRUE(std::isfinite(e.wait) && std::isfinite(e.blind) && std::isfinite(e.hold) && std::fabs(e.hx) <= 1 &&
                    std::fabs(e.hy) <= 1) << "entity " << e.idx;
        if (e.state == ALERTED && prevState[e.idx] != ALERTED) spots++;
        if (e.state == FLEE && prevState[e.idx] != FLEE) flees++;
        prevState[e.idx] = e.state;
      }
    prevFx = g.run.fx.mode;
    prevGame = g.state;
    if (g.state == S_DEAD || g.state == S_WIN || g.state == S_TITLE) begin();
  }
  std::printf("%s, %.0f minutes: %d runs, %d catches, %d grabs, %d spots, %d flees, %d escapes, %d door sounds\n", diff,
              SOAK_S / 60, runs, catches, grabs, spots, flees, wins, port.sounds["door"]);
  EXPECT_GT(spots, 0) << "the hunters saw the player at some point";
}
}  // namespace

TEST(Soak, HalfAnHourOnNormal) { soak("normal"); }
TEST(Soak, HalfAnHourOnHard) { soak("hard"); }
