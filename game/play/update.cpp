// One simulation step of a run in play: the player, the world's tick, the threat the player feels, the HUD.
#include "update.h"

#include <cmath>

#include "../core/game.h"
#include "../farlands/farlands.h"
#include "entities.h"
#include "hud.h"
#include "../online/relay.h"
#include "items.h"
#include "smiler.h"
#include "outcome.h"

namespace dm {

namespace {
constexpr double PI = 3.141592653589793;
constexpr double PHASE_RATE = 3;                     // the bob of rust and items, radians per second
constexpr double SWAY_CHASE = 9, SWAY_CALM = 3;
constexpr double CLOSE_RANGE = 5, NO_ONE = 99;
constexpr double CREEP_RANGE = 7;
constexpr double CHASE_EASE = 3;
constexpr double BEAT_BASE = 0.32, BEAT_PER_TILE = 0.05, BEAT_MIN = 0.36, BEAT_MAX = 0.95;
constexpr double FLICK_BASE = 2, FLICK_PER_TILE = 1.4, FLICK_NEAR = 2.5;
constexpr double HUM_LEVEL = 0.13, HUM_GLIDE = 0.25;

bool walkable(const World& w, double x, double y) {
  // This has no bounds check, so the coordinates must lie inside the map.
  const uint8_t t = w.grid[size_t(int(y) * w.MW + int(x))];
  return t == T_FLOOR || t == T_DOOR;
}

double dist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }
}  // namespace

// fmod keeps the sign of a - b, and the result is folded into [-π, π]. For example, a = 0.1 and b
// = 6.2 give -6.1, which becomes about 0.18.
double angDiff(double a, double b) {
  double d = std::fmod(a - b, 2 * PI);
  if (d > PI) d -= 2 * PI;
  if (d < -PI) d += 2 * PI;
  return d;
}

const PlayerRec& camObj(const Game& g) {
  const PlayerRec& me = g.ME();
  // The camera follows another player only in a party run, off the moon, while the local player is
  // neither alive nor in a scare, and only for a valid specId.
  if (g.NET.run && !g.run.moon && me.s != PS_ALIVE && me.s != PS_SCARE && g.specId >= 0 &&
      size_t(g.specId) < g.PLAYERS.size())
    return g.PLAYERS[size_t(g.specId)];
  return me;
}

void worldTick(Game& g, double dt) {
  updateDoors(g, dt);
  for (Rust& r : g.run.rusts) r.ph += PHASE_RATE * dt;
  for (Item& it : g.run.items) it.ph += PHASE_RATE * dt;
  updatePhones(g, dt);
  // Only the host simulates entities and counts down remote players' grace; everyone else
  // interpolates.
  if (!HOSTING(g)) {
    interpEnts(g, dt);
    return;
  }
  for (PlayerRec& p : g.PLAYERS)
    if (!p.local && p.grace > 0) p.grace -= dt;
  for (Entity& e : g.ents) {
    // The old position is kept for the wall check below.
    const double x = e.x, y = e.y;
    const bool grabbed = g.run.fx.mode == FX_GRAB;
    if (e.role == STALKER) updateStalker(g, e, dt);
    else updateHunter(g, e, dt);
    // An update that ended play, such as a kill, stops the loop at once.
    if (g.state != S_PLAY) return;
    // The safety net: an entity that ended up inside a wall goes back and plans again.
    if (!walkable(g.W, e.x, e.y)) {
      e.x = x;
      e.y = y;
      e.ft = -1;
      e.think = 0;
    }
    // In a solo run, the frame a grab begins, the loop stops for the remaining entities.
    if (!g.NET.run && !grabbed && g.run.fx.mode == FX_GRAB) return;
    e.sway += (e.state == CHASING ? SWAY_CHASE : SWAY_CALM) * dt;
  }
}

