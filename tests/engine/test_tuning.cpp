// The generators, the difficulty profiles and the derived enemy speeds.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game.h"

using namespace dm;

TEST(Generators, TextureGeneratorFirstValues) {
  Game g;
  EXPECT_EQ(g.texRnd.seed, 20261009u);
  // texRnd starts from a fixed seed, so its first draws are the same in every Game.
  EXPECT_DOUBLE_EQ(rnd(g.texRnd), 0.4392819842323661);
  EXPECT_DOUBLE_EQ(rnd(g.texRnd), 0.08087235200218856);
  EXPECT_DOUBLE_EQ(rnd(g.texRnd), 0.2877844157628715);
}

TEST(Generators, PartyGeneratorKeepsDoubleRounding) {
  Game g;
  const uint32_t states[] = {1103527590u, 2524885248u, 2480901120u, 1524026368u};
  // Each result matches the new state over 2^32, e.g. 1103527590 / 4294967296 ≈ 0.25694.
  const double results[] = {0.2569350004196167, 0.5878706574440002, 0.577629804611206, 0.3548400402069092};
  for (int i = 0; i < 4; i++) {
    EXPECT_DOUBLE_EQ(srnd(g.dice), results[i]) << i;
    EXPECT_EQ(g.dice.rseed, states[i]) << i;
  }
}

// The seed is cut toward zero and reduced modulo 2^32, so 12.9 gives 12, -1 wraps to 4294967295
// and 2^32 + 5 to 5; a result of 0 becomes 1.
TEST(Generators, PartySeedReduction) {
  struct Case {
    double seed;
    uint32_t rseed;
  } cases[] = {{0, 1}, {4294967296.0 + 5, 5}, {7, 7}, {4294967296.0, 1}, {-1, 4294967295u}, {12.9, 12}};
  for (const Case& c : cases) {
    Game g;
    setPartySeed(g.dice, c.seed);
    EXPECT_EQ(g.dice.rseed, c.rseed) << c.seed;
  }
}

TEST(Generators, UnseededSourceStaysInRange) {
  Game g;
  seedUnseeded(g.chance, 42);
  double lo = 1, hi = 0;
  for (int i = 0; i < 10000; i++) {
    const double v = urand(g.chance);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 1);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Over 10000 draws the values must reach both ends of the range, not just stay inside it.
  EXPECT_LT(lo, 0.01);
  EXPECT_GT(hi, 0.99);
}

TEST(Difficulty, DerivedSpeedsAndViewCone) {
  struct Case {
    const char* name;
    double e1Roam, e1Chase, stalker, portRoam, portChase, fovCos;
    int rust;
  } cases[] = {
      {"normal", 1.7, 4.6, 3.88125, 2.55, 6.9, 0.342, 6},
      {"hard", 2.125, 5.75, 5.821875, 3.71875, 10.0625, -0.174, 12},
  };
  // The stalker's roam and chase speeds are equal on both profiles; the cone's cosine is about cos
  // 70° on normal and cos 100° on hard.
  for (const Case& c : cases) {
    Game g;
    ASSERT_TRUE(applyDifficulty(g, c.name));
    EXPECT_NEAR(g.ents[0].roamSp, c.e1Roam, 1e-12) << c.name;
    EXPECT_NEAR(g.ents[0].chaseSp, c.e1Chase, 1e-12) << c.name;
    EXPECT_NEAR(g.ents[1].roamSp, c.stalker, 1e-12) << c.name;
    EXPECT_NEAR(g.ents[1].chaseSp, c.stalker, 1e-12) << c.name;
    EXPECT_NEAR(g.ents[2].roamSp, c.portRoam, 1e-12) << c.name;
    EXPECT_NEAR(g.ents[2].chaseSp, c.portChase, 1e-12) << c.name;
    EXPECT_NEAR(g.D().fovCos, c.fovCos, 5e-4) << c.name;
    EXPECT_EQ(g.D().rust, c.rust);
    EXPECT_EQ(int(g.W.rustSpots.size()), c.rust) << "every rust spot is needed to open the exit";
  }
}

TEST(Difficulty, ConeReachesBehindOnHardOnly) {
  // A target 95 degrees off the heading.
  const double c95 = std::cos(95 * M_PI / 180);
  Game g;
  applyDifficulty(g, "normal");
  EXPECT_FALSE(c95 > g.D().fovCos);
  applyDifficulty(g, "hard");
  EXPECT_TRUE(c95 > g.D().fovCos);
}

TEST(Difficulty, UnknownNameChangesNothing) {
  Game g;
  applyDifficulty(g, "hard");
  // An unknown name returns false and leaves the profile and its map as they were.
  EXPECT_FALSE(applyDifficulty(g, "nightmare"));
  EXPECT_EQ(g.diffName, DIFF_HARD);
  EXPECT_EQ(g.W.name, "hard");
}

TEST(Items, NamesAndHeights) {
  EXPECT_EQ(itemType("eis"), IT_EIS);
  EXPECT_STREQ(ITEM_NAMES[itemType("samsung")], "SECRET PHONE");
  EXPECT_DOUBLE_EQ(ITEM_H[itemType("drink")], 0.42);
  // Names without an item type give -1.
  EXPECT_EQ(itemType("rust"), -1);
}

TEST(Durations, DecodedLengthReplacesTheStartingOneOnlyWhenSound) {
  Durations d;
  EXPECT_TRUE(setDur(d, "ring", 20.5));
  EXPECT_DOUBLE_EQ(d.ring, 20.5);
  const struct {
    const char* name;
    double secs;
  } refused[] = {{"ambience", 139}, {"", 1}, {"ring", 0}, {"ring", -3}, {"ring", NAN}, {"ring", INFINITY}};
  // Refused: a name setDur does not accept, an empty name, and lengths that are zero, negative,
  // NaN or infinite; none changes the stored lengths.
  for (const auto& c : refused) EXPECT_FALSE(setDur(d, c.name, c.secs)) << c.name << " " << c.secs;
  EXPECT_DOUBLE_EQ(d.ring, 20.5);
  EXPECT_DOUBLE_EQ(d.prank, 36.545);
}
