// The party run between real games wired through an in-memory relay: the start, states and smoothing, requests
// and announcements, catches of a remote player, spectating and the end; the codec's round trips and refusals; and
// what a peer's malformed or out-of-place messages are refused with.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

#include "core/game.h"
#include "online/codec.h"
#include "online/party.h"
#include "online/relay.h"
#include "play/entities.h"
#include "play/outcome.h"
#include "play/update.h"
#include "recording_port.h"

using namespace dm;

namespace {
// Party::tick steps every member by this fixed step, so tick(0.5) is lround(0.5 / 0.05) = 10
// steps, each followed by a full delivery.
constexpr double DT = 0.05;

// Declared ahead because LinkPort keeps a Party pointer, and LinkPort::relay, defined after Party,
// pushes into that party's queue.
struct Party;

// A member's port: game messages go into the party's queue with the sender's id, as the server relays them.
struct LinkPort : RecordingPort {
  // Both fields are set by Party::add; relay reads them, so a LinkPort is only usable once add has
  // filled them in.
  Party* party = nullptr;
  std::string cid;
  // Keeps the base RecordingPort's record of each message and also queues it for Party::deliver.
  void relay(std::string_view to, std::string_view json) override;
};

// Members live behind unique_ptr in Party::members, so a Game and its port keep their addresses as
// more members are added; that matters because g.port points at port and port points back at the
// party.
struct Member {
  Game g;
  LinkPort port;
};

// Carries messages between the members' games as the server would: LinkPort::relay fills the
// queue, and deliver drains it into onRelay.
struct Party {
  std::vector<std::unique_ptr<Member>> members;
  struct Letter {
    std::string from, to, json;
  };
  // First in, first out; letters queued while deliver hands one out are added at the back and
  // handed out in the same deliver call.
  std::deque<Letter> queue;

  // Seeds each member's chance with 3 plus the member count after the push, so the first member
  // gets 4 and the second 5, and no two members share a seed.
  Member& add(const std::string& cid) {
    members.push_back(std::make_unique<Member>());
    Member& m = *members.back();
    m.port.party = this, m.port.cid = cid;
    m.g.port = &m.port;
    seedUnseeded(m.g.chance, 3 + members.size());
    return m;
  }
  // Linear search by client id over the members in the order they were added.
  Member& at(const std::string& cid) {
    for (auto& m : members)
      if (m->port.cid == cid) return *m;
    throw;
  }
  // Delivers every queued message as the server would: "others" never includes the sender.
  void deliver() {
    // Loops until the queue is empty, not over a snapshot of it, so replies to replies are also
    // delivered before deliver returns.
    while (!queue.empty()) {
      // The letter is copied before pop_front, because pop_front destroys the front element and a
      // reference to it would dangle during onRelay.
      const Letter l = queue.front();
      queue.pop_front();
      for (auto& m : members) {
        const std::string& cid = m->port.cid;
        // The host is whichever member's own game says it is hosting a live run, so "host" letters
        // follow the game's NET flags rather than a fixed id.
        const bool host = m->g.NET.run && m->g.NET.host;
        // With members c1, c2 and c3, a letter from c2 to "others" reaches c1 and c3; one
        // addressed to "c3" reaches only c3.
        const bool to = l.to == cid || (l.to == "others" && cid != l.from) || (l.to == "host" && host);
        if (to) onRelay(m->g, l.from, l.json);
      }
    }
  }
  // One Start record is built and given to every member, each runStart call passing that member's
  // own id and the name "P" plus its id.
  void start(const std::string& hostCid, double seed = 99) {
    Start s;
    s.host = hostCid, s.seed = seed, s.diff = "normal";
    // The member list follows the order of add, so the second member added is player 1 and the
    // third is player 2 in every game.
    for (auto& m : members) s.members.push_back({m->port.cid, "P" + m->port.cid});
    for (auto& m : members) {
      applyDifficulty(m->g, "normal");
      runStart(m->g, s, m->port.cid, "P" + m->port.cid);
      m->g.uiPause = false;
      // Every entity in every member's game is placed at (1.5, 1.5) with blind set to 1e9 before
      // anything is delivered.
      for (Entity& e : m->g.ents) e.x = e.y = 1.5, e.blind = 1e9;
    }
    // Delivers what runStart sent, so each game already knows where the others stand before a test
    // ticks.
    deliver();
  }
  void tick(double seconds) {
    // lround rather than truncation, so a quotient that floating division leaves a hair under a
    // whole number still counts its last step.
    for (int i = 0; i < int(std::lround(seconds / DT)); i++) {
      // All members step before any delivery, so what a game sends during a step reaches the
      // others only after every member has stepped.
      for (auto& m : members) step(m->g, DT);
      deliver();
    }
  }
};

// The sender is this port's cid, as the server would stamp it, and the target text is kept as
// given: a cid, "others" or "host".
void LinkPort::relay(std::string_view to, std::string_view json) {
  RecordingPort::relay(to, json);
  party->queue.push_back({cid, std::string(to), std::string(json)});
}

// Builds a guest's request to pick up the rust with the given id.
Msg pick(int id) {
  Msg m = ofKind("pick");
  m.kind = "rust", m.id = id;
  return m;
}
}  // namespace

