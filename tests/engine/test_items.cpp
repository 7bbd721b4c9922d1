// Rust, items and phones on the normal map: the scatter, what the player can reach, the host's checks, the inventory,
// dropping and the dog's merge, each item's use, placed phones luring and releasing, and the carried secret item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/game.h"
#include "online/relay.h"
#include "play/entities.h"
#include "play/items.h"
#include "play/update.h"
#include "recording_port.h"

using namespace dm;

namespace {
constexpr double DT = 0.05;

// Each test starts from a fresh normal-profile game already in play, with a recording port that
// captures HUD pieces, speech, sounds, achievements and profile writes.
struct Pickups : ::testing::Test {
  Game g;
  RecordingPort port;
  void SetUp() override { start("normal"); }
  // The call order matters: g = Game() replaces the port pointer, so the port is attached
  // afterwards. chance is seeded with 11, the scatter is cleared so only laid items exist, and
  // every entity is parked at (1.5, 1.5) with blind set to 1e9; a test that needs an entity to act
  // sets blind back to 0.
  void start(const char* profile) {
    g = Game();
    port = RecordingPort();
    g.port = &port;
    seedUnseeded(g.chance, 11);
    applyDifficulty(g, profile);
    reset(g);
    g.state = S_PLAY;
    g.inRun = true;
    g.run.items.clear();
    for (Entity& e : g.ents) e.x = e.y = 1.5, e.blind = 1e9;
  }
  // syncMe runs after the pose changes so that the player's own record matches P.
  void me(double x, double y, double a = 0) {
    g.P.x = x, g.P.y = y, g.P.a = a;
    syncMe(g);
  }
  // The returned reference points into g.run.items, so a later push_back may leave it dangling.
  Item& lay(int type, double x, double y, int id = 0) {
    Item it;
    it.id = id, it.type = type, it.x = x, it.y = y;
    g.run.items.push_back(it);
    return g.run.items.back();
  }
  // HUD updates are searched from newest to oldest, so this returns the latest "fxline" text, or
  // an empty string if none was sent.
  std::string fxline() const {
    for (auto h = port.huds.rbegin(); h != port.huds.rend(); ++h)
      if (h->piece == "fxline") return h->text;
    return "";
  }
  std::string lastSay() const { return port.says.empty() ? "" : port.says.back(); }
  // Overwrites whatever the slot held and selects it, so useItem and dropItem act on this type.
  void hold(int type, int slot = 0) {
    g.run.inv[slot] = type;
    g.run.sel = slot;
  }
};

// Builds the "pick" request that a client sends to the host for a rust or item id.
Msg pick(const char* kind, int id) {
  Msg m;
  m.k = "pick", m.kind = kind, m.id = id;
  return m;
}
}  // namespace

TEST_F(Pickups, ScatterKeepsOffRustTheStartAndEachOther) {
  std::set<int> rustCells;
  // A cell index is row * MW + column, matching how the loop below indexes items.
  for (const Spot& s : g.W.rustSpots) rustCells.insert(int(s.y) * g.W.MW + int(s.x));
  int total = 0;
  for (const char* profile : {"normal", "hard"})
    for (uint32_t seed = 1; seed <= 60; seed++) {
      start(profile);
      setPartySeed(g.dice, seed);
      // Only the party dice are passed in, so the scatter depends on the seed alone.
      spawnItems(g, Dice{&g.dice, nullptr});
      std::set<int> cells;
      int per[IT_COUNT] = {};
      for (size_t i = 0; i < g.run.items.size(); i++) {
        const Item& it = g.run.items[i];
        const int c = int(it.y) * g.W.MW + int(it.x);
        EXPECT_EQ(it.id, int(i)) << "ids in spawn order";
        // Items sit at cell centres, so every x has a fractional part of exactly 0.5.
        EXPECT_EQ(it.x - int(it.x), 0.5);
        EXPECT_FALSE(rustCells.count(c)) << "on a rust spot";
        EXPECT_TRUE(cells.insert(c).second) << "two on one cell";
        // Manhattan distance from the start must be at least 4 tiles.
        EXPECT_GE(std::fabs(it.x - g.W.startX) + std::fabs(it.y - g.W.startY), 4) << "near the start";
        EXPECT_TRUE(it.ph >= 0 && it.ph < 6);
        per[it.type]++;
      }
      // At most three of each scattered type appear, and the dog and the secret phone are never
      // scattered; they come from other paths such as the merge.
      for (int t : {IT_PHONE, IT_COIL, IT_EIS, IT_DRINK}) EXPECT_LE(per[t], 3);
      EXPECT_EQ(per[IT_DOG] + per[IT_SAMSUNG], 0);
      total += int(g.run.items.size());
    }
  EXPECT_GT(total, 60) << "some items were placed at all";
}

