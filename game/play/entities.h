// The three entities' rules: targeting, catching, wandering and walking; the hunters and the lures; the stalker.
#pragma once
#include <cstdint>

namespace dm {

struct Game;
struct Entity;
struct PlayerRec;

// Targets, as indices into PLAYERS, or -1 for none.
int nearestTarget(const Game& g, const Entity& e);
int refPlayer(const Game& g, const Entity& e);
void notifySpot(Game& g, int player);
enum CatchHow : int { CATCH_GRAB, CATCH_KILL };
void catchPlayer(Game& g, Entity& e, int player, int how);
void afterGrab(Game& g, Entity& e, int player, double t);

void pickDest(Game& g, Entity& e, bool away);
// Back to its own work after a kill or a distraction: the stalker sneaks, a hunter wanders off.
void resume(Game& g, Entity& e);
double goToward(Entity& e, double gx, double gy, double st);
double followField(Game& g, Entity& e, const int16_t* field, double st);
bool stepEntity(Game& g, Entity& e, double tx, double ty, double speed, double dt);
void sfxNear(Game& g, const char* name, double x, double y);

// A frame that holding still or a distraction takes, the same for every entity; false when it is free.
bool heldOrDistracted(Game& g, Entity& e, double dt);
void updateHunter(Game& g, Entity& e, double dt);
void updateDistracted(Game& g, Entity& e, double dt);
void release(Game& g, Entity& e, bool fromFetch);
// Every entity goes to the placed phone with this id.
void lureAll(Game& g, int phone);
void fetchAway(Game& g, Entity& e);

void markVis(Game& g, const PlayerRec& p);
void computeVis(Game& g);
bool seenBy(const Game& g, const PlayerRec& p, const Entity& e);
bool stalkerSeen(const Game& g, const Entity& e);
void stalkerThink(Game& g, Entity& e);
void updateStalker(Game& g, Entity& e, double dt);

}  // namespace dm
