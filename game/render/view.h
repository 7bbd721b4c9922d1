// What one frame shows: the camera, the light, the screen effects, the clock and the objects to draw.
#pragma once
#include <cstdint>
#include <vector>

namespace dm {

struct Moon;

// An object to draw upright at a world position.
struct Billboard {
  double x, y;
  int spr;
  double wh, z;  // height in world units, lift of its base above the floor
  int glow;      // light floor, or -1 for the enemy rule
  uint32_t xr;   // x-ray colour, 0 for none
  int tag;       // whose name to show over it (a player index), or -1
};

struct View {
  // The camera, after bob, shake and sway: position, heading, pitch in screen heights, eye height.
  double x = 1.5, y = 1.5, a = 0, pitch = 0, camZ = 0.5;
  double widen = 0;  // 0 to 1: how far the view is widened toward 120 degrees
  double fk = 0;     // the flashlight's strength folded into the light scale; 0 when it is off
  bool xray = false;
  double nausea = 0;  // how strongly the picture reels; the pass runs above 0.02
  double clock = 0;
  bool exitOpen = false;
  std::vector<Billboard> bills;  // cleared each frame, so it only grows
  const Moon* moon = nullptr;    // the Farlands, drawn instead of the school
};

}  // namespace dm
