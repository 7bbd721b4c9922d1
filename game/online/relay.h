// The run's shared world changes hands as messages: requests go to the host, which checks them against its own
// world and announces the results to everyone. A single player is the host of its own run.
#pragma once
#include <string>
#include <vector>

#include "../play/items.h"

namespace dm {

struct Game;

// One entity as the host reports it: position, state code, the targeted player's id ("" for none), stun.
struct SnapEnt {
  double x = 0, y = 0;
  int state = 0;
  std::string tgt;
  bool stun = false;
  bool set = false;  // the entry was a list; an entry that was not leaves the entity as it is
};

// A player's name and final state at the end of a run.
struct Result {
  std::string name, s;
};

// One game message: a player's state ("st"), the host's snapshot ("snap"), a request ("pick", "drop", "merge",
// "place", "saved", "phdone") or an announcement ("took", "item", "merged", "ph", "ring", "prank", "phend", "spot",
// "caught", "grab", "end"). Each kind reads only its own fields.
struct Msg {
  std::string k;
  std::string kind;        // pick, took: "rust" or "item"
  int id = -1;             // the rust, item or phone
  std::string by;          // took, merged: the player who asked
  int n = 0;               // took rust: the host's count
  int type = -1;           // drop: the item type
  double x = 0, y = 0;     // drop, place, st
  bool secret = false;     // place
  int iid = -1, pid = -1;  // merge, merged: the phone item or the placed phone, -1 for none
  Item it;                 // item, merged: the new item
  Placed ph;               // ph: the new placed phone
  bool hasPos = false;     // st: x and y came as numbers
  double a = 0, p = 0;     // st: facing and pitch
  bool l = false, h = false;  // st: flashlight, escaped on Hard
  std::string s;           // st: the sender's state
  SnapEnt ents[3];         // snap
  int e = -1;              // saved, caught, grab: an entity's index
  std::vector<Result> res; // end
};

// A message of a kind, its other fields at their defaults.
inline Msg ofKind(const char* k) {
  Msg m;
  m.k = k;
  return m;
}

// This game decides the shared world: in single player, or as the party's host.
bool HOSTING(const Game& g);
// A request to the host; handled at once when this game is the host.
void hostDo(Game& g, const Msg& m);
// The host's announcement: applied here and told to the others.
void bcast(Game& g, const Msg& m);
// The host's handling of a request from the player with id `from`; a request that fails its check is dropped.
void hostHandle(Game& g, const Msg& m, const std::string& from);
// Everyone's handling of an announcement; unknown or repeated ones change nothing.
void clientHandle(Game& g, const Msg& m, const std::string& from);
// The host rings a placed phone whose countdown is up: every entity comes to it.
void hostRing(Game& g, Placed& p);

}  // namespace dm
