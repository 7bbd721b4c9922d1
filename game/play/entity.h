// The entity record: the three hunters' roles, states and movement memory.
#pragma once
#include <cstdint>
#include <vector>

#include "../core/fields.h"

namespace dm {

enum Role : int { CHASER = 0, STALKER = 1, PORTER = 2 };
enum EntState : int { ROAMING = 0, ALERTED = 1, CHASING = 2, LOST = 3, STALK = 4, FLEE = 5, LURED = 6, FETCH = 7 };

// Each entity's sprite name, in entity order.
inline constexpr const char* ENT_SPRITES[3] = {"entA", "entB", "entC"};

struct Entity {
  int idx = 0;
  int role = 0;
  int scare = 0;  // jumpscare picture id
  double x = 0, y = 0, hx = 1, hy = 0;
  int state = ROAMING;
  double wait = 0, blind = 0, lose = 0, lx = 0, ly = 0, tx = 0, ty = 0;
  std::vector<int16_t> field;
  int ft = -1;
  double sway = 0, hold = 0;
  int tgt = -1;  // index into PLAYERS, -1 for none
  bool stun = false;
  double think = 0, hide = 0;
  bool goalPlayer = false;
  double gx = 0, gy = 0;
  int T = -1;
  double cue = 0;
  double roamSp = 0, chaseSp = 0;
  int lure = -1;  // the id of the placed phone it goes to, -1 for none
  double nx = 0, ny = 0;
};

template <class V>
void fields(V& v, Entity& e) {
  v("spr", ENT_SPRITES[e.idx]);
  v("idx", e.idx, READ_ONLY), v("role", e.role, READ_ONLY), v("scare", e.scare);
  v("x", e.x), v("y", e.y), v("hx", e.hx), v("hy", e.hy), v("state", e.state);
  v("wait", e.wait), v("blind", e.blind), v("lose", e.lose), v("lx", e.lx), v("ly", e.ly), v("tx", e.tx), v("ty", e.ty);
  v("field", e.field), v("ft", e.ft), v("sway", e.sway), v("hold", e.hold), v("tgt", e.tgt), v("stun", e.stun);
  v("think", e.think), v("hide", e.hide), v("goalPlayer", e.goalPlayer), v("gx", e.gx), v("gy", e.gy);
  v("T", e.T), v("cue", e.cue), v("roamSp", e.roamSp), v("chaseSp", e.chaseSp), v("lure", e.lure);
  v("nx", e.nx), v("ny", e.ny);
}

// Entity n as a fresh run finds it, before it is placed: its role, picture, sway phase and speeds kept.
Entity freshEntity(int n, double roamSp, double chaseSp);

}  // namespace dm
