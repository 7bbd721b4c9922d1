// One step of play: walking and running on stamina, wall sliding, doors, the rust's crackle, the locked exit,
// the heartbeat, and the HUD pieces written only when they change.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"
#include "play/hud.h"
#include "play/update.h"
#include "recording_port.h"

using namespace dm;

namespace {
// Play::run does lround(seconds / DT) updates, so run(4.9) is 98 updates and run(0.15) is 3.
constexpr double DT = 0.05;
// Angle 0 faces +x; with that facing, the right-hand side is +y.
constexpr double EAST = 0;

struct Play : ::testing::Test {
  Game g;
  RecordingPort port;
  void SetUp() override {
    // SetUp is also called inside case loops, so it rebuilds the game and port itself instead of
    // relying on the fixture's construction.
    g = Game();
    port = RecordingPort();
    // The port is reassigned in place, so g.port keeps pointing at the fixture's port across
    // repeated SetUp calls.
    g.port = &port;
    applyDifficulty(g, "normal");
    reset(g);
    g.state = S_PLAY;
  }
  void place(double x, double y, double a) { g.P.x = x, g.P.y = y, g.P.a = a; }
  // Clears every held key first, so keys from an earlier hold do not carry over.
  void hold(std::initializer_list<const char*> codes) {
    g.ctl.keys.clear();
    for (const char* c : codes) setHeld(g.ctl, c, true);
  }
  void run(double seconds) {
    for (int i = 0; i < int(std::lround(seconds / DT)); i++) update(g, DT);
  }
};
}  // namespace

TEST_F(Play, WalkingSpeedsByKeysAndStick) {
  // Down the long hallway of row 15, for a tenth of a second.
  struct Case {
    const char* name;
    std::vector<const char*> keys;
    double mx, my;
    bool runToggle;
    double dist;
  } cases[] = {
      {"forward", {"KeyW"}, 0, 0, false, WALK * 0.1},
      {"forward and right together", {"KeyW", "KeyD"}, 0, 0, false, WALK * 0.1},
      {"the up arrow walks too", {"ArrowUp"}, 0, 0, false, WALK * 0.1},
      {"running", {"KeyW", "ShiftLeft"}, 0, 0, false, RUN * 0.1},
      {"the right shift runs while run is on the left one", {"KeyW", "ShiftRight"}, 0, 0, false, RUN * 0.1},
      {"a half-pushed stick", {}, 0, -0.5, false, WALK * 0.5 * 0.1},
      {"a half-pushed stick running", {}, 0, -0.5, true, RUN * 0.1},
  };
  for (const Case& c : cases) {
    SetUp();
    place(10.5, 15.5, EAST);
    hold({});
    for (const char* k : c.keys) setHeld(g.ctl, k, true);
    g.ctl.stick = Stick{c.mx, c.my, c.runToggle};
    run(0.1);
    // Measured as straight-line distance from the start, so the check holds whatever direction the
    // input turns into.
    EXPECT_NEAR(std::hypot(g.P.x - 10.5, g.P.y - 15.5), c.dist, 1e-9) << c.name;
  }
}

TEST_F(Play, RunningEmptiesTheBarAndLocksItUntilFull) {
  place(3.5, 15.5, EAST);
  hold({"KeyW", "ShiftLeft"});
  // 98 updates of running with the bar not yet empty, so the distance is exactly RUN times 4.9.
  run(4.9);
  EXPECT_FALSE(g.P.out);
  EXPECT_NEAR(g.P.x, 3.5 + RUN * 4.9, 1e-6);
  run(0.15);  // the bar runs dry on the frame that crosses 5 s
  EXPECT_TRUE(g.P.out);
  EXPECT_EQ(g.P.stam, 0);
  ASSERT_FALSE(port.says.empty());
  EXPECT_EQ(port.says.back(), "OUT OF BREATH");
  // The message time is set on the update that empties the bar and then counts down for about two
  // more updates: 1.6 - 0.1, within one step.
  EXPECT_NEAR(g.msgT, 1.6 - 0.05 * 2, 0.051);
  const double x = g.P.x;
  run(1);
  EXPECT_NEAR(g.P.x - x, WALK * 1, 1e-6) << "out of breath: walking only";
  hold({});
  // 4.3 seconds of rest still leave the bar short of full and the lock on; 0.3 more fill it to
  // STAM_MAX and lift the lock.
  run(4.3);
  EXPECT_TRUE(g.P.out) << "half a second of rest, then a bar not yet full";
  EXPECT_GT(g.P.stam, 4.7);
  run(0.3);
  EXPECT_FALSE(g.P.out);
  EXPECT_DOUBLE_EQ(g.P.stam, STAM_MAX);
}

