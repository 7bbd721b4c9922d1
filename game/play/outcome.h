// How a run ends or turns for the local player: the death scare and the drink, the grab and the teleport, the
// escape, the win, and the hard-mode ending in the long hallway.
#pragma once
#include <string>

namespace dm {

struct Game;
struct Entity;

// What caught the player: an entity's index, or the Smiler.
inline constexpr int BY_SMILER = 3;

void die(Game& g, int who);
// The jumpscare picture of what caught the player.
int scareOf(const Game& g, int who);
void scareTick(Game& g, double dt);
void survived(Game& g);
void grab(Game& g, Entity& e);
void teleport(Game& g);
void escapeSchool(Game& g);
void win(Game& g);
void startEnding(Game& g);
void updateEnding(Game& g, double dt);
void pickDog(Game& g);
void finishEnding(Game& g);
// Whole minutes, a colon and two-digit whole seconds, both rounded down.
std::string fmtTime(double s);

}  // namespace dm