TEST_F(Pickups, SameSeedSameScatterOnEveryMachine) {
  // Each call builds its own Game outside the fixture, so two calls with one seed share no state,
  // and the comparison shows the scatter depends only on the seed.
  auto roll = [](uint32_t seed) {
    Game m;
    applyDifficulty(m, "normal");
    setPartySeed(m.dice, seed);
    reset(m, &m.dice);
    std::vector<std::tuple<int, int, double, double, double>> out;
    for (const Item& it : m.run.items) out.emplace_back(it.id, it.type, it.x, it.y, it.ph);
    return out;
  };
  for (uint32_t seed : {7u, 12345u, 4000000000u}) {
    EXPECT_EQ(roll(seed), roll(seed)) << seed;
    EXPECT_FALSE(roll(seed).empty()) << seed;
  }
  EXPECT_NE(roll(7), roll(8));
}

TEST_F(Pickups, ReachIsTheNearestInSightAndNotPending) {
  const Rust& r = g.run.rusts[0];
  // The player stands 0.9 tiles west of rust 0, which is inside the reach tested below.
  me(r.x - 0.9, r.y);
  // A piece of rust nearer than anything else; then an item still nearer takes over.
  ASSERT_TRUE(canStand(g.W, g.P.x, g.P.y));
  EXPECT_EQ(findInteract(g).kind, IK_RUST);
  lay(IT_COIL, r.x - 0.5, r.y, 3);
  EXPECT_EQ(findInteract(g).kind, IK_ITEM);
  EXPECT_EQ(findInteract(g).id, 3);
  // pend is the clock time at which a pick was requested. While that request is under 1.5 s old
  // the item is skipped, so the rust behind it is offered instead.
  g.run.items[0].pend = g.clock - 1;
  EXPECT_EQ(findInteract(g).kind, IK_RUST) << "asked for a second ago: not offered";
  g.run.items[0].pend = g.clock - 1.6;
  EXPECT_EQ(findInteract(g).kind, IK_ITEM) << "no answer within 1.5 s: offered again";
  me(r.x - 1.2, r.y);
  g.run.items.clear();
  EXPECT_EQ(findInteract(g).kind, IK_NONE) << "1.2 is out of reach";

  // An item lying in a closed door is out of sight until the door opens.
  const int door = 11 * g.W.MW + 16;
  // Guards the map layout: the door test below relies on a door at row 11, column 16.
  ASSERT_EQ(g.W.grid[size_t(door)], T_DOOR);
  // The player is 0.9 tiles from the item lying on the door cell, so only the door's state decides
  // visibility.
  me(15.6, 11.5);
  lay(IT_PHONE, 16.5, 11.5, 9);
  g.W.doorOpen[size_t(door)] = 0;
  EXPECT_EQ(findInteract(g).kind, IK_NONE);
  g.W.doorOpen[size_t(door)] = 1;
  EXPECT_EQ(findInteract(g).kind, IK_ITEM);
}

