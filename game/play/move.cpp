// What the three entities share: choosing a target, reaching a player, picking where to wander, and walking there
// straight or down a distance field, holding doors open on the way.
#include <cmath>
#include <limits>

#include "../core/game.h"
#include "../online/relay.h"
#include "entities.h"
#include "outcome.h"
#include "update.h"

namespace dm {

namespace {
constexpr double NEAR_PLAYER = 10;      // a wandering goal this close (Manhattan) counts as near the player
constexpr double NEAR_CHANCE = 0.3, HALL_CHANCE = 0.7;
constexpr int AWAY_DRAWS = 10, NEAR_DRAWS = 12;
constexpr int FIELD_STEPS = 6;          // cells walked per frame at most
constexpr double BUDGET_EPS = 0.000001;
constexpr double SPOT_GAP = 0.8;        // seconds of game clock between two cries of alert
constexpr float DOOR_PASS = 0.8f, DOOR_SHUT = 0.05f;
constexpr double DOOR_HOLD = 1.0;
constexpr double SOUND_RANGE = 9;
constexpr double REMOTE_KILL_GRACE = 3, REMOTE_KILL_HOLD = 2.2;

// Uses the cell's corner coordinates, not its centre, against the player's position.
double manhattan(int cell, int MW, const PlayerRec& p) {
  return std::fabs(cell % MW - p.x) + std::fabs(cell / MW - p.y);
}

// cells must not be empty.
int randomOf(Game& g, const std::vector<int16_t>& cells) { return cells[size_t(urand(g.chance) * cells.size())]; }

int cellOf(const World& w, double x, double y) { return int(y) * w.MW + int(x); }
}  // namespace

int nearestTarget(const Game& g, const Entity& e) {
  int best = -1;
  double bestD = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < g.PLAYERS.size(); i++) {
    const PlayerRec& p = g.PLAYERS[i];
    if (!targetable(g, &p)) continue;
    const double d = std::hypot(p.x - e.x, p.y - e.y);
    if (d < bestD) {
      bestD = d;
      best = int(i);
    }
  }
  return best;
}

// The choice falls back from the current target, to the nearest targetable player, to the first
// alive player, and finally to index 0. Callers therefore need PLAYERS to be non-empty.
int refPlayer(const Game& g, const Entity& e) {
  if (e.tgt >= 0 && size_t(e.tgt) < g.PLAYERS.size()) return e.tgt;
  const int n = nearestTarget(g, e);
  if (n >= 0) return n;
  for (size_t i = 0; i < g.PLAYERS.size(); i++)
    if (g.PLAYERS[i].s == PS_ALIVE) return int(i);
  return 0;
}

void notifySpot(Game& g, int player) {
  const PlayerRec& p = g.PLAYERS[size_t(player)];
  // A remote player is told by message, and the sound gap applies only to the local player.
  if (!p.local) {
    netTo(g, p.id, ofKind("spot"));
    return;
  }
  // Two alerts close together give one cry.
  if (g.clock - g.spotAt < SPOT_GAP) return;
  g.spotAt = g.clock;
  g.port->sfx("spotted", 1, 0);
}

void catchPlayer(Game& g, Entity& e, int player, int how) {
  PlayerRec& T = g.PLAYERS[size_t(player)];
  // A local victim is grabbed or killed directly; a remote one is sent a message and handled here.
  if (T.local) {
    if (how == CATCH_GRAB) grab(g, e);
    else die(g, e.idx);
    return;
  }
  g.log(std::string("catch:") + (how == CATCH_GRAB ? "grab" : "kill") + ":" + T.name);
  Msg told = ofKind(how == CATCH_GRAB ? "grab" : "caught");
  told.e = e.idx;
  netTo(g, T.id, told);
  if (how == CATCH_GRAB) {
    // A grabbed remote player gets grace through the spotted and daze times plus one second, while
    // the hunter backs off as it does for a local grab.
    T.grace = g.DUR.spotted + g.DUR.daze + 1;
    afterGrab(g, e, player, g.DUR.spotted);
    return;
  }
  T.grace = REMOTE_KILL_GRACE;
  // After a remote kill the hunter is held for at least 2.2 seconds, and for longer if the spotted
  // time runs past that.
  e.hold = std::fmax(REMOTE_KILL_HOLD, g.DUR.spotted + 0.1);
  e.wait = 0;
  e.ft = -1;
  e.tgt = -1;
  resume(g, e);
}

void resume(Game& g, Entity& e) {
  if (e.role == STALKER) {
    e.state = STALK;
    e.think = 0;
    e.hide = 0;
  } else {
    e.state = ROAMING;
    pickDest(g, e, false);
  }
}

void afterGrab(Game& g, Entity& e, int player, double t) {
  e.state = ROAMING;
  e.hold = t;
  // The hunter stays blind through the hold, the daze and 8 more seconds on hard difficulty, or 15
  // on the others.
  e.blind = t + g.DUR.daze + (g.diffName == DIFF_HARD ? 8 : 15);
  e.wait = 0;
  e.ft = -1;
  e.tgt = -1;
  pickDest(g, e, true);
  for (Entity& o : g.ents) {
    if (&o == &e) continue;
    if (o.role == STALKER) {
      o.think = 0;
    } else if (o.tgt == player && (o.state == CHASING || o.state == ALERTED)) {
      o.state = LOST;
      o.wait = 1;
      o.blind = 3;
      o.ft = -1;
    }
  }
}

