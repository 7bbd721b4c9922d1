// The item scatter, what the player can reach, the inventory, dropping and using items, and the placed phones.
#include "items.h"

#include <cmath>

#include "../core/game.h"
#include "../online/relay.h"
#include "hud.h"
#include "outcome.h"
#include "update.h"

namespace dm {

namespace {
// Each scatter type gets three draws, and each draw tries up to 40 cells before giving up.
constexpr int COPIES = 3, CELL_TRIES = 40;
constexpr double START_CLEAR = 4;  // Manhattan tiles kept free of items around the start
constexpr int SCATTER[] = {IT_PHONE, IT_COIL, IT_EIS, IT_DRINK};
// A pick-up that was just asked for stays hidden from findInteract while the host's answer is
// awaited.
constexpr double PEND_S = 1.5;   // a pick-up asked for is not offered again for this long
constexpr double DOG_REACH = 1.5;
constexpr double DROP_AHEAD = 0.55, PLACE_AHEAD = 0.45;
constexpr double DOG_ON_PHONE = 0.95;
constexpr double BOOST_S = 5, SPOIL_S = 5, XRAY_S = 10;
constexpr double SPOIL_CHANCE = 0.5;
constexpr int ROT_MAX = 99, ROT_ACH = 3;
constexpr double RING_VOL = 1.1, PRANK_VOL = 2.4;  // how loud a ringing phone is heard at its side
constexpr double HEAR_FALL = 30, PAN_SOFT = 0.5;
constexpr double FULL_S = 1.2, DROPPED_S = 1.2;

// The player may act on the world: a run in play, alive, not held, and no menu over the game.
bool canAct(const Game& g) {
  // FX_GRAB marks the player as held; all of canAct's callers return early without it.
  return g.state == S_PLAY && !g.uiPause && g.ME().s == PS_ALIVE && g.run.fx.mode != FX_GRAB;
}

// The bounds test comes first so that the grid is never indexed outside the map.
bool plainFloor(const World& w, double x, double y) {
  if (!(x >= 0 && y >= 0 && x < w.MW && y < w.MH)) return false;
  return w.grid[size_t(int(y) * w.MW + int(x))] == T_FLOOR;
}

// The inventory holds three slots, and -1 marks an empty one.
bool carries(const Run& r, int type) { return r.inv[0] == type || r.inv[1] == type || r.inv[2] == type; }

// A point `ahead` tiles in front of the player.
void ahead(const Player& P, double d, double& x, double& y) {
  x = P.x + std::cos(P.a) * d;
  y = P.y + std::sin(P.a) * d;
}

void eat(Game& g) {
  Run& run = g.run;
  g.port->sfx("eat", 1, 0);
  // A forceEis of 0 or more fixes the outcome; otherwise it is a coin flip at SPOIL_CHANCE.
  const bool spoiled = g.forceEis >= 0 ? g.forceEis == EIS_SPOILED : urand(g.chance) < SPOIL_CHANCE;
  Prof& prof = g.PROF;
  if (spoiled) {
    run.spoilT = SPOIL_S;
    say(g, "THEY WERE SPOILED...", 2);
    g.port->buzz("60,40,60,40,60");
    // Each spoiled eat raises the rot count, capped at 99 and saved together with the carried
    // secret item. The third one earns the achievement.
    prof.rot = std::min(ROT_MAX, prof.rot + 1);
    g.port->saveProf(prof.secret >= 0 ? ITEM_KEYS[prof.secret] : "", prof.rot);
    if (prof.rot >= ROT_ACH) g.port->ach("rotten");
    return;
  }
  run.xrayT = XRAY_S;
  say(g, "X-RAY VISION", 2);
  // A good eat resets rot, but the profile is saved only when rot was not already zero.
  if (prof.rot == 0) return;
  prof.rot = 0;
  g.port->saveProf(prof.secret >= 0 ? ITEM_KEYS[prof.secret] : "", prof.rot);
}
}  // namespace

void spawnItems(Game& g, const Dice& R) {
  const World& w = g.W;
  Run& run = g.run;
  std::vector<char> used(w.grid.size(), 0);
  // Rust spots are marked as used first, so no item lands on a rust cell.
  for (const Spot& s : w.rustSpots) used[size_t(int(s.y) * w.MW + int(s.x))] = 1;
  const std::vector<int16_t>* pools[3];
  int n = 0;
  // Only non-empty pools take part, so int(R() * n) picks among n real pools.
  for (const auto* p : {&w.classCells, &w.hallCells, &w.extraCells})
    if (!p->empty()) pools[n++] = p;
  if (n == 0) return;
  for (int type : SCATTER) {
    const double chance = type == IT_DRINK ? g.D().drinkChance : g.D().itemChance;
    for (int copy = 0; copy < COPIES; copy++) {
      const std::vector<int16_t>& pool = *pools[int(R() * n)];
      const double roll = R();
      // Each copy is placed only if its roll is under the type's chance. A pick from extraCells
      // gets EXTRA_BONUS added to that chance.
      if (roll >= chance + (&pool == &w.extraCells ? EXTRA_BONUS : 0)) continue;
      for (int t = 0; t < CELL_TRIES; t++) {
        const int c = pool[size_t(R() * double(pool.size()))];
        const double x = c % w.MW + 0.5, y = c / w.MW + 0.5;
        // Cells that are already taken, or within 4 Manhattan tiles of the start, are skipped and
        // another is drawn.
        if (used[size_t(c)] || std::fabs(x - w.startX) + std::fabs(y - w.startY) < START_CLEAR) continue;
        used[size_t(c)] = 1;
        Item it;
        // An item's id is its index in run.items at the moment it is placed.
        it.id = int(run.items.size());
        it.type = type;
        it.x = x;
        it.y = y;
        it.ph = 6 * R();
        run.items.push_back(it);
        break;
      }
    }
  }
}

InteractTarget findInteract(const Game& g) {
  const Player& P = g.P;
  const Run& run = g.run;
  // While the ending runs, only the dog can be picked up, within 1.5 tiles and until its phase is
  // done.
  if (run.ending) {
    const Dog& dog = run.ending->dog;
    if (run.ending->phase != EP_DONE && std::hypot(dog.x - P.x, dog.y - P.y) < DOG_REACH) return {IK_DOG, -1};
    return {};
  }
  InteractTarget best;
  double bestD = REACH_R;
  auto consider = [&](int kind, int id, double x, double y, double pend) {
    const double d = std::hypot(x - P.x, y - P.y);
    // A candidate must beat the nearest so far (starting at REACH_R), must not have been asked for
    // within 1.5 s, and must be in sight.
    if (d >= bestD || g.clock - pend < PEND_S || !los(g.W, P.x, P.y, x, y, false)) return;
    bestD = d;
    best = {kind, id};
  };
  for (const Rust& r : run.rusts)
    if (!r.taken) consider(IK_RUST, r.id, r.x, r.y, r.pend);
  for (const Item& it : run.items)
    if (!it.taken) consider(IK_ITEM, it.id, it.x, it.y, it.pend);
  return best;
}

void interact(Game& g) {
  if (!canAct(g)) return;
  Run& run = g.run;
  const InteractTarget t = findInteract(g);
  if (t.kind == IK_NONE) return;
  if (t.kind == IK_DOG) {
    pickDog(g);
    return;
  }
  // A full inventory gives its message only while invFullT is zero or less, then sets it to 1.
  if (t.kind == IK_ITEM && freeSlot(run) < 0) {
    if (run.invFullT > 0) return;
    run.invFullT = 1;
    say(g, "INVENTORY FULL", FULL_S);
    g.port->sfx("locked", 1, 0);
    return;
  }
  Msg m = ofKind("pick");
  m.kind = t.kind == IK_RUST ? "rust" : "item";
  m.id = t.id;
  // Stamping pend hides the target until the host's answer arrives. The host, not this call, does
  // the actual pick-up.
  if (t.kind == IK_RUST) rustById(g, t.id)->pend = g.clock;
  else itemById(g, t.id)->pend = g.clock;
  hostDo(g, m);
}

bool addItem(Game& g, int type) {
  Run& run = g.run;
  const int k = freeSlot(run);
  if (k < 0) return false;
  // If the selected slot is empty, the selection moves to the new item.
  if (run.inv[run.sel] < 0) run.sel = k;
  run.inv[k] = type;
  updateInv(g);
  return true;
}

void selectSlot(Game& g, int i) {
  // The double modulo wraps negatives: i = -1 gives ((-1 % 3) + 3) % 3 = 2.
  g.run.sel = ((i % 3) + 3) % 3;
  updateInv(g);
}

void updateInv(Game& g) {
  const Run& run = g.run;
  for (int k = 0; k < 3; k++) g.port->hud("slot", k, run.inv[k] >= 0 ? ITEM_KEYS[run.inv[k]] : "");
  g.port->hud("sel", run.sel, run.inv[run.sel] >= 0 ? ITEM_NAMES[run.inv[run.sel]] : "NOTHING");
  if (g.inRun) saveSecret(g);
}

void saveSecret(Game& g) {
  const Run& run = g.run;
  // The Samsung takes priority over the dog. The profile is written only when this choice changes.
  const int s = carries(run, IT_SAMSUNG) ? IT_SAMSUNG : carries(run, IT_DOG) ? IT_DOG : -1;
  if (g.PROF.secret == s) return;
  g.PROF.secret = s;
  g.port->saveProf(s >= 0 ? ITEM_KEYS[s] : "", g.PROF.rot);
}

void dropItem(Game& g) {
  if (!canAct(g)) return;
  Run& run = g.run;
  const Player& P = g.P;
  const int type = run.inv[run.sel];
  if (type < 0) return;
  // The slot is emptied before the host is asked. During the ending the item just vanishes with a
  // message.
  run.inv[run.sel] = -1;
  updateInv(g);
  g.port->sfx("drop", 1, 0);
  const std::string dropped = std::string(ITEM_NAMES[type]) + " DROPPED";
  if (run.ending) {
    say(g, dropped, DROPPED_S);
    return;
  }
  double x, y;
  ahead(P, DROP_AHEAD, x, y);
  // If the point ahead is not plain floor or not in sight, the item is dropped at the player's
  // feet.
  if (!plainFloor(g.W, x, y) || !los(g.W, P.x, P.y, x, y, false)) x = P.x, y = P.y;
  Msg m;
  if (type == IT_DOG) {
    // The dog on a phone makes the secret phone; a phone lying in the world is looked for first.
    auto near = [&](double px, double py) {
      return std::hypot(px - x, py - y) < DOG_ON_PHONE || std::hypot(px - P.x, py - P.y) < DOG_ON_PHONE;
    };
    for (const Item& it : run.items)
      if (m.iid < 0 && !it.taken && it.type == IT_PHONE && near(it.x, it.y)) m.iid = it.id;
    for (const Placed& p : run.placed)
      if (m.iid < 0 && m.pid < 0 && !p.ringing && !p.secret && near(p.x, p.y)) m.pid = p.id;
    // A merge replaces the drop, so no "dropped" message is shown.
    if (m.iid >= 0 || m.pid >= 0) {
      m.k = "merge";
      hostDo(g, m);
      return;
    }
  }
  m.k = "drop";
  m.type = type;
  m.x = x;
  m.y = y;
  hostDo(g, m);
  say(g, dropped, DROPPED_S);
}

void useItem(Game& g) {
  if (!canAct(g)) return;
  Run& run = g.run;
  const Player& P = g.P;
  const int type = run.inv[run.sel];
  if (type < 0) return;
  // The dog and the drink are never used up here.
  if (type == IT_DOG) {
    g.port->sfx("yip", 1, 0);
    say(g, "IT LOOKS AT YOU. PUT IT ON A PHONE?", 2);
    return;
  }
  if (run.ending) return;
  if (type == IT_DRINK) {
    say(g, "THE DRINK SAVES YOU ONCE - KEEP IT", 2.2);
    return;
  }
  run.inv[run.sel] = -1;
  updateInv(g);
  if (type == IT_PHONE || type == IT_SAMSUNG) {
    const bool secret = type == IT_SAMSUNG;
    double x, y;
    ahead(P, PLACE_AHEAD, x, y);
    // Unlike dropping, placing checks only for floor, not line of sight.
    if (!plainFloor(g.W, x, y)) x = P.x, y = P.y;
    if (secret) {
      g.port->ach("hilarious");
      say(g, "...", 1.5);
    } else {
      say(g, "PHONE PLACED - RINGS IN 15 SECONDS", 2.4);
    }
    g.port->sfx("place", 1, 0);
    Msg m = ofKind("place");
    m.x = x;
    m.y = y;
    m.secret = secret;
    hostDo(g, m);
  } else if (type == IT_COIL) {
    run.boostT = BOOST_S;
    say(g, "SPEED BOOST", 1.4);
    g.port->sfx("boing", 1, 0);
  } else if (type == IT_EIS) {
    eat(g);
  }
}

void updatePhones(Game& g, double dt) {
  auto& placed = g.run.placed;
  const PlayerRec& c = camObj(g);
  // Newest first; a phone's end may take it out of the list, so each turn looks it up again by place.
  for (size_t i = placed.size(); i-- > 0;) {
    if (i >= placed.size()) continue;
    Placed& p = placed[i];
    if (!p.ringing) {
      p.t -= dt;
      // Only the host starts the ring, once per phone, when the countdown passes zero and the
      // phone has not yet been asked.
      if (HOSTING(g) && p.t <= 0 && !p.asked) hostRing(g, p);
      continue;
    }
    p.left -= dt;
    if (p.voice) {
      const double dx = p.x - c.x, dy = p.y - c.y, d = std::hypot(dx, dy);
      const double gain = (p.secret ? PRANK_VOL : RING_VOL) / (1 + d * d / HEAR_FALL);
      // Pan is the offset projected on the camera's side vector (-sin a, cos a), divided by d +
      // 0.5 and clamped to [-1, 1].
      g.port->steer(p.id, gain, clamp((-std::sin(c.a) * dx + std::cos(c.a) * dy) / (d + PAN_SOFT), -1.0, 1.0));
    }
    // ended ensures the host announces each phone's end only once.
    if (HOSTING(g) && p.left <= 0 && !p.ended) {
      p.ended = true;
      Msg m = ofKind("phdone");
      m.id = p.id;
      hostDo(g, m);
    }
  }
}

void clearPhones(Game& g) {
  for (const Placed& p : g.run.placed)
    if (p.voice) g.port->hush(p.id, 0);
  g.run.placed.clear();
}

int freeSlot(const Run& r) {
  for (int k = 0; k < 3; k++)
    if (r.inv[k] < 0) return k;
  return -1;
}

Rust* rustById(Game& g, int id) {
  for (Rust& r : g.run.rusts)
    if (r.id == id) return &r;
  return nullptr;
}

Item* itemById(Game& g, int id) {
  for (Item& it : g.run.items)
    if (it.id == id) return &it;
  return nullptr;
}

Placed* phoneById(Game& g, int id) {
  for (Placed& p : g.run.placed)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace dm