TEST_F(Pickups, RustCountsOnceWithItsMessagesAndOpensTheExit) {
  // Two players ask for the same rust: the host grants the first and ignores the second.
  hostHandle(g, pick("rust", 2), "me");
  // Bob's repeat of the granted pick and the request for the nonexistent rust 99 both leave got at
  // 1.
  hostHandle(g, pick("rust", 2), "bob");
  hostHandle(g, pick("rust", 99), "me");
  EXPECT_EQ(g.run.got, 1);
  // The host's own find is announced without a name.
  EXPECT_EQ(lastSay(), "RUST 1 / 6");
  EXPECT_EQ(port.sfxCount("pickup"), 1);

  PlayerRec bob;
  bob.id = "c7", bob.name = "Bob";
  // Registering Bob as "c7" lets the host name him. An unknown sender such as "zz" is announced as
  // SOMEONE.
  g.PLAYERS.push_back(bob);
  const struct {
    int rust;
    const char* by;
    std::string said;
    double secs;
  } steps[] = {
      {0, "c7", "BOB FOUND RUST 2 / 6", 2},
      {1, "zz", "SOMEONE FOUND RUST 3 / 6", 2},
      {3, "me", "RUST 4 / 6", 1.6},
      {4, "me", "5 / 6 - WATCH YOUR BACK", 4},
      {5, "c7", "ALL RUST FOUND - GET TO THE EXIT", 6},
  };
  for (const auto& s : steps) {
    Msg took;
    took.k = "took", took.kind = "rust", took.id = s.rust, took.by = s.by;
    clientHandle(g, took, s.by);
    EXPECT_EQ(lastSay(), s.said);
    // Each announcement sets its own display time in msgT: 2, 2, 1.6, 4 and 6 seconds here.
    EXPECT_DOUBLE_EQ(g.msgT, s.secs) << s.said;
  }
  EXPECT_EQ(g.run.got, 6);
  EXPECT_TRUE(g.run.exitOpen);
  EXPECT_EQ(port.sfxCount("pickup"), 3) << "only the finder hears it, and not for the last piece";
  EXPECT_EQ(port.sfxCount("unlock"), 1);
}

TEST_F(Pickups, InteractKeyTakesThroughTheHost) {
  const Rust& r = g.run.rusts[0];
  me(r.x - 0.9, r.y);
  // The local game is the host, so the pick is granted at once and the rust counts straight away.
  interact(g);
  EXPECT_TRUE(g.run.rusts[0].taken);
  EXPECT_EQ(g.run.got, 1);
  lay(IT_COIL, r.x - 0.6, r.y, 4);
  interact(g);
  EXPECT_EQ(g.run.inv[0], IT_COIL);
  EXPECT_EQ(lastSay(), "COIL");
  EXPECT_EQ(port.sfxCount("item"), 1);
  // uiPause stands for the run menu being open, and interact then does nothing.
  g.uiPause = true;
  lay(IT_EIS, r.x - 0.6, r.y, 5);
  interact(g);
  EXPECT_FALSE(g.run.items[1].taken) << "nothing while the run menu is over the game";
}

TEST_F(Pickups, NewItemGoesToTheFirstFreeSlotAndIsSelectedOnlyFromAnEmptySelection) {
  const struct {
    int inv[3];
    int sel;
    int slot, selAfter;
  } cases[] = {
      {{IT_COIL, -1, -1}, 0, 1, 0},
      {{IT_COIL, -1, -1}, 2, 1, 1},
      {{-1, IT_COIL, IT_EIS}, 1, 0, 1},
      {{-1, -1, -1}, 1, 0, 0},
  };
  // Traced cases: with the selection on a filled slot, the new phone goes to the first empty slot
  // and the selection stays put. With the selection on an empty slot, the selection moves to the
  // new phone; for example, all slots empty with sel 1 gives slot 0 and sel 0.
  for (const auto& c : cases) {
    std::copy(c.inv, c.inv + 3, g.run.inv);
    g.run.sel = c.sel;
    ASSERT_TRUE(addItem(g, IT_PHONE));
    EXPECT_EQ(g.run.inv[c.slot], IT_PHONE);
    EXPECT_EQ(g.run.sel, c.selAfter);
  }
  // The last case left the phone in slot 0, so filling slots 1 and 2 leaves no room.
  g.run.inv[1] = g.run.inv[2] = IT_COIL;
  EXPECT_FALSE(addItem(g, IT_PHONE)) << "no slot left";
}

TEST_F(Pickups, FullInventoryRefusesOnceASecondAndAGrantArrivingFullFallsAtTheFeet) {
  for (int& s : g.run.inv) s = IT_COIL;
  const Rust& r = g.run.rusts[0];
  me(r.x - 0.9, r.y);
  g.run.rusts[0].taken = true;
  lay(IT_EIS, r.x - 0.6, r.y, 4);
  interact(g);
  // A second refusal within the same second adds no second "locked" sound.
  interact(g);
  EXPECT_EQ(lastSay(), "INVENTORY FULL");
  EXPECT_EQ(port.sfxCount("locked"), 1) << "not repeated within the second";
  EXPECT_FALSE(g.run.items[0].taken);
  // The inventory filled up while the answer travelled.
  Msg took;
  took.k = "took", took.kind = "item", took.id = 4, took.by = "me";
  // A grant arriving when the inventory is full still marks the item taken, and a new record
  // appears at the player's position with id 1000, the host's next id.
  clientHandle(g, took, "me");
  ASSERT_EQ(g.run.items.size(), 2u);
  EXPECT_TRUE(g.run.items[0].taken);
  EXPECT_EQ(g.run.items[1].type, IT_EIS);
  EXPECT_EQ(g.run.items[1].id, 1000) << "a new record with the host's next id";
  EXPECT_EQ(g.run.items[1].x, g.P.x);
}

