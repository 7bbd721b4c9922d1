// The entities on the real maps, scenario by scenario with a seeded random source: spotting, chasing and giving up,
// catching, lures and the drink carried off, the stalker, the drink's revive, the grab chain, the escape and the ending.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"
#include "play/entities.h"
#include "play/outcome.h"
#include "play/update.h"
#include "recording_port.h"

using namespace dm;

namespace {
constexpr double DT = 0.05;

struct Ents : ::testing::Test {
  Game g;
  RecordingPort port;
  // A run on a map, with a profile that may be the other difficulty's: the senses are the profile's, the ground the map's.
  void start(const char* profile, const char* map = nullptr) {
    g = Game();
    port = RecordingPort();
    g.port = &port;
    seedUnseeded(g.chance, 7);
    applyDifficulty(g, profile);
    if (map) loadMap(g, map);
    reset(g);
    g.state = S_PLAY;
    for (Entity& e : g.ents) e.x = e.y = 1.5, e.blind = 1e9;  // out of the way unless a case places them
  }
  void me(double x, double y, double a = 0, bool light = true) {
    g.P.x = x, g.P.y = y, g.P.a = a;
    g.run.lightOn = light;
    syncMe(g);
  }
  Entity& ent(int n, double x, double y, double hx = 1, double hy = 0) {
    Entity& e = g.ents[n];
    e.x = x, e.y = y, e.hx = hx, e.hy = hy, e.blind = 0, e.wait = 0, e.hold = 0;
    return e;
  }
};
}  // namespace

TEST_F(Ents, SpottingByRangeConeAndFlashlight) {
  struct Case {
    const char* profile;
    double dx, dy;  // the player from enemy 1, which looks along +x in the long hallway or the big room
    bool light, spotted;
  } cases[] = {
      {"normal", 12, 0, true, false}, {"hard", 12, 0, true, true},      // flashlight on: 11 against 15
      {"normal", 5, 0, false, false}, {"hard", 5, 0, false, true},      // flashlight off: 4.5 against 6
      {"normal", -2, 0, true, true},  {"hard", -2, 0, true, true},      // behind, within reach of the near range
      {"normal", -2, 0, false, false}, {"normal", -1.5, 0, false, true},  // without light the near range is 1.8
  };
  for (const Case& c : cases) {
    start(c.profile, "normal");
    me(20.5 + c.dx, 15.5 + c.dy, 0, c.light);
    Entity& e = ent(0, 20.5, 15.5);
    updateHunter(g, e, DT);
    EXPECT_EQ(e.state == ALERTED, c.spotted) << c.profile << " at " << c.dx << (c.light ? " lit" : " dark");
    if (c.spotted) EXPECT_EQ(port.sfxCount("spotted"), 1);
  }
  // 95 degrees off the heading, 2 tiles away in the dark: inside hard's cone of 100 degrees, outside normal's 70.
  for (const char* profile : {"normal", "hard"}) {
    start(profile, "normal");
    me(22.5 + 2 * std::cos(95 * M_PI / 180), 11.5 + 2 * std::sin(95 * M_PI / 180), 0, false);
    Entity& e = ent(0, 22.5, 11.5);
    updateHunter(g, e, DT);
    EXPECT_EQ(e.state == ALERTED, std::string(profile) == "hard") << profile;
  }
}

TEST_F(Ents, ShutDoorBlocksSpottingButNotTheChase) {
  start("normal");
  const size_t door = 16 * size_t(g.W.MW) + 12;  // a classroom door under the hallway
  me(12.5, 18.5, 0);
  Entity& e = ent(0, 12.5, 15.5, 0, 1);
  e.wait = 10;  // pausing at a destination, still looking
  updateHunter(g, e, DT);
  EXPECT_EQ(e.state, ROAMING) << "the shut door hides the player";
  g.W.doorOpen[door] = 1;
  updateHunter(g, e, DT);
  EXPECT_EQ(e.state, ALERTED);
  g.W.doorOpen[door] = 0;
  e.state = CHASING, e.tgt = 0, e.lx = e.ly = 0, e.lose = 0.2;
  updateHunter(g, e, 0.001);
  EXPECT_DOUBLE_EQ(e.lx, 12.5) << "in a chase the hunter sees through the door the player used";
  EXPECT_DOUBLE_EQ(e.lose, 0);
}

