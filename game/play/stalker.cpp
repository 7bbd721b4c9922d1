// Enemy 2, the stalker: it sneaks over cells nobody sees, flees to a hiding place the moment anyone looks at it,
// and kills once enough rust is found.
#include <cmath>

#include "../core/game.h"
#include "entities.h"

namespace dm {

namespace {
// Closer than this counts as seen, whatever the facing.
constexpr double SEEN_NEAR = 0.001;
constexpr double THINK_EVERY = 0.1;
constexpr double HIDE_REACHED = 0.05;  // sum of the x and y differences to the hiding point
constexpr double STARE_AT = 1.35;      // where a harmless stalker stops and stares
constexpr int WAIT_STEPS = 4;          // a waiting cell keeps at least this many steps from the target
constexpr double FACE_MIN = 0.01;

// The cell's index in row-major order; fractional coordinates are truncated.
int cellOf(const World& w, double x, double y) { return int(y) * w.MW + int(x); }
}  // namespace

void markVis(Game& g, const PlayerRec& p) {
  World& w = g.W;
  const double R = g.D().viewR;
  const double ca = std::cos(p.a), sa = std::sin(p.a);
  // The box is clamped to 1 through MW-2 and 1 through MH-2, so the map's border ring is never
  // marked.
  const int x0 = std::max(1, int(std::floor(p.x - R))), x1 = std::min(w.MW - 2, int(std::floor(p.x + R)));
  const int y0 = std::max(1, int(std::floor(p.y - R))), y1 = std::min(w.MH - 2, int(std::floor(p.y + R)));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const size_t i = size_t(y) * w.MW + x;
      // Only floor and door cells are tested, and a cell marked by an earlier player is skipped,
      // so VIS ends up as the union of every view.
      if ((w.grid[i] != T_FLOOR && w.grid[i] != T_DOOR) || w.VIS[i]) continue;
      const double cx = x + 0.5 - p.x, cy = y + 0.5 - p.y, d2 = cx * cx + cy * cy;
      if (d2 > R * R) continue;
      // This is the view-cone test without acos: the dot product of the facing and the offset must
      // reach VIS_COS times the distance.
      if (cx * ca + cy * sa < g.R.VIS_COS * std::sqrt(d2)) continue;
      if (los(w, p.x, p.y, x + 0.5, y + 0.5, false)) w.VIS[i] = 1;
    }
}

void computeVis(Game& g) {
  World& w = g.W;
  std::fill(w.VIS.begin(), w.VIS.end(), uint8_t(0));
  for (const PlayerRec& p : g.PLAYERS)
    if (p.s == PS_ALIVE) markVis(g, p);
  // Living players' own cells are unmarked afterwards, even when another player sees them.
  for (const PlayerRec& p : g.PLAYERS)
    if (p.s == PS_ALIVE) w.VIS[size_t(cellOf(w, p.x, p.y))] = 0;
}

// Seen means within viewR, inside the SEEN_COS cone and in line of sight.
bool seenBy(const Game& g, const PlayerRec& p, const Entity& e) {
  const double dx = e.x - p.x, dy = e.y - p.y, d = std::hypot(dx, dy);
  if (d < SEEN_NEAR) return true;
  if (d > g.D().viewR) return false;
  return dx * std::cos(p.a) + dy * std::sin(p.a) >= g.R.SEEN_COS * d && los(g.W, p.x, p.y, e.x, e.y, false);
}

bool stalkerSeen(const Game& g, const Entity& e) {
  for (const PlayerRec& p : g.PLAYERS)
    if (p.s == PS_ALIVE && seenBy(g, p, e)) return true;
  return false;
}