TEST_F(Play, WallsAreSlidAlongAndNeverEntered) {
  // A blocked sub-step is not taken, so a body stops up to one sub-step short of the wall it meets.
  struct Case {
    double x, y, a;
    double wantX, wantY, within;  // where a second of walking ends
  } cases[] = {
      {28.5, 15.5, 0.3, 28.5 + WALK * std::cos(0.3), 15.8, 0.15},   // along the hallway, leaning into its south wall
      {28.5, 15.5, -0.3, 28.5 + WALK * std::cos(0.3), 15.2, 0.15},  // and into its north wall
      {4.5, 15.5, M_PI - 0.3, 3.2, 15.8, 0.15},                     // into the corner at the hallway's west end
  };
  for (const Case& c : cases) {
    SetUp();
    place(c.x, c.y, c.a);
    hold({"KeyW"});
    run(1);
    EXPECT_NEAR(g.P.x, c.wantX, c.within) << c.a << " at " << g.P.x << "," << g.P.y;
    EXPECT_NEAR(g.P.y, c.wantY, c.within) << c.a;
    // Only the two hallway cases, angles 0.3 and -0.3; the third heads into a corner and cannot
    // keep its pace.
    if (c.a < 1) EXPECT_NEAR(std::hypot(g.P.x - c.x, g.P.y - c.y), WALK, 0.15) << "sliding keeps its pace";
    // Wherever the walk ends, the body must stand on a free cell.
    EXPECT_TRUE(canStand(g.W, g.P.x, g.P.y));
  }
}

TEST_F(Play, DoorOpensWhilePushedAndShutsAfterItsHold) {
  // The classroom door south of the hallway at (12, 16); it is walked through along y.
  const int cell = 16 * g.W.MW + 12;
  // doorAt maps a cell to its door index; a negative value would mean no door there.
  const int d = g.W.doorAt[size_t(cell)];
  ASSERT_GE(d, 0);
  // Facing south toward the door; y 15.75 is inside its push box and 15.3, set below, is outside
  // it.
  place(12.5, 15.75, M_PI / 2);
  hold({});
  struct Step {
    double seconds;
    bool inBox;
    double open;  // the opening after the step, within a hundredth
    int sounds;   // door sounds so far
  } steps[] = {
      {0.2, true, 0.72, 1}, {0.1, true, 1, 1},       // fully open after 0.28 s
      {1.0, true, 1, 1},                             // held open, no new sound
      {1.05, false, 1, 1},                           // the hold, 1.1 s from the last push, runs out
      {0.25, false, 1 - 2.2 * 0.25, 1}, {0.25, false, 0, 1},
      {0.1, true, 0.36, 2},                          // an idle shut door sounds again
  };
  double t = 0;
  for (const Step& s : steps) {
    // Each step puts the player in or out of the push box before it runs.
    g.P.y = s.inBox ? 15.75 : 15.3;
    run(s.seconds);
    t += s.seconds;
    EXPECT_NEAR(g.W.doorOpen[size_t(cell)], s.open, 0.01) << "at " << t << " hold " << g.W.doors[size_t(d)].hold;
    EXPECT_EQ(port.sfxCount("door"), s.sounds) << "at " << t;
  }
  // Only the first door sound is checked for volume, and it is just below full.
  EXPECT_LT(port.sfxs[0].vol, 1);
  EXPECT_GT(port.sfxs[0].vol, 0.9);
}

