// The sliding doors: pushed open by whoever stands in their touch box, held, and sliding shut again.
#include <cmath>

#include "../core/game.h"
#include "update.h"

namespace dm {

namespace {
constexpr double BOX_ALONG = 0.84, BOX_ACROSS = 0.5;  // the touch box around a door's centre
constexpr double PUSH_HOLD = 1.1;                     // seconds a push holds the door open
constexpr double OPEN_RATE = 3.6, CLOSE_RATE = 2.2;   // opening per second
constexpr double IDLE_SHUT = 0.05;                    // a door below this opening counts as shut
constexpr double SOUND_RANGE = 10, SOUND_FALL = 12;

bool inBox(const Door& d, double x, double y) {
  const double along = d.axis == 1 ? std::fabs(x - d.cx) : std::fabs(y - d.cy);
  const double across = d.axis == 1 ? std::fabs(y - d.cy) : std::fabs(x - d.cx);
  return along < BOX_ALONG && across < BOX_ACROSS;
}
}  // namespace

void doorSound(Game& g, int d) {
  const Door& door = g.W.doors[size_t(d)];
  const PlayerRec& c = camObj(g);
  const double k = std::hypot(c.x - door.cx, c.y - door.cy);
  if (k < SOUND_RANGE) g.port->sfx("door", 1 / (1 + k * k / SOUND_FALL), 0);
}

void updateDoors(Game& g, double dt) {
  World& w = g.W;
  for (size_t i = 0; i < w.doors.size(); i++) {
    Door& d = w.doors[i];
    bool pushed = g.ME().s == PS_ALIVE && inBox(d, g.P.x, g.P.y);
    if (g.NET.run)
      for (const PlayerRec& p : g.PLAYERS)
        if (!p.local && p.s == PS_ALIVE && inBox(d, p.x, p.y)) pushed = true;
    float& open = w.doorOpen[size_t(d.i)];
    if (pushed) {
      if (d.hold <= 0 && open < IDLE_SHUT) doorSound(g, int(i));
      d.hold = PUSH_HOLD;
    }
    if (d.hold > 0) {
      d.hold -= dt;
      open = float(std::fmin(1.0, open + OPEN_RATE * dt));
    } else {
      open = float(std::fmax(0.0, open - CLOSE_RATE * dt));
    }
  }
}

}  // namespace dm
