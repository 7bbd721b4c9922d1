// The debug handle's field table: paths and places from the records' own lists, empty lists, and the layout signature.
#include <gtest/gtest.h>

#include <map>

#include "core/game.h"
#include "platform/handle.h"

using namespace dm;

namespace {
// emplace keeps the first Field when two entries share a name, so a later duplicate from
// debugFields is silently dropped.
std::map<std::string, Field> byName(Game& g) {
  std::map<std::string, Field> m;
  for (const Field& f : debugFields(g)) m.emplace(f.name, f);
  return m;
}
}  // namespace

TEST(Handle, FieldsPointAtTheLiveRecords) {
  Game g;
  applyDifficulty(g, "hard");
  reset(g);
  // The table holds raw addresses into g, so g must stay where it is and must not be reset until
  // the checks below have run.
  auto f = byName(g);
  struct Case {
    const char* name;
    const void* ptr;
    int32_t type, len;
  } cases[] = {
      {"P.x", &g.P.x, FT_F64, -1},
      {"ents.2.roamSp", &g.ents[2].roamSp, FT_F64, -1},
      {"ents.1.field", g.ents[1].field.data(), FT_I16, 63 * 45},
      {"D.fog", &g.DIFFS.hard.fog, FT_F64, -1},
      {"DIFFS.normal.rust", &g.DIFFS.normal.rust, FT_I32, -1},
      {"got", &g.run.got, FT_I32, -1},
      {"inv", g.run.inv, FT_LIST, 3},
      {"inv.2", &g.run.inv[2], FT_ENUM, -1},
      {"rusts", g.run.rusts.data(), FT_LIST, 12},
      {"rusts.11.taken", &g.run.rusts[11].taken, FT_BOOL, -1},
      {"doors.23.hold", &g.W.doors[23].hold, FT_F64, -1},
      {"grid", g.W.grid.data(), FT_U8, 63 * 45},
      {"ME.name", g.ME().name.data(), FT_STRING, 3},
      {"state", &g.state, FT_ENUM, -1},
      {"smiler", nullptr, FT_NONE, -1},
      {"SPR", g.R.SPR, FT_MAP, SP_COUNT},
  };
  for (const Case& c : cases) {
    // ASSERT comes first because f[c.name] on a missing name would insert a default Field and the
    // checks would then compare against it.
    ASSERT_TRUE(f.count(c.name)) << c.name;
    EXPECT_EQ(f[c.name].ptr, c.ptr) << c.name;
    EXPECT_EQ(f[c.name].type, c.type) << c.name;
    EXPECT_EQ(f[c.name].len, c.len) << c.name;
  }
  // The state enum's name list is read through its count, so "crash" must stay its last name.
  EXPECT_STREQ(f["state"].names.names[f["state"].names.count - 1], "crash");
  EXPECT_EQ(f["RW"].flags, READ_ONLY) << "sizes that fix a layout are read-only";
  EXPECT_EQ(f["P.x"].flags, WRITABLE);
  EXPECT_EQ(f["inv.0"].flags, NONE_OK) << "an empty slot reads and writes as none";
  EXPECT_EQ(f["LIGHT"].flags, READ_ONLY) << "tables fixed at start are read-only";
}

TEST(Handle, EmptyListsAndAbsentRecordsAreListed) {
  Game g;
  loadMap(g, "end");
  reset(g);
  g.run.items.clear();  // the hallway has no scatter of its own
  auto f = byName(g);
  for (const char* name : {"doors", "rustSpots", "classSpots", "items", "placed", "rusts"}) {
    ASSERT_TRUE(f.count(name)) << name;
    EXPECT_EQ(f[name].type, FT_LIST) << name;
    EXPECT_EQ(f[name].len, 0) << name;
  }
  EXPECT_EQ(f["ending"].type, FT_NONE);
  g.run.ending = Ending{};
  g.run.ending->dog.x = 70.5;
  // The table is rebuilt because the old one still lists "ending" as FT_NONE. Once the optional
  // holds a value, only its dotted members such as "ending.dog.x" appear.
  f = byName(g);
  EXPECT_FALSE(f.count("ending"));
  EXPECT_EQ(f["ending.dog.x"].ptr, &g.run.ending->dog.x);
}

TEST(Handle, SignatureMovesOnlyWithTheLayout) {
  Game g;
  applyDifficulty(g, "normal");
  reset(g);
  const uint64_t s0 = layoutSignature(g);
  g.P.x = 9;
  g.run.got = 4;
  g.run.rusts[0].taken = true;
  EXPECT_EQ(layoutSignature(g), s0) << "values are not layout";
  applyDifficulty(g, "hard");
  reset(g);
  const uint64_t s1 = layoutSignature(g);
  // Switching to hard and resetting changes list lengths, so the signature changes even though no
  // value was compared.
  EXPECT_NE(s1, s0) << "the rust list and the map's arrays grew";
  g.run.smiler = Smiler{};
  EXPECT_NE(layoutSignature(g), s1) << "a record came to be";
  g.run.smiler.reset();
  // Clearing smiler brings back s1: the signature follows which records exist now, not what
  // happened before.
  EXPECT_EQ(layoutSignature(g), s1);
  g.PLAYERS.push_back(PlayerRec{});
  EXPECT_NE(layoutSignature(g), s1) << "a player joined";
}
