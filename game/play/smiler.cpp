// The Smilers: rolled every 30 s on the local player's own machine, placed behind the player, and judged by
// whether their face is on the screen.
#include "smiler.h"

#include <cmath>

#include "../core/game.h"
#include "outcome.h"

namespace dm {

namespace {
constexpr double ROLL_EVERY = 30;
constexpr double BEHIND[] = {1.4, 1.1, 0.8};  // tiles behind the player, tried in this order
constexpr double FACE = 0.075;                 // the face's height below the sprite's top, as part of it
constexpr double TALL = 0.98;                  // the sprite's height in tiles, standing on the floor
constexpr double NEAR_CULL = 0.15, WALL_EPS = 0.05;
constexpr double WIDE_PLANE = 1.7321;          // the widest view of spoiled sweets
constexpr double GOING_S = 0.5, FADE_TC = 0.15;
constexpr double STARE_S = 0.5;                // Smiler2 kills once its face was seen this long
constexpr double LOUD_SMILER = 1.25;

void startSound(Game& g, Smiler& s) {
  g.port->voice(V_SMILER, s.kind == SMILER ? "behind" : "dontlook", LOUD_SMILER, false, 0);
  s.voice = true;
}
}  // namespace

bool spawnSmiler(Game& g, int kind) {
  const Player& P = g.P;
  const World& w = g.W;
  for (double d : BEHIND) {
    const double x = P.x - std::cos(P.a) * d, y = P.y - std::sin(P.a) * d;
    if (!(x >= 0 && y >= 0 && x < w.MW && y < w.MH) || solid(w, x, y) || !los(w, P.x, P.y, x, y, false)) continue;
    Smiler s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.spr = kind == SMILER ? "smiler" : "smiler2";
    s.scare = kind == SMILER ? "scareS1" : "scareS2";
    s.deadline = kind == SMILER ? g.DUR.behind + g.D().smilerLook : g.DUR.dontlook + g.D().smiler2Wait;
    startSound(g, s);
    g.run.smiler = s;
    return true;
  }
  return false;
}

void vanishSmiler(Game& g) {
  auto& s = g.run.smiler;
  if (!s) return;
  if (s->voice) g.port->hush(V_SMILER, 0);
  s.reset();
}

bool faceSeen(const Game& g, double x, double y) {
  const Player& P = g.P;
  const Renderer& R = g.R;
  const double dx = x - P.x, dy = y - P.y;
  const double ca = std::cos(P.a), sa = std::sin(P.a);
  const double depth = dx * ca + dy * sa;
  if (depth <= NEAR_CULL) return false;
  const double plane = R.PLANE + (WIDE_PLANE - R.PLANE) * g.run.spoilK;
  const double sx = R.RW / 2.0 * (1 + (-sa * dx + ca * dy) / (plane * depth));
  if (!(sx >= 0 && sx < R.RW)) return false;
  const double hz = R.RH / 2.0 + P.pitch * R.RH;
  const double scale = R.RH / depth;
  const double top = hz + scale * (0.5 + P.bobZ) - TALL * scale;
  const double fy = top + FACE * TALL * scale;
  if (!(fy >= 0 && fy < R.RH)) return false;
  const size_t col = size_t(sx);
  if (col < R.ZB.size() && depth >= R.ZB[col] + WALL_EPS) return false;
  return los(g.W, P.x, P.y, x, y, false);
}

void updateSmiler(Game& g, double dt) {
  Run& run = g.run;
  if (!run.smiler) {
    run.smT -= dt;
    if (run.smT > 0) return;
    run.smT = ROLL_EVERY;
    if (run.fx.mode != FX_NONE) return;
    const double chance = g.D().smilerChance;
    const bool a = urand(g.chance) < chance, b = urand(g.chance) < chance;
    if (!a && !b) return;
    const int kind = a && b ? (urand(g.chance) < 0.5 ? SMILER : SMILER2) : a ? SMILER : SMILER2;
    spawnSmiler(g, kind);
    return;
  }
  Smiler& s = *run.smiler;
  s.t += dt;
  const bool seen = faceSeen(g, s.x, s.y);
  if (s.kind == SMILER) {
    if (s.gone > 0) {
      s.gone -= dt;
      if (s.gone <= 0) vanishSmiler(g);
    } else if (seen) {
      s.gone = GOING_S;
      if (s.voice) g.port->hush(V_SMILER, FADE_TC);
      s.voice = false;
    } else if (s.t >= s.deadline) {
      die(g, BY_SMILER);
    }
    return;
  }
  if (seen) {
    s.look += dt;
    if (s.look >= STARE_S) {
      die(g, BY_SMILER);
      return;
    }
  }
  if (s.t >= s.deadline) vanishSmiler(g);
}

}  // namespace dm
