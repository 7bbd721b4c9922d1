// The Farlands' frame: a wobbling old-console picture of the moon, and the sky panorama's conversion.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dm {

struct Renderer;
struct Moon;
struct View;

inline constexpr int SKYW = 1024, SKYH = 384;
inline constexpr int SNAP = 3;  // the pixel grid vertices snap to

// A vertex's place on the coarse grid: the nearest multiple of SNAP, halves upward.
double snap(double v);
// Draws the moon as the view's camera sees it into SRC, then through the plain lens into FB.
void renderMoon(Renderer& R, const Moon& m, const View& v);
// Takes the sky panorama drawn by the page (SKYW x SKYH RGBA) into the frame's pixel format; false when the bytes
// do not fit.
bool loadSky(Renderer& R, const uint8_t* rgba, size_t bytes);

}  // namespace dm
