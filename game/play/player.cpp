// Looking players up.
#include "player.h"

namespace dm {

PlayerRec* byId(std::vector<PlayerRec>& players, const std::string& id) {
  for (PlayerRec& p : players)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace dm