TEST(Party, StartLinesUpTheMembersWithTheSameScatter) {
  Party p;
  p.add("c1"), p.add("c2"), p.add("c3");
  p.start("c1");
  Game& host = p.at("c1").g;
  EXPECT_TRUE(host.NET.host);
  EXPECT_FALSE(p.at("c2").g.NET.host);
  EXPECT_EQ(p.at("c2").g.NET.hostId, "c1");
  for (auto& m : p.members) {
    EXPECT_EQ(m->g.state, S_PLAY);
    EXPECT_EQ(m->g.PLAYERS.size(), 3u);
    ASSERT_EQ(m->g.run.items.size(), host.run.items.size());
    for (size_t i = 0; i < host.run.items.size(); i++) {
      EXPECT_EQ(m->g.run.items[i].x, host.run.items[i].x);
      EXPECT_EQ(m->g.run.items[i].type, host.run.items[i].type);
    }
    EXPECT_EQ(m->port.menus.back(), "run|THE RUN HAS STARTED|NORMAL · rust 0 / 6 · the game keeps going");
  }
  // Members after the host stand 0.7 apart from the start: the second member at startX + 0.7, the
  // third at startX + 1.4.
  EXPECT_DOUBLE_EQ(p.at("c2").g.P.x, host.W.startX + 0.7);
  EXPECT_DOUBLE_EQ(p.at("c3").g.P.x, host.W.startX + 1.4);
  // Everyone's first state arrived: the host sees the third member where that member stands.
  EXPECT_DOUBLE_EQ(host.PLAYERS[2].tx, host.W.startX + 1.4);
}

TEST(Party, AGuestsPickIsGrantedOnceAndSeenByEveryone) {
  Party p;
  p.add("c1"), p.add("c2"), p.add("c3");
  p.start("c1");
  Game& guest = p.at("c2").g;
  // Both guests ask for rust 0 before any delivery; the host grants only the first, so every game
  // ends with got 1, not 2.
  hostDo(guest, pick(0));
  hostDo(p.at("c3").g, pick(0));
  EXPECT_EQ(guest.run.got, 0) << "nothing before the host answers";
  p.deliver();
  for (auto& m : p.members) {
    EXPECT_EQ(m->g.run.got, 1) << m->port.cid;
    EXPECT_TRUE(m->g.run.rusts[0].taken);
  }
  EXPECT_EQ(p.at("c2").port.says.back(), "RUST 1 / 6");
  EXPECT_EQ(p.at("c3").port.says.back(), "PC2 FOUND RUST 1 / 6");
  EXPECT_EQ(p.at("c1").port.says.back(), "PC2 FOUND RUST 1 / 6");
}

TEST(Party, StatesGlideAndJumpOnTheOtherGames) {
  Party p;
  p.add("c1"), p.add("c2");
  p.start("c1");
  Game& host = p.at("c1").g;
  Game& guest = p.at("c2").g;
  guest.P.x = 10.5, guest.P.a = 1;
  p.tick(0.5);
  EXPECT_NEAR(host.PLAYERS[1].x, 10.5, 0.05);
  EXPECT_NEAR(host.PLAYERS[1].a, 1, 0.05);
  guest.P.x = 30.5;  // a teleport: shown at once, not glided
  p.tick(0.2);
  EXPECT_NEAR(host.PLAYERS[1].x, 30.5, 1e-9);
  // Entities follow the host's snapshots on the guest.
  host.ents[0].x = 12.5, host.ents[0].y = 15.5, host.ents[0].wait = 1e9;
  p.tick(0.5);
  EXPECT_NEAR(guest.ents[0].x, 12.5, 0.05);
}

