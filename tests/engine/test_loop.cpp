// The frame loop's accounting: clamped steps, skipped frames, the refresh estimate and AUTO's step-down.
#include <gtest/gtest.h>

#include "core/game.h"
#include "recording_port.h"
#include "render/tables.h"

using namespace dm;

namespace {
struct Loop : ::testing::Test {
  Game g;
  RecordingPort port;
  double now = 1000;
  void SetUp() override {
    g = Game();
    port = RecordingPort();
    now = 1000;
    g.port = &port;
    g.R.winW = 1920, g.R.winH = 1080;
    setRes(g.R, 1);
    g.state = S_PLAY;
    frameBegin(g, now, true);  // the first frame only records its time
  }
  // Runs frames at the given rate with the given work per frame, for the given seconds.
  void run(double fps, double ms, double seconds, bool visible = true) {
    for (int i = 0; i < int(fps * seconds + 0.5); i++) {
      now += 1000 / fps;
      if (frameBegin(g, now, false) > 0) frameEnd(g, ms, visible);
    }
  }
};
}  // namespace

TEST_F(Loop, StallsAreClampedButCounted) {
  now += 1000;
  EXPECT_DOUBLE_EQ(frameBegin(g, now, false), 0.05);
  EXPECT_DOUBLE_EQ(g.fc.fpsAcc, 1.0);
  EXPECT_EQ(g.fc.fpsN, 1);
  EXPECT_DOUBLE_EQ(frameBegin(g, now, false), 0) << "a repeated time stamp does nothing";
  EXPECT_EQ(g.fc.fpsN, 1);
  now += 16;
  EXPECT_DOUBLE_EQ(frameBegin(g, now, true), 0) << "held: skipped, but the time stamp is taken";
  EXPECT_DOUBLE_EQ(g.fc.last, now);
  now += 16;
  EXPECT_NEAR(frameBegin(g, now, false), 0.016, 1e-12);
}

TEST_F(Loop, AutoStepsDownAfterFourSlowWindowsAndNeverBack) {
  // Four half-second windows; the frame times add up to a hair under 0.5 s each, hence the extra frames.
  run(60, 11.5, 2.05);
  EXPECT_EQ(g.R.RH, 216);
  ASSERT_EQ(port.logs.size(), 1u);
  EXPECT_EQ(port.logs[0], "auto-res:216");
  run(60, 11.5, 2.05);
  EXPECT_EQ(g.R.RH, 180);
  run(60, 11.5, 4.0);
  EXPECT_EQ(g.R.RH, 180) << "never below the lowest";
  run(60, 1, 4.0);
  EXPECT_EQ(g.R.RH, 180) << "never back up by itself";
}

TEST_F(Loop, SlowMeansMissedFramesOrTooMuchWork) {
  struct Case {
    double fps, ms;
    bool slow;
  } cases[] = {{50, 2, false}, {45, 2, true}, {60, 11, false}, {60, 11.01, true}};
  for (const Case& c : cases) {
    SetUp();
    g.fc.refHz = 60;
    g.fc.slowRuns = 0;
    run(c.fps, c.ms, 0.52);
    EXPECT_EQ(g.fc.slowRuns, c.slow ? 1 : 0) << c.fps << " fps, " << c.ms << " ms";
  }
}

TEST_F(Loop, RefreshEstimateOnlyRises) {
  struct Case {
    double fps, before, after;
  } cases[] = {{300, 50, 50}, {144, 50, 144}, {200, 50, 165}, {55, 60, 60}};
  for (const Case& c : cases) {
    SetUp();
    g.fc.refHz = c.before;
    run(c.fps, 1, 0.52);
    EXPECT_NEAR(g.fc.refHz, c.after, 1) << c.fps;
  }
}

TEST_F(Loop, AutoOnlyInPlayVisibleAndOnAuto) {
  struct Case {
    int state;
    bool visible, autoOn;
  } cases[] = {{S_TITLE, true, true}, {S_PLAY, false, true}, {S_PLAY, true, false}};
  for (const Case& c : cases) {
    SetUp();
    g.state = c.state;
    g.R.resAuto = c.autoOn;
    run(60, 20, 3, c.visible);
    EXPECT_EQ(g.R.RH, 270);
  }
  // A skipped check keeps the count of slow windows.
  SetUp();
  run(60, 20, 1.55);
  EXPECT_EQ(g.fc.slowRuns, 3);
  g.state = S_PAUSE;
  run(60, 20, 1);
  EXPECT_EQ(g.fc.slowRuns, 3);
  g.state = S_PLAY;
  run(60, 20, 0.55);
  EXPECT_EQ(g.R.RH, 216);
}

TEST(Step, TitleTurnsTheViewAndDraws) {
  Game g;
  RecordingPort port;
  g.port = &port;
  boot(g, 1280, 720);
  showMenu(g);
  step(g, 0.5);
  EXPECT_DOUBLE_EQ(g.P.a, 0.06);
  EXPECT_DOUBLE_EQ(g.clock, 0.5);
  EXPECT_DOUBLE_EQ(g.ME().a, 0.06);
  EXPECT_EQ(g.R.frames, 1u);
  g.state = S_DEAD;
  step(g, 0.5);
  EXPECT_EQ(g.R.frames, 1u) << "other states keep the last picture";
}
