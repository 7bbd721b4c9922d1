// The procedural surface textures and their assembly into the baked wall, floor and ceiling sets.
#pragma once
#include <array>
#include <cstdint>

namespace dm {

struct Rnd;
struct Renderer;

// A 64 x 64 texture of RGBA texels, all 0 when made.
using Texture = std::array<uint8_t, 64 * 64 * 4>;

void px(Texture& t, double x, double y, double r, double g, double b);
void rect(Rnd& G, Texture& t, int x0, int y0, int x1, int y1, double r, double g, double b, double noise);

Texture texBrick(Rnd& G);
Texture texHallFloor(Rnd& G);
Texture texWoodFloor(Rnd& G);
Texture texCeiling(Rnd& G);
Texture texDoor(Rnd& G);
Texture texPanelWall(Rnd& G);
Texture texCarpet(Rnd& G);
Texture texTileCeiling(Rnd& G);
Texture texMetalDoor(Rnd& G);
Texture texExit(Rnd& G, bool open);
Texture texBoard(Rnd& G);
Texture texLocker(Rnd& G);
Texture texMoon(Rnd& G);
Texture texMissing();

// Textures in FLOORS and CEILS.
inline constexpr int FLOOR_TEXTURES = 3, CEIL_TEXTURES = 2;
// The walls' indexed set holds WALLTEX 1 to 6, then WALLX and DOORX; the flats' set CEILS, then FLOORS.
inline constexpr int WALLX_SET = 6, DOORX_SET = 7, WALL_TEXTURES = 8;

// Paints and bakes the school's surfaces in their fixed order.
void bootTextures(Renderer& R, Rnd& G);
// Builds the renderer's indexed sets from the baked walls, floors and ceilings; run again after replacing any of them.
void indexTextures(Renderer& R);
// Paints and bakes the Farlands' ground and missing texture, once.
void moonTextures(Renderer& R, Rnd& G);

}  // namespace dm