TEST(Party, ACaughtGuestSpectatesAndTheRunEndsForEveryone) {
  Party p;
  p.add("c1"), p.add("c2");
  p.start("c1");
  Game& host = p.at("c1").g;
  Game& guest = p.at("c2").g;
  // The host catches player 1, the guest c2, with the kill kind of catch.
  catchPlayer(host, host.ents[0], 1, CATCH_KILL);
  p.deliver();
  EXPECT_EQ(guest.ME().s, PS_SCARE);
  EXPECT_EQ(guest.state, S_PLAY) << "the run goes on behind the scare";
  // Three seconds is 60 steps, enough for the guest's scare to turn into death on both games.
  p.tick(3);
  EXPECT_EQ(guest.ME().s, PS_DEAD);
  EXPECT_EQ(host.PLAYERS[1].s, PS_DEAD);
  EXPECT_EQ(guest.specId, 1) << "watching the host";
  EXPECT_EQ(&camObj(guest), &guest.PLAYERS[1]);
  EXPECT_EQ(guest.hud.banner, "SPECTATING PC1\nWAITING FOR THE RUN TO END");
  // The host escapes: nobody is left, and the run ends for both within half a second.
  host.run.exitOpen = true;
  escapeSchool(host);
  p.tick(0.6);
  EXPECT_FALSE(host.NET.run);
  EXPECT_FALSE(guest.NET.run);
  EXPECT_EQ(p.at("c2").port.menus.back(), "runover|RUN OVER|Pc1 \xE2\x80\x94 ESCAPED\nPc2 \xE2\x80\x94 DIED");
  EXPECT_EQ(p.at("c1").port.sent, std::vector<std::string>{R"({"t":"pend"})"});
}

TEST(Party, PeersAreTrustedOnlyWithWhatTheyMaySend) {
  Party p;
  p.add("c1"), p.add("c2"), p.add("c3");
  p.start("c1");
  Game& host = p.at("c1").g;
  Game& guest = p.at("c2").g;
  const struct {
    const char* from;
    const char* to;  // "host" or the guest c2
    const char* json;
  } refused[] = {
      {"c2", "host", R"({"k":"took","kind":"rust","id":0,"by":"c2","n":1})"},  // an announcement to the host
      {"c3", "c2", R"({"k":"took","kind":"rust","id":0,"by":"c3","n":1})"},    // one from a guest, not the host
      {"c3", "c2", R"({"k":"caught","e":0})"},
      {"zz", "host", R"({"k":"pick","kind":"rust","id":0})"},                   // not a member of the run
      {"c2", "host", R"({"k":"drop","type":"coil","x":60.5,"y":15.5})"},        // far from where c2 stands
      {"c2", "host", R"({"k":"place","x":-4,"y":1e308,"secret":true})"},
      {"c2", "host", R"({"k":"saved","e":7})"},
      {"c3", "c2", R"({"k":"snap","e":[[1e999,1,0,0,0],[1,1,0,0,0],[1,1,0,0,0]]})"},
      {"c2", "host", R"({"k":"st","x":-50,"y":3,"a":0})"},
      {"c2", "host", R"({"k":"st","x":20.5,"y":30.5,"a":0})"},  // inside the map's outer wall
      {"c2", "host", R"([1,2,3])"},
      {"c2", "host", R"({"k":"pick","kind":"rust","id":"0"})"},
      {"c2", "host", R"({"k":"pick","kind":"rust","id":0.5})"},
      {"c2", "host", "{\"k\":\"pick\",\"kind\":\"rust\",\"id\":0"},
  };
  // Player 1's position on the host before any refused message, so a refused st can be shown to
  // leave it unchanged.
  const double hx = host.PLAYERS[1].tx;
  // Each message goes straight to onRelay, skipping the queue, so it is judged alone by the game
  // named in its row.
  for (const auto& r : refused) {
    Game& to = std::string(r.to) == "host" ? host : guest;
    onRelay(to, r.from, r.json);
    EXPECT_EQ(to.run.got, 0) << r.json;
    EXPECT_EQ(to.state, S_PLAY) << r.json;
    EXPECT_EQ(to.ME().s, PS_ALIVE) << r.json;
  }
  // Hands out anything the refused messages made the games send, before the checks that nothing
  // was created.
  p.deliver();
  EXPECT_EQ(host.run.items.size(), guest.run.items.size()) << "no item made";
  EXPECT_TRUE(host.run.placed.empty());
  EXPECT_EQ(host.PLAYERS[1].tx, hx) << "a position off the map or in a wall is not taken";
  EXPECT_EQ(host.ents[0].state, ROAMING);
  // The same requests from where the guest stands go through.
  onRelay(host, "c2", R"({"k":"drop","type":"coil","x":5.0,"y":15.5})");
  p.deliver();
  EXPECT_EQ(guest.run.items.back().type, IT_COIL);
}

