// The raycast frame: walls, sliding doors, floors and ceilings, billboards, the lens and the nausea pass.
#include "raycast.h"

#include <cmath>
#include <limits>

#include "../core/rng.h"
#include "../core/world.h"
#include "renderer.h"
#include "tables.h"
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

inline int distIndex(double d) {
  const double k = d * DSTEP;
  return k < DMAX - 1 ? int(k) : DMAX - 1;
}

// Distance along a ray, in units of its step, to the first grid line it crosses on one axis.
inline double firstSide(double p, int cell, double r, double delta) {
  return r < 0 ? (p - cell) * delta : (cell + 1 - p) * delta;
}

// A wall's light level: ambient plus the flashlight's cone times its distance factor.
inline int level(int amb, uint8_t cone, double fl) {
  const int l = amb + (int32_t(cone * fl) >> 16);
  return l < LVM ? l : LVM;
}

// A floor or ceiling row's light level; the product is taken left to right as cone, row light, flashlight.
inline int rowLevel(int amb, uint8_t cone, float rowf, double fk) {
  const int l = amb + (int32_t(cone * double(rowf) * fk) >> 16);
  return l < LVM ? l : LVM;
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
    // The light level for every cone value: the same sum per pixel, worked out once per billboard.
    uint8_t lvOf[256];
    for (int cv = 0; cv < 256; cv++) {
      int lv = amb + (int32_t(cv * flL) >> 16);
      if (lv < minLv) lv = minLv;
      lvOf[cv] = uint8_t(lv > LVM ? LVM : lv);
    }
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
      const uint8_t* cone = R.CONE.data() + size_t(y) * W;
      uint32_t* row = R.SRC.data() + size_t(y) * W;
      const uint32_t* texRow = data + size_t(ty) * s.w;
      for (int x = x0; x < x1; x++) {
        const int32_t cx = cols[x];
        if (cx < 0) continue;
        const uint32_t col = texRow[lvOf[cone[x]] * plane + (cx & ~HIDDEN_BIT)];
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
  if (int(R.spans.size()) != W) {
    R.spans.resize(size_t(W));
    R.bbCols.resize(size_t(W));
  }
  for (int x = 0; x < W; x++) {
    const double c = 2 * (x + 0.5) / W - 1;
    const double rx = dirX + plX * c, ry = dirY + plY * c;
    int cellX = int(px), cellY = int(py);
    const double deltaX = std::fabs(1 / rx), deltaY = std::fabs(1 / ry);
    const int stepX = rx < 0 ? -1 : 1, stepY = ry < 0 ? -1 : 1;
    double sideX = firstSide(px, cellX, rx, deltaX), sideY = firstSide(py, cellY, ry, deltaY);
    int side = 0, tile = 0, hit = -1, from = cellY * MW + cellX;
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
      if (sideX < sideY) {
        sideX += deltaX;
        cellX += stepX;
        side = 0;
      } else {
        sideY += deltaY;
        cellY += stepY;
        side = 1;
      }
      if ((side == 0 ? sideX - deltaX : sideY - deltaY) > fogMax) {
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
        if (side == 0) {
          perp = sideX - deltaX;
          const double v = py + perp * ry;
          u = v - std::floor(v);
          if (rx < 0) u = 1 - u;
        } else {
          perp = sideY - deltaY;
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
    span.tex = nullptr;
    if (tile && lineH > 0) {
      const int di = distIndex(perp);
      span.flL = R.FLT[di] * fk * (side == 1 ? SIDE_SHADE : 1);
      span.amb = R.AMB[di];
      if (tile == T_EXIT) {
        span.tex = R.WALLTEX[exitOpen ? 6 : 3].data();
        span.amb += int((exitOpen ? 10 : 5) * double(R.FOGK[di]));
      } else if (tile == T_DOOR) {
        span.tex = extra[hit] ? R.DOORX.data() : R.WALLTEX[2].data();
      } else if (tile == T_BRICK) {
        span.tex = extra[from] ? R.WALLX.data() : R.WALLTEX[1].data();
      } else {
        span.tex = R.WALLTEX[tile].data();
      }
      span.tx = int(u * 64) & 63;
      span.step = int32_t(64 * 65536 / lineH);
    }
  }
}

// The columns are filled row by row, each pixel exactly once: ceiling, fog, wall, fog, floor from the top down.
void fillRows(Renderer& R, const World& w, const Camera& cam) {
  const int MW = w.MW, MH = w.MH, W = R.RW, H = R.RH, hz = cam.hz, KFOG = R.KFOG;
  const double px = cam.px, py = cam.py, zF = cam.zF, zC = cam.zC, fk = cam.fk;
  const uint8_t* extra = w.EXTRA.data();
  const uint8_t* floorId = w.floorId.data();
  uint32_t* SRC = R.SRC.data();
  const uint8_t* CONE = R.CONE.data();
  const float* ROWD = R.ROWD.data();
  const float* ROWF = R.ROWF.data();
  const uint8_t* ROWA = R.ROWA.data();
  const uint32_t* CEILS = R.CEILS.data();
  const uint32_t* FLOORS = R.FLOORS.data();
  // The cell under a floor or ceiling texel; a point outside the map reads cell 0, a wall like every cell of the
  // outer ring, so no memory outside the grid is read.
  auto cellOfTexel = [MW, MH](int ix, int iy) -> int {
    const int cx = ix >> 6, cy = iy >> 6;
    return (unsigned(cx) < unsigned(MW) && unsigned(cy) < unsigned(MH)) ? cy * MW + cx : 0;
  };
  const int yf = hz + KFOG - 1 < H ? hz + KFOG - 1 : H;
  const ColumnSpan* spans = R.spans.data();
  for (int y = 0; y < H; y++) {
    uint32_t* row = SRC + size_t(y) * W;
    const uint8_t* cone = CONE + size_t(y) * W;
    const bool ceilRow = y < hz - KFOG + 1, floorRow = y >= yf;
    const int k = ceilRow ? hz - y : y - hz + 1;
    const double d = ceilRow ? ROWD[k] * zC : (floorRow ? ROWD[k] * zF : 0);
    const int rowA = ceilRow || floorRow ? ROWA[k] : 0;
    const float rowF = ceilRow || floorRow ? ROWF[k] : 0;
    const uint8_t* flat = ceilRow ? extra : floorId;
    const uint32_t* flats = ceilRow ? CEILS : FLOORS;
    for (int x = 0; x < W; x++) {
      const ColumnSpan& c = spans[x];
      if (y >= c.y0 && y < c.y1) {
        if (c.tex) {
          const int32_t pos = int32_t(int64_t(y - c.ds) * c.step);
          row[x] = c.tex[(level(c.amb, cone[x], c.flL) << 12) | (((pos >> 16) & 63) << 6) | c.tx];
        } else {
          row[x] = BLACK;
        }
      } else if (y < c.yc || (y >= c.y1 && floorRow)) {
        // Texel coordinates first: a cell is its texel coordinate over 64, which saves two conversions.
        const int ix = int((px + c.rx * d) * 64), iy = int((py + c.ry * d) * 64);
        const uint32_t* tex = flats + size_t(flat[cellOfTexel(ix, iy)]) * (LV * TEXN);
        row[x] = tex[(rowLevel(rowA, cone[x], rowF, fk) << 12) | ((iy & 63) << 6) | (ix & 63)];
      } else {
        row[x] = FOG_BLACK;
      }
    }
  }
}

void lensPass(uint32_t* fb, const uint32_t* src, const uint32_t* fish, size_t n) {
  for (size_t i = 0; i < n; i++) fb[i] = src[fish[i]];
}
}  // namespace

void render(Renderer& R, const World& w, const View& v) {
  if (R.RW == 0) return;
  const Camera cam = setUpCamera(R, v);
  castRays(R, w, cam, v.exitOpen);
  fillRows(R, w, cam);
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
  for (int y = 0; y < h; y++) {
    const int off = R.nauseaOff[y];
    for (int x = 0; x < w; x++) {
      const int xx = clamp(x + off, 0, w - 1);
      const uint32_t p = src[fish[size_t(y) * w + xx]];
      const uint32_t slot = (p ^ (p >> 11) ^ (p >> 19)) & 4095;
      if (key[slot] == p) {
        out[size_t(y) * w + x] = val[slot];
        continue;
      }
      const int r = p & 255, gr = (p >> 8) & 255, b = (p >> 16) & 255;
      const int Ro = clamp((M[0][0] * r + M[0][1] * gr + M[0][2] * b) >> 8, 0, 255);
      const int Go = clamp((M[1][0] * r + M[1][1] * gr + M[1][2] * b) >> 8, 0, 255);
      const int Bo = clamp((M[2][0] * r + M[2][1] * gr + M[2][2] * b) >> 8, 0, 255);
      const uint32_t v = 0xFF000000u | (uint32_t(Bo) << 16) | (uint32_t(Go) << 8) | uint32_t(Ro);
      key[slot] = p;
      val[slot] = v;
      out[size_t(y) * w + x] = v;
    }
  }
}

}  // namespace dm
