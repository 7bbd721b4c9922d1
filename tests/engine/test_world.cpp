// Maps, the per-cell arrays and lists, and the sight, standing and distance queries.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"

using namespace dm;

namespace {
// Row-major cell index, the layout of grid and the per-cell arrays.
int idx(const World& w, int x, int y) { return y * w.MW + x; }
// Counts doors with the given axis; the tests pass 1 for doors walked through along x.
int countAxis(const World& w, int axis) {
  int n = 0;
  for (const Door& d : w.doors) n += d.axis == axis;
  return n;
}
// Counts doors whose cell is marked in EXTRA.
int countExtraDoors(const World& w) {
  int n = 0;
  for (const Door& d : w.doors) n += w.EXTRA[d.i];
  return n;
}
}  // namespace

TEST(Maps, CountsPerMap) {
  struct Case {
    const char* name;
    int MW, MH, open, hall, cls, extra, rust, tele, doors, alongX, extraDoors;
    double sx, sy, ex, ey;
  } cases[] = {
      {"normal", 41, 31, 375, 156, 107, 106, 6, 6, 15, 6, 7, 3.5, 15.5, 40.5, 15.5},
      {"hard", 63, 45, 910, 300, 342, 256, 12, 12, 24, 11, 10, 3.5, 16.5, 62.5, 28.5},
      {"end", 72, 5, 70, 70, 0, 0, 0, 0, 0, 0, 0, 2.5, 2.5, -999, -999},
  };
  // The end map's exit coordinates are expected as -999 and all its door, rust and class counts as
  // 0.
  for (const Case& c : cases) {
    Game g;
    ASSERT_TRUE(loadMap(g, c.name));
    const World& w = g.W;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.MW, c.MW);
    EXPECT_EQ(w.MH, c.MH);
    EXPECT_EQ(int(w.openCells.size()), c.open);
    EXPECT_EQ(int(w.hallCells.size()), c.hall);
    EXPECT_EQ(int(w.classCells.size()), c.cls);
    EXPECT_EQ(int(w.extraCells.size()), c.extra);
    EXPECT_EQ(int(w.rustSpots.size()), c.rust);
    EXPECT_EQ(int(w.classSpots.size()), c.tele);
    EXPECT_EQ(int(w.doors.size()), c.doors);
    EXPECT_EQ(countAxis(w, 1), c.alongX);
    EXPECT_EQ(countExtraDoors(w), c.extraDoors);
    EXPECT_DOUBLE_EQ(w.startX, c.sx);
    EXPECT_DOUBLE_EQ(w.startY, c.sy);
    EXPECT_DOUBLE_EQ(w.exitX, c.ex);
    EXPECT_DOUBLE_EQ(w.exitY, c.ey);
    // doorAt and doorAxis are per-cell copies of the door list, so each door's cell must lead back
    // to its own index and axis.
    for (size_t i = 0; i < w.doors.size(); i++) {
      EXPECT_EQ(w.doorAt[w.doors[i].i], int(i));
      EXPECT_EQ(w.doorAxis[w.doors[i].i], w.doors[i].axis);
    }
    for (int16_t i : w.hallCells) EXPECT_EQ(w.HALL[i], 1);
  }
}

