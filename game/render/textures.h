// The procedural surface textures and their assembly into the baked wall, floor and ceiling sets.
#pragma once
#include <array>
#include <cstdint>

namespace dm {

struct Game;

// A 64 x 64 texture of RGBA texels, all 0 when made.
using Texture = std::array<uint8_t, 64 * 64 * 4>;

void px(Texture& t, double x, double y, double r, double g, double b);
void rect(Game& G, Texture& t, int x0, int y0, int x1, int y1, double r, double g, double b, double noise);

Texture texBrick(Game& G);
Texture texHallFloor(Game& G);
Texture texWoodFloor(Game& G);
Texture texCeiling(Game& G);
Texture texDoor(Game& G);
Texture texPanelWall(Game& G);
Texture texCarpet(Game& G);
Texture texTileCeiling(Game& G);
Texture texMetalDoor(Game& G);
Texture texExit(Game& G, bool open);
Texture texBoard(Game& G);
Texture texLocker(Game& G);
Texture texMoon(Game& G);
Texture texMissing();

// Paints and bakes the school's surfaces in their fixed order.
void bootTextures(Game& G);
// Paints and bakes the Farlands' ground and missing texture, once.
void moonTextures(Game& G);

}  // namespace dm
