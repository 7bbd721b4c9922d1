// The procedural surface textures, painted from the seeded generator in a fixed order, and their assembly.
#include "textures.h"

#include <cmath>
#include <vector>

#include "../core/rng.h"
#include "tables.h"

namespace dm {

namespace {
// Glow thresholds on r + g + b: the shut sign's red lamp (235 + 40 + 34 = 309) stays under 600, so
// only its white glyphs (765) ignore darkness, while the open sign's green lamp (365) passes 330
// and glows whole.
constexpr int EXIT_SHUT_GLOW = 600, EXIT_OPEN_GLOW = 330;

// One draw of uniform noise of width a centred on 0.
double N(Rnd& G, double a) { return (rnd(G) - 0.5) * a; }

// Clamps to 0..255 before rounding, so noise that pushes a channel out of range saturates instead
// of wrapping.
uint8_t store(double v) {
  v = v < 0 ? 0 : (v > 255 ? 255 : v);
  return uint8_t(std::nearbyint(v));  // ties go to the even integer
}

// Truncates toward zero and keeps the low six bits, so negative coordinates wrap too: -1 becomes
// 63 and -0.5 becomes 0.
int wrap(double v) { return int(std::trunc(v)) & 63; }

// Courses are 8 rows tall and bricks 16 wide, with every odd course shifted 8 pixels; the brick
// tones are all drawn from G before any pixel.
void brickInto(Rnd& G, Texture& t) {
  double T[40];
  for (double& v : T) v = N(G, 46);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // For example x 60, y 9 is course 1, shifted to xx 4, so lx 4 and brick 4.
      const int row = y / 8, ly = y % 8, offset = row % 2 ? 8 : 0;
      const int xx = (x + offset) % 64, lx = xx % 16, brick = row * 4 + xx / 16;
      // Mortar is a course's last row and each brick's last column; it takes one noise draw and
      // skips the brick's draw, which fixes how many draws G gives up.
      if (ly == 7 || lx == 15) {
        const double n = N(G, 18);
        px(t, x, y, 98 + n, 92 + n, 84 + n);
        continue;
      }
      // The brick's shared tone plus pixel noise, lit on its top row and left column and shaded on
      // its bottom row and right column.
      double v = T[brick] + N(G, 22);
      if (ly == 0) v += 16;
      if (ly == 6) v -= 20;
      if (lx == 0) v += 8;
      if (lx == 14) v -= 12;
      px(t, x, y, 150 + v, 60 + v * 0.5, 44 + v * 0.4);
    }
}

// The 5 x 7 glyphs of the EXIT sign, top row first.
constexpr const char* GLYPHS[4][7] = {
    {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},
    {"10001", "10001", "01010", "00100", "01010", "10001", "10001"},
    {"11111", "00100", "00100", "00100", "00100", "00100", "11111"},
    {"11111", "00100", "00100", "00100", "00100", "00100", "00100"},
};
}  // namespace

// Texels are 64 by 64 RGBA, row by row; coordinates wrap, so strokes past an edge reappear on the
// other side, and alpha is always set opaque.
void px(Texture& t, double x, double y, double r, double g, double b) {
  uint8_t* p = t.data() + (size_t(wrap(y)) * 64 + size_t(wrap(x))) * 4;
  p[0] = store(r);
  p[1] = store(g);
  p[2] = store(b);
  p[3] = 255;
}

// Bounds are inclusive; a noise of 0 takes no draws from G, otherwise one draw per pixel shared by
// the three channels.
void rect(Rnd& G, Texture& t, int x0, int y0, int x1, int y1, double r, double g, double b, double noise) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const double n = noise != 0 ? N(G, noise) : 0;
      px(t, x, y, r + n, g + n, b + n);
    }
}

Texture texBrick(Rnd& G) {
  Texture t{};
  brickInto(G, t);
  return t;
}

