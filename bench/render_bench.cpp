// Nanoseconds per pixel of the frame at every resolution, for the views that cost the most, and of the lens alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/game.h"
#include "play/view.h"
#include "render/raycast.h"
#include "render/tables.h"

using namespace dm;

namespace {

// A counter that reports nanoseconds per pixel: gigapixels per iteration as a rate, inverted.
benchmark::Counter nsPerPixel(double pixels) {
  return benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

enum Scene { TITLE, HALLWAY, BILLBOARDS, HARD_FOG, NAUSEA };

// A sprite of the given size with an opaque body and a transparent margin.
void synthSprite(Game& g, int id, int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      const bool body = x > w / 6 && x < w - w / 6 && y > h / 10;
      p[0] = uint8_t(90 + x), p[1] = uint8_t(60 + y), p[2] = 40, p[3] = body ? 255 : 0;
    }
  g.R.SPR[id] = {w, h, bake(rgba.data(), w * h, 0)};
}

void setScene(Game& g, Scene s) {
  g.R.winW = 1920;
  g.R.winH = 1080;
  boot(g, 1920, 1080);
  applyDifficulty(g, s == HARD_FOG ? "hard" : "normal");
  showMenu(g);
  for (int id = 0; id < SP_COUNT; id++) synthSprite(g, id, 80, 160);
  if (s == HALLWAY) {
    // Down the long hallway of row 15 toward the exit.
    g.state = S_PLAY;
    g.P.x = 4.5, g.P.y = 15.5, g.P.a = 0;
    g.run.lightOn = true;
  }
  if (s == BILLBOARDS) {
    g.state = S_PLAY;
    g.run.lightOn = true;
    g.P.x = 4.5, g.P.y = 15.5, g.P.a = 0;
    for (int i = 0; i < 12; i++) {
      Item it;
      it.type = i % IT_COUNT;
      it.x = 5.5 + i * 0.7, it.y = 15.3 + 0.1 * (i % 3);
      g.run.items.push_back(it);
    }
    for (int n = 0; n < 3; n++) g.ents[n].x = 6 + 2 * n, g.ents[n].y = 15.5;
  }
  if (s == NAUSEA) {
    g.state = S_PLAY;
    g.run.lightOn = true;
    g.P.x = 4.5, g.P.y = 15.5;
    g.run.spoilK = 1;
    g.clock = 1.3;
  }
}

void BM_Render(benchmark::State& st) {
  Game g;
  setScene(g, Scene(st.range(0)));
  setRes(g.R, int(st.range(1)));
  for (auto _ : st) {
    drawFrame(g);
    benchmark::DoNotOptimize(g.R.FB.data());
  }
  st.counters["ns_per_px"] = nsPerPixel(double(g.R.RW) * g.R.RH);
  st.SetLabel(std::to_string(g.R.RW) + "x" + std::to_string(g.R.RH));
}

void BM_Lens(benchmark::State& st) {
  Game g;
  setScene(g, TITLE);
  setRes(g.R, int(st.range(0)));
  drawFrame(g);
  const size_t n = size_t(g.R.RW) * g.R.RH;
  for (auto _ : st) {
    uint32_t* fb = g.R.FB.data();
    const uint32_t* src = g.R.SRC.data();
    const uint32_t* fish = g.R.FISH.data();
    for (size_t i = 0; i < n; i++) fb[i] = src[fish[i]];
    benchmark::DoNotOptimize(fb);
  }
  st.counters["ns_per_px"] = nsPerPixel(double(n));
  st.SetLabel(std::to_string(g.R.RW) + "x" + std::to_string(g.R.RH));
}

}  // namespace

BENCHMARK(BM_Render)->ArgsProduct({{TITLE, HALLWAY, BILLBOARDS, HARD_FOG, NAUSEA}, {0, 1, 2, 3}})->ArgNames({"scene", "res"});
BENCHMARK(BM_Lens)->DenseRange(0, 3)->ArgName("res");
BENCHMARK_MAIN();
