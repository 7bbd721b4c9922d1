// The Farlands' records: the moon's grid and its floating shapes, and the world's generation and queries.
#pragma once
#include <cstdint>
#include <vector>

#include "../core/fields.h"
#include "../core/rng.h"

namespace dm {

inline constexpr int MOON_N = 96;  // the moon is MOON_N x MOON_N cells, one tile each
inline constexpr double MOON_MID = 48.5;  // the arrival point on both axes

enum MoonCell : uint8_t { MC_OPEN = 0, MC_CUBE = 1, MC_EDGE = 2 };

enum MoonShapeKind : int { SH_PYR, SH_BALL, SH_RING, SH_CYL, SH_CONE, SH_CUBE, SH_COUNT };
inline constexpr const char* SHAPE_NAMES[SH_COUNT] = {"pyr", "ball", "ring", "cyl", "cone", "cube"};

// A floating shape: where it stands, its kind, its height, how high it floats (0 on the ground) and its bob's phase.
struct MoonShape {
  double x = 0, y = 0;
  int shape = SH_PYR;
  double s = 1, z = 0, bob = 0;
};

template <class V>
void fields(V& v, MoonShape& o) {
  v("x", o.x), v("y", o.y), v("shape", o.shape, Names{SHAPE_NAMES, SH_COUNT}), v("s", o.s), v("z", o.z);
  v("bob", o.bob);
}

// A generated moon: the cells row by row and the shapes over them.
struct MoonWorld {
  std::vector<uint8_t> g;
  std::vector<MoonShape> objs;
};

// The Farlands in progress.
struct Moon {
  double t = 0;          // seconds since arrival
  double glitchT = 0.3;  // seconds to the next broken sound
  std::vector<uint8_t> g;
  std::vector<MoonShape> objs;
  double rot = 0;  // the sky's starting turn, a fraction of a full turn
};

template <class V>
void fields(V& v, Moon& m) {
  v("t", m.t), v("glitchT", m.glitchT), v("g", m.g), v.list("objs", m.objs), v("rot", m.rot);
}

// A fresh random moon: the edge ring, cubes in small clusters, shapes, and a clear circle around the arrival point.
MoonWorld buildMoonWorld(Urand& r);
// The cell value at the truncated point; anything off the grid is the edge.
int moonSolid(const std::vector<uint8_t>& g, double x, double y);

}  // namespace dm
