// The party run on every member's game: the start, the state each player sends, the host's snapshots and end
// check, the smoothing of what arrives, the dispatcher of relayed messages with its checks of who may send what,
// spectating, and the ways a run ends.
#include "party.h"

#include <algorithm>
#include <cmath>

#include "../core/game.h"
#include "../play/entities.h"
#include "../play/hud.h"
#include "../play/items.h"
#include "../play/outcome.h"
#include "../play/smiler.h"
#include "../play/update.h"
#include "../platform/guard.h"
#include "codec.h"
#include "relay.h"

namespace dm {

namespace {
// 1/15 s is about 0.067 s between sends.
constexpr double SEND_EVERY = 1.0 / 15;  // the player's state and the host's snapshot, 15 times a second
constexpr double END_EVERY = 0.5;
constexpr double LINE_STEP = 0.7, LINE_BACK = 0.35;  // the start places along the hallway
constexpr double START_BLIND = 3;                    // nothing hunts before everyone has clicked in
// Remote players close their gap to the target at rate 12 per second. A gap over 3 tiles is jumped
// at once. The walk cycle advances 6 per tile moved.
constexpr double GLIDE_PLAYER = 12, JUMP_PLAYER = 3, WALK_PER_TILE = 6;
constexpr double GLIDE_ENT = 10, JUMP_ENT = 2.5;
constexpr double SWAY_CHASE = 9, SWAY_CALM = 3;
constexpr double LOST_WAIT = 1;
constexpr double SAVED_GRACE = 2.5;
// A guest's requests are checked against the host's smoothed copy of that guest's position.
constexpr double SENDER_REACH = 3;  // a guest asks for things at most this far from where it last said it stood
// The only kinds a guest may ask the host for. The host ignores any other kind from a guest, and a
// guest never acts on these even when they come from the host.
constexpr const char* HOST_KINDS[] = {"pick", "drop", "merge", "place", "saved"};

bool hostKind(const std::string& k) {
  for (const char* h : HOST_KINDS)
    if (k == h) return true;
  return false;
}

bool stateByName(const std::string& s, int& out) {
  for (int i = 0; i < PS_COUNT; i++)
    if (s == PLAYER_STATE_NAMES[i]) return out = i, true;
  return false;
}

// Returns -1 when the connection id is not in this game's list.
int playerIndex(const Game& g, const std::string& id) {
  for (size_t i = 0; i < g.PLAYERS.size(); i++)
    if (g.PLAYERS[i].id == id) return int(i);
  return -1;
}

// The spot for place k of the line along the starting hallway, pulled back while it is blocked.
void linePlace(const World& w, int k, double& x, double& y) {
  // Place k starts k*0.7 tiles ahead and steps back 0.35 at a time while it is blocked. For
  // example, k=2 tries 1.4, then about 1.05, 0.7 and 0.35. Place 0, or a spot where nothing fits,
  // uses the start point itself.
  y = w.startY;
  for (double d = k * LINE_STEP; d > 0; d -= LINE_BACK)
    if (canStand(w, w.startX + d, y)) {
      x = w.startX + d;
      return;
    }
  x = w.startX;
}

// The state a player's record stands in, as it is sent.
void stateMsg(const Game& g, Msg& m) {
  // Uses the local camera pose for the position and angle, and the local record for state and
  // difficulty.
  const Player& P = g.P;
  const PlayerRec& me = g.ME();
  m.x = P.x, m.y = P.y, m.a = P.a, m.p = P.pitch;
  m.l = g.run.lightOn, m.s = PLAYER_STATE_NAMES[me.s], m.h = me.hard;
}

// Ignores unknown senders and never overwrites the local player. Only the targets tx/ty/ta/tp are
// set here; netTick glides toward them. A position off the open map is dropped, but the light,
// difficulty and a known state name are still taken. Pitch is clamped to ±0.3.
void takeState(Game& g, const std::string& from, const Msg& m) {
  const int i = playerIndex(g, from);
  if (i < 0 || g.PLAYERS[size_t(i)].local) return;
  PlayerRec& p = g.PLAYERS[size_t(i)];
  if (m.hasPos && openAt(g.W, m.x, m.y) && std::isfinite(m.a)) {
    p.tx = m.x, p.ty = m.y, p.ta = m.a;
    p.tp = clamp(m.p, -0.3, 0.3);
  }
  p.light = m.l;
  p.hard = m.h;
  int s;
  if (!m.s.empty() && stateByName(m.s, s)) p.s = s;
}

// Sets only the targets nx/ny, which interpEnts glides toward. The target's connection id is
// mapped to this game's index, and becomes -1 when that player is not listed here.
void takeSnap(Game& g, const Msg& m) {
  for (int i = 0; i < 3; i++) {
    const SnapEnt& s = m.ents[i];
    if (!s.set || !openAt(g.W, s.x, s.y)) continue;
    Entity& e = g.ents[i];
    e.nx = s.x, e.ny = s.y;
    e.state = s.state;
    e.tgt = s.tgt.empty() ? -1 : playerIndex(g, s.tgt);
    e.stun = s.stun;
  }
}

// A request from a guest about a place: it must lie on the map, near where that guest last said it stood.
bool nearSender(const Game& g, const std::string& from, double x, double y) {
  // The host's own requests always pass. For a guest at (10,10), a drop at (12,12) is about 2.83
  // tiles away and accepted, while (13,12) is about 3.61 tiles away and refused.
  if (from == g.ME().id) return true;
  const int i = playerIndex(g, from);
  if (i < 0 || !openAt(g.W, x, y)) return false;
  const PlayerRec& p = g.PLAYERS[size_t(i)];
  return std::hypot(p.x - x, p.y - y) <= SENDER_REACH;
}

// The host hears a guest: requests only, from a member of the run, about places near that member.
void fromGuest(Game& g, const std::string& from, const Msg& m) {
  // Senders outside the run are dropped before anything else.
  if (playerIndex(g, from) < 0) return;
  if ((m.k == "drop" || m.k == "place") && !nearSender(g, from, m.x, m.y)) return;
  // m.e is 0..2 from the decoder. That entity is sent away and the guest gets 2.5 s of grace.
  if (m.k == "saved") {
    PlayerRec& p = g.PLAYERS[size_t(playerIndex(g, from))];
    fetchAway(g, g.ents[m.e]);
    p.grace = SAVED_GRACE;
    return;
  }
  hostHandle(g, m, from);
}

// A guest hears the host: announcements, and what the host tells this player alone.
void fromHost(Game& g, const Msg& m) {
  PlayerRec& me = g.ME();
  // Taken once, so that caught, grab and spot only affect a living player in play.
  const bool alive = me.s == PS_ALIVE && g.state == S_PLAY;
  if (m.k == "snap") {
    takeSnap(g, m);
  } else if (m.k == "spot") {
    if (alive) notifySpot(g, 0);
  } else if (m.k == "caught") {
    if (alive) die(g, m.e);
  } else if (m.k == "grab") {
    if (alive && g.run.fx.mode == FX_NONE) grab(g, g.ents[m.e]);
  } else if (m.k == "end") {
    runEnded(g, m.res);
  } else if (!hostKind(m.k)) {
    clientHandle(g, m, g.NET.hostId);
  }
}

// Runs every 0.5 s. The run goes on while anyone is alive or being scared. Results are gathered
// before runEnded, because endRunLocal inside it replaces the player list.
void endCheck(Game& g, double dt) {
  Net& net = g.NET;
  net.endT -= dt;
  if (net.endT > 0) return;
  net.endT = END_EVERY;
  for (const PlayerRec& p : g.PLAYERS)
    if (p.s == PS_ALIVE || p.s == PS_SCARE) return;
  Msg end = ofKind("end");
  for (const PlayerRec& p : g.PLAYERS) end.res.push_back({p.name, PLAYER_STATE_NAMES[p.s]});
  netTo(g, "others", end);
  g.port->netSend(R"({"t":"pend"})");
  runEnded(g, end.res);
}

// Sends each target as a connection id, not an index, because each game lists itself first and so
// indices differ between games.
void snapshot(Game& g) {
  Msg m = ofKind("snap");
  for (int i = 0; i < 3; i++) {
    const Entity& e = g.ents[i];
    SnapEnt& s = m.ents[i];
    s.x = e.x, s.y = e.y, s.state = e.state, s.stun = e.stun;
    if (e.tgt >= 0 && size_t(e.tgt) < g.PLAYERS.size()) s.tgt = g.PLAYERS[size_t(e.tgt)].id;
  }
  netTo(g, "others", m);
}

// Maps a state name to its word on the results screen, for example "dead" or "scare" to DIED.
// Unknown names are shown in upper case.
std::string outcomeWord(const std::string& s) {
  if (s == "escaped") return "ESCAPED";
  if (s == "dead" || s == "scare") return "DIED";
  if (s == "away") return "LOST IN THE FARLANDS";
  if (s == "alive") return "-";
  return upper(s);
}
}  // namespace

void netTo(Game& g, const std::string& to, const Msg& m) { g.port->relay(to, encodeMsg(m)); }

// Clears any running ending first. The game is host when the start's host matches its own cid. The
// local record is copied and kept first, and others follow in server order without it. The seed is
// set before reset, which is handed the dice.
void runStart(Game& g, const Start& s, const std::string& cid, const std::string& name) {
  if (g.run.ending) {
    if (g.run.ending->voice) g.port->hush(V_HORROR, 0);
    g.run.ending.reset();
    g.port->hud("ending", 0, "");
  }
  Net& net = g.NET;
  net = Net{};
  net.run = true;
  net.host = s.host == cid;
  net.hostId = s.host;
  PlayerRec me = g.ME();
  me.id = cid, me.name = name, me.s = PS_ALIVE, me.hard = false;
  g.specId = -1;
  g.PLAYERS = {me};
  for (const Member& m : s.members) {
    if (m.cid == cid) continue;
    PlayerRec p;
    p.id = m.cid, p.name = m.name;
    g.PLAYERS.push_back(p);
  }
  applyDifficulty(g, s.diff == "hard" ? "hard" : "normal");
  setPartySeed(g.dice, s.seed);
  reset(g, &g.dice);
  // The start place comes from each player's position in the server's list, not the local index,
  // so all games agree on it. A player not found there takes place 0.
  for (size_t i = 0; i < g.PLAYERS.size(); i++) {
    int k = 0;
    for (size_t j = 0; j < s.members.size(); j++)
      if (s.members[j].cid == g.PLAYERS[i].id) k = int(j);
    double x, y;
    linePlace(g.W, k, x, y);
    PlayerRec& p = g.PLAYERS[i];
    if (p.local) {
      g.P.x = x, g.P.y = y;
    }
    // The current and target positions are set together, so nobody glides across the map at the
    // start.
    p.x = p.tx = x, p.y = p.ty = y;
  }
  for (Entity& e : g.ents) e.blind += START_BLIND;
  g.state = S_PLAY;
  g.inRun = true;
  g.uiPause = false;
  hideMenu(g);
  g.port->hudOn(true, false);
  syncMe(g);
  openRunMenu(g, "THE RUN HAS STARTED");
  // Sends this player's state at once rather than waiting for the timer.
  netState(g, true);
}

void netState(Game& g, bool now) {
  Net& net = g.NET;
  if (!net.run) return;
  if (now) net.sendT = 0;
  if (net.sendT > 0) return;
  net.sendT = SEND_EVERY;
  Msg m = ofKind("st");
  stateMsg(g, m);
  netTo(g, "others", m);
}

// k = min(1, 12·dt). At 60 fps that is 0.2, so each frame covers a fifth of the gap; from dt ≥
// 1/12 it covers all of it. Only the host sends snapshots and checks for the end.
void netTick(Game& g, double dt) {
  Net& net = g.NET;
  net.sendT -= dt;
  netState(g, false);
  const double k = std::fmin(1, GLIDE_PLAYER * dt);
  for (PlayerRec& p : g.PLAYERS) {
    if (p.local) continue;
    const double d = std::hypot(p.tx - p.x, p.ty - p.y);
    if (d > JUMP_PLAYER) {
      p.x = p.tx, p.y = p.ty;
    } else {
      p.x += (p.tx - p.x) * k;
      p.y += (p.ty - p.y) * k;
      p.walk += WALK_PER_TILE * d * k;
    }
    p.a -= angDiff(p.a, p.ta) * k;
    p.pitch += (p.tp - p.pitch) * k;
  }
  if (!net.host) return;
  net.snapT -= dt;
  if (net.snapT <= 0) {
    net.snapT = SEND_EVERY;
    snapshot(g);
  }
  endCheck(g, dt);
}

// Works like player smoothing, at rate 10 and with a 2.5-tile jump. Sway grows at 9 per second
// while chasing and 3 otherwise.
void interpEnts(Game& g, double dt) {
  const double k = std::fmin(1, GLIDE_ENT * dt);
  for (Entity& e : g.ents) {
    if (std::hypot(e.nx - e.x, e.ny - e.y) > JUMP_ENT) {
      e.x = e.nx, e.y = e.ny;
    } else {
      e.x += (e.nx - e.x) * k;
      e.y += (e.ny - e.y) * k;
    }
    e.sway += (e.state == CHASING ? SWAY_CHASE : SWAY_CALM) * dt;
  }
}

// Malformed messages and this game's own echoes are dropped. "st" is taken before the run check.
// The host hears only requests from guests, and a guest only listens to the recorded host.
void onRelay(Game& g, const std::string& from, std::string_view json) {
  Msg m;
  if (!decodeMsg(json, m) || from == g.ME().id) return;
  if (m.k == "st") {
    takeState(g, from, m);
    return;
  }
  Net& net = g.NET;
  if (!net.run) return;
  if (net.host) {
    if (hostKind(m.k)) fromGuest(g, from, m);
    return;  // announcements come only from the host, and the host makes its own
  }
  if (from == net.hostId) fromHost(g, m);
}

// `from` maps each new index to its old one. For example, in [me, A, B] with A gone, from = [0,2]:
// an entity targeting old 2 now targets 1, and one targeting A gets -1. On the host, a chaser or
// alerted entity that lost its target turns LOST for 1 s. The host flag can only be cleared here,
// never set.
void partyChanged(Game& g, const std::string& host, const std::vector<Member>& members) {
  if (!g.NET.run) return;
  std::vector<PlayerRec> kept;
  std::vector<int> from;  // old index of each kept player
  for (size_t i = 0; i < g.PLAYERS.size(); i++) {
    const PlayerRec& p = g.PLAYERS[i];
    const bool member = std::any_of(members.begin(), members.end(), [&](const Member& m) { return m.cid == p.id; });
    if (p.local || member) kept.push_back(p), from.push_back(int(i));
  }
  for (Entity& e : g.ents) {
    const auto at = std::find(from.begin(), from.end(), e.tgt);
    const int now = e.tgt >= 0 && at != from.end() ? int(at - from.begin()) : -1;
    if (e.tgt >= 0 && now < 0 && g.NET.host) {
      if (e.state == CHASING || e.state == ALERTED) {
        e.state = LOST;
        e.wait = LOST_WAIT;
      }
    }
    e.tgt = now;
  }
  if (g.specId >= 0) {
    const auto at = std::find(from.begin(), from.end(), g.specId);
    g.specId = at == from.end() ? -1 : int(at - from.begin());
  }
  g.PLAYERS = std::move(kept);
  if (host != g.ME().id) g.NET.host = false;
}

// Net is reset first, so run is false from here on. The local record is kept, but its id goes back
// to "me" and it is alive again.
void endRunLocal(Game& g) {
  g.NET = Net{};
  g.inRun = false;
  clearPhones(g);
  vanishSmiler(g);
  g.uiPause = false;
  Run& run = g.run;
  run.moon.reset();
  run.fx = Fx{};
  run.shake = 0;
  run.prankT = 0;
  for (const char* s : {"quake", "rumble", "scare", "nausea"}) g.port->shake(s, false);
  g.port->hum(0, 0.1);
  run.hum = false;
  PlayerRec me = g.ME();
  me.id = "me", me.s = PS_ALIVE;
  g.PLAYERS = {me};
  g.specId = -1;
}

// Does nothing when no party run is going, so repeated aborts are harmless.
void abortRun(Game& g, const std::string& reason) {
  if (!g.NET.run) return;
  endRunLocal(g);
  showMenu(g);
  g.port->menu("abort", reason, "You are back at the main menu.");
}

void runEnded(Game& g, const std::vector<Result>& res) {
  if (!g.NET.run) return;
  // Read before endRunLocal replaces the players and resets this record's state.
  const bool hardEscape = g.ME().s == PS_ESCAPED && g.ME().hard;
  endRunLocal(g);
  if (hardEscape) {
    applyDifficulty(g, "hard");
    startEnding(g);
    return;
  }
  g.state = S_TITLE;
  g.port->hudOn(false, false);
  std::string lines;
  // One line per player, such as "name — ESCAPED", with lines joined by newlines.
  for (const Result& r : res) lines += (lines.empty() ? "" : "\n") + r.name + " \xE2\x80\x94 " + outcomeWord(r.s);
  g.port->menu("runover", "RUN OVER", lines);
}

// Returns indices of remote players who are alive or being scared. The local player is never a
// candidate.
std::vector<int> alivePlayers(const Game& g) {
  std::vector<int> out;
  for (size_t i = 0; i < g.PLAYERS.size(); i++) {
    const PlayerRec& p = g.PLAYERS[i];
    if (!p.local && (p.s == PS_ALIVE || p.s == PS_SCARE)) out.push_back(int(i));
  }
  return out;
}

void startSpectate(Game& g) {
  const std::vector<int> alive = alivePlayers(g);
  // -1 when no teammate is left to watch.
  g.specId = alive.empty() ? -1 : alive[0];
  g.hud.banner.assign(1, '-');  // a value no banner has: rewritten on the next tick
  g.run.fx = Fx{};
  g.run.shake = 0;
  g.port->shake("quake", false);
}

void nextSpectate(Game& g) {
  const std::vector<int> alive = alivePlayers(g);
  if (alive.empty()) return;
  const auto at = std::find(alive.begin(), alive.end(), g.specId);
  // Cycles in list order. With alive [1,3], 3 wraps back to 1, and an id that is not in the list
  // goes to the first.
  g.specId = at == alive.end() || at + 1 == alive.end() ? alive[0] : *(at + 1);
}

// Keeps the current target while it is still valid. Otherwise it switches to the first alive
// player. With no one alive, the old id stays as it is.
void updateSpectate(Game& g) {
  const int s = g.specId;
  const bool fine = s >= 0 && size_t(s) < g.PLAYERS.size() && !g.PLAYERS[size_t(s)].local &&
                    (g.PLAYERS[size_t(s)].s == PS_ALIVE || g.PLAYERS[size_t(s)].s == PS_SCARE);
  if (fine) return;
  const std::vector<int> alive = alivePlayers(g);
  if (!alive.empty()) g.specId = alive[0];
}

}  // namespace dm
