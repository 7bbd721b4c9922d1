// The Farlands' frame in the manner of an old console: snapped vertices, affine textures and a stepped camera, drawn
// as sky, ground, missing-texture cubes and floating shapes, then through the plain lens.
#include "render_moon.h"

#include <algorithm>
#include <cmath>

#include "../core/rng.h"
#include "../core/tuning.h"
#include "../render/raycast.h"
#include "../render/renderer.h"
#include "../render/tables.h"
#include "../render/view.h"
#include "moon.h"

namespace dm {

namespace {
constexpr double TWO_PI = 6.283185307179586;
constexpr double POS_STEPS = 18, ANGLE_STEPS = 360, PITCH_STEPS = 36;  // the camera's steps per tile, turn, height
constexpr double SKY_TURN = 0.012;   // of a full turn per second
constexpr double SKY_HORIZON = 0.8;  // the panorama's share above the horizon's row
constexpr double SKY_SPAN = 1.15;    // screen heights the whole panorama spans
constexpr int BLOCK = 8;             // the ground's interpolation blocks, in pixels
constexpr double CORNER_STEPS = 8;   // ground corners are rounded to this many steps per tile
constexpr double NEAR_ROW = 0.6, FAR_GROUND = 70;
constexpr int CUBE_STEPS = 60;
constexpr double NO_HIT = 1e9;
constexpr double EDGE_ON_DEPTH = 0.08, MIN_DEPTH = 0.05;
constexpr int X_FACE_LEVEL = 15, Y_FACE_LEVEL = 12, MIN_LEVEL = 4;
constexpr double SHAPE_NEAR = 0.2, SHAPE_FAR = 45;
constexpr double BOB_LIFT = 0.12, BOB_RATE = 1.3;
constexpr uint32_t BLACK = 0xFF000000u;

// A screen coordinate as a row or column index in 0 ... n; safe for any double, infinities included.
inline int rowIndex(double v, int n) { return int(std::clamp(v, 0.0, double(n))); }

// The texture level for ground at distance d: 15 within 6 tiles, then 13, 11 and 9, and 7 from 45
// tiles on.
inline int groundLevel(double d) { return d < 6 ? 15 : d < 14 ? 13 : d < 26 ? 11 : d < 45 ? 9 : 7; }
inline int shapeLevel(double d) { return d < 10 ? 16 : d < 22 ? 13 : 10; }

// A view snapped to coarse steps. plX and plY are the direction turned a quarter turn and scaled
// by plane; hz is the horizon's row; zF is the camera's height above the ground and zC the
// distance up to the cubes' tops.
struct Cam {
  double px, py, a, dirX, dirY, plane, plX, plY, zF, zC;
  int hz;
};

// Rounds position to 1/18 tile, angle to 1/360 turn and pitch to 1/36, so the view moves in
// visible jumps; x = 10.03 becomes round(180.54) / 18 = 10.056.
Cam stepped(const Renderer& R, const View& v) {
  Cam c{};
  c.px = jsRound(v.x * POS_STEPS) / POS_STEPS;
  c.py = jsRound(v.y * POS_STEPS) / POS_STEPS;
  const double unit = TWO_PI / ANGLE_STEPS;
  c.a = jsRound(v.a / unit) * unit;
  const double pitch = jsRound(v.pitch * PITCH_STEPS) / PITCH_STEPS;
  c.dirX = std::cos(c.a);
  c.dirY = std::sin(c.a);
  c.plane = R.PLANE;
  c.plX = -c.dirY * c.plane;
  c.plY = c.dirX * c.plane;
  // Each pitch step moves the horizon by RH/36 rows, which is 6 rows at a height of 216.
  c.hz = R.RH / 2 + int(pitch * R.RH);
  c.zF = v.camZ;
  c.zC = 1 - v.camZ;
  return c;
}

// Fills the rows above the horizon from the panorama, or with black while no sky of the right size
// is loaded.
void drawSky(Renderer& R, const Moon& m, const Cam& c) {
  const int W = R.RW, H = R.RH, end = std::clamp(c.hz, 0, H);
  if (end == 0) return;
  if (R.SKY.size() != size_t(SKYW) * SKYH) {
    std::fill(R.SRC.begin(), R.SRC.begin() + ptrdiff_t(size_t(end) * W), BLACK);
    return;
  }
  // The sky's turn is rounded to whole panorama columns.
  const double rot = jsRound((m.t * SKY_TURN + m.rot) * SKYW) / SKYW;
  int32_t* su = R.bbCols.data();
  for (int x = 0; x < W; x++) {
    // A column's angle, the camera's angle plus its MCOLA offset, as a fraction of a turn wrapped
    // into [0, 1); min keeps the index below SKYW.
    double a = (c.a + double(R.MCOLA[size_t(x)])) / TWO_PI + rot;
    a -= std::floor(a);
    su[x] = std::min(SKYW - 1, int(a * SKYW));
  }
  for (int y = 0; y < end; y++) {
    // The horizon's row maps to SKY_HORIZON of the panorama's height, and rows above climb through
    // it so that the whole panorama spans SKY_SPAN screen heights; rows past its top repeat row 0.
    const int v = std::max(0, int(SKY_HORIZON * SKYH - (c.hz - y) * SKYH / (SKY_SPAN * H)));
    const uint32_t* sky = R.SKY.data() + size_t(v) * SKYW;
    uint32_t* row = R.SRC.data() + size_t(y) * W;
    for (int x = 0; x < W; x++) row[x] = sky[su[x]];
  }
}

// The ground is worked out exactly only at the corners of BLOCK-pixel blocks, rounded to 1/8 tile,
// and filled by straight interpolation between them, which gives the affine warp.
void drawGround(Renderer& R, const Cam& c) {
  const int W = R.RW, H = R.RH, top = std::max(0, c.hz);
  if (top >= H) return;
  if (R.MOONTEX.empty()) {
    std::fill(R.SRC.begin() + ptrdiff_t(size_t(top) * W), R.SRC.end(), BLACK);
    return;
  }
  // One more corner than blocks on each axis, so the last block has its far corners; W = 360 gives
  // 46 columns.
  const int cols = (W + BLOCK - 1) / BLOCK + 1, rows = (H - top + BLOCK - 1) / BLOCK + 1;
  R.cornerX.resize(size_t(cols) * rows);
  R.cornerY.resize(size_t(cols) * rows);
  for (int r = 0; r < rows; r++) {
    // k is the corner row's distance below the horizon, floored at NEAR_ROW so the depth H*zF/k
    // stays finite; the depth is then capped at FAR_GROUND.
    const double k = std::max(NEAR_ROW, top + BLOCK * r - c.hz + 0.5);
    const double d = std::min(FAR_GROUND, H * c.zF / k);
    for (int col = 0; col < cols; col++) {
      // Camera-space column, from -1 at the left edge to +1 at the right.
      const double cmx = 2.0 * BLOCK * col / W - 1;
      const double rx = c.dirX + c.plX * cmx, ry = c.dirY + c.plY * cmx;
      R.cornerX[size_t(r) * cols + col] = float(jsRound((c.px + d * rx) * CORNER_STEPS) / CORNER_STEPS);
      R.cornerY[size_t(r) * cols + col] = float(jsRound((c.py + d * ry) * CORNER_STEPS) / CORNER_STEPS);
    }
  }
  for (int y = top; y < H; y++) {
    const int r = (y - top) / BLOCK;
    const double fy = double((y - top) - BLOCK * r) / BLOCK;
    // The texture level comes from each row's exact depth, not from the rounded corners.
    const double d = H * c.zF / std::max(NEAR_ROW, y - c.hz + 0.5);
    const uint32_t* tex = R.MOONTEX.data() + size_t(groundLevel(d)) * TEXN;
    const float *ax = &R.cornerX[size_t(r) * cols], *bx = ax + cols;
    const float *ay = &R.cornerY[size_t(r) * cols], *by = ay + cols;
    uint32_t* row = R.SRC.data() + size_t(y) * W;
    // col + 1 < cols leaves every block a right-hand corner.
    for (int col = 0; col + 1 < cols; col++) {
      const double lx = ax[col] + (double(bx[col]) - ax[col]) * fy, ly = ay[col] + (double(by[col]) - ay[col]) * fy;
      const double rx = ax[col + 1] + (double(bx[col + 1]) - ax[col + 1]) * fy;
      const double ry = ay[col + 1] + (double(by[col + 1]) - ay[col + 1]) * fy;
      const int x0 = BLOCK * col, x1 = std::min(W, x0 + BLOCK);
      for (int x = x0; x < x1; x++) {
        const double fx = double(x - x0) / BLOCK;
        const double u = lx + (rx - lx) * fx, v = ly + (ry - ly) * fx;
        // u and v are in tiles, so times 64, masked to 63, repeats the 64x64 texture once per
        // tile.
        row[x] = tex[((int(v * 64) & 63) << 6) | (int(u * 64) & 63)];
      }
    }
  }
}

// A world point's depth along the view and its column on the screen.
void project(const Renderer& R, const Cam& c, double X, double Y, double& depth, double& sx) {
  // depth runs along the view; sx comes from the sideways offset over plane times depth, with
  // depth floored at MIN_DEPTH.
  depth = (X - c.px) * c.dirX + (Y - c.py) * c.dirY;
  sx = (R.RW / 2.0) * (1 + (-c.dirY * (X - c.px) + c.dirX * (Y - c.py)) / (c.plane * std::max(MIN_DEPTH, depth)));
}

// Casts one ray per column to the first cube within CUBE_STEPS cells. ZB keeps its perpendicular
// distance, or NO_HIT, for drawShapes to test against.
void drawCubes(Renderer& R, const Moon& m, const Cam& c) {
  const int W = R.RW, H = R.RH;
  const bool haveTex = !R.MISSTEX.empty() && m.g.size() == size_t(MOON_N) * MOON_N;
  for (int x = 0; x < W; x++) {
    R.ZB[size_t(x)] = float(NO_HIT);
    if (!haveTex) continue;
    const double cmx = 2 * (x + 0.5) / W - 1;
    const double rx = c.dirX + c.plX * cmx, ry = c.dirY + c.plY * cmx;
    GridRay ray(c.px, c.py, rx, ry);
    const int &cellX = ray.cellX, &cellY = ray.cellY, &side = ray.side;
    bool hit = false;
    for (int s = 0; s < CUBE_STEPS; s++) {
      ray.next();
      // The unsigned casts also catch negative cells; a ray leaving the grid ends the search.
      if (unsigned(cellX) >= unsigned(MOON_N) || unsigned(cellY) >= unsigned(MOON_N)) break;
      if (m.g[size_t(cellY) * MOON_N + cellX] == MC_CUBE) {
        hit = true;
        break;
      }
    }
    if (!hit) continue;
    const double perp = ray.perp();
    R.ZB[size_t(x)] = float(perp);

    // The face crossed, from corner a to corner b.
    double ax, ay, bx, by;
    // Side 0 crossed a vertical cell line, so the face lies at x = cellX, or at cellX + 1 when the
    // ray travels west.
    if (side == 0) {
      ax = bx = rx < 0 ? cellX + 1 : cellX;
      ay = cellY;
      by = cellY + 1;
    } else {
      ay = by = ry < 0 ? cellY + 1 : cellY;
      ax = cellX;
      bx = cellX + 1;
    }
    double da, sa, db, sb;
    project(R, c, ax, ay, da, sa);
    project(R, c, bx, by, db, sb);
    double height, u;
    // With both face ends ahead and more than a pixel apart, height and u are interpolated between
    // the snapped ends with no perspective correction; an edge-on or behind face falls back to
    // this column's own distance.
    if (da > EDGE_ON_DEPTH && db > EDGE_ON_DEPTH && std::fabs(sa - sb) > 1) {
      const double xa = snap(sa), xb = snap(sb), ha = snap(H / da), hb = snap(H / db);
      const double t = std::clamp((x - xa) / (xb != xa ? xb - xa : 1), 0.0, 1.0);
      height = ha + (hb - ha) * t;
      u = t;
    } else {
      height = snap(H / perp);
      const double along = side == 0 ? c.py + perp * ry : c.px + perp * rx;
      u = along - std::floor(along);
    }
    // The face's top sits height*zC above the horizon and spans height rows down from there.
    const double ys = snap(c.hz - height * c.zC), ye = ys + height;
    const int y0 = rowIndex(ys, H), y1 = rowIndex(ye, H);
    // X faces start at level 15 and Y faces at 12, one darker beyond 6 tiles and three beyond 12,
    // kept within MIN_LEVEL ... LVM.
    const int level =
        std::clamp((side == 0 ? X_FACE_LEVEL : Y_FACE_LEVEL) - (perp > 12 ? 3 : perp > 6 ? 1 : 0), MIN_LEVEL, LVM);
    const uint32_t* tex = R.MISSTEX.data() + size_t(level) * TEXN + (int(u * 64) & 63);
    for (int y = y0; y < y1; y++) R.SRC[size_t(y) * W + x] = tex[(int((y - ys) / height * 64) & 63) << 6];
  }
}

// Keeps the shapes between SHAPE_NEAR and SHAPE_FAR, draws them farthest first so nearer ones
// cover farther ones, and hides each column behind any nearer cube.
void drawShapes(Renderer& R, const Moon& m, const Cam& c) {
  const int W = R.RW, H = R.RH;
  const size_t n = m.objs.size();
  if (R.depth.size() < n) R.depth.resize(n);
  R.order.clear();
  for (size_t i = 0; i < n; i++) {
    const double d = (m.objs[i].x - c.px) * c.dirX + (m.objs[i].y - c.py) * c.dirY;
    R.depth[i] = d;
    if (d > SHAPE_NEAR && d <= SHAPE_FAR) R.order.push_back(int(i));
  }
  sortFarFirst(R);
  for (const int i : R.order) {
    const MoonShape& o = m.objs[size_t(i)];
    const Sprite& s = R.SPR[SP_M_PYR + std::clamp(o.shape, 0, SH_COUNT - 1)];
    if (s.data.empty()) continue;
    const double d = R.depth[size_t(i)];
    // Only floating shapes lift, bobbing BOB_LIFT around their height.
    const double lift = o.z != 0 ? o.z + BOB_LIFT * std::sin(BOB_RATE * m.t + o.bob) : 0;
    const double scale = H / d;
    const double hp = snap(o.s * scale), wp = snap(o.s * scale * s.w / s.h);
    if (hp < 2 || wp < 2) continue;
    const double sideways = -c.dirY * (o.x - c.px) + c.dirX * (o.y - c.py);
    const double sxc = snap((W / 2.0) * (1 + sideways / (c.plane * d)));
    // Ground at depth d lies scale*zF below the horizon; the lift raises the base from there.
    const double bottom = snap(c.hz + scale * c.zF - lift * scale);
    const double top = bottom - hp, left = sxc - wp / 2;
    // The spans cover the pixels whose range lies inside the shape, kept on the screen.
    const int x0 = rowIndex(std::ceil(left), W), x1 = rowIndex(std::floor(left + wp), W);
    const int ya = rowIndex(std::ceil(top), H), yb = rowIndex(std::floor(bottom), H);
    if (x0 >= x1 || ya >= yb) continue;
    const uint32_t* data = s.data.data() + size_t(shapeLevel(d)) * s.w * s.h;
    const double rowStep = s.h / hp;
    for (int x = x0; x < x1; x++) {
      // Negated so a NaN depth also skips the column.
      if (!(d < R.ZB[size_t(x)])) continue;
      const int tx = int((x + 0.5 - left) * s.w / wp);
      if (tx < 0 || tx >= s.w) continue;
      double rowPos = (ya + 0.5 - top) * s.h / hp;
      for (int y = ya; y < yb; y++, rowPos += rowStep) {
        const int ty = int(rowPos);
        if (ty >= s.h) break;
        const uint32_t texel = data[size_t(ty) * s.w + tx];
        // A zero texel is see-through.
        if (texel) R.SRC[size_t(y) * W + x] = texel;
      }
    }
  }
}
}  // namespace

// Rounds to the nearest multiple of SNAP.
double snap(double v) { return jsRound(v / SNAP) * SNAP; }

// The order matters: drawCubes fills ZB before drawShapes reads it. Every layer is painted into
// SRC, and the lens pass then carries SRC into FB.
void renderMoon(Renderer& R, const Moon& m, const View& v) {
  const int W = R.RW, H = R.RH;
  if (W == 0 || R.MCOLA.size() != size_t(W)) return;
  if (R.bbCols.size() < size_t(W)) R.bbCols.resize(size_t(W));
  const Cam c = stepped(R, v);
  drawSky(R, m, c);
  drawGround(R, c);
  drawCubes(R, m, c);
  drawShapes(R, m, c);
  lensPass(R.FB.data(), R.SRC.data(), R.FISH.data(), size_t(W) * H);
  R.TAGS.clear();
  R.frames++;
}

// Takes exactly SKYW*SKYH RGBA pixels, brightens red and blue by 1.25 and green by 1.2, caps each
// at 511, maps it through POST, and packs the pixel with red in the low byte.
bool loadSky(Renderer& R, const uint8_t* rgba, size_t bytes) {
  const size_t n = size_t(SKYW) * SKYH;
  if (!rgba || bytes != n * 4) return false;
  const uint8_t* POST = lightTables().POST;
  R.SKY.resize(n);
  for (size_t i = 0; i < n; i++) {
    const uint8_t* p = rgba + i * 4;
    uint32_t r = POST[int(std::min(511.0, 1.25 * p[0]))];
    const uint32_t g = POST[int(std::min(511.0, 1.2 * p[1]))];
    const uint32_t b = POST[int(std::min(511.0, 1.25 * p[2]))];
    if (r == 0) r = 1;
    R.SKY[i] = 0xFF000000u | (b << 16) | (g << 8) | r;
  }
  return true;
}

}  // namespace dm