// A 32-pixel checker with one-pixel lines at multiples of 32; every pixel then takes a second
// draw, and 3% of them are overwritten with a dark speck.
Texture texHallFloor(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const int a = (x / 32 + y / 32) % 2;
      const double n = N(G, 14);
      if (x % 32 == 0 || y % 32 == 0)
        px(t, x, y, 58 + n, 60 + n, 56 + n);
      else if (a == 1)
        px(t, x, y, 138 + n, 138 + n, 122 + n);
      else
        px(t, x, y, 96 + n, 106 + n, 100 + n);
      if (rnd(G) < 0.03) px(t, x, y, 70, 72, 66);
    }
  return t;
}

// Eight planks 8 pixels wide, each with its own tone and a sine grain shifted by 13 per plank; the
// end lines fall where (y + 21p) % 64 is 0, so plank 0 ends at row 0 and plank 1 at row 43.
Texture texWoodFloor(Rnd& G) {
  Texture t{};
  double P[8];
  for (double& v : P) v = N(G, 34);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const int p = x / 8;
      const double n = N(G, 12) + P[p] + 5 * std::sin((y + 13 * p) * 0.35);
      if (x % 8 == 0 || (y + 21 * p) % 64 == 0)
        px(t, x, y, 60, 40, 24);
      else
        px(t, x, y, 132 + n, 88 + 0.8 * n, 50 + 0.5 * n);
    }
  return t;
}

// Lines two pixels wide every 32; only pixels off the lines take the extra draw, 7% of them
// becoming specks.
Texture texCeiling(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double n = N(G, 10);
      if (x % 32 < 2 || y % 32 < 2)
        px(t, x, y, 92 + n, 90 + n, 84 + n);
      else if (rnd(G) < 0.07)
        px(t, x, y, 116, 114, 104);
      else
        px(t, x, y, 176 + n, 174 + n, 160 + n);
    }
  return t;
}

// A sine grain across x, then rectangles painted in order, each over the ones before, so moving
// one changes what shows and shifts G's draws for all later textures.
Texture texDoor(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double n = N(G, 10) + 6 * std::sin(1.9 * x);
      px(t, x, y, 150 + n, 106 + 0.8 * n, 58 + 0.5 * n);
    }
  rect(G, t, 0, 0, 63, 2, 72, 48, 26, 8);
  rect(G, t, 0, 0, 2, 63, 72, 48, 26, 8);
  rect(G, t, 61, 0, 63, 63, 72, 48, 26, 8);
  rect(G, t, 17, 8, 46, 28, 66, 44, 24, 6);
  rect(G, t, 19, 10, 44, 26, 34, 50, 70, 6);
  // Two parallel strokes, 5 pixels apart, each rising one row per column for 14 steps.
  for (int i = 0; i <= 13; i++) {
    px(t, 22 + i, 24 - i, 90, 112, 134);
    px(t, 27 + i, 24 - i, 62, 82, 104);
  }
  rect(G, t, 8, 34, 55, 35, 110, 76, 40, 6);
  rect(G, t, 8, 49, 55, 50, 110, 76, 40, 6);
  rect(G, t, 3, 54, 60, 61, 124, 126, 124, 10);
  rect(G, t, 50, 38, 55, 41, 214, 184, 84, 8);
  rect(G, t, 52, 42, 53, 44, 150, 126, 56, 4);
  return t;
}

