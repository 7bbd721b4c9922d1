// The run's pickups: rust, items lying in the school, phones placed by players; and what the player does with them.
#pragma once
#include <string>

#include "../core/fields.h"
#include "../core/rng.h"
#include "../core/tuning.h"

namespace dm {

struct Game;
struct Run;

inline constexpr double NO_PEND = -1e9;  // a pick-up never asked for

struct Rust {
  int id = 0;
  double x = 0, y = 0;
  bool taken = false;
  double ph = 0;
  double pend = NO_PEND;  // the clock when this player last asked for it
};

template <class V>
void fields(V& v, Rust& r) {
  v("id", r.id), v("x", r.x), v("y", r.y), v("taken", r.taken), v("ph", r.ph), v("pend", r.pend);
}

struct Item {
  int id = 0;
  int type = IT_PHONE;
  double x = 0, y = 0;
  bool taken = false;
  double ph = 0;
  double pend = NO_PEND;
};

template <class V>
void fields(V& v, Item& it) {
  v("id", it.id), v("type", it.type, Names{ITEM_KEYS, IT_COUNT}), v("x", it.x), v("y", it.y);
  v("taken", it.taken), v("ph", it.ph), v("pend", it.pend);
}

// A phone put down on the floor: it counts down, rings (or pranks) and is gone.
struct Placed {
  int id = 0;
  double x = 0, y = 0;
  std::string owner;
  bool secret = false;
  double t = 15;  // seconds until it rings
  bool ringing = false;
  double left = 0;  // seconds of ringing left
  bool voice = false;  // its sound plays, under the phone's id
  bool asked = false, ended = false;  // the host started its ring, announced its end
};

template <class V>
void fields(V& v, Placed& p) {
  v("id", p.id), v("x", p.x), v("y", p.y), v("owner", p.owner), v("secret", p.secret), v("t", p.t);
  v("ringing", p.ringing), v("left", p.left), v("voice", p.voice), v("asked", p.asked), v("ended", p.ended);
}

// The dice of the item scatter: the party's shared generator, or the unseeded one.
struct Dice {
  Srnd* shared = nullptr;
  Urand* own = nullptr;
  double operator()() const { return shared ? srnd(*shared) : urand(*own); }
};

// The run's scatter of phones, coils, sweets and drinks.
void spawnItems(Game& g, const Dice& R);
// What the interact key would take now: a rust (kind rust), an item, the dog, or nothing.
enum InteractKind : int { IK_NONE, IK_RUST, IK_ITEM, IK_DOG };
struct InteractTarget {
  int kind = IK_NONE;
  int id = -1;
};
inline constexpr const char* INTERACT_KINDS[] = {"none", "rust", "item", "dog"};

template <class V>
void fields(V& v, InteractTarget& t) {
  v("kind", t.kind, Names{INTERACT_KINDS, 4}), v("id", t.id);
}

InteractTarget findInteract(const Game& g);
void interact(Game& g);
void dropItem(Game& g);
void useItem(Game& g);
bool addItem(Game& g, int type);
void selectSlot(Game& g, int i);
void updateInv(Game& g);
void saveSecret(Game& g);
void updatePhones(Game& g, double dt);
// The phones' sounds stop and the phones go.
void clearPhones(Game& g);
// The run's records by id, or none.
Rust* rustById(Game& g, int id);
Item* itemById(Game& g, int id);
Placed* phoneById(Game& g, int id);
// The first empty inventory slot, or -1.
int freeSlot(const Run& r);

}  // namespace dm