TEST_F(Ents, GiveUpAfterGiveUpSecondsWithoutSight) {
  for (const char* profile : {"normal", "hard"}) {
    start(profile);
    me(12.5, 18.5, 0, true);  // in the classroom, out of sight of both the hunter and where it last saw the player
    Entity& e = ent(0, 30.5, 15.5);
    e.state = CHASING, e.tgt = 0, e.lx = 28.5, e.ly = 15.5;
    const double giveUp = g.D().giveUp;
    double t = 0;
    while (e.state == CHASING && t < 5) updateHunter(g, e, 0.01), t += 0.01;
    EXPECT_NEAR(t, giveUp + 0.01, 0.011) << profile;
    EXPECT_EQ(e.state, LOST);
    EXPECT_DOUBLE_EQ(e.wait, 1.3);
    EXPECT_DOUBLE_EQ(e.blind, 4.5);
    EXPECT_EQ(e.tgt, -1);
  }
}

TEST_F(Ents, CatchDistancesNeedSight) {
  struct Case {
    int ent;
    double d;
    bool caught;
  } cases[] = {{0, 0.5, true}, {0, 0.6, false}, {2, 1.1, true}, {2, 1.2, false}};
  for (const Case& c : cases) {
    start("normal");
    me(20.5, 15.5);
    Entity& e = ent(c.ent, 20.5 + c.d, 15.5, -1, 0);
    e.state = CHASING, e.tgt = 0, e.lx = 20.5, e.ly = 15.5;
    updateHunter(g, e, 0.001);
    if (c.ent == 0) EXPECT_EQ(g.state == S_SCARE, c.caught) << c.d;
    else EXPECT_EQ(g.run.fx.mode == FX_GRAB, c.caught) << c.d;
  }
}

TEST_F(Ents, LuredEntitiesPassThePlayerAndRoamAgainAfterTheRing) {
  start("normal");
  me(20.5, 15.5);
  Placed ph;
  ph.x = 26.5, ph.y = 15.5, ph.ringing = true;
  g.run.placed = {ph};
  Entity& e = ent(0, 14.5, 15.5);
  e.state = CHASING, e.tgt = 0;
  lureAll(g, 0);
  EXPECT_EQ(e.state, LURED);
  for (int i = 0; i < 80; i++) updateHunter(g, e, DT);
  EXPECT_EQ(g.state, S_PLAY) << "walked past without harm";
  EXPECT_NEAR(e.x, 26.5, 0.7);
  g.run.placed.clear();
  updateHunter(g, e, DT);
  EXPECT_EQ(e.state, ROAMING);
  EXPECT_EQ(e.blind, 0) << "free to spot at once";
}

TEST_F(Ents, TheDrinkIsCarriedToTheFarthestCellAndBlindsTheCarrier) {
  start("normal");
  me(20.5, 15.5);
  Entity& e = ent(0, 20.5, 15.5);
  fetchAway(g, e);
  EXPECT_EQ(e.state, FETCH);
  EXPECT_EQ(e.blind, 1e9);
  int far = -1;
  for (int16_t c : g.W.openCells)
    if (far < 0 || g.W.REACH[size_t(c)] > g.W.REACH[size_t(far)]) far = c;
  EXPECT_DOUBLE_EQ(e.tx, far % g.W.MW + 0.5);
  EXPECT_DOUBLE_EQ(e.ty, far / g.W.MW + 0.5);
  for (int i = 0; i < 20000 && e.state == FETCH; i++) worldTick(g, DT);  // the doors open as it holds them
  EXPECT_EQ(e.state, ROAMING);
  EXPECT_DOUBLE_EQ(e.blind, 2) << "it spots nobody for 2 s after arriving";
}