TEST(Maps, StartsAndSpecialCells) {
  Game g;
  loadMap(g, "normal");
  const World& w = g.W;
  const double spawns[3][2] = {{27.5, 7.5}, {35.5, 21.5}, {13.5, 25.5}};
  for (int n = 0; n < 3; n++) {
    EXPECT_DOUBLE_EQ(w.spawns[n].x, spawns[n][0]);
    EXPECT_DOUBLE_EQ(w.spawns[n].y, spawns[n][1]);
  }
  // Only the end map gives a dog spawn; on the normal map it stays empty.
  EXPECT_FALSE(w.dogSpawn.has_value());
  // Rust spots come in map order: the first is row 1's 'p'.
  EXPECT_DOUBLE_EQ(w.rustSpots[0].x, 13.5);
  EXPECT_DOUBLE_EQ(w.rustSpots[0].y, 1.5);
  // The door of row 11, column 16 leads into an other room and is walked through along x.
  const int d = idx(w, 16, 11);
  EXPECT_EQ(w.grid[d], T_DOOR);
  EXPECT_EQ(w.doorAxis[d], 1);
  EXPECT_EQ(w.EXTRA[d], 1);
  EXPECT_EQ(w.floorId[d], 0);
  EXPECT_EQ(w.HALL[d], 0);
  loadMap(g, "end");
  ASSERT_TRUE(g.W.dogSpawn.has_value());
  EXPECT_DOUBLE_EQ(g.W.dogSpawn->x, 68.5);
  EXPECT_DOUBLE_EQ(g.W.dogSpawn->y, 2.5);
  // Loading a map resizes every entity's field to the new map, 72 × 5 cells here, and sets ft back
  // to -1.
  for (const Entity& e : g.ents) {
    EXPECT_EQ(e.field.size(), size_t(72 * 5));
    EXPECT_EQ(e.ft, -1);
  }
}

TEST(Maps, ReloadingTheSameMapKeepsDoors) {
  Game g;
  loadMap(g, "normal");
  const int d = g.W.doors[0].i;
  g.W.doorOpen[d] = 0.5f;
  EXPECT_TRUE(loadMap(g, "normal"));
  // Reloading the map already loaded leaves door openness alone; an unknown name returns false and
  // keeps the current map.
  EXPECT_FLOAT_EQ(g.W.doorOpen[d], 0.5f);
  EXPECT_FALSE(loadMap(g, "attic"));
  EXPECT_EQ(g.W.name, "normal");
}

TEST(Queries, SightThroughCellsAndDoors) {
  Game g;
  loadMap(g, "normal");
  World& w = g.W;
  // The door of row 11, column 16 (along x) between hallway (15, 11) and room (17, 11).
  const int d = idx(w, 16, 11);
  struct Case {
    float open;
    bool thru, sight, body;
  } cases[] = {{0, false, false, false}, {0.5f, false, false, false}, {0.6f, false, true, false},
               {0.85f, false, true, true}, {0, true, true, false}};
  // Sight through the door needs openness above 0.5 (0.6 passes), a body needs more (0.85 passes);
  // thru lets sight past even a shut door while the body stays blocked.
  for (const Case& c : cases) {
    w.doorOpen[d] = c.open;
    EXPECT_EQ(los(w, 15.5, 11.5, 17.5, 11.5, c.thru), c.sight) << c.open;
    EXPECT_EQ(!solid(w, 16.5, 11.5), c.body) << c.open;
  }
  w.doorOpen[d] = 0;
  // Same cell, even inside a wall; into a wall; down the long hallway.
  EXPECT_TRUE(los(w, 0.2, 0.2, 0.7, 0.8, false));
  EXPECT_FALSE(los(w, 5.5, 15.5, 5.5, 14.5, false));
  // Row 15 is open from x = 3.5 to 39.5, but the line ending one row lower is cut off.
  EXPECT_TRUE(los(w, 3.5, 15.5, 39.5, 15.5, false));
  EXPECT_FALSE(los(w, 3.5, 15.5, 39.5, 16.5, false));
}

TEST(Queries, CornerStepsInYFirst) {
  Game g;
  loadMap(g, "normal");
  World& w = g.W;
  // From (7.5, 14.5) to (8.5, 15.5): the diagonal passes the corner (8, 15) exactly. Stepping y first enters
  // (7, 15), floor; stepping x first would enter (8, 14), a wall.
  ASSERT_EQ(w.grid[idx(w, 7, 15)], T_FLOOR);
  ASSERT_NE(w.grid[idx(w, 8, 14)], T_FLOOR);
  EXPECT_TRUE(los(w, 7.5, 14.5, 8.5, 15.5, false));
}