TEST(Party, AMemberWhoLeavesIsGoneAndItsChaserLosesTrack) {
  Party p;
  p.add("c1"), p.add("c2"), p.add("c3");
  p.start("c1");
  Game& host = p.at("c1").g;
  Entity& e = host.ents[0];
  // Entity 0 chases player 2, c3, who then leaves; entity 1 aims at player 1, c2, who stays.
  e.state = CHASING, e.tgt = 2;
  host.ents[1].tgt = 1;
  // The new member list drops c3 while c1 stays leader.
  partyChanged(host, "c1", {{"c1", "Pc1"}, {"c2", "Pc2"}});
  ASSERT_EQ(host.PLAYERS.size(), 2u);
  EXPECT_EQ(e.state, LOST);
  EXPECT_EQ(e.tgt, -1);
  EXPECT_EQ(e.wait, 1);
  EXPECT_EQ(host.ents[1].tgt, 1) << "a target still in the party is kept";
  // The same member list with c2 as leader.
  partyChanged(host, "c2", {{"c1", "Pc1"}, {"c2", "Pc2"}});
  EXPECT_FALSE(host.NET.host) << "another leader: this game stops hosting";
}

TEST(Codec, EveryKindSurvivesARoundTrip) {
  const char* kinds[] = {"st",     "snap", "pick", "drop",  "merge", "place", "saved", "took",  "item",
                         "merged", "ph",   "ring", "prank", "phend", "spot",  "caught", "grab", "end"};
  // Each kind is encoded, decoded and encoded again, and the two texts must match, so a field the
  // kind does not carry is dropped the same way both times.
  for (const char* k : kinds) {
    Msg m = ofKind(k);
    m.kind = "rust", m.id = 12, m.by = "c9", m.n = 3, m.type = IT_EIS, m.x = 4.25, m.y = 15.5, m.secret = true;
    m.iid = 4, m.pid = -1, m.e = 2, m.a = 1.23456, m.p = -0.2, m.l = true, m.s = "dead", m.h = true;
    m.it.id = 1001, m.it.type = IT_SAMSUNG, m.it.x = 3.5, m.it.y = 2.5;
    m.ph.id = 1002, m.ph.x = 8.5, m.ph.y = 9.5, m.ph.owner = "c9", m.ph.secret = true;
    m.ents[1] = {7.127, 8.5, 6, "c9", true, true};
    m.res = {{"Ana", "escaped"}, {"Bo", "dead"}};
    const std::string json = encodeMsg(m);
    Msg back;
    ASSERT_TRUE(decodeMsg(json, back)) << json;
    EXPECT_EQ(encodeMsg(back), json) << k;
  }
  Msg st = ofKind("st");
  st.x = 1.23456, st.a = -0.005;
  // Numbers are written with two decimals: 1.23456 becomes 1.23 and -0.005 becomes -0.01.
  EXPECT_EQ(encodeMsg(st), R"({"k":"st","x":1.23,"y":0.0,"a":-0.01,"p":0.0,"l":0,"s":"","h":0})");
}

TEST(Codec, MalformedMessagesAreRefused) {
  const char* bad[] = {
      "", "null", "[]", "\"st\"", "{}", R"({"k":5})", R"({"k":"fly"})",
      R"({"k":"ring","id":-1})", R"({"k":"ring","id":1e12})", R"({"k":"ring"})",
      R"({"k":"drop","type":"sword","x":1,"y":1})", R"({"k":"drop","type":"coil","x":"1","y":1})",
      R"({"k":"saved","e":3})", R"({"k":"caught","e":1.5})",
      R"({"k":"snap","e":[[1,1,9,0,0],[1,1,0,0,0],[1,1,0,0,0]]})", R"({"k":"snap","e":[[1,1,0,0,0]]})",
      R"({"k":"snap","e":[[1,1,0,5,0],[1,1,0,0,0],[1,1,0,0,0]]})",
      R"({"k":"item","it":{"id":1,"type":"coil","x":1}})", R"({"k":"merged","iid":null,"pid":null,"it":{}})",
      R"({"k":"ph","ph":{"id":1,"x":1,"y":1,"owner":7}})", R"({"k":"end","res":[{"name":"a"}]})",
      R"({"k":"took","kind":"gold","id":1,"by":"c1"})",
  };
  for (const char* json : bad) {
    Msg m;
    EXPECT_FALSE(decodeMsg(json, m)) << json;
  }
  // A hundred thousand opening brackets, deep enough that a recursive parser would exhaust the
  // stack.
  std::string deep(100000, '[');
  Msg m;
  EXPECT_FALSE(decodeMsg(deep, m)) << "deep nesting is refused without recursion";
  // A took message whose by field is 65 characters long.
  const std::string longName = R"({"k":"took","kind":"rust","id":1,"by":")" + std::string(65, 'a') + "\"}";
  EXPECT_FALSE(decodeMsg(longName, m));
}
