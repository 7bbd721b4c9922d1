// The Smiler and Smiler2: apparitions behind the local player, and their rules.
#pragma once
#include "../core/fields.h"

namespace dm {

struct Game;

enum SmilerKind : int { SMILER = 1, SMILER2 = 2 };

// The one Smiler present, of either kind; it never moves once it has appeared.
struct Smiler {
  int kind = SMILER;
  double x = 0, y = 0;
  double t = 0;         // seconds since it appeared
  double look = 0;      // Smiler2: seconds its face has been seen, all glances together
  double gone = 0;      // the Smiler: countdown while it goes away
  double deadline = 0;  // when the Smiler kills, or Smiler2 goes
  bool voice = false;   // its sound plays
  const char* spr = "smiler";
  const char* scare = "scareS1";
  const char* sound = "death";
  bool isSmiler = true;
  double sway = 0;
};

template <class V>
void fields(V& v, Smiler& s) {
  v("kind", s.kind, READ_ONLY), v("x", s.x), v("y", s.y), v("t", s.t), v("look", s.look), v("gone", s.gone);
  v("deadline", s.deadline), v("voice", s.voice, READ_ONLY), v("spr", s.spr), v("scare", s.scare);
  v("sound", s.sound), v("isSmiler", s.isSmiler, READ_ONLY), v("sway", s.sway);
}

// One frame: the roll every 30 s while none is present, else its deadline and face test.
void updateSmiler(Game& g, double dt);
// Places one behind the player; false when there is no room.
bool spawnSmiler(Game& g, int kind);
// Its sound stops and it is gone.
void vanishSmiler(Game& g);
// The face of a Smiler at (x, y) is on the local player's screen and in sight.
bool faceSeen(const Game& g, double x, double y);

}  // namespace dm