// Four bands by row: 0 to 29 a striped, patterned band; 30 to 33 a rail, light on top and dark
// below; 34 to 58 panels 16 by 25 with a one-pixel border and bevel; 59 to 63 a dark foot.
Texture texPanelWall(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double n = N(G, 10);
      if (y < 30) {
        const double stripe = (x / 8) % 2 ? 8 : 0;
        // Diamonds centred at x 4, 20, 36, 52 and y 5, 21: inside distance 4 they are brightened,
        // on distance 4 outlined darker.
        const int dx = std::abs((x + 4) % 16 - 8), dy = std::abs((y + 3) % 16 - 8);
        const double motif = dx + dy < 4 ? 14 : (dx + dy == 4 ? -10 : 0);
        px(t, x, y, 70 + stripe + motif + n, 102 + stripe + motif + n, 84 + 0.6 * stripe + 0.7 * motif + n);
      } else if (y <= 33) {
        const double k = y == 30 ? 40 : (y == 33 ? -18 : 12);
        px(t, x, y, 92 + k + n, 58 + 0.7 * k + n, 34 + 0.4 * k + n);
      } else if (y >= 59) {
        px(t, x, y, 44 + n, 28 + n, 18 + n);
      } else {
        const int lx = x % 16, ly = y - 34;
        if (lx == 0 || lx == 15 || ly == 0 || ly == 24) {
          px(t, x, y, 50 + n, 31 + n, 18 + n);
        } else {
          const double bevel = (lx == 1 || ly == 1) ? 22 : ((lx == 14 || ly == 23) ? -20 : 0);
          const double grain = 6 * std::sin(0.7 * x + 0.12 * y + 2.1 * (x / 16));
          px(t, x, y, 104 + bevel + grain + n, 64 + 0.7 * bevel + 0.7 * grain + n,
             36 + 0.4 * bevel + 0.4 * grain + n);
        }
      }
    }
  return t;
}

// From the Manhattan distance to each 16-pixel cell's centre: a ring at 6 and 7, a centre at under
// 2, diagonal lines where x + y or x - y is a multiple of 32, the base colour elsewhere.
Texture texCarpet(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double n = N(G, 22);
      const int d = std::abs(x % 16 - 8) + std::abs(y % 16 - 8);
      if (d == 6 || d == 7)
        px(t, x, y, 150 + n, 112 + n, 52 + 0.5 * n);
      else if (d < 2)
        px(t, x, y, 132 + n, 98 + n, 46 + 0.5 * n);
      else if (((x + y) & 31) == 0 || ((x - y) & 31) == 0)
        px(t, x, y, 70 + n, 18 + 0.4 * n, 22 + 0.4 * n);
      else
        px(t, x, y, 104 + n, 28 + 0.4 * n, 34 + 0.4 * n);
    }
  return t;
}

// Inside the block at x 34 to 61, y 5 to 26, lines fall every 7 columns and on its top and bottom
// rows; only pixels off the grid and outside the block take the speck draw, 12% of them becoming
// specks.
Texture texTileCeiling(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double n = N(G, 8);
      if (x % 32 < 2 || y % 32 < 2)
        px(t, x, y, 128 + n, 130 + n, 134 + n);
      else if (x >= 34 && x <= 61 && y >= 5 && y <= 26) {
        if ((x - 34) % 7 == 0 || y == 5 || y == 26)
          px(t, x, y, 150 + n, 152 + n, 156 + n);
        else
          px(t, x, y, 206 + n, 210 + n, 196 + n);
      } else if (rnd(G) < 0.12)
        px(t, x, y, 132, 128, 116);
      else
        px(t, x, y, 196 + n, 190 + n, 172 + n);
    }
  return t;
}

Texture texMetalDoor(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // The left half is 2 lighter and the right half 2 darker, on top of each pixel's noise.
      const double n = N(G, 8) + (x < 32 ? 2 : -2);
      px(t, x, y, 104 + n, 114 + n, 122 + n);
    }
  rect(G, t, 0, 0, 63, 2, 52, 56, 62, 4);
  rect(G, t, 0, 0, 2, 63, 52, 56, 62, 4);
  rect(G, t, 61, 0, 63, 63, 52, 56, 62, 4);
  rect(G, t, 6, 6, 57, 7, 134, 144, 152, 4);
  rect(G, t, 6, 6, 7, 52, 134, 144, 152, 4);
  rect(G, t, 23, 9, 34, 33, 58, 64, 70, 4);
  rect(G, t, 25, 11, 32, 31, 40, 62, 76, 6);
  // Bars every 4 rows from 11 to 31, then two upright bars at columns 25 and 29; all take noise 0,
  // so no draws.
  for (int y = 11; y <= 31; y += 4) rect(G, t, 25, y, 32, y, 96, 112, 120, 0);
  rect(G, t, 25, 11, 25, 31, 96, 112, 120, 0);
  rect(G, t, 29, 11, 29, 31, 96, 112, 120, 0);
  rect(G, t, 6, 38, 57, 41, 186, 190, 194, 6);
  rect(G, t, 6, 42, 57, 42, 70, 74, 80, 2);
  rect(G, t, 3, 56, 60, 61, 76, 80, 86, 6);
  rect(G, t, 44, 15, 54, 19, 214, 202, 120, 6);
  rect(G, t, 45, 16, 53, 18, 60, 56, 40, 0);
  return t;
}

