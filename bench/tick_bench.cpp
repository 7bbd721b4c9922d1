// The world tick on hard with the stalker planning: each tick timed on its own, printed as percentiles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/game.h"
#include "play/update.h"

using namespace dm;

namespace {
constexpr int TICKS = 20000;
constexpr double DT = 1.0 / 60;

double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(v.size() * p / 100))];
}
}  // namespace

int main() {
  Game g;
  boot(g, 1920, 1080);
  seedUnseeded(g.chance, 99);
  startSingle(g, "hard", true);
  startPlay(g);
  std::vector<double> us;
  us.reserve(TICKS);
  Urand hands;
  for (int i = 0; i < TICKS; i++) {
    // The player turns now and then, so the stalker keeps being seen and planning.
    if (i % 90 == 0) g.P.a += (urand(hands) - 0.5) * 3;
    for (Entity& e : g.ents) e.blind = std::fmin(e.blind, 0);
    const auto t0 = std::chrono::steady_clock::now();
    worldTick(g, DT);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (g.state != S_PLAY) {
      startSingle(g, "hard", true);
      startPlay(g);
    }
  }
  std::printf("world tick on hard, natively, over %d ticks: p50 %.1f us, p95 %.1f us, max %.1f us\n", TICKS,
              pct(us, 50), pct(us, 95), pct(us, 100));
}
