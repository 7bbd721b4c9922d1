// Light curve, posterize, baking, distance and row tables, and the per-resolution frame tables.
#pragma once
#include <cstdint>
#include <vector>

#include "renderer.h"

namespace dm {

// Tables fixed when the engine starts.
struct LightTables {
  float LIGHT[LV];
  uint8_t BAND[BANDS];
  uint8_t POST[512];
};
const LightTables& lightTables();

template <class V>
void fields(V& v, const LightTables& t) {
  v("LIGHT", t.LIGHT), v("BAND", t.BAND), v("POST", t.POST);
}

// Rounds to the nearest whole number, halves upward (the page's Math.round).
double jsRound(double v);
std::vector<uint32_t> bake(const uint8_t* rgba, int n, int glowSum);
void buildLight(Renderer& R, double fogEnd);
void buildRows(Renderer& R);
double viewAspect(const Renderer& R);
// Switches the render resolution and rebuilds every per-resolution table; the shell sees the new size in the frame.
void setRes(Renderer& R, int idx);
void unFish(const Renderer& R, double X, double Y, double& outX, double& outY);

}  // namespace dm
