// The jumpscare: the picture pushed in and trembling, over a dim stretched copy of itself, posterized red-hot.
#include "scare.h"

#include <cmath>
#include <cstring>

#include "renderer.h"
#include "tables.h"

namespace dm {

namespace {
// The scale grows by LUNGE over the first LUNGE_S seconds and then holds, while TREMBLE adds a
// sine of that amplitude at TREMBLE_RATE radians per second: at age 0.15 the lunge is 1.1 plus the
// tremble term.
constexpr double LUNGE = 0.2, LUNGE_S = 0.3, TREMBLE = 0.025, TREMBLE_RATE = 47;
constexpr double FILL = 1.02, TOP = 0.01, RISE = 0.18, JITTER_PX = 6;
constexpr double BACK_ALPHA = 0.28, BACK_ABOVE = 0.2, BACK_TALL = 1.4;
constexpr double RED_BOOST = 1.6, BOOST = 1.5;
constexpr uint32_t BLACK_PX = 0xFF000000u;

// Scales a channel by k, floors it and clamps the index to 511 before posterizing through POST; a
// byte of 255 under RED_BOOST gives 408, inside the table.
uint8_t boosted(double v, double k) {
  const LightTables& T = lightTables();
  const int i = int(std::floor(v * k));
  return T.POST[i < 511 ? i : 511];
}
}  // namespace

int scareByName(const char* name) {
  for (int s = 0; s < SC_COUNT; s++)
    if (std::strcmp(SCARE_NAMES[s], name) == 0) return s;
  return -1;
}

void drawScare(Renderer& R, const Picture& pic, double age, double jitter) {
  const int W = R.RW, H = R.RH;
  // The frame is blackened and counted before the checks, so a missing picture or a zero-width
  // frame still yields one black frame.
  std::fill(R.FB.begin(), R.FB.end(), BLACK_PX);
  R.frames++;
  if (!loaded(pic) || W == 0) return;
  const double lunge = 1 + LUNGE * std::fmin(1, age / LUNGE_S) + TREMBLE * std::sin(TREMBLE_RATE * age);
  // The picture is fitted to the height with 2% to spare: with H 270, a picture 540 tall and lunge
  // 1, scale is 0.51 and dh is 275.4.
  const double scale = H * FILL / pic.h * lunge;
  const double dw = pic.w * scale, dh = pic.h * scale;
  const double x0 = (W - dw) / 2 + JITTER_PX * jitter;
  // The picture rises as it lunges: at lunge 1.2 its top is 3.6% of its drawn height above TOP *
  // H.
  const double y0 = TOP * H - (lunge - 1) * RISE * dh;
  // The backdrop starts a fifth of the picture's height above it, is 1.4 times as tall, and is
  // stretched over the whole width through cx / W.
  const double by0 = y0 - BACK_ABOVE * dh, bh = BACK_TALL * dh;
  for (int y = 0; y < H; y++) {
    const double cy = y + 0.5;
    const bool inBack = cy >= by0 && cy < by0 + bh;
    const bool inRow = cy >= y0 && cy < y0 + dh;
    if (!inBack && !inRow) continue;
    const int bv = int((cy - by0) / bh * pic.h), v = int((cy - y0) / dh * pic.h);
    uint32_t* row = R.FB.data() + size_t(y) * W;
    for (int x = 0; x < W; x++) {
      const double cx = x + 0.5;
      double r, g, b;
      // Where both cover a pixel, the picture wins over the dim backdrop.
      if (inRow && cx >= x0 && cx < x0 + dw) {
        const uint8_t* p = &pic.rgba[(size_t(v) * pic.w + size_t((cx - x0) / dw * pic.w)) * 4];
        r = p[0], g = p[1], b = p[2];
      } else if (inBack) {
        const uint8_t* p = &pic.rgba[(size_t(bv) * pic.w + size_t(cx / W * pic.w)) * 4];
        r = p[0] * BACK_ALPHA, g = p[1] * BACK_ALPHA, b = p[2] * BACK_ALPHA;
      } else {
        continue;
      }
      // Red sits in the low byte and blue at bit 16; red gets the larger boost, which gives the
      // red-hot cast.
      row[x] = BLACK_PX | uint32_t(boosted(b, BOOST)) << 16 | uint32_t(boosted(g, BOOST)) << 8 | boosted(r, RED_BOOST);
    }
  }
}

}  // namespace dm