// The shut and open signs share every step and differ only in colours, so both take the same
// number of draws from G.
Texture texExit(Rnd& G, bool open) {
  Texture t{};
  brickInto(G, t);
  rect(G, t, 8, 15, 55, 63, 46, 46, 48, 6);
  const double lr = open ? 150 : 118, lg = open ? 176 : 122, lb = open ? 150 : 128;
  rect(G, t, 10, 17, 31, 63, lr, lg, lb, 10);
  rect(G, t, 33, 17, 53, 63, lr, lg, lb, 10);
  rect(G, t, 13, 21, 28, 34, 40, 58, 80, 6);
  rect(G, t, 36, 21, 50, 34, 40, 58, 80, 6);
  rect(G, t, 12, 42, 29, 44, 60, 60, 62, 4);
  rect(G, t, 35, 42, 51, 44, 60, 60, 62, 4);
  // The dark surround spans x 17 to 46, rows 2 to 12; the glyphs, 6 columns apart from x 20, fill
  // x 20 to 43 and rows 4 to 10, inside the lamp.
  rect(G, t, 17, 2, 46, 12, 20, 20, 20, 0);
  if (open)
    rect(G, t, 18, 3, 45, 11, 40, 235, 90, 0);
  else
    rect(G, t, 18, 3, 45, 11, 235, 40, 34, 0);
  for (int n = 0; n < 4; n++)
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++)
        if (GLYPHS[n][row][col] == '1') px(t, 20 + 6 * n + col, 4 + row, 255, 255, 255);
  return t;
}

Texture texBoard(Rnd& G) {
  Texture t{};
  brickInto(G, t);
  rect(G, t, 3, 15, 60, 47, 112, 78, 40, 8);
  rect(G, t, 5, 17, 58, 45, 34, 72, 54, 8);
  // Five strokes on rows 21 to 41: each starts at x 9 to 43 and runs 8 to 34 pixels, so it can
  // wrap past column 63; 82% of its pixels are drawn, waving by 1.2 rows.
  for (int s = 0; s < 5; s++) {
    const double x = 9 + 34 * rnd(G);
    const double L = 8 + 26 * rnd(G);
    const int y = 21 + 5 * s;
    for (int k = 0; k < L; k++)
      if (rnd(G) < 0.82) px(t, x + k, y + 1.2 * std::sin(0.9 * k), 206, 210, 200);
  }
  rect(G, t, 3, 48, 60, 49, 150, 110, 60, 6);
  return t;
}

Texture texLocker(Rnd& G) {
  Texture t{};
  rect(G, t, 0, 0, 63, 63, 30, 34, 40, 4);
  // Three lockers 20 wide at x 1, 22 and 43, each with a light left edge, a dark right edge, four
  // bars near the top, a light block at rows 30 to 35 and three bars near the bottom.
  for (int k = 0; k < 3; k++) {
    const int x0 = 21 * k + 1;
    rect(G, t, x0, 2, x0 + 19, 59, 70, 98, 124, 9);
    rect(G, t, x0, 2, x0, 59, 96, 124, 148, 4);
    rect(G, t, x0 + 19, 2, x0 + 19, 59, 44, 62, 82, 4);
    for (int v = 0; v < 4; v++) rect(G, t, x0 + 4, 7 + 3 * v, x0 + 15, 7 + 3 * v, 34, 48, 64, 0);
    rect(G, t, x0 + 14, 30, x0 + 16, 35, 206, 206, 196, 6);
    for (int v = 0; v < 3; v++) rect(G, t, x0 + 4, 48 + 3 * v, x0 + 15, 48 + 3 * v, 34, 48, 64, 0);
  }
  rect(G, t, 0, 60, 63, 63, 22, 22, 24, 4);
  return t;
}