void pickDest(Game& g, Entity& e, bool away) {
  const World& w = g.W;
  const PlayerRec& R = g.PLAYERS[size_t(refPlayer(g, e))];
  int cell;
  // The away goal is the farthest of 10 random hall cells, measured by Manhattan distance from the
  // reference player.
  if (away) {
    cell = randomOf(g, w.hallCells);
    double best = manhattan(cell, w.MW, R);
    for (int i = 1; i < AWAY_DRAWS; i++) {
      const int c = randomOf(g, w.hallCells);
      const double d = manhattan(c, w.MW, R);
      if (d > best) best = d, cell = c;
    }
  } else if (urand(g.chance) < NEAR_CHANCE) {
    cell = randomOf(g, w.openCells);
    // Up to 12 draws look for an open cell within 10 tiles; the last draw is kept even if it is
    // far.
    for (int i = 1; i < NEAR_DRAWS && manhattan(cell, w.MW, R) >= NEAR_PLAYER; i++) cell = randomOf(g, w.openCells);
  } else if (urand(g.chance) < HALL_CHANCE) {
    cell = randomOf(g, w.hallCells);
  } else {
    cell = randomOf(g, w.openCells);
  }
  e.tx = cell % w.MW + 0.5;
  e.ty = cell / w.MW + 0.5;
}

double goToward(Entity& e, double gx, double gy, double st) {
  const double dx = gx - e.x, dy = gy - e.y;
  const double d = std::hypot(dx, dy);
  // On arrival the unused budget is returned, and the heading is left unchanged. For example, st
  // 0.5 and d 0.2 lands on the goal and returns 0.3.
  if (d <= st) {
    e.x = gx;
    e.y = gy;
    return st - d;
  }
  e.hx = dx / d;
  e.hy = dy / d;
  e.x += e.hx * st;
  e.y += e.hy * st;
  return 0;
}

double followField(Game& g, Entity& e, const int16_t* field, double st) {
  World& w = g.W;
  // Field values are BFS distances to the goal. Each step moves to a neighbour one closer,
  // choosing the one that best matches the current heading.
  for (int step = 0; step < FIELD_STEPS && st > BUDGET_EPS; step++) {
    const int c = cellOf(w, e.x, e.y);
    if (w.grid[size_t(c)] == T_DOOR) w.doors[size_t(w.doorAt[size_t(c)])].hold = DOOR_HOLD;
    const int f = field[c];
    // At the goal cell, the remaining budget goes back for the final straight approach; a negative
    // value means unreachable, so the entity stops.
    if (f == 0) return st;
    if (f < 0) return 0;
    int next = -1;
    double bestDot = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < 4; k++) {
      const int n = c + w.NB[k];
      if (field[n] != f - 1) continue;
      const double dot = DXS[k] * e.hx + DYS[k] * e.hy;
      if (dot > bestDot) bestDot = dot, next = n;
    }
    if (next < 0) return 0;
    if (w.grid[size_t(next)] == T_DOOR) {
      const int d = w.doorAt[size_t(next)];
      Door& door = w.doors[size_t(d)];
      // The door sound plays only for a shut door that no one is already holding. The entity waits
      // until the door is open past 0.8.
      if (door.hold <= 0 && w.doorOpen[size_t(next)] < DOOR_SHUT) doorSound(g, d);
      door.hold = DOOR_HOLD;
      if (w.doorOpen[size_t(next)] < DOOR_PASS) return 0;
    }
    st = goToward(e, next % w.MW + 0.5, next / w.MW + 0.5, st);
  }
  // Running out of budget or of the six steps returns 0, so the entity stops short this frame.
  return 0;
}

bool stepEntity(Game& g, Entity& e, double tx, double ty, double speed, double dt) {
  World& w = g.W;
  const double st = speed * dt;
  // With a wide clear line, the entity walks straight and no field is built.
  if (fatLos(w, e.x, e.y, tx, ty)) {
    goToward(e, tx, ty, st);
    return e.x == tx && e.y == ty;
  }
  const int c = cellOf(w, e.x, e.y);
  if (w.grid[size_t(c)] == T_DOOR) w.doors[size_t(w.doorAt[size_t(c)])].hold = DOOR_HOLD;
  const int goal = cellOf(w, tx, ty);
  // The distance field is rebuilt only when the goal cell changes, or after something reset ft to
  // -1.
  if (e.ft != goal) {
    bfs(w, e.field, goal, false, -1, -1);
    e.ft = goal;
  }
  const double left = followField(g, e, e.field.data(), st);
  // Arrival is reported only when the entity lands exactly on the target point.
  if (left <= 0) return false;
  goToward(e, tx, ty, left);
  return e.x == tx && e.y == ty;
}

void sfxNear(Game& g, const char* name, double x, double y) {
  const PlayerRec& c = camObj(g);
  if (std::hypot(c.x - x, c.y - y) < SOUND_RANGE) g.port->sfx(name, 1, 0);
}

}  // namespace dm
