// The renderer's state: light and row tables, frame buffers, baked textures, sprites and billboards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../core/tuning.h"

namespace dm {

inline constexpr int DSTEP = 8;
inline constexpr int DMAX = 240;

enum SpriteId : int {
  SP_ENTA, SP_ENTB, SP_ENTC, SP_RUST, SP_PHONE, SP_COIL, SP_DRINK, SP_EIS, SP_SMILER, SP_SMILER2, SP_DOG,
  SP_PLAYER, SP_SAMSUNG, SP_M_PYR, SP_M_BALL, SP_M_RING, SP_M_CYL, SP_M_CONE, SP_M_CUBE, SP_COUNT
};
inline constexpr const char* SPRITE_NAMES[SP_COUNT] = {
    "entA", "entB", "entC", "rust", "phone", "coil", "drink", "eis", "smiler", "smiler2", "dog",
    "player", "samsung", "m_pyr", "m_ball", "m_ring", "m_cyl", "m_cone", "m_cube"};
// The sprite of each item type, in item-type order.
inline constexpr int ITEM_SPRITE[IT_COUNT] = {SP_PHONE, SP_COIL, SP_DRINK, SP_EIS, SP_DOG, SP_SAMSUNG};
int spriteByName(const char* name);

struct Sprite {
  int w = 0, h = 0;
  std::vector<uint32_t> data;  // w * h * LV baked words, empty while not loaded
};

struct Billboard {
  double x, y, d;
  int spr;
  double wh, z;
  int glow;  // light floor, or -1 for the enemy rule
  uint32_t xr;
  int tag;   // index into PLAYERS of the name to show, or -1
};

struct Tag {
  int player;  // index into PLAYERS
  double x, y, d;
};

// One column's ray, as the row-by-row fill needs it.
struct ColumnSpan {
  double rx, ry;          // the ray's direction
  int ds, y0, y1, yc;     // wall top, first and past-last wall rows, first row that is not ceiling
  const uint32_t* tex;    // the wall's baked texture, or none for a black span
  int tx, amb;
  int32_t step;           // texture rows per screen row, 16.16
  double flL;             // the flashlight's factor at the wall's distance
};

struct Frame {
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
  std::vector<uint8_t> CONE;
  std::vector<uint32_t> FISH;
  double PLANE = 1;
  double SEEN_COS = 0.6819983600624985;  // cos 47 degrees until the first setRes
  double VIS_COS = 0.6018150231520483;   // cos 53 degrees
  // Baked surfaces.
  std::vector<uint32_t> WALLTEX[7];
  std::vector<uint32_t> WALLX, DOORX, FLOORS, CEILS, MOONTEX, MISSTEX;
  Sprite SPR[SP_COUNT];
  // Billboards of the frame: a pool that only grows, this frame's order and name tags.
  std::vector<Billboard> pool;
  std::vector<int> order;
  std::vector<int32_t> bbCols;  // a billboard's texture column per screen column
  std::vector<Tag> TAGS;
  // The nausea pass's row offsets and colour cache.
  std::vector<int16_t> nauseaOff;
  std::vector<uint32_t> nauseaKey, nauseaVal;
};

}  // namespace dm
