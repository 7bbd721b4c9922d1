// Enemy 1 and enemy 3: wandering, spotting by cone and range, the alert, the chase and giving up, the catch; and
// the distractions that pull every entity: a ringing phone and the drink carried off.
#include <cmath>

#include "../core/game.h"
#include "entities.h"

namespace dm {

namespace {
constexpr double FACE_MIN = 0.01;
// DARK_NEAR and darkSee apply only when the target's light is off.
constexpr double DARK_NEAR = 1.8;                  // the heading-free range without a flashlight
// The wait and blind seconds that toLost applies when the target stops being targetable.
constexpr double LOST_WAIT = 1, LOST_BLIND = 2;    // a target that dropped out
// The wait and blind seconds that toLost applies when chase gives up after giveUp seconds without
// sight.
constexpr double GIVE_UP_WAIT = 1.3, GIVE_UP_BLIND = 4.5;
constexpr double PAUSE_MIN = 0.4, PAUSE_SPAN = 1.6;
constexpr double LURE_NEAR = 0.7, SECRET_PACE = 1.5, FETCH_PACE = 1.5;
constexpr double FETCH_BLIND = 1e9, AFTER_FETCH_BLIND = 2;

// Returns null for -1 or any index past the end, and that null is handed on to targetable.
const PlayerRec* playerAt(const Game& g, int i) {
  return i >= 0 && size_t(i) < g.PLAYERS.size() ? &g.PLAYERS[size_t(i)] : nullptr;
}

// Below FACE_MIN the direction would be too short to normalise, so the old heading is kept.
void face(Entity& e, double x, double y) {
  const double dx = x - e.x, dy = y - e.y, d = std::hypot(dx, dy);
  if (d >= FACE_MIN) e.hx = dx / d, e.hy = dy / d;
}

// Setting ft to -1 forces the next stepEntity to rebuild the distance field.
void toLost(Entity& e, double wait, double blind) {
  e.state = LOST;
  e.wait = wait;
  e.blind = blind;
  e.ft = -1;
  e.tgt = -1;
}

void chase(Game& g, Entity& e, const PlayerRec& T, double dt) {
  const Profile& D = g.D();
  // A lit target can be seen at any distance; an unlit one only within darkChase.
  const double see = T.light ? INFINITY : D.darkChase;
  bool direct = false;
  // The first test is direct sight from the entity itself, which also updates the last-known
  // point.
  if (std::hypot(T.x - e.x, T.y - e.y) <= see && los(g.W, e.x, e.y, T.x, T.y, true)) {
    direct = true;
    e.lx = T.x;
    e.ly = T.y;
    e.lose = 0;
  } else if (std::hypot(T.x - e.lx, T.y - e.ly) <= see && los(g.W, e.lx, e.ly, T.x, T.y, true)) {
    e.lose = 0;
  } else {
    // With neither sight, lose grows, and past giveUp seconds the hunter drops to LOST.
    e.lose += dt;
    if (e.lose > D.giveUp) {
      toLost(e, GIVE_UP_WAIT, GIVE_UP_BLIND);
      sfxNear(g, "lost", e.x, e.y);
      return;
    }
  }
  // The hunter heads for the target itself when seen directly, otherwise for the last-known point.
  stepEntity(g, e, direct ? T.x : e.lx, direct ? T.y : e.ly, e.chaseSp, dt);
  const double d = std::hypot(T.x - e.x, T.y - e.y);
  const bool sight = los(g.W, e.x, e.y, T.x, T.y, false);
  // T must be an element of g.PLAYERS, since its index is recovered by pointer difference.
  const int who = int(&T - g.PLAYERS.data());
  // Only the porter grabs (within GRAB_R) and only the chaser kills (within CATCH). A stalker
  // reaching this point never catches.
  if (e.role == PORTER && d < GRAB_R && sight) catchPlayer(g, e, who, CATCH_GRAB);
  else if (e.role == CHASER && d < CATCH && sight) catchPlayer(g, e, who, CATCH_KILL);
}

// The nearest targetable player this hunter sees now, or -1.
int spot(const Game& g, const Entity& e) {
  const Profile& D = g.D();
  int best = -1;
  double bestD = INFINITY;
  for (size_t i = 0; i < g.PLAYERS.size(); i++) {
    const PlayerRec& T = g.PLAYERS[i];
    if (!targetable(g, &T)) continue;
    const double dx = T.x - e.x, dy = T.y - e.y, d = std::hypot(dx, dy);
    // Unlit players are seen only to darkSee, and their cone-free range is capped at 1.8 tiles.
    const double far = T.light ? D.seeFar : D.darkSee;
    const double near = T.light ? D.seeNear : std::fmin(D.seeNear, DARK_NEAR);
    // Keeping only strictly nearer candidates makes the result the nearest one that passes.
    if (!(d < far && d < bestD)) continue;
    // A player is seen either inside the near range or inside the view cone, where the cosine of
    // the angle to the unit heading (hx, hy) exceeds fovCos.
    if (!(d < near || (dx * e.hx + dy * e.hy) / d > D.fovCos)) continue;
    if (!los(g.W, e.x, e.y, T.x, T.y, false)) continue;
    best = int(i);
    bestD = d;
  }
  return best;
}
}  // namespace

// Returns true when this tick is used up, either by counting down a hold or by the lured or fetch
// behaviour, so the caller must skip its own logic.
bool heldOrDistracted(Game& g, Entity& e, double dt) {
  if (e.hold > 0) {
    e.hold -= dt;
    return true;
  }
  if (e.state == LURED || e.state == FETCH) {
    updateDistracted(g, e, dt);
    return true;
  }
  return false;
}

void updateHunter(Game& g, Entity& e, double dt) {
  if (heldOrDistracted(g, e, dt)) return;
  // Blindness counts down in every remaining state, but it only blocks spotting.
  if (e.blind > 0) e.blind -= dt;
  if (e.state == CHASING || e.state == ALERTED) {
    const PlayerRec* T = playerAt(g, e.tgt);
    if (!targetable(g, T)) {
      toLost(e, LOST_WAIT, LOST_BLIND);
      return;
    }
    // An alerted hunter stares at its target for ALERT seconds. It then starts the chase from the
    // target's position at that moment.
    if (e.state == ALERTED) {
      face(e, T->x, T->y);
      e.wait -= dt;
      if (e.wait <= 0) {
        e.state = CHASING;
        e.lx = T->x;
        e.ly = T->y;
        e.lose = 0;
        e.ft = -1;
      }
      return;
    }
    chase(g, e, *T, dt);
    return;
  }
  if (e.state == LOST) {
    e.wait -= dt;
    if (e.wait <= 0) {
      e.state = ROAMING;
      e.wait = 0;
      e.ft = -1;
      // After losing a target, the hunter wanders toward a hall cell far from the reference
      // player.
      pickDest(g, e, true);
    }
    return;
  }
  if (e.blind <= 0) {
    const int T = spot(g, e);
    if (T >= 0) {
      e.state = ALERTED;
      e.tgt = T;
      e.wait = ALERT;
      notifySpot(g, T);
      return;
    }
  }
  if (e.wait > 0) {
    e.wait -= dt;
    return;
  }
  // On arrival it pauses for 0.4 to 2.0 seconds (PAUSE_MIN plus up to PAUSE_SPAN), then picks a
  // new nearby or random goal.
  if (stepEntity(g, e, e.tx, e.ty, e.roamSp, dt)) {
    e.wait = PAUSE_MIN + PAUSE_SPAN * urand(g.chance);
    pickDest(g, e, false);
  }
}

void updateDistracted(Game& g, Entity& e, double dt) {
  if (e.state == FETCH) {
    // A fetching entity walks at 1.5 times its roam speed to the far cell, then is released with 2
    // seconds of blindness.
    if (stepEntity(g, e, e.tx, e.ty, e.roamSp * FETCH_PACE, dt)) release(g, e, true);
    return;
  }
  const Placed* lure = phoneById(g, e.lure);
  // If the phone it was lured to is gone, the entity is released with no blindness.
  if (!lure) {
    release(g, e, false);
    return;
  }
  const Placed& ph = *lure;
  // It closes in to within 0.7 tiles, going 1.5 times faster toward a secret phone. At a secret
  // phone it is stunned; at an ordinary one it just stands.
  if (std::hypot(ph.x - e.x, ph.y - e.y) > LURE_NEAR) {
    e.stun = false;
    stepEntity(g, e, ph.x, ph.y, e.chaseSp * (ph.secret ? SECRET_PACE : 1), dt);
  } else if (ph.secret) {
    e.stun = true;
  }
}

void release(Game& g, Entity& e, bool fromFetch) {
  e.lure = -1;
  e.ft = -1;
  e.wait = 0;
  e.blind = fromFetch ? AFTER_FETCH_BLIND : 0;
  e.stun = false;
  e.tgt = -1;
  resume(g, e);
}

// Every entity is pulled whatever its role or state, and clearing hold makes even a held entity
// leave at once.
void lureAll(Game& g, int phone) {
  for (Entity& e : g.ents) {
    e.state = LURED;
    e.lure = phone;
    e.ft = -1;
    e.wait = 0;
    e.hold = 0;
    e.stun = false;
    e.tgt = -1;
  }
}

void fetchAway(Game& g, Entity& e) {
  World& w = g.W;
  // REACH becomes the distance field from the entity's cell; openCells is then scanned for the
  // largest value.
  bfs(w, w.REACH, int(e.y) * w.MW + int(e.x), false, -1, -1);
  int best = -1, bestD = -1;
  for (int16_t c : w.openCells)
    if (w.REACH[size_t(c)] > bestD) bestD = w.REACH[size_t(c)], best = c;
  if (best >= 0) {
    e.tx = best % w.MW + 0.5;
    e.ty = best / w.MW + 0.5;
  }
  e.state = FETCH;
  e.ft = -1;
  // FETCH_BLIND keeps the entity blind until release replaces it.
  e.blind = FETCH_BLIND;
  e.hold = 0;
  e.tgt = -1;
}

}  // namespace dm