TEST_F(Pickups, DropLandsAheadOrAtTheFeet) {
  const struct {
    double x, y, a;
    bool ahead;
  } cases[] = {
      {10.5, 15.5, 0, true},           // the long hallway, looking along it
      {10.5, 15.5, M_PI / 2, false},   // facing the wall
      {15.6, 11.5, 0, false},          // a door 0.55 ahead is not floor
  };
  for (const auto& c : cases) {
    start("normal");
    me(c.x, c.y, c.a);
    hold(IT_COIL);
    dropItem(g);
    ASSERT_EQ(g.run.items.size(), 1u);
    const Item& it = g.run.items[0];
    // The expected spot is 0.55 tiles along the facing angle, or the player's own position when
    // that spot is not floor.
    EXPECT_NEAR(it.x, c.ahead ? c.x + 0.55 * std::cos(c.a) : c.x, 1e-9);
    EXPECT_NEAR(it.y, c.ahead ? c.y + 0.55 * std::sin(c.a) : c.y, 1e-9);
    EXPECT_EQ(g.run.inv[0], -1);
    EXPECT_EQ(lastSay(), "COIL DROPPED");
  }
}

TEST_F(Pickups, TheDogOnAPhoneMakesTheSecretPhone) {
  me(10.5, 15.5);
  // The phone lies 0.9 tiles ahead of the player. Dropping the dog near it consumes the phone and
  // creates the secret phone where the phone lay.
  lay(IT_PHONE, 11.4, 15.5, 2);
  hold(IT_DOG);
  dropItem(g);
  ASSERT_EQ(g.run.items.size(), 2u);
  EXPECT_TRUE(g.run.items[0].taken);
  EXPECT_EQ(g.run.items[1].type, IT_SAMSUNG);
  EXPECT_EQ(g.run.items[1].x, 11.4) << "where the phone lay";
  EXPECT_EQ(lastSay(), "THE PHONE... CHANGED");
  EXPECT_EQ(port.sfxCount("merge"), 1);

  // Near a phone that already rings, the dog is simply dropped.
  start("normal");
  me(10.5, 15.5);
  Placed ringing;
  ringing.id = 1200, ringing.x = 11.2, ringing.y = 15.5, ringing.ringing = true;
  // A ringing placed phone 0.7 tiles away makes the drop an ordinary one, and the placed phone
  // remains.
  g.run.placed = {ringing};
  hold(IT_DOG);
  dropItem(g);
  ASSERT_EQ(g.run.items.size(), 1u);
  EXPECT_EQ(g.run.items[0].type, IT_DOG);
  EXPECT_EQ(g.run.placed.size(), 1u);

  // A merge whose phone went meanwhile lands the dog at the asker's feet.
  Msg merge;
  // iid 77 names no item, so the host falls back to dropping the dog at the asker's position.
  merge.k = "merge", merge.iid = 77;
  hostHandle(g, merge, "me");
  EXPECT_EQ(g.run.items.back().type, IT_DOG);
  EXPECT_EQ(g.run.items.back().x, g.P.x);
}

TEST_F(Pickups, EachItemsUse) {
  hold(IT_COIL);
  useItem(g);
  // The coil is used up and gives a 5-second boost.
  EXPECT_EQ(g.run.boostT, 5);
  EXPECT_EQ(lastSay(), "SPEED BOOST");
  EXPECT_EQ(g.run.inv[0], -1);

  hold(IT_DRINK);
  useItem(g);
  EXPECT_EQ(g.run.inv[0], IT_DRINK) << "the drink stays";
  EXPECT_EQ(lastSay(), "THE DRINK SAVES YOU ONCE - KEEP IT");

  hold(IT_DOG);
  useItem(g);
  EXPECT_EQ(g.run.inv[0], IT_DOG);
  EXPECT_EQ(lastSay(), "IT LOOKS AT YOU. PUT IT ON A PHONE?");
  EXPECT_EQ(port.sfxCount("yip"), 1);
}

