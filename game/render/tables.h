// Light curve, posterize, baking, distance and row tables, and the per-resolution frame tables.
#pragma once
#include <cstdint>
#include <vector>

#include "frame.h"

namespace dm {

struct Game;

// Tables fixed when the engine starts.
struct LightTables {
  float LIGHT[LV];
  uint8_t BAND[BANDS];
  uint8_t POST[512];
};
const LightTables& lightTables();

std::vector<uint32_t> bake(const uint8_t* rgba, int n, int glowSum);
void buildLight(Frame& R, double fogEnd);
void buildRows(Frame& R);
double viewAspect(const Frame& R);
void setRes(Game& g, int idx);
void unFish(const Frame& R, double X, double Y, double& outX, double& outY);

}  // namespace dm