Texture texMoon(Rnd& G) {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double n = N(G, 26);
      px(t, x, y, 120 + n, 120 + n, 124 + n);
    }
  // Seven craters of radius 2 to 9 over a window of ±10 pixels: inside the radius the upper half
  // darkens by up to 34 and the lower by up to 14, a rim to 1.25 radii brightens by 22, and
  // overlaps add.
  for (int c = 0; c < 7; c++) {
    const double cx = 64 * rnd(G), cy = 64 * rnd(G), r = 2 + 7 * rnd(G);
    for (int yo = -10; yo <= 10; yo++)
      for (int xo = -10; xo <= 10; xo++) {
        const double d = std::sqrt(double(xo * xo + yo * yo)) / r;
        if (d > 1.25) continue;
        const double add = d < 1 ? (yo < 0 ? -34 : -14) * (1 - 0.5 * d) : 22;
        uint8_t* p = t.data() + (size_t(wrap(cy + yo)) * 64 + size_t(wrap(cx + xo))) * 4;
        for (int ch = 0; ch < 3; ch++) p[ch] = store(p[ch] + add);
      }
  }
  return t;
}

// A 16-pixel checker drawn without G, so it does not shift the generator's sequence.
Texture texMissing() {
  Texture t{};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      if ((x / 16 + y / 16) % 2)
        px(t, x, y, 248, 0, 248);
      else
        px(t, x, y, 4, 4, 4);
    }
  return t;
}

namespace {
// Every texel's words for level 0 come first, then level 1 and so on: texel i at level l is word l
// * TEXN + i.
std::vector<uint32_t> baked(const Texture& t, int glow = 0) { return bake(t.data(), TEXN, glow); }

// The set must already hold the slot's LV * TEXN words; bootTextures sizes FLOORS and CEILS first.
void bakeInto(std::vector<uint32_t>& set, int slot, const Texture& t) {
  const std::vector<uint32_t> b = baked(t);
  std::copy(b.begin(), b.end(), set.begin() + size_t(slot) * LV * TEXN);
}
}  // namespace

// Each texture draws from G in this order, so reordering or adding a call changes every texture
// after it; indexing runs last, because it reads every baked set.
void bootTextures(Renderer& R, Rnd& G) {
  R.WALLTEX[1] = baked(texBrick(G));
  R.WALLTEX[2] = baked(texDoor(G));
  R.WALLTEX[3] = baked(texExit(G, false), EXIT_SHUT_GLOW);
  R.WALLTEX[4] = baked(texBoard(G));
  R.WALLTEX[5] = baked(texLocker(G));
  R.WALLTEX[6] = baked(texExit(G, true), EXIT_OPEN_GLOW);
  R.WALLX = baked(texPanelWall(G));
  R.DOORX = baked(texMetalDoor(G));
  R.FLOORS.assign(size_t(FLOOR_TEXTURES) * LV * TEXN, 0);
  bakeInto(R.FLOORS, 0, texHallFloor(G));
  bakeInto(R.FLOORS, 1, texWoodFloor(G));
  bakeInto(R.FLOORS, 2, texCarpet(G));
  R.CEILS.assign(size_t(CEIL_TEXTURES) * LV * TEXN, 0);
  bakeInto(R.CEILS, 0, texCeiling(G));
  bakeInto(R.CEILS, 1, texTileCeiling(G));
  indexTextures(R);
}

