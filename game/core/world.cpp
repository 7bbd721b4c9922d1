// Loading a map into the world grid, and the sight, standing and distance queries over it.
#include "world.h"

#include <cmath>
#include <cstring>

namespace dm {

namespace {
constexpr int LOS_STEPS = 140;      // no line across the maps needs more cells
constexpr double FAT_LOS_HALF = 0.26;
constexpr float SIGHT_OPEN = 0.5f;  // a door lets sight through past this opening
constexpr float BODY_OPEN = 0.8f;   // and bodies past this one
}  // namespace

// A call naming the map already loaded returns at once, so door openings, VIS and the other
// per-cell state survive it; any other name rebuilds every array and list below from scratch. The
// width is the length of the first row and every row is read up to it.
bool loadMap(World& w, const char* name) {
  if (w.name == name) return true;
  const MapText* m = findMap(name);
  if (!m) return false;
  w.name = name;
  w.MW = int(std::strlen(m->rows[0]));
  w.MH = m->count;
  const size_t n = size_t(w.MW) * size_t(w.MH);
  // Every per-cell array is sized MW*MH and zeroed; doorAt starts at -1, meaning no door in that
  // cell.
  w.grid.assign(n, 0);
  w.floorId.assign(n, 0);
  w.doorAxis.assign(n, 0);
  w.HALL.assign(n, 0);
  w.EXTRA.assign(n, 0);
  w.VIS.assign(n, 0);
  w.doorOpen.assign(n, 0.0f);
  w.doorAt.assign(n, -1);
  w.BFSQ.assign(n, 0);
  w.HID.assign(n, 0);
  w.TRUE.assign(n, 0);
  w.REACH.assign(n, 0);
  w.doors.clear();
  w.openCells.clear();
  w.hallCells.clear();
  w.classCells.clear();
  w.extraCells.clear();
  w.rustSpots.clear();
  w.classSpots.clear();
  w.dogSpawn.reset();
  // -999 marks the map as having no exit until an 'X' cell sets it.
  w.exitX = w.exitY = -999;
  // The south and north offsets are one row apart, so they can only be set once MW is known.
  w.NB[2] = w.MW;
  w.NB[3] = -w.MW;

  for (int y = 0; y < w.MH; y++) {
    for (int x = 0; x < w.MW; x++) {
      const int i = y * w.MW + x;
      const char c = m->rows[y][x];
      const double cx = x + 0.5, cy = y + 0.5;
      // Walls, locks, doors and the exit take their tile and skip all the floor bookkeeping below
      // through continue.
      switch (c) {
        case '#': w.grid[i] = T_BRICK; continue;
        case 'C': w.grid[i] = T_BOARD; continue;
        case 'L': w.grid[i] = T_LOCK; continue;
        case 'D': w.grid[i] = T_DOOR; continue;
        case 'X':
          w.grid[i] = T_EXIT;
          w.exitX = cx;
          w.exitY = cy;
          continue;
        default: break;
      }
      // Every other character is floor: ',', ';', 'p' and 't' get floorId 1, ':' gets 2 and is
      // EXTRA, and anything left at 0 is hallway.
      w.grid[i] = T_FLOOR;
      if (c == ',' || c == ';' || c == 'p' || c == 't') w.floorId[i] = 1;
      if (c == ':') {
        w.floorId[i] = 2;
        w.EXTRA[i] = 1;
        w.extraCells.push_back(int16_t(i));
      }
      if (c == ';' || c == 't') w.classCells.push_back(int16_t(i));
      if (c == 'p') w.rustSpots.push_back({cx, cy});
      if (c == 'd') w.dogSpawn = Spot{cx, cy};
      if (c == 't') w.classSpots.push_back({cx, cy});
      if (c == 'S') {
        w.startX = cx;
        w.startY = cy;
      }
      // 'a', 'b' and 'c' fill spawns 0, 1 and 2.
      if (c >= 'a' && c <= 'c') w.spawns[c - 'a'] = {cx, cy};
      w.openCells.push_back(int16_t(i));
      if (w.floorId[i] == 0) {
        w.hallCells.push_back(int16_t(i));
        w.HALL[i] = 1;
      }
    }
  }

  // This pass runs after the whole grid is known, because a door's axis reads its neighbours; it
  // skips the border ring so that i-1, i+1 and i±MW stay on the grid.
  for (int y = 1; y < w.MH - 1; y++) {
    for (int x = 1; x < w.MW - 1; x++) {
      const int i = y * w.MW + x;
      if (w.grid[i] != T_DOOR) continue;
      // Axis 1 when both the east and west neighbours are floor, otherwise 0.
      const int axis = (w.grid[i - 1] == T_FLOOR && w.grid[i + 1] == T_FLOOR) ? 1 : 0;
      w.doorAxis[i] = uint8_t(axis);
      w.doorAt[i] = int16_t(w.doors.size());
      w.doors.push_back({i, x + 0.5, y + 0.5, axis, 0});
      // A door touching any EXTRA cell is marked EXTRA too.
      for (int k = 0; k < 4; k++)
        if (w.EXTRA[i + w.NB[k]]) w.EXTRA[i] = 1;
    }
  }
  return true;
}

// Truncates the point to its cell. Floor never blocks, a door blocks until its opening passes
// BODY_OPEN, and every other tile, the exit included, blocks.
bool solid(const World& w, double x, double y) {
  const int i = int(y) * w.MW + int(x);
  const uint8_t t = w.grid[i];
  if (t == T_FLOOR) return false;
  return !(t == T_DOOR && w.doorOpen[i] > BODY_OPEN);
}

// Tests the four corners of the body's square; at (3.5, 4.5) they are (3.3, 4.3) to (3.7, 4.7),
// all inside cell (3, 4).
bool canStand(const World& w, double x, double y) {
  return !solid(w, x - BODY, y - BODY) && !solid(w, x + BODY, y - BODY) && !solid(w, x - BODY, y + BODY) &&
         !solid(w, x + BODY, y + BODY);
}

// Grid walk from the start's cell to the end's. tx and ty are the ray's parameter at the next
// vertical and horizontal cell line, and tdx and tdy are the parameter per cell on each axis.
bool los(const World& w, double x0, double y0, double x1, double y1, bool thruDoors) {
  int cx = int(x0), cy = int(y0);
  const int ex = int(x1), ey = int(y1);
  const double dx = x1 - x0, dy = y1 - y0;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  // A zero component gets a huge step, so that axis is never chosen.
  const double tdx = dx == 0 ? 1e9 : std::fabs(1 / dx);
  const double tdy = dy == 0 ? 1e9 : std::fabs(1 / dy);
  double tx = dx > 0 ? (cx + 1 - x0) * tdx : (x0 - cx) * tdx;
  double ty = dy > 0 ? (cy + 1 - y0) * tdy : (y0 - cy) * tdy;
  for (int s = 0; s < LOS_STEPS; s++) {
    // Reaching the end cell counts as seen whatever its tile; the start cell is never tested.
    if (cx == ex && cy == ey) return true;
    if (tx < ty) {
      tx += tdx;
      cx += sx;
    } else {
      ty += tdy;
      cy += sy;
    }
    if (cx < 0 || cy < 0 || cx >= w.MW || cy >= w.MH) return false;
    const int i = cy * w.MW + cx;
    const uint8_t t = w.grid[i];
    if (t == T_FLOOR) continue;
    if (t == T_DOOR && (thruDoors || w.doorOpen[i] > SIGHT_OPEN)) continue;
    return false;
  }
  // A walk longer than LOS_STEPS cells counts as blocked.
  return false;
}

// Casts the centre line and two parallel lines shifted FAT_LOS_HALF either side along its
// perpendicular; all three must see. Two points that almost coincide always see each other.
bool fatLos(const World& w, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d < 0.0001) return true;
  const double ox = -dy / d * FAT_LOS_HALF, oy = dx / d * FAT_LOS_HALF;
  return los(w, x0, y0, x1, y1, false) && los(w, x0 + ox, y0 + oy, x1 + ox, y1 + oy, false) &&
         los(w, x0 - ox, y0 - oy, x1 - ox, y1 - oy, false);
}

bool inRoom(const World& w, double x, double y) { return !w.HALL[int(y) * w.MW + int(x)]; }

// Breadth-first step counts over floor and door cells from start, with -1 for any cell not
// reached. BFSQ is the queue, and each cell enters it at most once. With hiddenOnly, cells with
// VIS set are skipped except allow, and block is never entered.
void bfs(World& w, std::vector<int16_t>& field, int start, bool hiddenOnly, int allow, int block) {
  std::fill(field.begin(), field.end(), int16_t(-1));
  int16_t* q = w.BFSQ.data();
  int head = 0, tail = 0;
  field[start] = 0;
  q[tail++] = int16_t(start);
  while (head < tail) {
    const int c = q[head++];
    const int16_t dist = int16_t(field[c] + 1);
    for (int k = 0; k < 4; k++) {
      const int n = c + w.NB[k];
      if (field[n] != -1 || n == block) continue;
      const uint8_t t = w.grid[n];
      if (t != T_FLOOR && t != T_DOOR) continue;
      if (hiddenOnly && w.VIS[n] && n != allow) continue;
      field[n] = dist;
      q[tail++] = int16_t(n);
    }
  }
}

}  // namespace dm
