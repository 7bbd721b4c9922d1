// The raycast frame: walls, sliding doors, floors and ceilings, billboards, the lens and the nausea pass.
#pragma once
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
