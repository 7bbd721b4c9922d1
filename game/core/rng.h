// The random sources: the seeded texture noise, the party's shared dice, and the unseeded source the shell seeds.
#pragma once
#include <cstdint>

namespace dm {

// Texture noise: a linear congruential generator from a fixed seed, so every game paints the same school.
struct Rnd {
  uint32_t seed = 20261009;
};
// The party's shared dice: every peer seeded alike rolls alike.
struct Srnd {
  uint32_t rseed = 1;
};
// Every other roll; the shell seeds it from the page's cryptographic source.
struct Urand {
  uint64_t state = 0x9E3779B97F4A7C15ull;
};

double rnd(Rnd& r);
double srnd(Srnd& r);
// Seeds the shared dice from the seed a party run starts with.
void setPartySeed(Srnd& r, double seed);
double urand(Urand& r);
void seedUnseeded(Urand& r, uint64_t s);

template <class T>
inline T clamp(T v, T a, T b) {
  return v < a ? a : (v > b ? b : v);
}

}  // namespace dm
