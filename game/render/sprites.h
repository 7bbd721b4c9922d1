// The sprite table: every sprite's name, its glow threshold, and whether the document carries its picture.
#pragma once
#include "../core/tuning.h"

namespace dm {

enum SpriteId : int {
  SP_ENTA, SP_ENTB, SP_ENTC, SP_RUST, SP_PHONE, SP_COIL, SP_DRINK, SP_EIS, SP_SMILER, SP_SMILER2, SP_DOG,
  SP_PLAYER, SP_SAMSUNG, SP_M_PYR, SP_M_BALL, SP_M_RING, SP_M_CYL, SP_M_CONE, SP_M_CUBE, SP_COUNT
};

struct SpriteDef {
  const char* name;
  int glow;      // the sum of red, green and blue above which a pixel ignores darkness; 0 for none
  bool picture;  // decoded from the document at boot; the others are drawn when the Farlands are first entered
};

inline constexpr SpriteDef SPRITES[SP_COUNT] = {
    {"entA", 560, true},   {"entB", 0, true},    {"entC", 480, true},    {"rust", 540, true},   {"phone", 0, true},
    {"coil", 0, true},     {"drink", 0, true},   {"eis", 0, true},       {"smiler", 600, true}, {"smiler2", 560, true},
    {"dog", 0, true},      {"player", 0, true},  {"samsung", 0, true},   {"m_pyr", 1, false},   {"m_ball", 1, false},
    {"m_ring", 1, false},  {"m_cyl", 1, false},  {"m_cone", 1, false},   {"m_cube", 1, false}};

// The sprite of each item type, in item-type order.
inline constexpr int ITEM_SPRITE[IT_COUNT] = {SP_PHONE, SP_COIL, SP_DRINK, SP_EIS, SP_DOG, SP_SAMSUNG};

// The sprite id of a name, or -1.
int spriteByName(const char* name);

}  // namespace dm
