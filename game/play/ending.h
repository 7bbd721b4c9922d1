// The hard-mode ending in progress: the long dark hallway and the dog in it.
#pragma once
#include "../core/fields.h"

namespace dm {

struct Dog {
  double x = 0, y = 0, sway = 0;
};

template <class V>
void fields(V& v, Dog& d) {
  v("x", d.x), v("y", d.y), v("sway", d.sway);
}

struct Ending {
  Dog dog;
};

template <class V>
void fields(V& v, Ending& e) {
  v.rec("dog", e.dog);
}

}  // namespace dm