TEST_F(Ents, PickDestDrawsAsTheRulesSay) {
  start("normal");
  me(20.5, 15.5);
  Entity& e = ent(0, 20.5, 15.5);
  // Away: the farthest of ten drawn hallway cells; replayed from the same state of the generator.
  const Urand before = g.chance;
  pickDest(g, e, true);
  Urand replay = before;
  double best = -1;
  int cell = -1;
  for (int i = 0; i < 10; i++) {
    const int c = g.W.hallCells[size_t(urand(replay) * g.W.hallCells.size())];
    const double d = std::fabs(c % g.W.MW - 20.5) + std::fabs(c / g.W.MW - 15.5);
    if (d > best) best = d, cell = c;
  }
  EXPECT_DOUBLE_EQ(e.tx, cell % g.W.MW + 0.5);
  EXPECT_DOUBLE_EQ(e.ty, cell / g.W.MW + 0.5);
  // Over many draws: about 30 % near the player, the rest hallways more than other cells.
  int near = 0, hall = 0;
  const int N = 4000;
  for (int i = 0; i < N; i++) {
    pickDest(g, e, false);
    const int c = int(e.ty) * g.W.MW + int(e.tx);
    near += std::fabs(int(e.tx) - 20.5) + std::fabs(int(e.ty) - 15.5) < 10;
    hall += g.W.HALL[size_t(c)];
  }
  EXPECT_NEAR(double(near) / N, 0.3 + 0.7 * 0.25, 0.08);
  EXPECT_GT(hall, N / 2);
}

TEST_F(Ents, StalkerFleesWhenFacedAndStopsShortUntilTheFifthRust) {
  start("normal");
  me(10.5, 15.5, 0);
  Entity& s = ent(STALKER, 14.5, 15.5);
  s.state = STALK;
  updateStalker(g, s, DT);
  EXPECT_EQ(s.state, FLEE) << "looked at from 4 tiles";
  EXPECT_DOUBLE_EQ(s.hide, g.D().hide);
  // Facing away, it sneaks up and stops 1.35 tiles short while harmless.
  for (int got : {0, 5}) {
    start("normal");
    me(10.5, 15.5, M_PI);
    g.run.got = got;
    Entity& t = ent(STALKER, 16.5, 15.5);
    t.state = STALK;
    for (int i = 0; i < 200 && g.state == S_PLAY; i++) {
      updateStalker(g, t, DT);
      syncMe(g);
    }
    if (got < KILL_RUST) {
      EXPECT_EQ(g.state, S_PLAY);
      EXPECT_NEAR(std::hypot(t.x - 10.5, t.y - 15.5), 1.35, 0.2) << "stares from 1.35";
    } else {
      EXPECT_EQ(g.state, S_SCARE) << "from the fifth rust it kills";
    }
  }
}

TEST_F(Ents, DrinkRevivesWithGraceAndTheKillerWalksOff) {
  start("normal");
  me(20.5, 15.5);
  g.run.inv[1] = IT_DRINK;
  die(g, 0);
  EXPECT_EQ(g.state, S_SCARE);
  EXPECT_EQ(g.run.inv[1], -1) << "the drink is used";
  EXPECT_NEAR(g.scareT, 2.451, 1e-9);
  EXPECT_EQ(g.R.frames, 1u) << "the scare is drawn at once";
  for (int i = 0; i < 60; i++) step(g, DT);
  EXPECT_EQ(g.state, S_PLAY);
  EXPECT_GT(g.run.graceT, 0);
  EXPECT_EQ(g.ents[0].state, FETCH);
  EXPECT_EQ(port.achs, std::vector<std::string>{"wing"});
  EXPECT_FALSE(targetable(g, &g.ME())) << "no entity targets the player in grace";
  // Without a drink the scare ends on the death screen.
  die(g, 2);
  for (int i = 0; i < 60; i++) step(g, DT);
  EXPECT_EQ(g.state, S_DEAD);
  EXPECT_EQ(port.menus.back(), "end|YOU DIED|One life. Everything resets.");
}

