// The run's shared world changes hands as messages: requests go to the host, which checks them against its own
// world and announces the results to everyone. A single player is the host of its own run.
#pragma once
#include <string>

#include "../play/items.h"

namespace dm {

struct Game;

// One game message: a request ("pick", "drop", "merge", "place", "phdone") or an announcement ("took", "item",
// "merged", "ph", "ring", "prank", "phend"). Each kind reads only its own fields.
struct Msg {
  std::string k;
  std::string kind;        // pick, took: "rust" or "item"
  int id = -1;             // the rust, item or phone
  std::string by;          // took, merged: the player who asked
  int n = 0;               // took rust: the host's count
  int type = -1;           // drop: the item type
  double x = 0, y = 0;     // drop, place
  bool secret = false;     // place
  int iid = -1, pid = -1;  // merge, merged: the phone item or the placed phone, -1 for none
  Item it;                 // item, merged: the new item
  Placed ph;               // ph: the new placed phone
};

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
