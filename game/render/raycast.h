// The raycast frame: walls, sliding doors, floors and ceilings, billboards, the lens and the nausea pass.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace dm {

struct Renderer;
struct View;
struct World;

inline constexpr uint32_t XR_ENT = 0xFF2828FFu;
inline constexpr uint32_t XR_RUST = 0xFF28AAFFu;
inline constexpr uint32_t FOG_BLACK = 0xFF000001u;
inline constexpr uint32_t BLACK = 0xFF000000u;

// A ray's walk across the grid's cells from a point: the cell it is in, the distances along it to the next line on
// each axis, and which axis the last step crossed.
struct GridRay {
  int cellX, cellY, stepX, stepY, side = 0;
  double deltaX, deltaY, sideX, sideY;
  GridRay(double px, double py, double rx, double ry)
      : cellX(int(px)), cellY(int(py)), stepX(rx < 0 ? -1 : 1), stepY(ry < 0 ? -1 : 1), deltaX(std::fabs(1 / rx)),
        deltaY(std::fabs(1 / ry)), sideX(rx < 0 ? (px - cellX) * deltaX : (cellX + 1 - px) * deltaX),
        sideY(ry < 0 ? (py - cellY) * deltaY : (cellY + 1 - py) * deltaY) {}
  // Into the next cell, across whichever line comes first.
  void next() {
    if (sideX < sideY) {
      sideX += deltaX;
      cellX += stepX;
      side = 0;
    } else {
      sideY += deltaY;
      cellY += stepY;
      side = 1;
    }
  }
  // The distance along the view to the line just crossed.
  double perp() const { return side == 0 ? sideX - deltaX : sideY - deltaY; }
};

// Draws one frame of the world as the view shows it into SRC, then through the lens (or the nausea pass) into FB,
// and places the name tags on the finished frame.
void render(Renderer& R, const World& w, const View& v);
// Orders R.order (indices into R.depth) far to near, keeping the order of equal depths.
void sortFarFirst(Renderer& R);
// The plain lens: each finished pixel from its place in the drawn frame.
void lensPass(uint32_t* fb, const uint32_t* src, const uint32_t* fish, size_t n);
// The light level for every cone value under one light, as an offset: lvOf[cv] = scale times the level
// amb + ((cv * a * b, truncated) shifted right 16), raised to minLv and at most LVM. a and b are not negative.
void levelTable(uint32_t* lvOf, int amb, int minLv, double a, double b, uint32_t scale);
// The lens pass of spoiled sweets of strength k at time t: waving rows and drifting colours.
void nauseaPass(Renderer& R, double k, double t, uint32_t* out, const uint32_t* src, const uint32_t* fish, int w, int h);

}  // namespace dm
