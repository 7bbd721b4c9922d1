// Checks of what the page hands the engine, made once at the bridge so that the engine's own paths may trust it.
#pragma once
#include <cstdint>

namespace dm {

struct World;

// A finite point inside the loaded map.
bool onMap(const World& w, double x, double y);
// A point where a body may be: on the map, in a floor or door cell (never in a wall, so never on the map's edge).
bool openAt(const World& w, double x, double y);
// A cell index of the loaded map.
bool cellOnMap(const World& w, int cell);
// n RGBA pixels lie within the bytes handed in, and their baked form (n × 24 words) can be addressed.
bool pixelsFit(int64_t n, int64_t bytes);
// A sprite's size: both sides positive and its pixels within the bytes handed in.
bool spriteFits(int w, int h, int64_t bytes);
// A frame step: a non-finite or negative one counts as none.
double safeDt(double dt);

}  // namespace dm
