// One simulation step of a run in play, in its fixed order, and the pieces it is made of.
#pragma once

namespace dm {

struct Game;
struct PlayerRec;

// a - b wrapped into -pi..pi.
double angDiff(double a, double b);
// Whose eyes the view and positional sound use: the watched player while spectating a party run, else ME.
const PlayerRec& camObj(const Game& g);

void update(Game& g, double dt);
// The local player's body for one step; true when the rest of the world stands still this frame.
bool updatePlayer(Game& g, double dt);
void updateDoors(Game& g, double dt);
void worldTick(Game& g, double dt);
void threat(Game& g, double dt);
// The door sound of door d, for the camera's distance to it.
void doorSound(Game& g, int d);

}  // namespace dm
