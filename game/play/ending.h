// The hard-mode ending in progress: the long dark hallway and the dog in it.
#pragma once
#include "../core/fields.h"

namespace dm {

enum EndingPhase : int { EP_WALK, EP_BARK, EP_CHASE, EP_DONE, EP_COUNT };
inline constexpr const char* ENDING_PHASES[EP_COUNT] = {"walk", "bark", "chase", "done"};

struct Dog {
  double x = 0, y = 0, sway = 0, hx = -1, hy = 0;
};

template <class V>
void fields(V& v, Dog& d) {
  v("x", d.x), v("y", d.y), v("sway", d.sway), v("hx", d.hx), v("hy", d.hy);
}

struct Ending {
  int phase = EP_WALK;
  double t = 0, wait = 0;
  bool voice = false;  // the chase music is playing
  Dog dog;
};

template <class V>
void fields(V& v, Ending& e) {
  v("phase", e.phase, Names{ENDING_PHASES, EP_COUNT}), v("t", e.t), v("wait", e.wait), v("voice", e.voice);
  v.rec("dog", e.dog);
}

}  // namespace dm
