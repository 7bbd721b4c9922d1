// Baking through per-level channel tables gives every pixel the word of the per-pixel rule, glowing or not.
#include <gtest/gtest.h>

#include <vector>

#include "core/tuning.h"
#include "render/tables.h"

using namespace dm;

namespace {

// The rule for one opaque pixel at one level, worked out directly.
uint32_t ruleWord(int r, int g, int b, int lv, int glowSum) {
  const LightTables& T = lightTables();
  const double f = T.LIGHT[lv];
  const double k = (glowSum && r + g + b > glowSum) ? (f > 1.0 ? f : 1.0) : f;
  auto post = [&](int v) { return uint32_t(T.POST[int(v * k < 511 ? v * k : 511)]); };
  uint32_t R = post(r);
  const uint32_t G = uint32_t(post(g) * 0.95), B = uint32_t(post(b) * 0.84);
  if (!R && !G && !B) R = 1;
  return 0xFF000000u | B << 16 | G << 8 | R;
}

}  // namespace

TEST(Bake, EveryChannelValueAtEveryLevelFollowsTheRule) {
  // Each channel runs through all 256 values against the others' different values, with some pixels transparent.
  const int n = 256 * 3;
  std::vector<uint8_t> rgba(size_t(n) * 4);
  for (int i = 0; i < n; i++) {
    const int v = i % 256, turn = i / 256;
    uint8_t* p = &rgba[size_t(i) * 4];
    p[0] = uint8_t(turn == 0 ? v : 255 - v), p[1] = uint8_t(turn == 1 ? v : (v * 7) & 255);
    p[2] = uint8_t(turn == 2 ? v : (v * 13) & 255), p[3] = uint8_t(i % 17 == 0 ? 127 : 128 + (i % 128));
  }
  for (int glowSum : {0, 1, 300, 480, 600}) {
    const std::vector<uint32_t> baked = bake(rgba.data(), n, glowSum);
    for (int lv = 0; lv < LV; lv++)
      for (int i = 0; i < n; i++) {
        const uint8_t* p = &rgba[size_t(i) * 4];
        const uint32_t want = p[3] < 128 ? 0 : ruleWord(p[0], p[1], p[2], lv, glowSum);
        ASSERT_EQ(baked[size_t(lv) * n + i], want) << "glow " << glowSum << " level " << lv << " pixel " << i;
      }
  }
}