TEST_F(Play, NearestRustCracklesWithinNineTiles) {
  struct Case {
    double dx, dy;
    bool heard;
    double vol, pan;
  } cases[] = {
      {0, 4.5, true, 0.02 + 0.12 * 0.25, 4.5 / 4.8},   // to the right: facing +x, the right is +y
      {-4.5, 0, true, 0.02 + 0.12 * 0.25, 0},
      {0, -9, false, 0, 0},                             // exactly 9 tiles: silent
      {8.9, 0, true, 0.02 + 0.12 * (0.1 / 9) * (0.1 / 9), 0},
  };
  for (const Case& c : cases) {
    SetUp();
    // For each case, the rust's volume is 0.02 + 0.12 * ((9 - d) / 9)^2: at 4.5 tiles that is 0.02
    // + 0.12 * 0.25 = 0.05.
    place(10.5, 15.5, EAST);
    Rust r;
    r.x = 10.5 + c.dx, r.y = 15.5 + c.dy;
    g.run.rusts = {r};
    // A second and a half is long enough for exactly one crackle when the rust is in range.
    run(1.5);
    ASSERT_EQ(port.sfxCount("crackle"), c.heard ? 1 : 0) << c.dx << "," << c.dy;
    if (!c.heard) continue;
    const auto& s = port.sfxs.back();
    EXPECT_NEAR(s.vol, c.vol, 1e-9);
    EXPECT_NEAR(s.pan, c.pan, 1e-9);
    // A further 2.45 s brings the total to 3.95 s, past the 2.4 s gap, so a second crackle has
    // played.
    run(2.45);
    EXPECT_EQ(port.sfxCount("crackle"), 2) << "every 2.4 s";
  }
}

TEST_F(Play, LockedExitSaysHowMuchRustIsMissingAgainAndAgain) {
  // Two of six rust collected leaves four, which is the number the locked message reports.
  g.run.got = 2;
  place(39.6, 15.5, EAST);
  run(0.05);
  ASSERT_EQ(port.says.size(), 1u);
  EXPECT_EQ(port.says[0], "LOCKED - 4 RUST LEFT");
  EXPECT_EQ(port.sfxCount("locked"), 1);
  // 1.75 s after the first message no second one is said; by 1.9 s it has faded and is said again.
  run(1.7);
  EXPECT_EQ(port.says.size(), 1u) << "not while the message shows";
  run(0.15);
  EXPECT_EQ(port.says.size(), 2u) << "again once it has faded";
  // Three tiles west of the first spot, two seconds pass with no new message.
  place(37.5, 15.5, EAST);
  run(2);
  EXPECT_EQ(port.says.size(), 2u) << "not from 3 tiles away";
}

TEST_F(Play, HeartbeatFollowsTheNearerChaser) {
  struct Case {
    double d0, d1;
    double interval;
  } cases[] = {{0.5, 20, 0.36}, {14, 30, 0.95}, {30, 6, 0.62}};
  for (const Case& c : cases) {
    SetUp();
    place(10.5, 15.5, EAST);
    syncMe(g);
    for (int n : {0, 2}) {
      g.ents[n].state = CHASING;
      g.ents[n].tgt = 0;
      g.ents[n].y = 15.5;
    }
    g.ents[0].x = 10.5 + c.d0;
    g.ents[2].x = 10.5 - c.d1;
    // threat is called once directly rather than through update, so exactly one beat sound is
    // expected.
    threat(g, DT);
    EXPECT_NEAR(g.run.beatT, c.interval, 1e-9) << c.d0 << "/" << c.d1;
    EXPECT_EQ(port.sfxCount("beat"), 1);
    EXPECT_GT(g.run.chaseAmt, 0);
  }
}

TEST_F(Play, HudWritesOnlyWhatChanged) {
  place(10.5, 15.5, EAST);
  hold({});
  run(0.05);
  const size_t first = port.huds.size();
  EXPECT_GE(first, 4u) << "the first tick writes every piece";
  run(5);
  EXPECT_EQ(port.huds.size(), first) << "standing still changes nothing";
  // Both timers are shown rounded up to whole seconds: 2.3 becomes SPEED 3 and 1.2 becomes SPOILED
  // 2.
  g.run.boostT = 2.3;
  g.run.spoilT = 1.2;
  run(0.05);
  ASSERT_GT(port.huds.size(), first);
  EXPECT_EQ(port.huds.back().piece, "fxline");
  EXPECT_EQ(port.huds.back().text, "SPEED 3   SPOILED 2   ");
  g.run.got = 3;
  run(0.05);
  EXPECT_EQ(port.huds.back().piece, "phoneTxt");
  EXPECT_EQ(port.huds.back().text, "3 / 6");
}