void stalkerThink(Game& g, Entity& e) {
  World& w = g.W;
  const int T = nearestTarget(g, e);
  e.T = T;
  e.tgt = T;
  // With no target, the stalker's goal is where it stands and its field is emptied.
  if (T < 0) {
    e.goalPlayer = false;
    e.gx = e.x;
    e.gy = e.y;
    std::fill(e.field.begin(), e.field.end(), int16_t(-1));
    return;
  }
  computeVis(g);
  const PlayerRec& P = g.PLAYERS[size_t(T)];
  const int c = cellOf(w, e.x, e.y), pc = cellOf(w, P.x, P.y);
  bfs(w, w.TRUE, pc, false, -1, -1);
  int goal = c;
  // A fleeing stalker picks the unseen, reachable cell nearest to itself that is at least flee
  // steps from the target. Failing that it picks the unseen reachable cell farthest from the
  // target, and failing that it stays. For example, with flee = 6, a cell 5 steps from the target
  // can only be the fallback.
  if (e.state == FLEE) {
    bfs(w, w.REACH, c, false, -1, pc);
    const int flee = int(g.D().flee);
    int nearest = -1, farthest = -1;
    for (int16_t cell : w.openCells) {
      const int r = w.REACH[size_t(cell)], t = w.TRUE[size_t(cell)];
      if (r < 0 || w.VIS[size_t(cell)]) continue;
      if (t >= flee && (nearest < 0 || r < w.REACH[size_t(nearest)])) nearest = cell;
      if (farthest < 0 || t > w.TRUE[size_t(farthest)]) farthest = cell;
    }
    goal = nearest >= 0 ? nearest : farthest >= 0 ? farthest : c;
    bfs(w, e.field, goal, false, -1, pc);
  } else {
    bfs(w, w.HID, pc, true, c, -1);
    // When the HID field reaches the stalker's own cell, it follows that field to the player, and
    // gx and gy are left as they were.
    if (w.HID[size_t(c)] >= 0) {
      e.field = w.HID;
      e.goalPlayer = true;
      return;
    }
    // Otherwise the stalker waits at the reachable cell nearest the target that still keeps at
    // least 4 steps away from it.
    bfs(w, w.REACH, c, true, c, -1);
    int best = -1;
    for (int16_t cell : w.openCells) {
      const int t = w.TRUE[size_t(cell)];
      if (w.REACH[size_t(cell)] < 0 || t < WAIT_STEPS) continue;
      if (best < 0 || t < w.TRUE[size_t(best)]) best = cell;
    }
    goal = best >= 0 ? best : c;
    bfs(w, e.field, goal, true, c, -1);
  }
  e.goalPlayer = false;
  // The goal's cell index is turned back into that cell's centre.
  e.gx = goal % w.MW + 0.5;
  e.gy = goal / w.MW + 0.5;
}

void updateStalker(Game& g, Entity& e, double dt) {
  if (heldOrDistracted(g, e, dt)) return;
  // A blinded stalker only counts down its blindness.
  if (e.blind > 0) {
    e.blind -= dt;
    return;
  }
  const Profile& D = g.D();
  const bool seen = stalkerSeen(g, e);
  // A rethink is forced only on entering flight. The hide timer is refilled on every seen frame,
  // so it counts down only at the hiding point and unseen.
  if (seen) {
    if (e.state != FLEE) {
      e.state = FLEE;
      e.think = 0;
    }
    e.hide = D.hide;
  }
  e.think -= dt;
  const PlayerRec* T = e.T >= 0 && size_t(e.T) < g.PLAYERS.size() ? &g.PLAYERS[size_t(e.T)] : nullptr;
  // The stalker rethinks every 0.1 s, or at once when a stalking stalker's target stops being
  // targetable. After that, T may be null.
  if (e.think <= 0 || (e.state != FLEE && !targetable(g, T))) {
    e.think = THINK_EVERY;
    stalkerThink(g, e);
    T = e.T >= 0 ? &g.PLAYERS[size_t(e.T)] : nullptr;
  }
  const double st = e.chaseSp * dt;
  if (e.state == FLEE) {
    const double left = followField(g, e, e.field.data(), st);
    if (left > 0) goToward(e, e.gx, e.gy, left);
    if (!seen && std::fabs(e.x - e.gx) + std::fabs(e.y - e.gy) <= HIDE_REACHED) {
      e.hide -= dt;
      if (e.hide <= 0) {
        e.state = STALK;
        e.think = 0;
      }
    }
    return;
  }
  if (!T) return;
  const double dist = std::hypot(T->x - e.x, T->y - e.y);
  // Before enough rust is found, the stalker stops 1.35 tiles away in sight and only turns to face
  // the target. Once it is lethal it closes all the way in.
  const bool lethal = g.run.got >= KILL_RUST;
  const double stopAt = lethal ? 0 : STARE_AT;
  const bool sight = los(g.W, e.x, e.y, T->x, T->y, false);
  if (dist < stopAt && sight) {
    const double dx = T->x - e.x, dy = T->y - e.y;
    if (dist >= FACE_MIN) e.hx = dx / dist, e.hy = dy / dist;
  } else {
    const double left = followField(g, e, e.field.data(), st);
    if (left > 0) {
      // At the end of its path the stalker heads for its goal cell. When it is heading for the
      // player without a wide line of sight, it rethinks on the next frame. Otherwise it closes
      // the gap but not past stopAt.
      if (!e.goalPlayer) goToward(e, e.gx, e.gy, left);
      else if (!fatLos(g.W, e.x, e.y, T->x, T->y)) e.think = 0;
      else if (dist > stopAt) goToward(e, T->x, T->y, std::fmin(left, dist - stopAt));
    }
  }
  // A kill needs all four conditions: lethal, within CATCH, in sight and targetable.
  if (lethal && std::hypot(T->x - e.x, T->y - e.y) < CATCH && sight && targetable(g, T))
    catchPlayer(g, e, e.T, CATCH_KILL);
}

}  // namespace dm