TEST_F(Pickups, SpoiledSweetsThreeInARowAcrossRunsAreRotten) {
  const struct {
    int outcome;
    int rot;
    bool rotten;
  } seq[] = {{EIS_SPOILED, 1, false}, {EIS_SPOILED, 2, false}, {EIS_GOOD, 0, false},
             {EIS_SPOILED, 1, false}, {EIS_SPOILED, 2, false}, {EIS_SPOILED, 3, true}};
  for (const auto& s : seq) {
    // The profile is carried over by hand across each fresh start, because the rot count lives in
    // the profile, not in the run.
    const Prof kept = g.PROF;
    start("normal");  // a new run each time: the count lives in the profile
    g.PROF = kept;
    g.forceEis = s.outcome;
    hold(IT_EIS);
    useItem(g);
    EXPECT_EQ(g.PROF.rot, s.rot);
    // The "rotten" achievement fires only on the third spoiled outcome in a row, and a good
    // outcome resets rot to 0.
    EXPECT_EQ(!port.achs.empty() && port.achs.back() == "rotten", s.rotten);
    if (s.outcome == EIS_SPOILED) {
      EXPECT_EQ(g.run.spoilT, 5);
      EXPECT_EQ(lastSay(), "THEY WERE SPOILED...");
      EXPECT_EQ(port.buzzes.back(), "60,40,60,40,60");
    } else {
      EXPECT_EQ(g.run.xrayT, 10);
      EXPECT_EQ(lastSay(), "X-RAY VISION");
    }
    // Each use writes the profile as "<secret>:<rot>", and the secret part is empty here.
    EXPECT_EQ(port.profs.back(), ":" + std::to_string(s.rot));
  }
}

TEST_F(Pickups, APhoneRingsAfter15SecondsLuresEveryoneAndLetsThemGo) {
  me(10.5, 15.5);
  Entity& e = g.ents[0];
  // This entity chases player 0 and has blind cleared, so the ringing phone has someone to lure
  // away.
  e.x = 20.5, e.y = 15.5, e.state = CHASING, e.tgt = 0, e.blind = 0;
  hold(IT_PHONE);
  useItem(g);
  ASSERT_EQ(g.run.placed.size(), 1u);
  const Placed& p = g.run.placed[0];
  EXPECT_EQ(p.id, 1000);
  EXPECT_EQ(p.owner, "me");
  // Placed 0.45 tiles ahead of x = 10.5. The phone takes the host's next id, 1000, which the ring
  // voice also uses.
  EXPECT_NEAR(p.x, 10.95, 1e-9);
  EXPECT_EQ(lastSay(), "PHONE PLACED - RINGS IN 15 SECONDS");
  updatePhones(g, 10.5);
  hudTick(g, 0);
  // 10.5 of the 15 seconds have passed, and the remaining 4.5 are shown as 5.
  EXPECT_EQ(fxline(), "PHONE 5   ");
  updatePhones(g, 4.5);
  // The full 15 seconds are reached, so ringing starts for DUR.ring seconds and every entity
  // becomes LURED.
  EXPECT_TRUE(g.run.placed[0].ringing);
  EXPECT_DOUBLE_EQ(g.run.placed[0].left, g.DUR.ring);
  for (const Entity& n : g.ents) EXPECT_EQ(n.state, LURED);
  EXPECT_EQ(port.achs, std::vector<std::string>{"harmless"});
  ASSERT_EQ(port.voices.size(), 1u);
  EXPECT_EQ(port.voices[0].name, "ring");
  EXPECT_EQ(port.voices[0].id, 1000);
  updatePhones(g, 0.05);
  ASSERT_FALSE(port.steers.empty());
  // Gain is 1.1 / (1 + d² / 30) with d = 0.45, which is about 1.0926.
  EXPECT_NEAR(port.steers.back().gain, 1.1 / (1 + 0.45 * 0.45 / 30), 1e-9) << "heard from 0.45 tiles";
  // When the ring time runs out, the phone is removed, its voice is hushed with id 1000 and 0.0,
  // and no entity stays lured.
  updatePhones(g, g.DUR.ring);
  EXPECT_TRUE(g.run.placed.empty());
  EXPECT_EQ(port.hushes.back(), std::make_pair(1000, 0.0));
  for (const Entity& n : g.ents) EXPECT_NE(n.state, LURED);
}

