// The moon's generation and its cell query.
#include "moon.h"

#include <cmath>

namespace dm {

namespace {
constexpr double MID = 48;            // the moon's centre for the clear circle
constexpr double CUBE_CLEAR = 5;      // no cube whose cell centre lies this close to the centre
constexpr double SHAPE_CLEAR = 6;     // no shape this close
constexpr int CUBE_TRIES = 150, SHAPE_TRIES = 60;
constexpr double RIGHT_CHANCE = 0.3, BELOW_CHANCE = 0.2, FLOAT_CHANCE = 0.35;

// Row-major index into the MOON_N by MOON_N grid.
inline size_t at(int x, int y) { return size_t(y) * MOON_N + size_t(x); }

// A cell takes a cube only while open and while its centre lies farther than CUBE_CLEAR from MID;
// cell (48, 52) has its centre about 4.5 away, so it stays open.
bool freeCell(const std::vector<uint8_t>& g, int x, int y) {
  return g[at(x, y)] == MC_OPEN && std::hypot(x + 0.5 - MID, y + 0.5 - MID) > CUBE_CLEAR;
}

void cubeAt(std::vector<uint8_t>& g, int x, int y) {
  if (freeCell(g, x, y)) g[at(x, y)] = MC_CUBE;
}
}  // namespace

MoonWorld buildMoonWorld(Urand& r) {
  MoonWorld w;
  w.g.assign(size_t(MOON_N) * MOON_N, MC_OPEN);
  for (int k = 0; k < MOON_N; k++) {
    w.g[at(k, 0)] = w.g[at(k, MOON_N - 1)] = MC_EDGE;
    w.g[at(0, k)] = w.g[at(MOON_N - 1, k)] = MC_EDGE;
  }
  for (int n = 0; n < CUBE_TRIES; n++) {
    // Cluster origins fall in 2 ... 93, so the cells to the right and below reach at most 94,
    // inside the edge ring at 95.
    const int x = 2 + int(92 * urand(r));
    const int y = 2 + int(92 * urand(r));
    cubeAt(w.g, x, y);
    if (urand(r) < RIGHT_CHANCE) cubeAt(w.g, x + 1, y);
    if (urand(r) < BELOW_CHANCE) cubeAt(w.g, x, y + 1);
  }
  for (int n = 0; n < SHAPE_TRIES; n++) {
    MoonShape o;
    o.x = 3 + 90 * urand(r);
    o.y = 3 + 90 * urand(r);
    // A rejected try draws no further numbers, so how many shapes a moon gets varies.
    if (std::hypot(o.x - MID, o.y - MID) <= SHAPE_CLEAR || w.g[at(int(o.x), int(o.y))] != MC_OPEN) continue;
    o.s = 0.5 + 1.3 * urand(r);
    o.shape = int(double(SH_COUNT) * urand(r));
    o.z = urand(r) < FLOAT_CHANCE ? 0.3 + 1.4 * urand(r) : 0;
    o.bob = 6 * urand(r);
    w.objs.push_back(o);
  }
  return w;
}

int moonSolid(const std::vector<uint8_t>& g, double x, double y) {
  // The range test comes before truncation because int(-0.5) is 0. A grid of the wrong size also
  // reads as edge.
  if (!(x >= 0 && y >= 0 && x < MOON_N && y < MOON_N) || g.size() != size_t(MOON_N) * MOON_N) return MC_EDGE;
  return g[at(int(x), int(y))];
}

}  // namespace dm
