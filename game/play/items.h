// The run's pickups: rust, items lying in the school, and phones placed by players.
#pragma once
#include "../core/fields.h"
#include "../core/tuning.h"

namespace dm {

struct Rust {
  int id = 0;
  double x = 0, y = 0;
  bool taken = false;
  double ph = 0;
};

template <class V>
void fields(V& v, Rust& r) {
  v("id", r.id), v("x", r.x), v("y", r.y), v("taken", r.taken), v("ph", r.ph);
}

struct Item {
  int id = 0;
  int type = IT_PHONE;
  double x = 0, y = 0;
  bool taken = false;
  double ph = 0;
};

template <class V>
void fields(V& v, Item& it) {
  v("id", it.id), v("type", it.type, Names{ITEM_KEYS, IT_COUNT}), v("x", it.x), v("y", it.y);
  v("taken", it.taken), v("ph", it.ph);
}

struct Placed {
  int id = 0;
  double x = 0, y = 0;
  bool secret = false;
  bool ringing = false;
};

template <class V>
void fields(V& v, Placed& p) {
  v("id", p.id), v("x", p.x), v("y", p.y), v("secret", p.secret), v("ringing", p.ringing);
}

}  // namespace dm
