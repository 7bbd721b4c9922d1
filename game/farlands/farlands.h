// The way into the Farlands, a visit's frame and its end in the crash.
#pragma once

namespace dm {

struct Game;

// Leaves the school for a fresh moon, clearing every effect; false when a visit or the ending is already on, or
// no run is in play.
bool enterFarlands(Game& g);
// The Farlands' frame: the broken sounds, turning and walking on the moon, and the touch that crashes.
void updateMoon(Game& g, double dt);
// Ends the visit: the torn frame, the stuck sound, and the crash screen the page shows.
void crash(Game& g);

}  // namespace dm
