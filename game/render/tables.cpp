// Light curve, posterize, baking, distance and row tables, and the per-resolution frame tables.
#include "tables.h"

#include <cmath>

#include "../core/rng.h"

namespace dm {

namespace {
constexpr double PI = 3.141592653589793;
constexpr double LIGHT_TOP = 1.4, LIGHT_GAMMA = 1.4;
constexpr double BAND_GAMMA = 1.5;
constexpr double GREEN_K = 0.95, BLUE_K = 0.84;  // the warm cast of every baked colour
constexpr double FOG_CLEAR = 1.5;                // the fog is clear up to this distance
constexpr double FLASH_REACH = 4.5, FLASH_BOOST = 1.15;
constexpr double CONE_IN = 0.36, CONE_OUT = 1.26, CONE_SPILL = 0.07;
constexpr double ASPECT_MIN = 4.0 / 3.0, ASPECT_MAX = 2.4;
constexpr int UNFISH_ROUNDS = 5;

LightTables makeLightTables() {
  LightTables t{};
  for (int l = 0; l < LV; l++) t.LIGHT[l] = float(LIGHT_TOP * std::pow(l / double(LVM), LIGHT_GAMMA));
  for (int i = 0; i < BANDS; i++) t.BAND[i] = uint8_t(std::floor(255 * std::pow(i / 5.0, BAND_GAMMA) + 0.5));
  for (int v = 0; v < 512; v++) {
    const int c = v < 255 ? v : 255;
    int best = 0;
    for (int i = 1; i < BANDS; i++)
      if (std::abs(t.BAND[i] - c) < std::abs(t.BAND[best] - c)) best = i;  // a tie keeps the lower band
    t.POST[v] = t.BAND[best];
  }
  return t;
}
}  // namespace

double jsRound(double v) { return std::floor(v + 0.5); }

const LightTables& lightTables() {
  static const LightTables t = makeLightTables();
  return t;
}

namespace {
// The baked channels of every byte value under every light, each already in its place in the pixel word: LV levels,
// then the glow's factor of 1 as entry LV.
struct BakeTables {
  uint32_t red[256][LV + 1], green[256][LV + 1], blue[256][LV + 1];
};

const BakeTables& bakeTables() {
  static const BakeTables t = [] {
    const LightTables& T = lightTables();
    BakeTables b{};
    for (int l = 0; l <= LV; l++) {
      const double k = l < LV ? double(T.LIGHT[l]) : 1.0;
      for (int v = 0; v < 256; v++) {
        const double lit = v * k;
        const uint8_t post = T.POST[int(lit < 511 ? lit : 511)];
        b.red[v][l] = post;
        b.green[v][l] = uint32_t(uint8_t(post * GREEN_K)) << 8;
        b.blue[v][l] = uint32_t(uint8_t(post * BLUE_K)) << 16;
      }
    }
    return b;
  }();
  return t;
}

// A pixel word from its channels; black becomes red 1, since a word of 0 is a sprite's transparency.
inline uint32_t word(uint32_t channels) { return 0xFF000000u | (channels ? channels : 1u); }
}  // namespace

std::vector<uint32_t> bake(const uint8_t* rgba, int n, int glowSum) {
  const LightTables& T = lightTables();
  const BakeTables& B = bakeTables();
  // A glowing pixel takes the factor max(LIGHT[l], 1): entry LV while the level is not brighter than that.
  int glow[LV];
  for (int l = 0; l < LV; l++) glow[l] = T.LIGHT[l] > 1.0f ? l : LV;
  std::vector<uint32_t> out(size_t(n) * LV, 0);
  // Pixel by pixel, so that a transparent one is passed once and an opaque one read once for all its levels.
  for (int i = 0; i < n; i++) {
    const uint8_t* p = rgba + size_t(i) * 4;
    if (p[3] < 128) continue;
    const int r = p[0], g = p[1], b = p[2];
    const uint32_t *red = B.red[r], *green = B.green[g], *blue = B.blue[b];
    uint32_t* dst = out.data() + i;
    if (glowSum && r + g + b > glowSum) {
      for (int l = 0; l < LV; l++, dst += n) {
        const int k = glow[l];
        *dst = word(red[k] | green[k] | blue[k]);
      }
    } else {
      for (int l = 0; l < LV; l++, dst += n) *dst = word(red[l] | green[l] | blue[l]);
    }
  }
  return out;
}

void buildLight(Renderer& R, double fogEnd) {
  for (int i = 0; i < DMAX; i++) {
    const double d = i / double(DSTEP);
    double fog = 1;
    if (fogEnd > 0) {
      const double k = clamp((fogEnd - d) / (fogEnd - FOG_CLEAR), 0.0, 1.0);
      fog = k * k * (3 - 2 * k);
    }
    R.FOGK[i] = float(fog);
    const double q = d / FLASH_REACH;
    const double s = FLASH_BOOST / (1 + q * q);
    R.FLT[i] = float(255 * (s < 1 ? s : 1) * fog);
    const double base = d < 1 ? 7 : d < 2 ? 6 : d < 3 ? 5 : d < 4.5 ? 4 : 2;
    R.AMB[i] = uint8_t(jsRound(base * fog));
  }
  R.FOG_END = fogEnd;
}

void buildRows(Renderer& R) {
  const int n = 2 * R.RH + 4;
  R.ROWD.assign(n, 0.0f);
  R.ROWF.assign(n, 0.0f);
  R.ROWA.assign(n, 0);
  for (int k = 1; k < n; k++) {
    const double d = 0.5 * R.RH / k;
    const int di = int(d * DSTEP) < DMAX - 1 ? int(d * DSTEP) : DMAX - 1;
    R.ROWD[k] = float(double(R.RH) / k);
    R.ROWF[k] = R.FLT[di];
    R.ROWA[k] = R.AMB[di];
  }
  R.ROWD[0] = R.ROWD[1];
  R.ROWF[0] = R.ROWF[1];
  R.ROWA[0] = R.ROWA[1];
  R.KFOG = 1;
  if (R.FOG_END > 0)
    while (R.KFOG < n - 1 && R.ROWA[R.KFOG] == 0 && R.ROWF[R.KFOG] == 0) R.KFOG++;
}

double viewAspect(const Renderer& R) {
  const double a = (R.winW > 0 && R.winH > 0) ? R.winW / R.winH : 16.0 / 9.0;
  return clamp(a, ASPECT_MIN, ASPECT_MAX);
}

void setRes(Renderer& R, int idx) {
  R.resIdx = clamp(idx, 0, 3);
  R.RH = RES[R.resIdx];
  R.RW = int(jsRound(R.RH * viewAspect(R) / 2)) * 2;
  const int W = R.RW, H = R.RH;
  const size_t n = size_t(W) * H;
  R.FB.assign(n, 0xFF000000u);
  R.SRC.assign(n, 0xFF000000u);
  R.ZB.assign(W, 0.0f);
  R.PLANE = 0.5 * W / H;
  R.MCOLA.resize(size_t(W));
  for (int x = 0; x < W; x++) R.MCOLA[size_t(x)] = float(std::atan((2 * (x + 0.5) / W - 1) * R.PLANE));
  const double half = std::atan(R.PLANE);
  R.SEEN_COS = std::cos(half + 5 * PI / 180);
  R.VIS_COS = std::cos(half + 11 * PI / 180);

  const double hw = W / 2.0, hh = H / 2.0;
  // The cone is worked out for one quarter and mirrored: the pixel mirrored across the middle has exactly the
  // negated offsets, so the same value.
  R.CONE.assign(n, 0);
  for (int y = 0; y < (H + 1) / 2; y++)
    for (int x = 0; x < (W + 1) / 2; x++) {
      const double dx = (x + 0.5 - hw) / hh, dy = (y + 0.5 - hh) / hh;
      double k = clamp((CONE_OUT - std::sqrt(dx * dx + dy * dy)) / (CONE_OUT - CONE_IN), 0.0, 1.0);
      k = k * k * (3 - 2 * k);
      const uint8_t c = uint8_t(255 * (CONE_SPILL + (1 - CONE_SPILL) * k));
      const size_t top = size_t(y) * W, bottom = size_t(H - 1 - y) * W;
      R.CONE[top + x] = R.CONE[top + (W - 1 - x)] = R.CONE[bottom + x] = R.CONE[bottom + (W - 1 - x)] = c;
    }
  R.CONE_COL.resize(size_t((W + 1) / 2) * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < (W + 1) / 2; x++) R.CONE_COL[size_t(x) * H + y] = R.CONE[size_t(y) * W + x];

  const double rmax2 = 1 + (double(H) / W) * (double(H) / W);
  R.FISH.assign(n, 0);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const double u = (x + 0.5 - hw) / hw, v = (y + 0.5 - hh) / hw;
      const double s = (1 + FISHEYE * (u * u + v * v)) / (1 + FISHEYE * rmax2);
      const int sx = clamp(int(hw + u * s * hw), 0, W - 1);
      const int sy = clamp(int(hh + v * s * hw), 0, H - 1);
      R.FISH[size_t(y) * W + x] = uint32_t(sy * W + sx);
    }
  buildRows(R);
}

void unFish(const Renderer& R, double X, double Y, double& outX, double& outY) {
  const double hw = R.RW / 2.0, hh = R.RH / 2.0;
  const double rmax2 = 1 + (double(R.RH) / R.RW) * (double(R.RH) / R.RW);
  const double us = (X - hw) / hw, vs = (Y - hh) / hw;
  double u = us, v = vs;
  for (int i = 0; i < UNFISH_ROUNDS; i++) {
    const double s = (1 + FISHEYE * (u * u + v * v)) / (1 + FISHEYE * rmax2);
    u = us / s;
    v = vs / s;
  }
  outX = hw + u * hw;
  outY = hh + v * hw;
}

}  // namespace dm
