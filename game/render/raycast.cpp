// The raycast frame: walls, sliding doors, floors and ceilings, billboards, the lens and the nausea pass.
#include "raycast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "../core/rng.h"
#include "../core/world.h"
#include "../farlands/render_moon.h"
#include "renderer.h"
#include "tables.h"
#include "textures.h"
#include "view.h"

namespace dm {

namespace {
constexpr int RAY_STEPS = 140;
constexpr double MIN_PERP = 0.02;
constexpr double NO_HIT = 1e9, FOG_CUT = 1000;
constexpr double WIDE_PLANE = 1.7321;  // the spoiled sweets widen the view to 120 degrees
constexpr double SIDE_SHADE = 0.78;     // faces met on a y step are darker under the flashlight
constexpr double NEAR_CUT = 0.15;       // billboards this close or behind are not drawn
constexpr double TAG_RANGE = 16;
constexpr double NAUSEA_MIN = 0.02;     // weaker sweets leave the plain lens
constexpr int XRAY_LEVEL = 12;
constexpr double ENEMY_NEAR = 9;
constexpr int ENEMY_GLOW_NEAR = 8, ENEMY_GLOW_FAR = 4;
constexpr int32_t HIDDEN_BIT = 1 << 30;  // marks a billboard column behind a wall, drawn only by x-ray

// The cone is symmetric across the frame's middle row and column: only its upper rows and left columns are read,
// which halves what a frame brings into the cache.
inline int mirrored(int i, int n) { return i < n - 1 - i ? i : n - 1 - i; }

inline int distIndex(double d) {
  const double k = d * DSTEP;
  return k < DMAX - 1 ? int(k) : DMAX - 1;
}

// The light floor of a billboard, or of an enemy by its distance.
inline int lightFloor(const Billboard& b, double d, float fogk) {
  const int base = b.glow >= 0 ? b.glow : (d < ENEMY_NEAR ? ENEMY_GLOW_NEAR : ENEMY_GLOW_FAR);
  return int(base * double(fogk));
}

struct Camera {
  double px, py, dirX, dirY, plane, zF, zC, fk;
  int hz;
};

// Depths of the view's billboards; those at or behind the near cut are left out of the order.
void placeBillboards(Renderer& R, const View& v, const Camera& c) {
  const size_t n = v.bills.size();
  if (R.depth.size() < n) R.depth.resize(n);
  R.order.clear();
  R.TAGS.clear();
  for (size_t i = 0; i < n; i++) {
    const Billboard& b = v.bills[i];
    const double d = (b.x - c.px) * c.dirX + (b.y - c.py) * c.dirY;
    R.depth[i] = d;
    if (d > NEAR_CUT) R.order.push_back(int(i));
  }
}


void drawBillboards(Renderer& R, const View& v, const Camera& c) {
  const int W = R.RW, H = R.RH;
  for (int idx : R.order) {
    const Billboard& b = v.bills[size_t(idx)];
    const double d = R.depth[size_t(idx)];
    const Sprite& s = R.SPR[b.spr];
    if (s.data.empty()) continue;
    const double sideways = -c.dirY * (b.x - c.px) + c.dirX * (b.y - c.py);
    const double scale = H / d;
    const double worldW = b.wh * s.w / s.h;
    const double sxc = (W / 2.0) * (1 + sideways / (c.plane * d));
    const double hp = b.wh * scale, wp = worldW * scale;
    const double bottom = c.hz + scale * c.zF - b.z * scale;
    const double top = bottom - hp, left = sxc - wp / 2;
    if (b.tag >= 0 && sxc > -20 && sxc < W + 20 && d < TAG_RANGE &&
        d < R.ZB[clamp(int(sxc), 0, W - 1)] + 0.05)
      R.TAGS.push_back({b.tag, sxc, top - 3, d});
    const int x0 = clamp(int(std::ceil(left)), 0, W), x1 = clamp(int(std::floor(left + wp)), 0, W);
    const int ya = clamp(int(std::ceil(top)), 0, H), yb = clamp(int(std::floor(bottom)), 0, H);
    if (x0 >= x1 || ya >= yb) continue;
    const int di = distIndex(d);
    const uint32_t xr = v.xray ? b.xr : 0;
    if (!xr) {
      if (R.FOGK[di] == 0) continue;
      bool any = false;
      for (int x = x0; x < x1 && !any; x++) any = d < R.ZB[x];
      if (!any) continue;
    }
    const double flL = R.FLT[di] * c.fk;
    const int amb = R.AMB[di];
    const int minLv = xr ? XRAY_LEVEL : lightFloor(b, d, R.FOGK[di]);
    const double rowStep = s.h / hp;
    const uint32_t* data = s.data.data();
    const size_t plane = size_t(s.w) * s.h;
    // The offset of each cone value's light level in the sprite, worked out once per billboard.
    uint32_t lvOf[256];
    levelTable(lvOf, amb, minLv, flL, 1, uint32_t(plane));
    // Each column's texture column, or -1 where it is skipped; then the rows, top down.
    int32_t* cols = R.bbCols.data();
    for (int x = x0; x < x1; x++) {
      const bool hidden = d >= R.ZB[x];
      const int tx = int((x + 0.5 - left) * s.w / wp);
      cols[x] = (hidden && !xr) || tx < 0 || tx >= s.w ? -1 : (tx | (hidden ? HIDDEN_BIT : 0));
    }
    double rowPos = (ya + 0.5 - top) * s.h / hp;
    for (int y = ya; y < yb; y++, rowPos += rowStep) {
      const int ty = int(rowPos);
      if (ty >= s.h) break;
      const uint8_t* cone = R.CONE.data() + size_t(mirrored(y, H)) * W;
      uint32_t* row = R.SRC.data() + size_t(y) * W;
      const uint32_t* texRow = data + size_t(ty) * s.w;
      for (int x = x0; x < x1; x++) {
        const int32_t cx = cols[x];
        if (cx < 0) continue;
        const uint32_t col = texRow[lvOf[cone[x]] + (cx & ~HIDDEN_BIT)];
        if (col) row[x] = (cx & HIDDEN_BIT) ? xr : col;
      }
    }
  }
}

// The camera of this frame from the view.
Camera setUpCamera(const Renderer& R, const View& v) {
  const double plane = R.PLANE + (WIDE_PLANE - R.PLANE) * v.widen;
  return Camera{v.x, v.y, std::cos(v.a), std::sin(v.a), plane, v.camZ, 1 - v.camZ, v.fk, R.RH / 2 + int(v.pitch * R.RH)};
}

// One ray per column to the first wall or door panel: the column's span, texture and light.
void castRays(Renderer& R, const World& w, const Camera& cam, bool exitOpen) {
  const int MW = w.MW, MH = w.MH, W = R.RW, H = R.RH, hz = cam.hz, KFOG = R.KFOG;
  const double px = cam.px, py = cam.py, dirX = cam.dirX, dirY = cam.dirY, zC = cam.zC, fk = cam.fk;
  const double plX = -dirY * cam.plane, plY = dirX * cam.plane;
  const double fogMax = R.FOG_END > 0 ? R.FOG_END + 0.05 : std::numeric_limits<double>::infinity();
  const uint8_t* grid = w.grid.data();
  const uint8_t* extra = w.EXTRA.data();
  const float* doorOpen = w.doorOpen.data();
  const uint8_t* doorAxis = w.doorAxis.data();
  const uint16_t* wallIdx = R.wallSet.idx.data();
  if (int(R.spans.size()) != W) {
    R.spans.resize(size_t(W));
    R.ceilEnd.resize(size_t(W));
    R.wallEnd.resize(size_t(W));
    R.groups.resize(size_t((W + GROUP - 1) / GROUP));
    R.tile.resize(size_t(GROUP) * H);
    R.bbCols.resize(size_t(W));
  }
  for (int x = 0; x < W; x++) {
    const double c = 2 * (x + 0.5) / W - 1;
    const double rx = dirX + plX * c, ry = dirY + plY * c;
    GridRay ray(px, py, rx, ry);
    int& cellX = ray.cellX;
    int& cellY = ray.cellY;
    int& side = ray.side;
    int tile = 0, hit = -1, from = cellY * MW + cellX;
    double perp = NO_HIT, u = 0;
    for (int s = 0; s < RAY_STEPS; s++) {
      if (unsigned(cellX) >= unsigned(MW) || unsigned(cellY) >= unsigned(MH)) break;
      const int cell = cellY * MW + cellX;
      if (grid[cell] == T_DOOR) {
        const double o = doorOpen[cell];
        if (doorAxis[cell]) {
          const double t = (cellX + 0.5 - px) / rx;
          if (t > 0) {
            const double f = py + t * ry - cellY;
            if (o <= f && f < 1) {
              perp = t, u = f - o, side = 0, tile = T_DOOR, hit = cell;
              break;
            }
          }
        } else {
          const double t = (cellY + 0.5 - py) / ry;
          if (t > 0) {
            const double f = px + t * rx - cellX;
            if (o <= f && f < 1) {
              perp = t, u = f - o, side = 1, tile = T_DOOR, hit = cell;
              break;
            }
          }
        }
      }
      from = cell;
      ray.next();
      if (ray.perp() > fogMax) {
        perp = FOG_CUT;
        tile = 0;
        break;
      }
      if (unsigned(cellX) >= unsigned(MW) || unsigned(cellY) >= unsigned(MH)) break;
      const int nc = cellY * MW + cellX;
      const uint8_t t = grid[nc];
      if (t != T_FLOOR && t != T_DOOR) {
        tile = t;
        hit = nc;
        perp = ray.perp();
        if (side == 0) {
          const double v = py + perp * ry;
          u = v - std::floor(v);
          if (rx < 0) u = 1 - u;
        } else {
          const double v = px + perp * rx;
          u = v - std::floor(v);
          if (ry > 0) u = 1 - u;
        }
        break;
      }
    }
    if (perp < MIN_PERP) perp = MIN_PERP;
    R.ZB[x] = float(perp);

    const double lineF = H / perp;
    const int lineH = int(lineF);
    const int ds = int(std::floor(hz - lineF * zC));
    const int de = ds + lineH;
    const int y0 = clamp(ds, 0, H);
    int y1 = de > hz ? de : hz;
    if (y1 > H) y1 = H;
    if (y1 < y0) y1 = y0;

    ColumnSpan& span = R.spans[x];
    span.rx = rx;
    span.ry = ry;
    span.ds = ds;
    span.y0 = y0;
    span.y1 = y1;
    span.yc = y0 < hz - KFOG + 1 ? y0 : hz - KFOG + 1;
    R.ceilEnd[x] = int16_t(span.yc);
    R.wallEnd[x] = int16_t(y1);
    span.tex = nullptr;
    if (tile && lineH > 0) {
      const int di = distIndex(perp);
      span.flL = R.FLT[di] * fk * (side == 1 ? SIDE_SHADE : 1);
      span.amb = R.AMB[di];
      // The texture's place in the walls' set: WALLTEX k at k - 1, then the panelled wall and the steel door.
      int set = tile - 1;
      if (tile == T_EXIT) {
        set = (exitOpen ? 6 : T_EXIT) - 1;
        span.amb += int((exitOpen ? 10 : 5) * double(R.FOGK[di]));
      } else if (tile == T_DOOR && extra[hit]) {
        set = DOORX_SET;
      } else if (tile == T_BRICK && extra[from]) {
        set = WALLX_SET;
      }
      span.tex = wallIdx + size_t(set) * TEXN + (int(u * 64) & 63) * 64;
      span.step = int32_t(64 * 65536 / lineH);
    }
  }
}

// The least and greatest ceiling and wall ends of each group of columns.
void groupColumns(Renderer& R) {
  const int W = R.RW;
  for (int x0 = 0; x0 < W; x0 += GROUP) {
    ColumnGroup& g = R.groups[size_t(x0 / GROUP)];
    g.ceilLo = g.wallLo = INT16_MAX;
    g.ceilHi = g.wallHi = INT16_MIN;
    for (int x = x0; x < x0 + GROUP && x < W; x++) {
      g.ceilLo = std::min(g.ceilLo, R.ceilEnd[x]), g.ceilHi = std::max(g.ceilHi, R.ceilEnd[x]);
      g.wallLo = std::min(g.wallLo, R.wallEnd[x]), g.wallHi = std::max(g.wallHi, R.wallEnd[x]);
    }
  }
}

// Walls and the fog bands beside them, a group of columns at a time: each column is drawn down a tile one cache line
// wide, which stays in the cache where the frame's own rows, a power-of-two-like stride apart, would not; then the
// tile's rows are copied out. Tile words outside a column's walls and fog are stale, and drawFlats overwrites them.
void drawWalls(Renderer& R, const Camera& cam) {
  const int W = R.RW, H = R.RH, hz = cam.hz, KFOG = R.KFOG;
  const int yf = hz + KFOG - 1 < H ? hz + KFOG - 1 : H;
  uint32_t* __restrict SRC = R.SRC.data();
  uint32_t* __restrict tile = R.tile.data();
  const uint8_t* __restrict CONE = R.CONE_COL.data();
  const ColumnSpan* spans = R.spans.data();
  const uint32_t* __restrict pal = R.wallSet.pal.data();
  // The last column's light, kept while neighbouring columns share it.
  uint32_t lvOf[256];
  int lastAmb = -1;
  double lastFl = -1;
  for (int x0 = 0; x0 < W; x0 += GROUP) {
    const int n = W - x0 < GROUP ? W - x0 : GROUP;
    int lo = H, hi = 0;
    for (int j = 0; j < n; j++) {
      const ColumnSpan& c = spans[x0 + j];
      uint32_t* __restrict out = tile + j;
      const uint8_t* __restrict cone = CONE + size_t(mirrored(x0 + j, W)) * H;
      const int top = c.yc > 0 ? c.yc : 0, y0 = c.y0, y1 = c.y1, fogEnd = y1 > yf ? y1 : yf;
      lo = top < lo ? top : lo;
      hi = fogEnd > hi ? fogEnd : hi;
      for (int y = top; y < y0; y++) out[y * GROUP] = FOG_BLACK;
      if (c.tex) {
        if (c.amb != lastAmb || c.flL != lastFl) {
          levelTable(lvOf, c.amb, 0, c.flL, 1, R.wallSet.stride);
          lastAmb = c.amb, lastFl = c.flL;
        }
        // The row position runs in 16.16 and wraps as the 32-bit product it stands for.
        const uint16_t* __restrict tex = c.tex;
        const uint32_t step = uint32_t(c.step);
        uint32_t pos = uint32_t(y0 - c.ds) * step;
        for (int y = y0; y < y1; y++, pos += step) out[y * GROUP] = pal[lvOf[cone[y]] + tex[(pos >> 16) & 63]];
      } else {
        for (int y = y0; y < y1; y++) out[y * GROUP] = BLACK;
      }
      for (int y = y1; y < fogEnd; y++) out[y * GROUP] = FOG_BLACK;
    }
    // A whole group's row is one cache line, copied with a size known here.
    if (n == GROUP)
      for (int y = lo; y < hi; y++) std::copy_n(tile + y * GROUP, GROUP, SRC + size_t(y) * W + x0);
    else
      for (int y = lo; y < hi; y++) std::copy_n(tile + y * GROUP, n, SRC + size_t(y) * W + x0);
  }
}

// Texel coordinates along a floor or ceiling row in 32.32 fixed point; near a texel edge, where stepping and the
// double product could fall on different sides, the product itself decides.
constexpr int64_t FIX_ONE = int64_t(1) << 32;
constexpr uint32_t FIX_EDGE = 1u << 16;  // far wider than the stepping's drift over a row (below 2^-23 of a texel)

inline bool nearEdge(int64_t u, int64_t v) {
  return std::min(uint32_t(uint64_t(u)) + FIX_EDGE, uint32_t(uint64_t(v)) + FIX_EDGE) < 2 * FIX_EDGE;
}

// One run of floor or ceiling pixels, columns xa to xb - 1 of a row, all inside the map (checked by the caller),
// so every texel's cell is on the grid.
struct FlatRow {
  uint32_t* row;
  const uint8_t* cone;
  const uint32_t* lvOf;     // palette offset of the light level for each cone value
  const uint32_t* cellOff;  // offset of each cell's texture in idx
  const uint16_t* idx;      // the floors' and ceilings' indexed set
  const uint32_t* pal;
  const ColumnSpan* spans;
  double px, py, d;
  int MW;
};

void flatRun(const FlatRow& f, int xa, int xb, int64_t U, int64_t V, int64_t dU, int64_t dV) {
  uint32_t* __restrict row = f.row;
  const uint8_t* __restrict cone = f.cone;
  const uint32_t* __restrict lvOf = f.lvOf;
  const uint32_t* __restrict cellOff = f.cellOff;
  const uint16_t* __restrict idx = f.idx;
  const uint32_t* __restrict pal = f.pal;
  const int MW = f.MW;
  for (int x = xa; x < xb; x++, U += dU, V += dV) {
    int ix = int(U >> 32), iy = int(V >> 32);
    if (nearEdge(U, V)) {
      ix = int((f.px + f.spans[x].rx * f.d) * 64);
      iy = int((f.py + f.spans[x].ry * f.d) * 64);
    }
    row[x] = pal[lvOf[cone[x]] + idx[cellOff[(iy >> 6) * MW + (ix >> 6)] + (((iy & 63) << 6) | (ix & 63))]];
  }
}

// The same run where the row leaves the map: each texel from the double product, a point outside reading cell 0,
// a wall like every cell of the outer ring.
void flatRunOutside(const FlatRow& f, int xa, int xb, int MH) {
  for (int x = xa; x < xb; x++) {
    const int ix = int((f.px + f.spans[x].rx * f.d) * 64), iy = int((f.py + f.spans[x].ry * f.d) * 64);
    const int cx = ix >> 6, cy = iy >> 6;
    const int cell = (unsigned(cx) < unsigned(f.MW) && unsigned(cy) < unsigned(MH)) ? cy * f.MW + cx : 0;
    f.row[x] = f.pal[f.lvOf[f.cone[x]] + f.idx[f.cellOff[cell] + (((iy & 63) << 6) | (ix & 63))]];
  }
}

// Ceiling and floor rows, each a run of columns at a time: one distance and one light table per row.
void drawFlats(Renderer& R, const World& w, const Camera& cam) {
  const int MW = w.MW, MH = w.MH, W = R.RW, H = R.RH, hz = cam.hz, KFOG = R.KFOG;
  const int yf = hz + KFOG - 1 < H ? hz + KFOG - 1 : H;
  const double dRx = 2 * (-cam.dirY * cam.plane) / W, dRy = 2 * (cam.dirX * cam.plane) / W;
  const int16_t* ceilEnd = R.ceilEnd.data();
  const int16_t* wallEnd = R.wallEnd.data();
  const ColumnSpan* spans = R.spans.data();
  // Each cell's ceiling and floor texture as an offset into the set, so that a texel is one read past the cell's.
  const size_t cells = size_t(MW) * MH;
  R.ceilOff.resize(cells);
  R.floorOff.resize(cells);
  for (size_t i = 0; i < cells; i++) {
    R.ceilOff[i] = uint32_t(w.EXTRA[i]) * TEXN;
    R.floorOff[i] = uint32_t(CEIL_TEXTURES + w.floorId[i]) * TEXN;
  }
  const int64_t limU = int64_t(MW * 64 - 1) * FIX_ONE, limV = int64_t(MH * 64 - 1) * FIX_ONE;
  const ColumnGroup* groups = R.groups.data();
  // The light table, kept while neighbouring rows share their light.
  uint32_t lvOf[256];
  int lastAmb = -1;
  float lastFl = -1;
  FlatRow f{nullptr, nullptr, lvOf, nullptr, R.flatSet.idx.data(), R.flatSet.pal.data(), spans, cam.px, cam.py, 0, MW};
  for (int y = 0; y < H; y++) {
    const bool ceilRow = y < hz - KFOG + 1;
    if (!ceilRow && y < yf) continue;
    const int k = ceilRow ? hz - y : y - hz + 1;
    f.d = R.ROWD[k] * (ceilRow ? cam.zC : cam.zF);
    f.row = R.SRC.data() + size_t(y) * W;
    f.cone = R.CONE.data() + size_t(mirrored(y, H)) * W;
    f.cellOff = ceilRow ? R.ceilOff.data() : R.floorOff.data();
    if (R.ROWA[k] != lastAmb || R.ROWF[k] != lastFl) {
      levelTable(lvOf, R.ROWA[k], 0, R.ROWF[k], cam.fk, R.flatSet.stride);
      lastAmb = R.ROWA[k], lastFl = R.ROWF[k];
    }
    // Texel coordinates at column 0 and their step per column: the ray moves by 2 plane / W per column.
    const double u0 = (cam.px + spans[0].rx * f.d) * 64, v0 = (cam.py + spans[0].ry * f.d) * 64;
    const int64_t U0 = int64_t(u0 * FIX_ONE), V0 = int64_t(v0 * FIX_ONE);
    const int64_t dU = int64_t(std::llround(dRx * f.d * 64 * FIX_ONE)), dV = int64_t(std::llround(dRy * f.d * 64 * FIX_ONE));
    // A column shows the ceiling above its first fog or wall row, and the floor below its wall; a group of columns
    // whose bounds all lie on one side of this row is taken or passed whole.
    auto isFlat = [&](int x) { return ceilRow ? y < ceilEnd[x] : y >= wallEnd[x]; };
    auto run = [&](int xa, int xb) {
      const int64_t Ua = U0 + xa * dU, Va = V0 + xa * dV, Ub = U0 + (xb - 1) * dU, Vb = V0 + (xb - 1) * dV;
      const bool inside = std::min(Ua, Ub) >= FIX_ONE && std::max(Ua, Ub) < limU && std::min(Va, Vb) >= FIX_ONE &&
                          std::max(Va, Vb) < limV;
      if (inside)
        flatRun(f, xa, xb, Ua, Va, dU, dV);
      else
        flatRunOutside(f, xa, xb, MH);
    };
    int start = -1;
    for (int x0 = 0; x0 < W; x0 += GROUP) {
      const ColumnGroup& gr = groups[x0 / GROUP];
      const bool all = ceilRow ? y < gr.ceilLo : y >= gr.wallHi;
      const bool none = ceilRow ? y >= gr.ceilHi : y < gr.wallLo;
      if (all) {
        if (start < 0) start = x0;
      } else if (none) {
        if (start >= 0) run(start, x0);
        start = -1;
      } else {
        for (int x = x0; x < x0 + GROUP && x < W; x++) {
          if (isFlat(x)) {
            if (start < 0) start = x;
          } else if (start >= 0) {
            run(start, x);
            start = -1;
          }
        }
      }
    }
    if (start >= 0) run(start, W);
  }
}

}  // namespace

// Stable far-to-near order; insertion sort allocates nothing and the lists are short.
void sortFarFirst(Renderer& R) {
  std::vector<int>& o = R.order;
  const double* depth = R.depth.data();
  for (size_t i = 1; i < o.size(); i++) {
    const int v = o[i];
    const double d = depth[v];
    size_t j = i;
    while (j > 0 && depth[o[j - 1]] < d) {
      o[j] = o[j - 1];
      j--;
    }
    o[j] = v;
  }
}

void lensPass(uint32_t* fb, const uint32_t* src, const uint32_t* fish, size_t n) {
  for (size_t i = 0; i < n; i++) fb[i] = src[fish[i]];
}

void levelTable(uint32_t* lvOf, int amb, int minLv, double a, double b, uint32_t scale) {
  auto raised = [a, b](int cv) { return int32_t(cv * a * b) >> 16; };
  auto entry = [amb, minLv, scale](int j) {
    const int l = amb + j < minLv ? minLv : amb + j;
    return uint32_t(l < LVM ? l : LVM) * scale;
  };
  const double slope = a * b;
  if (!(slope > 0)) {
    for (int cv = 0; cv < 256; cv++) lvOf[cv] = entry(raised(cv));
    return;
  }
  // From one level's first cone value to the next: guessed from the slope and drawn back while the exact product
  // already rises there; a guess that falls short only starts the next band early at the same level.
  for (int cv = 0; cv < 256;) {
    const int j = raised(cv);
    const uint32_t e = entry(j);
    int next = 256;
    if (e != uint32_t(LVM) * scale) {
      const double guess = std::ceil(double(j + 1) * 65536 / slope);
      next = guess < 256 ? (guess > cv + 1 ? int(guess) : cv + 1) : 256;
      while (next > cv + 1 && raised(next - 1) > j) next--;
    }
    std::fill(lvOf + cv, lvOf + next, e);
    cv = next;
  }
}

void render(Renderer& R, const World& w, const View& v) {
  if (R.RW == 0) return;
  if (v.moon) {
    renderMoon(R, *v.moon, v);
    return;
  }
  const Camera cam = setUpCamera(R, v);
  castRays(R, w, cam, v.exitOpen);
  groupColumns(R);
  drawWalls(R, cam);
  drawFlats(R, w, cam);
  placeBillboards(R, v, cam);
  sortFarFirst(R);
  drawBillboards(R, v, cam);
  if (v.nausea > NAUSEA_MIN)
    nauseaPass(R, v.nausea, v.clock, R.FB.data(), R.SRC.data(), R.FISH.data(), R.RW, R.RH);
  else
    lensPass(R.FB.data(), R.SRC.data(), R.FISH.data(), size_t(R.RW) * R.RH);
  for (Tag& t : R.TAGS) unFish(R, t.x, t.y, t.x, t.y);
  R.frames++;
}

void nauseaPass(Renderer& R, double k, double t, uint32_t* out, const uint32_t* src, const uint32_t* fish, int w,
                int h) {
  if (int(R.nauseaOff.size()) != h) R.nauseaOff.assign(h, 0);
  const double amp = 7 * k * (w / 480.0);
  for (int y = 0; y < h; y++)
    R.nauseaOff[y] = int16_t(std::floor(std::sin(0.045 * y + 3.1 * t) * amp +
                                        std::sin(0.013 * y - 1.7 * t) * amp * 0.6 + 0.5));
  const double ang = (0.5 + 0.5 * std::sin(1.9 * t)) * 1.95 * k;
  const double c = std::cos(ang), s = std::sin(ang), q = (1 - c) / 3, r3 = s / 1.7320508;
  const double Hm[3][3] = {{c + q, q - r3, q + r3}, {q + r3, c + q, q - r3}, {q - r3, q + r3, c + q}};
  const double sat = 1 + 0.8 * k, gs = (1 - sat) / 3;
  int M[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double v = 0;
      for (int m = 0; m < 3; m++) v += ((i == m ? sat : 0) + gs) * Hm[m][j];
      M[i][j] = int(std::floor(v * 256 + 0.5));
    }
  if (R.nauseaKey.size() != 4096) {
    R.nauseaKey.assign(4096, 0);
    R.nauseaVal.assign(4096, 0);
  } else {
    std::fill(R.nauseaKey.begin(), R.nauseaKey.end(), 0u);
  }
  uint32_t* key = R.nauseaKey.data();
  uint32_t* val = R.nauseaVal.data();
  // The frame is posterized, so neighbours often share a colour: the last one is tried before the cache.
  uint32_t lastP = 0, lastV = 0;
  auto shade = [&](uint32_t p) {
    if (p == lastP) return lastV;
    const uint32_t slot = (p ^ (p >> 11) ^ (p >> 19)) & 4095;
    uint32_t v = val[slot];
    if (key[slot] != p) {
      const int r = p & 255, gr = (p >> 8) & 255, b = (p >> 16) & 255;
      const int Ro = clamp((M[0][0] * r + M[0][1] * gr + M[0][2] * b) >> 8, 0, 255);
      const int Go = clamp((M[1][0] * r + M[1][1] * gr + M[1][2] * b) >> 8, 0, 255);
      const int Bo = clamp((M[2][0] * r + M[2][1] * gr + M[2][2] * b) >> 8, 0, 255);
      v = 0xFF000000u | (uint32_t(Bo) << 16) | (uint32_t(Go) << 8) | uint32_t(Ro);
      key[slot] = p;
      val[slot] = v;
    }
    lastP = p;
    return lastV = v;
  };
  for (int y = 0; y < h; y++) {
    const int off = R.nauseaOff[y];
    const uint32_t* fishRow = fish + size_t(y) * w;
    uint32_t* outRow = out + size_t(y) * w;
    // A shifted row repeats its edge pixel where it runs off the side.
    const int a = clamp(-off, 0, w), b = clamp(w - off, a, w);
    for (int x = 0; x < a; x++) outRow[x] = shade(src[fishRow[0]]);
    for (int x = a; x < b; x++) outRow[x] = shade(src[fishRow[x + off]]);
    for (int x = b; x < w; x++) outRow[x] = shade(src[fishRow[w - 1]]);
  }
}

}  // namespace dm