namespace {
static_assert(WALL_TEXTURES * TEXN <= 65536 && (FLOOR_TEXTURES + CEIL_TEXTURES) * TEXN <= 65536,
              "every texel of a set may be distinct, and an index is 16 bits");

// A set's palette entry for every distinct column of levels (a texel's baked word at each level) among the given
// textures, found by a hash of the column and confirmed word by word.
void indexSet(TexSet& set, const std::vector<const uint32_t*>& textures, bool byColumn) {
  // One hash per texel over its LV words, in the manner of FNV-1a but a whole word at a time,
  // level by level across all texels.
  const size_t n = textures.size() * TEXN;
  std::vector<uint32_t> hash(n, 2166136261u);
  size_t t0 = 0;
  for (const uint32_t* tex : textures) {
    for (int lv = 0; lv < LV; lv++)
      for (int i = 0; i < TEXN; i++) hash[t0 + i] = (hash[t0 + i] ^ tex[lv * TEXN + i]) * 16777619u;
    t0 += TEXN;
  }
  // A power of two at least 2n keeps the table at most half full and lets the mask wrap the linear
  // probe.
  size_t slots = 1;
  while (slots < 2 * n) slots *= 2;
  std::vector<int32_t> table(slots, -1);
  std::vector<const uint32_t*> first;  // each palette entry's first texel, at level 0
  set.idx.assign(n, 0);
  t0 = 0;
  for (const uint32_t* tex : textures) {
    for (int i = 0; i < TEXN; i++) {
      const uint32_t* col = tex + i;
      const uint32_t h = hash[t0 + i];
      size_t s = h & (slots - 1);
      int32_t id = -1;
      for (; table[s] >= 0; s = (s + 1) & (slots - 1)) {
        const uint32_t* other = first[size_t(table[s])];
        bool same = true;
        for (int lv = 0; lv < LV && same; lv++) same = col[lv * TEXN] == other[lv * TEXN];
        if (same) {
          id = table[s];
          break;
        }
      }
      // A new entry takes the empty slot where the probe stopped.
      if (id < 0) {
        id = int32_t(first.size());
        first.push_back(col);
        table[s] = id;
      }
      // Walls are transposed so that a column is contiguous: texel 2 (row 0, column 2) goes to
      // 128, and texel 65 stays at 65.
      const int at = byColumn ? (i & 63) * 64 + (i >> 6) : i;
      set.idx[t0 + size_t(at)] = uint16_t(id);
    }
    t0 += TEXN;
  }
  // The palette is level-major: entry k at level lv is pal[lv * stride + k].
  set.stride = uint32_t(first.size());
  set.pal.resize(size_t(LV) * set.stride);
  for (int lv = 0; lv < LV; lv++)
    for (size_t k = 0; k < first.size(); k++) set.pal[lv * set.stride + k] = first[k][lv * TEXN];
}
}  // namespace

// A texture's offset into idx is its position times TEXN: walls as listed, flats ceilings first,
// so floor k starts at (CEIL_TEXTURES + k) * TEXN.
void indexTextures(Renderer& R) {
  indexSet(R.wallSet, {R.WALLTEX[1].data(), R.WALLTEX[2].data(), R.WALLTEX[3].data(), R.WALLTEX[4].data(),
                       R.WALLTEX[5].data(), R.WALLTEX[6].data(), R.WALLX.data(), R.DOORX.data()}, true);
  std::vector<const uint32_t*> flats;
  for (int k = 0; k < CEIL_TEXTURES; k++) flats.push_back(R.CEILS.data() + size_t(k) * LV * TEXN);
  for (int k = 0; k < FLOOR_TEXTURES; k++) flats.push_back(R.FLOORS.data() + size_t(k) * LV * TEXN);
  indexSet(R.flatSet, flats, false);
}

void moonTextures(Renderer& R, Rnd& G) {
  // Bakes only on the first call, so later calls take no draws from G.
  if (!R.MOONTEX.empty()) return;
  R.MOONTEX = baked(texMoon(G));
  // With glow 1 every texel's sum is above it (magenta 496, near-black 12), so the whole checker
  // ignores darkness.
  R.MISSTEX = baked(texMissing(), 1);
}

}  // namespace dm