TEST(Queries, WideSightAndStanding) {
  Game g;
  loadMap(g, "normal");
  World& w = g.W;
  EXPECT_TRUE(fatLos(w, 2.5, 2.5, 2.50005, 2.5)) << "points this close need no test";
  EXPECT_TRUE(fatLos(w, 4.5, 15.5, 30.5, 15.5));
  // Along column 7 the corridor is one cell wide: the body line clips the walls beside the turn.
  EXPECT_FALSE(fatLos(w, 7.5, 24.5, 12.5, 15.2));
  EXPECT_TRUE(canStand(w, 7.5, 20.5)) << "a body fits a one-cell corridor";
  // At x = 7.1 the body sits 0.1 from the corridor's wall at x = 7 and overlaps it; centred at 7.5
  // it fits.
  EXPECT_FALSE(canStand(w, 7.1, 20.5));
  const int d = idx(w, 16, 11);
  for (float open : {0.0f, 0.8f}) {
    w.doorOpen[d] = open;
    EXPECT_FALSE(canStand(w, 16.5, 11.5)) << open;
  }
  // A body fits the doorway only once the door is open past 0.8.
  w.doorOpen[d] = 0.81f;
  EXPECT_TRUE(canStand(w, 16.5, 11.5));
}

TEST(Queries, DistanceFieldBlockAndHidden) {
  Game g;
  loadMap(g, "normal");
  World& w = g.W;
  const int start = idx(w, 3, 15);
  // bfs fills the field with step counts from start, 0 at start and -1 where it cannot reach; the
  // last argument names a cell treated as blocked.
  bfs(w, w.HID, start, false, -1, -1);
  EXPECT_EQ(w.HID[start], 0);
  EXPECT_EQ(w.HID[idx(w, 4, 15)], 1);
  EXPECT_EQ(w.HID[idx(w, 40, 15)], -1) << "the exit is not walkable";
  const int room = idx(w, 18, 11);
  EXPECT_GT(w.HID[room], 0);
  // The room behind row 11's door has no other way in.
  bfs(w, w.HID, start, false, -1, idx(w, 16, 11));
  EXPECT_EQ(w.HID[room], -1);
  // The classroom at rows 1-3 has only the door at (11, 4).
  const int cls = idx(w, 11, 2);
  bfs(w, w.HID, start, false, -1, idx(w, 11, 4));
  EXPECT_EQ(w.HID[cls], -1);
  EXPECT_EQ(w.HID[idx(w, 11, 4)], -1);
  // Hidden-only: a seen cell stays -1 unless it is the allowed one.
  w.VIS[idx(w, 5, 15)] = 1;
  // With the hidden-only flag, cells marked in VIS are skipped unless passed as the allowed cell;
  // allowed, (5, 15) gets 2, two steps from the start.
  bfs(w, w.TRUE, start, true, -1, -1);
  EXPECT_EQ(w.TRUE[idx(w, 5, 15)], -1);
  EXPECT_EQ(w.TRUE[idx(w, 4, 15)], 1);
  bfs(w, w.TRUE, start, true, idx(w, 5, 15), -1);
  EXPECT_EQ(w.TRUE[idx(w, 5, 15)], 2);
  // Shut doors pass.
  bfs(w, w.REACH, start, false, -1, -1);
  EXPECT_GT(w.REACH[idx(w, 11, 4)], 0);
}

