// The local player's body: effect timers, turning, walking and running on stamina, wall sliding, head bob, the
// rust's crackle and the locked exit.
#include <cmath>

#include "../core/game.h"
#include "../farlands/farlands.h"
#include "hud.h"
#include "items.h"
#include "outcome.h"
#include "update.h"

namespace dm {

namespace {
constexpr double PI = 3.141592653589793;
constexpr double TURN_RATE = 2.6;             // radians per second on the turning keys
constexpr double BOOST_MULT = 1.5, SPOIL_MULT = 4;
constexpr double SPOIL_EASE = 4, SPOIL_SHAKE = 0.55, PRANK_SHAKE = 0.32;
constexpr double DAZE_SHAKE = 0.8, DAZE_FADE = 0.5;
constexpr double SUB_STEP = 0.2;              // the longest move taken at once, so no wall is passed
constexpr double INTO_WALL = 0.35;  // a refused move this much along its axis, against the other, meets the wall
constexpr double STEPS_RUN = 2.7, STEPS_WALK = 1.95, STEPS_DAZED = 0.45;
constexpr double BOB_EASE = 9, BOB_RUN = 1, BOB_WALK = 0.62;
constexpr double BOB_Z = 0.04, BOB_BREATH = 0.004, BOB_BREATH_RATE = 1.6, BOB_X = 0.045;
constexpr double OUT_OF_BREATH_S = 1.6;
constexpr double CRACKLE_EVERY = 2.4, CRACKLE_RANGE = 9;
constexpr double EXIT_REACH = 1.15, LOCKED_S = 1.8;
constexpr double GRAB_SWING = 16, GRAB_FADE = 0.8, GRAB_CHASE_FADE = 0.9;

double countDown(double t, double dt) { return t > 0 ? t - dt : t; }

// The nearest untaken rust within range crackles, louder and more to one side the nearer it is.
void crackle(Game& g) {
  const Player& P = g.P;
  const Rust* best = nullptr;
  double bestD = CRACKLE_RANGE;
  for (const Rust& r : g.run.rusts) {
    if (r.taken) continue;
    const double d = std::hypot(r.x - P.x, r.y - P.y);
    if (d < bestD) {
      bestD = d;
      best = &r;
    }
  }
  if (!best) return;
  const double k = 1 - bestD / CRACKLE_RANGE;
  const double dx = best->x - P.x, dy = best->y - P.y;
  const double pan = (-std::sin(P.a) * dx + std::cos(P.a) * dy) / (bestD + 0.3);
  g.port->sfx("crackle", 0.02 + 0.12 * k * k, pan);
}
}  // namespace

bool updatePlayer(Game& g, double dt) {
  Player& P = g.P;
  Run& run = g.run;
  const Controls& c = g.ctl;

  if (run.fx.mode == FX_GRAB) {
    // Held: the view swings to the entity, nothing else moves, and at the end of the grab sound the teleport.
    const Entity& e = g.ents[run.fx.ent];
    P.a -= angDiff(P.a, std::atan2(e.y - P.y, e.x - P.x)) * std::fmin(1, GRAB_SWING * dt);
    P.pitch *= GRAB_FADE;
    P.bobAmp *= GRAB_FADE;
    P.bobZ *= GRAB_FADE;
    P.bobX *= GRAB_FADE;
    run.shake = 1;
    run.chaseAmt *= GRAB_CHASE_FADE;
    run.fx.t -= dt;
    if (run.fx.t <= 0) teleport(g);
    return !g.NET.run;
  }

  double slow = 1;
  const bool dazed = run.fx.mode == FX_DAZE;
  if (dazed) {
    run.fx.t -= dt;
    slow = DAZE_SPEED;
    run.shake = run.fx.t > DAZE_FADE ? DAZE_SHAKE : DAZE_SHAKE * run.fx.t / DAZE_FADE;
    if (run.fx.t <= 0) {
      run.fx.mode = FX_NONE;
      run.shake = 0;
    }
  }

  run.graceT = countDown(run.graceT, dt);
  run.invFullT = countDown(run.invFullT, dt);
  run.boostT = countDown(run.boostT, dt);
  run.xrayT = countDown(run.xrayT, dt);
  run.spoilT = countDown(run.spoilT, dt);
  const bool pranking = run.prankT > 0;
  run.prankT = countDown(run.prankT, dt);
  if (pranking && run.prankT <= 0) g.port->hud("rumble", 0, "");
  run.spoilK += ((run.spoilT > 0 ? 1 : 0) - run.spoilK) * std::fmin(1, SPOIL_EASE * dt);
  if (!dazed) run.shake = std::fmax(SPOIL_SHAKE * run.spoilK, run.prankT > 0 ? PRANK_SHAKE : 0);

  const double mult = slow * (run.boostT > 0 ? BOOST_MULT : 1) * (run.spoilT > 0 ? SPOIL_MULT : 1);

  // Over the party's run menu every input reads as released.
  const Intent in = g.uiPause ? Intent{} : intent(c);
  P.a += in.turn * TURN_RATE * dt;
  const double f = in.f, s = in.s, magnitude = in.mag;
  const bool moving = in.moving();
  const bool running = moving && !dazed && in.run && !P.out && P.stam > 0;

  if (running) {
    P.stam -= dt;
    P.rest = STAM_DELAY;
    if (P.stam <= 0) {
      P.stam = 0;
      P.out = true;
      say(g, "OUT OF BREATH", OUT_OF_BREATH_S);
      g.ctl.stick.run = false;
    }
  } else if (P.rest > 0) {
    P.rest -= dt;
  } else {
    P.stam = std::fmin(STAM_MAX, P.stam + STAM_REGEN * dt);
    if (P.stam >= STAM_MAX) P.out = false;
  }

  if (moving) {
    const double L = (running ? RUN : WALK * magnitude) * mult * dt;
    const double k = L / std::hypot(f, s);
    const double mx = (std::cos(P.a) * f - std::sin(P.a) * s) * k;
    const double my = (std::sin(P.a) * f + std::cos(P.a) * s) * k;
    const int n = std::max(1, int(std::ceil(std::hypot(mx, my) / SUB_STEP)));
    bool hitWall = false;
    for (int i = 0; i < n; i++) {
      // One axis at a time, so a blocked move slides along the wall on the other.
      if (canStand(g.W, P.x + mx / n, P.y)) P.x += mx / n;
      else if (std::fabs(mx) > INTO_WALL * std::fabs(my)) hitWall = true;
      if (canStand(g.W, P.x, P.y + my / n)) P.y += my / n;
      else if (std::fabs(my) > INTO_WALL * std::fabs(mx)) hitWall = true;
    }
    // Spoiled sweets and the coil at once break through the wall, out of the school.
    if (hitWall && run.spoilT > 0 && run.boostT > 0 && !run.ending && enterFarlands(g)) return false;
  }

  if (moving) {
    const double before = std::floor(P.phase / PI);
    P.phase += (running ? STEPS_RUN : STEPS_WALK) * (dazed ? STEPS_DAZED : 1) * PI * dt;
    if (std::floor(P.phase / PI) != before) g.port->sfx("step", running ? 1 : 0, 0);
  }
  const double goal = !moving ? 0 : running ? BOB_RUN : BOB_WALK;
  P.bobAmp += (goal - P.bobAmp) * std::fmin(1, BOB_EASE * dt);
  P.bobZ = std::sin(2 * P.phase) * BOB_Z * P.bobAmp + std::sin(BOB_BREATH_RATE * g.clock) * BOB_BREATH;
  P.bobX = std::cos(P.phase) * BOB_X * P.bobAmp;

  run.interactT = findInteract(g);
  if (run.ending) return false;

  run.ringT -= dt;
  if (run.ringT <= 0) {
    run.ringT = CRACKLE_EVERY;
    crackle(g);
  }

  if (std::hypot(P.x - g.W.exitX, P.y - g.W.exitY) < EXIT_REACH) {
    if (run.exitOpen) {
      escapeSchool(g);
      return false;
    }
    if (g.msgT <= 0) {
      say(g, "LOCKED - " + std::to_string(g.D().rust - run.got) + " RUST LEFT", LOCKED_S);
      g.port->sfx("locked", 1, 0);
    }
  }
  return false;
}

}  // namespace dm