TEST_F(Pickups, TheSecretPhonePranksAtOnceAndShakesUntilItEnds) {
  // The secret phone is recorded as carried before use, so placing it must clear the secret to -1.
  g.PROF.secret = IT_SAMSUNG;
  me(10.5, 15.5);
  hold(IT_SAMSUNG);
  useItem(g);
  EXPECT_EQ(port.achs.front(), "hilarious");
  EXPECT_EQ(g.PROF.secret, -1) << "placed: no longer carried";
  EXPECT_EQ(port.profs.back(), ":0");
  ASSERT_EQ(g.run.placed.size(), 1u);
  EXPECT_TRUE(g.run.placed[0].ringing);
  EXPECT_DOUBLE_EQ(g.run.prankT, g.DUR.prank);
  for (const Entity& n : g.ents) EXPECT_EQ(n.state, LURED);
  EXPECT_EQ(port.shakes.back(), "rumble+");
  EXPECT_EQ(port.voices.back().name, "prank");
  // 15.1 s passes a normal phone's ring delay, yet no "harmless" is awarded, because the secret
  // phone runs only on the prank timer.
  updatePhones(g, 15.1);
  EXPECT_EQ(std::count(port.achs.begin(), port.achs.end(), "harmless"), 0) << "it never rings as a phone";
  hudTick(g, 0);
  EXPECT_EQ(fxline(), "???   ");
  updatePhones(g, g.DUR.prank);
  EXPECT_TRUE(g.run.placed.empty());
  EXPECT_EQ(g.run.prankT, 0);
  EXPECT_EQ(port.shakes.back(), "rumble-");
}

TEST_F(Pickups, TheSecretItemIsKeptBetweenRuns) {
  g.inRun = true;
  // Picking up a secret item during a run records it in the profile; the secret phone then
  // replaces the dog.
  ASSERT_TRUE(addItem(g, IT_DOG));
  EXPECT_EQ(g.PROF.secret, IT_DOG);
  ASSERT_TRUE(addItem(g, IT_SAMSUNG));
  EXPECT_EQ(g.PROF.secret, IT_SAMSUNG) << "the secret phone wins over the dog";
  EXPECT_EQ(port.profs, (std::vector<std::string>{"dog:0", "samsung:0"}));
  // reset puts the carried secret item into slot 0 of the new run.
  reset(g);
  EXPECT_EQ(g.run.inv[0], IT_SAMSUNG) << "back in the first slot";
  EXPECT_EQ(g.run.inv[1], -1);
}

TEST_F(Pickups, AnnouncementsAreIdempotentAndMalformedOnesChangeNothing) {
  Msg item;
  item.k = "item", item.it.id = 1500, item.it.type = IT_COIL, item.it.x = 10.5, item.it.y = 15.5;
  clientHandle(g, item, "me");
  // Announcements are keyed by item id, so repeating the same one keeps a single record.
  clientHandle(g, item, "me");
  EXPECT_EQ(g.run.items.size(), 1u);
  Msg bad = item;
  // Type 42 is out of range, and a NaN position is refused too.
  bad.it.id = 1501, bad.it.type = 42;
  clientHandle(g, bad, "me");
  bad.it.type = IT_COIL, bad.it.x = NAN;
  clientHandle(g, bad, "me");
  EXPECT_EQ(g.run.items.size(), 1u);
  Msg drop;
  drop.k = "drop", drop.type = -3, drop.x = 1, drop.y = 1;
  hostHandle(g, drop, "me");
  drop.type = IT_PHONE, drop.y = INFINITY;
  hostHandle(g, drop, "me");
  EXPECT_EQ(g.run.items.size(), 1u);
  // Refused drops spend no id, so nextId stays at its starting 1000.
  EXPECT_EQ(g.run.nextId, 1000) << "no id spent on a refused request";
  for (const char* k : {"ring", "prank", "phend"}) {
    Msg m;
    // These messages name no placed phone, so no voice starts and no prank timer is set.
    m.k = k, m.id = 4242;
    clientHandle(g, m, "me");
  }
  EXPECT_TRUE(port.voices.empty());
  EXPECT_EQ(g.run.prankT, 0);
}
