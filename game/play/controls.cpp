// Held keys and the actions they stand for.
#include "controls.h"

#include <algorithm>
#include <cmath>

#include "../core/game.h"
#include "items.h"

namespace dm {

namespace {
constexpr double LOOK_MAX = 160;                 // pixels: browsers report wild jumps now and then
constexpr double LOOK_TURN = 0.0023, LOOK_TILT = 0.0016;
constexpr double PITCH_MAX = 0.3;
constexpr double TOUCH_TURN = 4.2, TOUCH_MIN_W = 320, TOUCH_TILT = 0.75;

// Whether the player's own looking and acting count now.
bool inControl(const Game& g) {
  // On the moon a party member is away from the run, yet still walks and looks there.
  return g.state == S_PLAY && !g.uiPause && g.run.fx.mode != FX_GRAB && (g.ME().s == PS_ALIVE || g.run.moon);
}
}  // namespace

int actionByName(const std::string& name) {
  for (int a = 0; a < ACTION_COUNT; a++)
    if (name == ACTION_NAMES[a]) return a;
  return -1;
}

bool held(const Controls& c, const std::string& code) {
  return std::find(c.keys.begin(), c.keys.end(), code) != c.keys.end();
}

void setHeld(Controls& c, const std::string& code, bool down) {
  const auto at = std::find(c.keys.begin(), c.keys.end(), code);
  if (down && at == c.keys.end()) c.keys.push_back(code);
  if (!down && at != c.keys.end()) c.keys.erase(at);
}

bool isDown(const Controls& c, int action) {
  if (held(c, c.binds[action])) return true;
  if (action == A_FORWARD) return held(c, "ArrowUp");
  if (action == A_BACK) return held(c, "ArrowDown");
  if (action == A_RUN) return c.binds[A_RUN] == "ShiftLeft" && held(c, "ShiftRight");
  return false;
}

Intent intent(const Controls& c) {
  auto down = [&](int action) { return isDown(c, action) ? 1.0 : 0.0; };
  Intent in;
  in.turn = down(A_TURNR) - down(A_TURNL);
  in.f = down(A_FORWARD) - down(A_BACK);
  in.s = down(A_RIGHT) - down(A_LEFT);
  if (c.stick.mx != 0 || c.stick.my != 0) {
    in.f = -c.stick.my;
    in.s = c.stick.mx;
    in.mag = std::fmin(1, std::hypot(in.f, in.s));
  }
  in.run = isDown(c, A_RUN) || c.stick.run;
  return in;
}

void toggleLight(Game& g) {
  if (g.state != S_PLAY || g.uiPause || g.ME().s != PS_ALIVE || g.run.moon) return;
  g.run.lightOn = !g.run.lightOn;
  if (g.run.lightOn) g.run.usedLight = true;
  g.port->sfx("light", g.run.lightOn ? 1 : 0, 0);
  netState(g, true);
}

void press(Game& g, const std::string& code) {
  // A mouse button of a player who is out of the party run watches the next one still in it.
  if (g.NET.run && g.state == S_PLAY && !g.uiPause && !g.run.moon && g.ME().s != PS_ALIVE && g.ME().s != PS_SCARE &&
      code.rfind("Mouse", 0) == 0) {
    nextSpectate(g);
    return;
  }
  if (g.state != S_PLAY || g.uiPause || g.ME().s != PS_ALIVE) return;
  // On the moon the school's things stay out of reach: nothing to pick up, and an item's effect would never run out.
  if (g.run.moon) return;
  for (int a = 0; a < ACTION_COUNT; a++) {
    if (g.ctl.binds[a] != code) continue;
    if (a == A_LIGHT) toggleLight(g);
    else if (a == A_INTERACT) interact(g);
    else if (a == A_USE) useItem(g);
    else if (a == A_DROP) dropItem(g);
    else if (a >= A_SLOT1 && a <= A_SLOT3) selectSlot(g, a - A_SLOT1);
  }
}

void wheel(Game& g, double dir) {
  if (!inControl(g) || g.ctl.touchMode || dir == 0) return;
  selectSlot(g, g.run.sel + (dir > 0 ? 1 : -1));
}

void tapSlot(Game& g, int k) {
  if (!inControl(g) || k < 0 || k > 2) return;
  if (k == g.run.sel && g.run.inv[k] >= 0) press(g, g.ctl.binds[A_USE]);
  else selectSlot(g, k);
}

void mouseLook(Game& g, double dx, double dy, double sens) {
  if (!inControl(g) || g.ctl.touchMode) return;
  g.P.a += clamp(dx, -LOOK_MAX, LOOK_MAX) * LOOK_TURN * sens;
  g.P.pitch = clamp(g.P.pitch - clamp(dy, -LOOK_MAX, LOOK_MAX) * LOOK_TILT * sens, -PITCH_MAX, PITCH_MAX);
}

void touchLook(Game& g, double dx, double dy, double sens, double winW) {
  if (!inControl(g)) return;
  const double s = TOUCH_TURN / std::fmax(TOUCH_MIN_W, winW) * sens;
  g.P.a += dx * s;
  g.P.pitch = clamp(g.P.pitch - dy * s * TOUCH_TILT, -PITCH_MAX, PITCH_MAX);
}

}  // namespace dm
