// The light table the renderer looks levels up in agrees with the per-pixel sum for every cone value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/tuning.h"
#include "render/raycast.h"

using namespace dm;

TEST(LevelTable, EveryConeValueGetsThePerPixelLevel) {
  struct Case {
    int amb, minLv;
    double a, b;
    uint32_t scale;
  } cases[] = {
      {7, 0, 255.0, 23, 4096},                 // a wall beside the camera, full flashlight
      {2, 0, 69.87654321, 23 * 0.78, 4096},    // a far face met on a y step
      {5, 0, 147.3f, 23 * 0.37, 4096},         // a stuttering flashlight
      {0, 0, 0, 23, 4096},                     // swallowed by the fog
      {4, 0, 201.5, 0, 4096},                  // flashlight off
      {17, 0, 12.25, 23, 4096},                // the open exit's glow near the cap
      {2, 13, 40.0, 23, 80 * 160},             // rust's light floor, as a sprite offset
      {0, 12, 255.0, 23, 52 * 176},            // x-ray floor under a bright light
      {1, 0, 65536.0 / 3, 1, 1},               // a level per three cone values
      {0, 0, 65536.0 / 255, 255, 1},           // exact products landing on level edges
      {0, 0, std::nextafter(65536.0 / 5, 0.0), 1, 1},  // just short of each edge: a guess from the slope overshoots
  };
  for (const Case& c : cases) {
    uint32_t lvOf[256];
    levelTable(lvOf, c.amb, c.minLv, c.a, c.b, c.scale);
    for (int cv = 0; cv < 256; cv++) {
      int l = c.amb + (int32_t(cv * c.a * c.b) >> 16);
      l = l < c.minLv ? c.minLv : l;
      l = l < LVM ? l : LVM;
      ASSERT_EQ(lvOf[cv], uint32_t(l) * c.scale) << "amb " << c.amb << " a " << c.a << " b " << c.b << " cone " << cv;
    }
  }
}