TEST(RunFlow, ResetPlacesEverything) {
  Game g;
  // applyDifficulty has already loaded the hard map, so reset places the player at that map's
  // start, (3.5, 16.5).
  applyDifficulty(g, "hard");
  g.W.doorOpen[g.W.doors[3].i] = 1;
  g.W.doors[3].hold = 2;
  g.run.got = 7;
  g.run.exitOpen = g.run.lightOn = true;
  g.ME().s = PS_DEAD;
  g.P.a = 2;
  reset(g);
  EXPECT_DOUBLE_EQ(g.P.x, 3.5);
  EXPECT_DOUBLE_EQ(g.P.y, 16.5);
  EXPECT_DOUBLE_EQ(g.P.a, 0);
  EXPECT_DOUBLE_EQ(g.P.stam, STAM_MAX);
  EXPECT_FLOAT_EQ(g.W.doorOpen[g.W.doors[3].i], 0);
  EXPECT_DOUBLE_EQ(g.W.doors[3].hold, 0);
  EXPECT_EQ(g.run.got, 0);
  EXPECT_FALSE(g.run.exitOpen);
  EXPECT_FALSE(g.run.lightOn);
  EXPECT_EQ(g.ME().s, PS_ALIVE);
  EXPECT_DOUBLE_EQ(g.run.ringT, 1.5);
  EXPECT_DOUBLE_EQ(g.run.smT, 30);
  EXPECT_EQ(g.run.nextId, 1000);
  ASSERT_EQ(g.run.rusts.size(), 12u);
  // Each rust's phase is its index × 1.7 wrapped at 6: 5 × 1.7 = 8.5 gives 2.5.
  EXPECT_DOUBLE_EQ(g.run.rusts[5].ph, std::fmod(5 * 1.7, 6));
  const double starts[3][2] = {{40.5, 6.5}, {55.5, 38.5}, {31.5, 38.5}};
  for (int n = 0; n < 3; n++) {
    const Entity& e = g.ents[n];
    EXPECT_DOUBLE_EQ(e.x, starts[n][0]);
    EXPECT_DOUBLE_EQ(e.y, starts[n][1]);
    EXPECT_EQ(e.state, n == 1 ? STALK : ROAMING);
    // Waits stagger by 0.4 s per entity (0.5, 0.9, 1.3); entity 1, the stalker, starts blind for 7
    // s against 4 for the others.
    EXPECT_DOUBLE_EQ(e.wait, 0.5 + 0.4 * n);
    EXPECT_DOUBLE_EQ(e.blind, n == 1 ? 7 : 4);
    EXPECT_DOUBLE_EQ(e.hx, 1);
    EXPECT_EQ(e.field.size(), size_t(63 * 45));
    EXPECT_DOUBLE_EQ(e.chaseSp, n == 0 ? 5.75 : (n == 1 ? 5.821875 : 10.0625));
  }
}

TEST(RunFlow, MenuBringsTheSchoolBack) {
  Game g;
  applyDifficulty(g, "normal");
  loadMap(g, "end");
  // showMenu loads the current difficulty's map back over the end map and returns to the title
  // with the player at the start.
  showMenu(g);
  EXPECT_EQ(g.W.name, "normal");
  EXPECT_EQ(g.state, S_TITLE);
  EXPECT_DOUBLE_EQ(g.P.x, 3.5);
}

TEST(Players, TargetableAndLookup) {
  Game g;
  PlayerRec other;
  other.id = "c7";
  other.grace = 1;
  g.PLAYERS.push_back(other);
  // A fresh Game already holds one record, so the pushed one lands at index 1.
  EXPECT_EQ(byId(g.PLAYERS, "c7"), &g.PLAYERS[1]);
  EXPECT_EQ(byId(g.PLAYERS, "zz"), nullptr);
  EXPECT_TRUE(targetable(g, &g.ME()));
  g.run.graceT = 0.5;
  // The run's graceT guards only this player; the other record is shielded by its own grace until
  // that drops to 0.
  EXPECT_FALSE(targetable(g, &g.ME()));
  EXPECT_FALSE(targetable(g, byId(g.PLAYERS, "c7")));
  byId(g.PLAYERS, "c7")->grace = 0;
  EXPECT_TRUE(targetable(g, byId(g.PLAYERS, "c7")));
  byId(g.PLAYERS, "c7")->s = PS_ESCAPED;
  // An escaped player can no longer be targeted, and neither can a null record.
  EXPECT_FALSE(targetable(g, byId(g.PLAYERS, "c7")));
  EXPECT_FALSE(targetable(g, nullptr));
  g.P.x = 9;
  g.run.lightOn = true;
  // syncMe copies the player's position and light state into its record.
  syncMe(g);
  EXPECT_DOUBLE_EQ(g.ME().x, 9);
  EXPECT_TRUE(g.ME().light);
}