TEST_F(Ents, GrabTurnsTheOtherChaserLostAndTeleportsWellClear) {
  start("normal");
  me(20.5, 15.5);
  Entity& hunter = ent(0, 24.5, 15.5);
  hunter.state = CHASING, hunter.tgt = 0;
  Entity& porter = ent(2, 21.5, 15.5, -1, 0);
  porter.state = CHASING, porter.tgt = 0, porter.lx = 20.5, porter.ly = 15.5;
  updateHunter(g, porter, 0.001);
  ASSERT_EQ(g.run.fx.mode, FX_GRAB);
  EXPECT_EQ(hunter.state, LOST);
  EXPECT_DOUBLE_EQ(hunter.blind, 3);
  EXPECT_EQ(porter.state, ROAMING);
  EXPECT_NEAR(porter.blind, g.DUR.daze + 15, 1e-9);
  for (int i = 0; i < 60 && g.run.fx.mode == FX_GRAB; i++) step(g, DT);
  ASSERT_EQ(g.run.fx.mode, FX_DAZE);
  EXPECT_DOUBLE_EQ(g.run.fx.t, g.DUR.daze);
  double clear = 1e9;
  for (const Entity& e : g.ents) clear = std::fmin(clear, std::hypot(e.x - g.P.x, e.y - g.P.y));
  EXPECT_GE(clear, 9) << "a classroom well clear of everything";
  EXPECT_EQ(port.says.back(), "WHERE AM I?");
}

TEST_F(Ents, EscapeGrantsInOrderAndEndsByDifficulty) {
  start("normal");
  g.run.exitOpen = true;
  g.run.timePlayed = 83.7;
  me(39.6, 15.5);
  updatePlayer(g, DT);
  EXPECT_EQ(g.state, S_WIN);
  EXPECT_EQ(port.achs, (std::vector<std::string>{"eco", "dismissed"}));
  EXPECT_EQ(port.menus.back(), "end|YOU ESCAPED|NORMAL · all 6 rust · time 1:23");
  start("hard");
  g.run.exitOpen = true;
  g.run.usedLight = true;
  me(g.W.exitX - 0.9, g.W.exitY);
  updatePlayer(g, DT);
  EXPECT_EQ(g.state, S_PLAY);
  ASSERT_TRUE(g.run.ending.has_value());
  EXPECT_EQ(g.W.name, "end");
  EXPECT_EQ(port.achs, std::vector<std::string>{"final"}) << "no eco with the light used, no dismissed on hard";
}

TEST_F(Ents, EndingBarksAndTheDogCanBeTakenDuringTheBark) {
  start("hard");
  startEnding(g);
  Ending& end = *g.run.ending;
  EXPECT_EQ(end.phase, EP_WALK);
  me(end.dog.x - 4.4, end.dog.y);
  update(g, DT);
  EXPECT_EQ(end.phase, EP_BARK);
  EXPECT_NEAR(end.wait, g.DUR.bark + 1.9, 1e-9);
  me(end.dog.x - 1.4, end.dog.y);
  press(g, "KeyE");
  EXPECT_EQ(end.phase, EP_DONE);
  EXPECT_EQ(g.run.inv[0], IT_DOG);
  EXPECT_EQ(port.says.back(), "YOU GOT THE DOG.");
  for (int i = 0; i < 60 && g.run.ending; i++) update(g, DT);
  EXPECT_FALSE(g.run.ending.has_value());
  EXPECT_EQ(g.state, S_TITLE);
  EXPECT_EQ(g.W.name, "hard") << "the menu brings the school back";
  // Standing still for 45 s makes the dog bark from the far end.
  start("hard");
  startEnding(g);
  for (int i = 0; i < int(45.1 / DT); i++) update(g, DT);
  EXPECT_EQ(g.run.ending->phase, EP_BARK);
}
