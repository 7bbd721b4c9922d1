// The jumpscare picture drawn over the whole view while a catch plays.
#pragma once
#include <cstdint>
#include <vector>

#include "../core/fields.h"

namespace dm {

struct Renderer;

enum ScareId : int { SC_A, SC_B, SC_C, SC_S1, SC_S2, SC_COUNT };
inline constexpr const char* SCARE_NAMES[SC_COUNT] = {"scareA", "scareB", "scareC", "scareS1", "scareS2"};

// A picture as decoded: w × h pixels of RGBA bytes, empty while not loaded.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

template <class V>
void fields(V& v, Picture& p) {
  v("w", p.w, READ_ONLY), v("h", p.h, READ_ONLY);
}

inline bool loaded(const Picture& p) { return !p.rgba.empty(); }

// The scare id of a name, or -1.
int scareByName(const char* name);
// Draws the picture into the finished frame, age seconds into the scare, shifted sideways by jitter (-0.5 to 0.5)
// of its wobble; black where the picture is missing.
void drawScare(Renderer& R, const Picture& pic, double age, double jitter);

}  // namespace dm
