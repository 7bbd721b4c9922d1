// The raycast frame: walls, sliding doors, floors and ceilings, billboards, the lens and the nausea pass.
#pragma once
#include <cstdint>

namespace dm {

struct Game;

inline constexpr uint32_t XR_ENT = 0xFF2828FFu;
inline constexpr uint32_t XR_RUST = 0xFF28AAFFu;
inline constexpr uint32_t FOG_BLACK = 0xFF000001u;
inline constexpr uint32_t BLACK = 0xFF000000u;

void render(Game& g);
void nauseaPass(Game& g, uint32_t* out, const uint32_t* src, const uint32_t* fish, int w, int h);

}  // namespace dm
