// The frame's view, built from the game: what the camera's player sees and what is drawn in the world.
#pragma once

namespace dm {

struct Game;

// Rebuilds g.view from the game: the camera after bob, shake and sway, the light, x-ray, nausea, clock and billboards.
void buildView(Game& g);
// Draws one frame as the camera's player sees it: syncs ME when the camera is local, builds the view, renders it.
void drawFrame(Game& g);

}  // namespace dm
