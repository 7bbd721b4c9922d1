// The renderer's state: light and row tables, frame buffers, baked textures, sprites and the frame's billboards.
#pragma once
#include <cstdint>
#include <vector>

#include "../core/fields.h"
#include "../core/tuning.h"
#include "scare.h"
#include "sprites.h"

namespace dm {

inline constexpr int DSTEP = 8;
inline constexpr int DMAX = 240;

struct Sprite {
  int w = 0, h = 0;
  std::vector<uint32_t> data;  // w * h * LV baked words, empty while not loaded
};

template <class V>
void fields(V& v, Sprite& s) {
  v("w", s.w, READ_ONLY), v("h", s.h, READ_ONLY), v("data", s.data);
}

// A name tag of the last frame, placed on the finished (lens-bent) frame in its pixels.
struct Tag {
  int player;  // the billboard's tag: an index into PLAYERS
  double x, y, d;
};

// One column's ray, as the row-by-row fill needs it.
struct ColumnSpan {
  double rx, ry;          // the ray's direction
  int ds, y0, y1, yc;     // wall top, first and past-last wall rows, first row that is not ceiling
  const uint16_t* tex;    // the wall texture's column in the walls' indexed set, or none for a black span
  int amb;
  int32_t step;           // texture rows per screen row, 16.16
  double flL;             // the flashlight's factor at the wall's distance
};

// The bounds of a group of neighbouring columns, so that a floor or ceiling row can take or pass most columns whole.
inline constexpr int GROUP = 16;
struct ColumnGroup {
  int16_t ceilLo, ceilHi, wallLo, wallHi;  // least and greatest ceiling end and wall end
};

// Baked textures as the frame reads them: each texel an index into the set's palette of distinct baked texels, and the
// palette one row of `stride` words per light level. A few kilobytes stand for the baked levels' megabytes, so the
// surfaces a frame draws are still in the cache at the next frame.
struct TexSet {
  std::vector<uint16_t> idx;  // TEXN per texture: walls column by column, floors and ceilings row by row
  std::vector<uint32_t> pal;  // LV rows of stride words
  uint32_t stride = 0;
};

struct Renderer {
  // Distance tables.
  float FLT[DMAX] = {};
  uint8_t AMB[DMAX] = {};
  float FOGK[DMAX] = {};
  double FOG_END = 0;
  // Row tables.
  std::vector<float> ROWD, ROWF;
  std::vector<uint8_t> ROWA;
  int KFOG = 1;
  // Frame state.
  int resIdx = 1;
  bool resAuto = true;
  int RW = 0, RH = 0;
  double winW = 0, winH = 0;
  std::vector<uint32_t> SRC, FB;
  std::vector<float> ZB;
  std::vector<ColumnSpan> spans;
  std::vector<int16_t> ceilEnd, wallEnd;  // per column: the first row below its ceiling, the first below its wall
  std::vector<ColumnGroup> groups;
  std::vector<uint32_t> tile;  // a group of columns of the frame, column by column
  std::vector<uint32_t> ceilOff, floorOff;  // each cell's ceiling and floor texture, as an offset into flatSet.idx
  std::vector<uint8_t> CONE;
  std::vector<uint8_t> CONE_COL;  // CONE's left half column by column, for the walls
  std::vector<uint32_t> FISH;
  double PLANE = 1;
  double SEEN_COS = 0.6819983600624985;  // cos 47 degrees until the first setRes
  double VIS_COS = 0.6018150231520483;   // cos 53 degrees
  // Baked surfaces.
  std::vector<uint32_t> WALLTEX[7];
  std::vector<uint32_t> WALLX, DOORX, FLOORS, CEILS, MOONTEX, MISSTEX;
  TexSet wallSet, flatSet;  // the school's surfaces indexed from the above
  // The Farlands: the sky panorama, each column's angle from the view direction, and the ground's corner grids.
  std::vector<uint32_t> SKY;
  std::vector<float> MCOLA, cornerX, cornerY;
  Sprite SPR[SP_COUNT];
  Picture SCARE[SC_COUNT];  // the jumpscare pictures, as decoded
  // This frame's billboards: their depths (parallel to the view's list), the drawn ones far first, name tags.
  std::vector<double> depth;
  std::vector<int> order;
  std::vector<int32_t> bbCols;  // a billboard's texture column per screen column
  std::vector<Tag> TAGS;
  // The nausea pass's row offsets and colour cache.
  std::vector<int16_t> nauseaOff;
  std::vector<uint32_t> nauseaKey, nauseaVal;
  uint32_t frames = 0;  // frames drawn so far
};

inline bool loaded(const Sprite& s) { return !s.data.empty(); }

template <class V>
void fields(V& v, Renderer& R) {
  v("FLT", R.FLT), v("AMB", R.AMB), v("FOGK", R.FOGK), v("FOG_END", R.FOG_END, READ_ONLY);
  v("ROWD", R.ROWD), v("ROWF", R.ROWF), v("ROWA", R.ROWA), v("KFOG", R.KFOG, READ_ONLY);
  v("resIdx", R.resIdx, READ_ONLY), v("resAuto", R.resAuto), v("RW", R.RW, READ_ONLY), v("RH", R.RH, READ_ONLY);
  v("SRC", R.SRC), v("FB", R.FB), v("ZB", R.ZB), v("CONE", R.CONE), v("FISH", R.FISH);
  v("MOONTEX", R.MOONTEX), v("MISSTEX", R.MISSTEX), v("SKY", R.SKY), v("MCOLA", R.MCOLA);
  v("PLANE", R.PLANE, READ_ONLY), v("SEEN_COS", R.SEEN_COS, READ_ONLY), v("VIS_COS", R.VIS_COS, READ_ONLY);
  v.keyed("SPR", R.SPR, [](int s) { return SPRITES[s].name; }, [](const Sprite& s) { return loaded(s); });
  v.keyed("SCARE", R.SCARE, [](int s) { return SCARE_NAMES[s]; }, [](const Picture& p) { return loaded(p); });
}

}  // namespace dm
