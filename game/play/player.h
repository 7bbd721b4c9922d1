// The local player's body and camera, and the players as the world sees them.
#pragma once
#include <string>
#include <vector>

#include "../core/fields.h"
#include "../core/tuning.h"

namespace dm {

// Player conditions.
enum PlayerState : int { PS_ALIVE, PS_SCARE, PS_DEAD, PS_ESCAPED, PS_AWAY, PS_COUNT };
inline constexpr const char* PLAYER_STATE_NAMES[PS_COUNT] = {"alive", "scare", "dead", "escaped", "away"};

// The local player's body and camera (P).
struct Player {
  double x = 1.5, y = 1.5, a = 0, pitch = 0;
  double stam = STAM_MAX;
  bool out = false;
  double rest = 0, phase = 0;
  double bobAmp = 0, bobZ = 0, bobX = 0;
};

template <class V>
void fields(V& v, Player& p) {
  v("x", p.x), v("y", p.y), v("a", p.a), v("pitch", p.pitch), v("stam", p.stam), v("out", p.out);
  v("rest", p.rest), v("phase", p.phase), v("bobAmp", p.bobAmp), v("bobZ", p.bobZ), v("bobX", p.bobX);
}

// A player as the world sees it; the local one is PLAYERS[0] (ME).
struct PlayerRec {
  std::string id, name;
  double x = 0, y = 0, a = 0, pitch = 0;
  bool light = false;
  int s = PS_ALIVE;
  bool local = false;
  double grace = 0;
  bool hard = false;
  double walk = 0;  // walking phase of a remote player, for its bob
  double tx = 0, ty = 0, ta = 0, tp = 0;  // a remote player's last reported position, facing and pitch
};

template <class V>
void fields(V& v, PlayerRec& p) {
  v("id", p.id), v("name", p.name);
  v("x", p.x), v("y", p.y), v("a", p.a), v("pitch", p.pitch), v("light", p.light);
  v("s", p.s, Names{PLAYER_STATE_NAMES, PS_COUNT});
  v("local", p.local, READ_ONLY), v("grace", p.grace), v("hard", p.hard), v("walk", p.walk);
  v("tx", p.tx), v("ty", p.ty), v("ta", p.ta), v("tp", p.tp);
}

// The player with a connection id, or none: party messages name players by id.
PlayerRec* byId(std::vector<PlayerRec>& players, const std::string& id);

}  // namespace dm
