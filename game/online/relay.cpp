// The host's checks of requests and everyone's handling of announcements about rust, items and placed phones.
#include "relay.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "../core/game.h"
#include "../play/entities.h"
#include "../play/hud.h"
#include "../play/update.h"
#include "party.h"

namespace dm {

namespace {
// Measured from the camera's object, which is the spectated player's position when spectating.
constexpr double MERGE_HEARD = 10;  // tiles from the camera within which a merge is seen and heard
constexpr double RING_START = 0.6, PRANK_START = 1.6;

// Guards indexing into ITEM_KEYS and ITEM_NAMES.
bool knownType(int type) { return type >= 0 && type < IT_COUNT; }
bool finitePoint(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// A new item the host announces: the next id of the run, the type, the point.
Msg newItem(Game& g, int type, double x, double y) {
  Msg m = ofKind("item");
  m.it.id = g.run.nextId++;
  m.it.type = type;
  m.it.x = x;
  m.it.y = y;
  return m;
}

// Stops the phone's sound before erasing it. An unknown id does nothing.
void removePhone(Game& g, int id) {
  auto& ph = g.run.placed;
  const auto at = std::find_if(ph.begin(), ph.end(), [id](const Placed& p) { return p.id == id; });
  if (at == ph.end()) return;
  if (at->voice) g.port->hush(at->id, 0);
  ph.erase(at);
}

// A rust already taken is ignored, so a repeated "took" counts once. For example, with 3 of 5
// found this shows "RUST 3 / 5" to the taker and "<NAME> FOUND RUST 3 / 5" to the others. Reaching
// the need opens the exit.
void tookRust(Game& g, const Msg& m) {
  Rust* r = rustById(g, m.id);
  if (!r || r->taken) return;
  Run& run = g.run;
  r->taken = true;
  run.got++;
  const int need = g.D().rust;
  const std::string count = std::to_string(run.got) + " / " + std::to_string(need);
  if (run.got >= need) {
    run.exitOpen = true;
    say(g, "ALL RUST FOUND - GET TO THE EXIT", 6);
    g.port->sfx("unlock", 1, 0);
  } else if (m.by == g.ME().id) {
    if (run.got == KILL_RUST) say(g, count + " - WATCH YOUR BACK", 4);
    else say(g, "RUST " + count, 1.6);
    g.port->sfx("pickup", 1, 0);
  } else {
    const PlayerRec* p = byId(g.PLAYERS, m.by);
    say(g, (p && !p->name.empty() ? upper(p->name) : "SOMEONE") + " FOUND RUST " + count, 2);
  }
}

// Every game marks the item taken, but only the taker adds it to the inventory.
void tookItem(Game& g, const Msg& m) {
  Item* it = itemById(g, m.id);
  if (!it || it->taken) return;
  it->taken = true;
  if (m.by != g.ME().id) return;
  const int type = it->type;
  if (addItem(g, type)) {
    say(g, ITEM_NAMES[type], 1.4);
    g.port->sfx("item", 1, 0);
    return;
  }
  // The inventory filled up while the answer travelled: the item goes back at the player's feet.
  Msg drop = ofKind("drop");
  // Goes through hostDo, so the returned item is checked and numbered like any other drop.
  drop.type = type;
  drop.x = g.P.x;
  drop.y = g.P.y;
  hostDo(g, drop);
}

// Refuses unknown types, non-finite points and ids already present, so a repeated announcement
// adds nothing.
void addWorldItem(Game& g, const Item& it, double ph) {
  if (!knownType(it.type) || !finitePoint(it.x, it.y) || itemById(g, it.id)) return;
  Item add = it;
  add.taken = false;
  add.ph = ph;
  add.pend = NO_PEND;
  g.run.items.push_back(add);
}

// The consumed held item or placed phone goes, and the new item appears at its point. Sound and
// text play only within 10 tiles of the camera.
void merged(Game& g, const Msg& m) {
  if (m.iid >= 0)
    if (Item* it = itemById(g, m.iid)) it->taken = true;
  if (m.pid >= 0) removePhone(g, m.pid);
  addWorldItem(g, m.it, 0);
  const PlayerRec& c = camObj(g);
  if (std::hypot(m.it.x - c.x, m.it.y - c.y) >= MERGE_HEARD) return;
  g.port->sfx("merge", 1, 0);
  say(g, m.by == g.ME().id ? "THE PHONE... CHANGED" : "SOMETHING CHANGED NEARBY", 2.4);
}

void placedPhone(Game& g, const Msg& m) {
  // A phone id already present is ignored, so the host adding it through bcast and an echo cannot
  // duplicate it.
  if (phoneById(g, m.ph.id) || !finitePoint(m.ph.x, m.ph.y)) return;
  Placed p;
  p.id = m.ph.id;
  p.x = m.ph.x;
  p.y = m.ph.y;
  p.owner = m.ph.owner;
  p.secret = m.ph.secret;
  g.run.placed.push_back(p);
}

// A phone starts its ring or its prank: the sound comes from the phone for as long as it lasts.
void ring(Game& g, const Msg& m, bool prank) {
  // An earlier sound on the phone is stopped before the new one starts. Only a prank sets the
  // prank timer, rumble and buzz, and it rumbles only for a living player.
  Placed* p = phoneById(g, m.id);
  if (!p) return;
  p->ringing = true;
  p->left = prank ? g.DUR.prank : g.DUR.ring;
  if (p->voice) g.port->hush(p->id, 0);
  g.port->voice(p->id, prank ? "prank" : "ring", prank ? PRANK_START : RING_START, false, 0);
  p->voice = true;
  if (!prank) {
    if (p->owner == g.ME().id) g.port->ach("harmless");
    return;
  }
  g.run.prankT = g.DUR.prank;
  if (g.ME().s == PS_ALIVE) g.port->shake("rumble", true);
  g.port->buzz("200,100,200,100,400");
}

void phoneEnded(Game& g, const Msg& m) {
  const Placed* p = phoneById(g, m.id);
  if (!p) return;
  // Read before removePhone erases the record. Only a secret phone's end stops the prank rumble.
  const bool secret = p->secret;
  removePhone(g, m.id);
  if (!secret) return;
  g.run.prankT = 0;
  g.port->shake("rumble", false);
}
}  // namespace

// True outside a party run too, so solo play goes through hostHandle locally.
bool HOSTING(const Game& g) { return !g.NET.run || g.NET.host; }

void hostDo(Game& g, const Msg& m) {
  if (HOSTING(g)) hostHandle(g, m, g.ME().id);
  else netTo(g, "host", m);
}

// Sends to the others first, then applies locally through the same path guests use. This is how
// the host's own state changes.
void bcast(Game& g, const Msg& m) {
  if (g.NET.run) netTo(g, "others", m);
  clientHandle(g, m, g.ME().id);
}

void hostHandle(Game& g, const Msg& m, const std::string& from) {
  Run& run = g.run;
  // bcast marks the rust or item taken at once through clientHandle, so a second pick for the same
  // id is refused. n is the count after this take.
  if (m.k == "pick") {
    Msg took = ofKind("took");
    took.kind = m.kind;
    took.id = m.id;
    took.by = from;
    if (m.kind == "rust") {
      const Rust* r = rustById(g, m.id);
      if (!r || r->taken) return;
      took.n = run.got + 1;
    } else if (m.kind == "item") {
      const Item* it = itemById(g, m.id);
      if (!it || it->taken) return;
    } else {
      return;
    }
    bcast(g, took);
  } else if (m.k == "drop") {
    // Checked again here, because the host's own requests never pass through the decoder.
    if (knownType(m.type) && finitePoint(m.x, m.y)) bcast(g, newItem(g, m.type, m.x, m.y));
  } else if (m.k == "merge") {
    // A held phone item that is still untaken wins. Otherwise a placed phone is used, but only one
    // that is neither ringing nor secret.
    const Item* it = m.iid >= 0 ? itemById(g, m.iid) : nullptr;
    if (it && (it->taken || it->type != IT_PHONE)) it = nullptr;
    const Placed* p = !it && m.pid >= 0 ? phoneById(g, m.pid) : nullptr;
    if (p && (p->ringing || p->secret)) p = nullptr;
    if (!it && !p) {
      // The phone went meanwhile: the dog lands at the asker's feet as the host last knew them.
      const PlayerRec* asker = byId(g.PLAYERS, from);
      const PlayerRec& at = asker ? *asker : g.ME();
      bcast(g, newItem(g, IT_DOG, at.x, at.y));
      return;
    }
    Msg out = newItem(g, IT_SAMSUNG, it ? it->x : p->x, it ? it->y : p->y);
    out.k = "merged";
    out.iid = it ? it->id : -1;
    out.pid = p ? p->id : -1;
    out.by = from;
    bcast(g, out);
  } else if (m.k == "place") {
    if (!finitePoint(m.x, m.y)) return;
    Msg out = ofKind("ph");
    // bcast adds the phone locally via placedPhone, which is why phoneById can find it just below.
    out.ph.id = run.nextId++;
    out.ph.x = m.x;
    out.ph.y = m.y;
    out.ph.owner = from;
    out.ph.secret = m.secret;
    bcast(g, out);
    if (!m.secret) return;
    // The secret phone goes off at once: no countdown, every entity comes, and the prank plays.
    Placed* p = phoneById(g, out.ph.id);
    if (!p) return;
    p->asked = true;
    lureAll(g, p->id);
    Msg prank = ofKind("prank");
    prank.id = p->id;
    bcast(g, prank);
  } else if (m.k == "phdone") {
    // Lured entities are released only if the phone still exists, but "phend" is broadcast either
    // way.
    if (phoneById(g, m.id))
      for (Entity& e : g.ents)
        if (e.state == LURED && e.lure == m.id) release(g, e, false);
    Msg out = ofKind("phend");
    out.id = m.id;
    bcast(g, out);
  }
}

// The sender is not used. Any kind not listed is ignored.
void clientHandle(Game& g, const Msg& m, const std::string&) {
  if (m.k == "took" && m.kind == "rust") tookRust(g, m);
  else if (m.k == "took" && m.kind == "item") tookItem(g, m);
  else if (m.k == "item") addWorldItem(g, m.it, 6 * urand(g.chance));
  else if (m.k == "merged") merged(g, m);
  else if (m.k == "ph") placedPhone(g, m);
  else if (m.k == "ring") ring(g, m, false);
  else if (m.k == "prank") ring(g, m, true);
  else if (m.k == "phend") phoneEnded(g, m);
}

// Marks the phone as asked, lures every entity to it, and announces the ring to all, itself
// included.
void hostRing(Game& g, Placed& p) {
  p.asked = true;
  lureAll(g, p.id);
  Msg out = ofKind("ring");
  out.id = p.id;
  bcast(g, out);
}

}  // namespace dm
