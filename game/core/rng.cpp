// The three random sources.
#include "rng.h"

#include <cmath>

namespace dm {

namespace {
constexpr uint64_t URAND_ZERO_SEED = 0x9E3779B97F4A7C15ull;  // xorshift must never hold 0

// Reduces a double to an unsigned 32-bit integer the way the party's peers do: truncate, then modulo 2^32.
uint32_t toU32(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  t = std::fmod(t, 4294967296.0);
  if (t < 0) t += 4294967296.0;
  return uint32_t(t);
}
}  // namespace

double rnd(Rnd& r) {
  r.seed = r.seed * 1664525u + 1013904223u;
  return r.seed / 4294967296.0;
}

double srnd(Srnd& r) {
  // The multiply-add is done in doubles on purpose: its rounding past 2^53 is part of the generator.
  const double sum = double(r.rseed) * 1103515245.0 + 12345.0;
  r.rseed = toU32(sum);
  return double((r.rseed >> 8) & 0xFFFFFF) / 16777216.0;
}

void setPartySeed(Srnd& r, double seed) {
  const uint32_t s = toU32(seed);
  r.rseed = s == 0 ? 1 : s;
}

void seedUnseeded(Urand& r, uint64_t s) { r.state = s ? s : URAND_ZERO_SEED; }

double urand(Urand& r) {
  // xorshift64*: any fair source will do for the unseeded rolls.
  uint64_t x = r.state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  r.state = x;
  return double((x * 2685821657736338717ull) >> 11) / 9007199254740992.0;
}

}  // namespace dm
