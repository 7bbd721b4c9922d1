// Checks of what the page hands the engine.
#include "guard.h"

#include <cmath>

#include "../core/tuning.h"
#include "../core/world.h"

namespace dm {

namespace {
// Every baked word must be addressable by a 32-bit index: the WebAssembly heap is at most 4 GiB.
constexpr int64_t MAX_BAKED_BYTES = int64_t(1) << 31;
constexpr int MAX_SPRITE_SIDE = 4096;
}  // namespace

bool onMap(const World& w, double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && x >= 0 && y >= 0 && x < w.MW && y < w.MH;
}

bool openAt(const World& w, double x, double y) {
  if (!onMap(w, x, y)) return false;
  const uint8_t t = w.grid[size_t(int(y) * w.MW + int(x))];
  return t == T_FLOOR || t == T_DOOR;
}

bool cellOnMap(const World& w, int cell) { return cell >= 0 && int64_t(cell) < int64_t(w.MW) * w.MH; }

bool pixelsFit(int64_t n, int64_t bytes) {
  return n > 0 && bytes >= 0 && n <= bytes / 4 && n * LV * 4 <= MAX_BAKED_BYTES;
}

bool spriteFits(int w, int h, int64_t bytes) {
  return w > 0 && h > 0 && w <= MAX_SPRITE_SIDE && h <= MAX_SPRITE_SIDE && pixelsFit(int64_t(w) * h, bytes);
}

double safeDt(double dt) { return std::isfinite(dt) && dt > 0 ? dt : 0; }

}  // namespace dm