void threat(Game& g, double dt) {
  const PlayerRec& c = camObj(g);
  Run& run = g.run;
  double near = NO_ONE, close = NO_ONE;
  // During an ending only the dog counts as a threat, and only while it is chasing. In the done
  // phase nothing counts.
  if (run.ending && run.ending->phase != EP_DONE) {
    const Dog& dog = run.ending->dog;
    const double d = dist(dog.x, dog.y, c.x, c.y);
    if (d < CLOSE_RANGE) close = d;
    if (run.ending->phase == EP_CHASE) near = d;
  } else if (!run.ending) {
    for (Entity& e : g.ents) {
      const double d = dist(e.x, e.y, c.x, c.y);
      // This compares addresses: the entity is targeting the very player the camera follows.
      const bool onC = e.tgt >= 0 && size_t(e.tgt) < g.PLAYERS.size() && &g.PLAYERS[size_t(e.tgt)] == &c;
      if ((e.state == CHASING || e.state == ALERTED) && onC) near = std::fmin(near, d);
      if (d < CLOSE_RANGE && e.blind <= 0 && los(g.W, c.x, c.y, e.x, e.y, true)) close = std::fmin(close, d);
      if (e.role == STALKER && c.local && c.s == PS_ALIVE && (e.state == STALK || e.state == FLEE) && d < CREEP_RANGE &&
          e.blind <= 0) {
        e.cue -= dt;
        if (e.cue <= 0) {
          // For example, at d = 3.5, k = 0.5, so the creep sound repeats every 0.905 s at volume
          // 0.08. It is panned by the sideways offset.
          e.cue = 0.45 + 0.13 * d;
          const double k = 1 - d / CREEP_RANGE;
          const double dx = e.x - c.x, dy = e.y - c.y;
          g.port->sfx("creep", 0.03 + 0.2 * k * k, (-std::sin(c.a) * dx + std::cos(c.a) * dy) / (d + 0.3));
        }
      }
    }
    if (run.smiler) close = std::fmin(close, dist(run.smiler->x, run.smiler->y, c.x, c.y));
  }
  const bool chased = near < NO_ONE;
  // The chase bar eases toward 1 or 0 at a rate of 3 per second, and the step is capped at the
  // whole gap.
  run.chaseAmt += ((chased ? 1 : 0) - run.chaseAmt) * std::fmin(1, CHASE_EASE * dt);
  // The hum is changed only on a transition, not on every frame.
  if (chased != run.hum) {
    run.hum = chased;
    g.port->hum(chased ? HUM_LEVEL : 0, HUM_GLIDE);
  }
  if (chased) {
    run.beatT -= dt;
    if (run.beatT <= 0) {
      // The heartbeat's interval grows with distance: near = 2 gives 0.42 s, and near = 0 is
      // clamped to 0.36 s.
      run.beatT = clamp(BEAT_BASE + BEAT_PER_TILE * near, BEAT_MIN, BEAT_MAX);
      g.port->sfx("beat", 0.5, 0);
    }
  }
  if (run.flickT > 0) {
    run.flickT -= dt;
  } else if (close < CLOSE_RANGE && urand(g.chance) < dt * (FLICK_BASE + FLICK_PER_TILE * (CLOSE_RANGE - close))) {
    run.flickT = 0.05 + 0.1 * urand(g.chance);
    run.flickAmt = close < FLICK_NEAR ? 0.05 : 0.3;
  }
}

void update(Game& g, double dt) {
  g.run.timePlayed += dt;
  g.clock += dt;
  syncMe(g);
  if (g.run.moon) {
    // On the moon; in a party run the school goes on for the others.
    updateMoon(g, dt);
    if (g.state != S_PLAY) return;
    if (g.NET.run) {
      worldTick(g, dt);
      if (g.state == S_PLAY && g.NET.run) netTick(g, dt);
      if (g.state != S_PLAY) return;
    }
    hudTick(g, dt);
    return;
  }
  bool freeze = false;
  // A freeze from updatePlayer skips the world and the Smiler, but the threat and the HUD still
  // run.
  if (g.ME().s == PS_ALIVE) freeze = updatePlayer(g, dt);
  else if (g.ME().s != PS_SCARE) updateSpectate(g);
  if (g.state != S_PLAY || g.run.moon) return;
  // The player record is synced again after movement.
  syncMe(g);
  if (g.run.ending) {
    updateEnding(g, dt);
    // The ending may have finished during updateEnding.
    if (!g.run.ending) return;
    threat(g, dt);
    hudTick(g, dt);
    return;
  }
  if (!freeze) {
    worldTick(g, dt);
    if (g.state != S_PLAY) return;
    if (g.ME().s == PS_ALIVE) updateSmiler(g, dt);
    if (g.state != S_PLAY) return;
  }
  threat(g, dt);
  // The network tick runs after the threat, and only in a party run.
  if (g.NET.run) netTick(g, dt);
  hudTick(g, dt);
}

}  // namespace dm