TEST(Flow, SinglePlayerRunFromStartToPause) {
  Game g;
  RecordingPort port;
  g.port = &port;
  boot(g, 1280, 720);
  showMenu(g);
  EXPECT_EQ(port.menus.back(), "home||");
  // Hard is asked for without the unlock flag, so the run starts on normal.
  startSingle(g, "hard", false);
  EXPECT_EQ(g.diffName, DIFF_NORMAL) << "hard stays locked without the escape on normal";
  EXPECT_EQ(g.state, S_READY);
  EXPECT_EQ(port.lockAsks, 1);
  startPlay(g);
  EXPECT_EQ(g.state, S_PLAY);
  EXPECT_EQ(port.says.back(), "COLLECT ALL 6 RUST");
  step(g, DT);
  pause(g);
  EXPECT_EQ(g.state, S_PAUSE);
  EXPECT_EQ(port.menus.back(), "run|PAUSED|NORMAL · rust 0 / 6");
  startPlay(g);
  EXPECT_EQ(g.state, S_PLAY);
  EXPECT_EQ(port.menus.back(), "||");
  // 100 more steps make 5 s of play, past the 4.5 s after which the flashlight hint appears if the
  // light has not been used.
  for (int i = 0; i < 100; i++) step(g, DT);
  EXPECT_EQ(port.says.back(), "PRESS {light} FOR THE FLASHLIGHT") << "the light not found 4.5 s in";
  startSingle(g, "hard", true);
  EXPECT_EQ(g.diffName, DIFF_HARD);
}

TEST(Flow, PressesAndLookActOnlyInPlay) {
  Game g;
  RecordingPort port;
  g.port = &port;
  applyDifficulty(g, "normal");
  reset(g);
  g.state = S_TITLE;
  // In the title state a press and a mouse look are both ignored.
  press(g, "KeyF");
  mouseLook(g, 100, 0, 1);
  EXPECT_FALSE(g.run.lightOn);
  EXPECT_EQ(g.P.a, 0);
  g.state = S_PLAY;
  press(g, "KeyF");
  EXPECT_TRUE(g.run.lightOn);
  EXPECT_TRUE(g.run.usedLight);
  // Rebinding the light to L means F no longer toggles it, so the light stays on.
  g.ctl.binds[A_LIGHT] = "KeyL";
  press(g, "KeyF");
  EXPECT_TRUE(g.run.lightOn) << "F is not the light any more";
  // The 1000-pixel jump counts as 160, turning the view by 160 * 0.0023; the upward jump moves
  // pitch to 0.256, and the second one stops at the 0.3 limit.
  mouseLook(g, 1000, -1000, 1);
  EXPECT_DOUBLE_EQ(g.P.a, 160 * 0.0023) << "a jump counts as 160 pixels";
  EXPECT_DOUBLE_EQ(g.P.pitch, 0.256);
  mouseLook(g, 0, -1000, 1);
  EXPECT_DOUBLE_EQ(g.P.pitch, 0.3);
  g.ctl.touchMode = true;
  mouseLook(g, 100, 0, 1);
  EXPECT_DOUBLE_EQ(g.P.a, 160 * 0.0023) << "the mouse does not look in the touch scheme";
  // 320 pixels of a 640-pixel-wide touch area is half the width, which turns 2.1 radians.
  touchLook(g, 320, 0, 1, 640);
  EXPECT_NEAR(g.P.a, 160 * 0.0023 + 2.1, 1e-12) << "half the width turns 2.1 radians";
}

TEST(Flow, WheelAndSlotTapsPickTheSlot) {
  Game g;
  applyDifficulty(g, "normal");
  reset(g);
  g.state = S_PLAY;
  struct Step {
    double wheelDir;
    int tap;
    bool touch;
    int sel;
  } steps[] = {{1, -1, false, 1}, {1, -1, false, 2}, {1, -1, false, 0}, {-1, -1, false, 2}, {0, -1, false, 2},
               {1, -1, true, 2},  // the wheel does nothing in the touch scheme
               {0, 0, true, 0},   {0, 7, true, 0}};
  for (const Step& s : steps) {
    g.ctl.touchMode = s.touch;
    if (s.tap >= 0) tapSlot(g, s.tap);
    else wheel(g, s.wheelDir);
    EXPECT_EQ(g.run.sel, s.sel) << s.wheelDir << " " << s.tap;
  }
  // Outside play, the wheel no longer moves the selection.
  g.state = S_PAUSE;
  wheel(g, 1);
  EXPECT_EQ(g.run.sel, 0) << "only during play";
}
