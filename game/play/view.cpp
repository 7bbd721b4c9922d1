// The frame's view, built from the game: the camera, its light and effects, and the billboards in drawing order.
#include "view.h"

#include <cmath>

#include "../core/game.h"
#include "../render/raycast.h"

namespace dm {

namespace {
constexpr double EYE = 0.5;                      // eye height of a standing player
constexpr double EYE_MIN = 0.3, EYE_MAX = 0.7;
constexpr double PITCH_MAX = 0.44;
constexpr double FLASH_SCALE = 23;               // the flashlight's strength on the light scale
constexpr int SMILER_SPRITE[] = {SP_SMILER, SP_SMILER2};  // by kind, from 1

void add(View& v, double x, double y, int spr, double wh, double z, int glow, uint32_t xr, int tag) {
  v.bills.push_back(Billboard{x, y, spr, wh, z, glow, xr, tag});
}

// Every object to draw, in the order that settles ties of depth: the later one is drawn on top.
void gatherBillboards(Game& g, View& v, bool local) {
  const Run& run = g.run;
  v.bills.clear();
  if (run.ending) {
    const Dog& dog = run.ending->dog;
    add(v, dog.x, dog.y, SP_DOG, 0.5, 0.03 * std::fabs(std::sin(dog.sway)), 6, 0, -1);
    return;
  }
  for (const Rust& r : run.rusts)
    if (!r.taken) add(v, r.x, r.y, SP_RUST, 0.36, 0.24 + 0.05 * std::sin(r.ph), 13, XR_RUST, -1);
  for (const Item& it : run.items)
    if (!it.taken)
      add(v, it.x, it.y, ITEM_SPRITE[it.type], ITEM_H[it.type], 0.2 + 0.04 * std::sin(it.ph), 11, 0, -1);
  for (const Placed& p : run.placed) {
    const int glow = p.ringing ? (int(6 * g.clock) % 2 ? 20 : 9) : 8;
    add(v, p.x, p.y, p.secret ? SP_SAMSUNG : SP_PHONE, 0.26, 0, glow, 0, -1);
  }
  for (const Entity& e : g.ents) {
    // A stunned entity trembles along x.
    const double x = e.stun ? e.x + (urand(g.chance) - 0.5) * 0.06 : e.x;
    add(v, x, e.y, SP_ENTA + e.idx, 0.94, 0.012 * std::fabs(std::sin(e.sway)), -1, XR_ENT, -1);
  }
  if (local && run.smiler && !(run.smiler->gone > 0 && int(22 * g.clock) % 2))
    add(v, run.smiler->x, run.smiler->y, SMILER_SPRITE[run.smiler->kind - 1], 0.98, 0, 7, XR_ENT, -1);
  if (g.NET.run)
    for (size_t i = 0; i < g.PLAYERS.size(); i++) {
      const PlayerRec& p = g.PLAYERS[i];
      if (p.local || int(i) == g.specId || p.s != PS_ALIVE) continue;
      add(v, p.x, p.y, SP_PLAYER, 0.9, 0.025 * std::fabs(std::sin(p.walk)), p.light ? 9 : 6, 0, int(i));
    }
}
}  // namespace

void buildView(Game& g) {
  const bool local = g.specId < 0;
  const Run& run = g.run;
  View& v = g.view;
  v.moon = run.moon ? &*run.moon : nullptr;
  if (v.moon) {
    // The moon is drawn from the local player's eyes as they are; its renderer steps the camera itself.
    v.x = g.P.x;
    v.y = g.P.y;
    v.a = g.P.a;
    v.pitch = g.P.pitch;
    v.camZ = EYE + g.P.bobZ;
    v.bills.clear();
    return;
  }
  const PlayerRec& cam = local ? g.ME() : g.PLAYERS[size_t(g.specId)];
  double angle = cam.a, pitch = cam.pitch;
  double camZ = local ? EYE + g.P.bobZ : EYE;
  double px = cam.x, py = cam.y;
  if (local && run.shake > 0) {
    const double r1 = urand(g.chance), r2 = urand(g.chance), r3 = urand(g.chance);
    angle += ((r1 - 0.5) * 0.22 + 0.07 * std::sin(11 * g.clock)) * run.shake;
    pitch += ((r2 - 0.5) * 0.24 + 0.06 * std::sin(7.3 * g.clock)) * run.shake;
    camZ += (r3 - 0.5) * 0.16 * run.shake;
  }
  if (local && run.spoilK > 0.001) {
    angle += 0.12 * std::sin(2.1 * g.clock) * run.spoilK;
    pitch += 0.08 * std::sin(1.4 * g.clock) * run.spoilK;
  }
  if (local) {
    // The sideways sway moves the eye only while it stays over plain floor.
    const double dirX = std::cos(angle), dirY = std::sin(angle);
    const double sx = px - dirY * g.P.bobX, sy = py + dirX * g.P.bobX;
    const World& w = g.W;
    const int cx = int(sx), cy = int(sy);
    if (cx >= 0 && cy >= 0 && cx < w.MW && cy < w.MH && w.grid[size_t(cy) * w.MW + cx] == T_FLOOR) {
      px = sx;
      py = sy;
    }
  }
  const bool lit = local ? (run.lightOn || g.state == S_TITLE || g.state == S_READY) : cam.light;
  v.x = px;
  v.y = py;
  v.a = angle;
  v.pitch = clamp(pitch, -PITCH_MAX, PITCH_MAX);
  v.camZ = clamp(camZ, EYE_MIN, EYE_MAX);
  v.widen = local ? run.spoilK : 0;
  v.fk = !lit ? 0 : FLASH_SCALE * ((run.flickT > 0 && local) ? run.flickAmt : 1);
  v.xray = local && run.xrayT > 0;
  v.nausea = local ? run.spoilK : 0;
  v.clock = g.clock;
  v.exitOpen = run.exitOpen;
  gatherBillboards(g, v, local);
}

void drawFrame(Game& g) {
  if (g.specId < 0) syncMe(g);
  buildView(g);
  render(g.R, g.W, g.view);
}

}  // namespace dm
