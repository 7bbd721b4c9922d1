// Looking sprites up by name.
#include "sprites.h"

#include <cstring>

namespace dm {

int spriteByName(const char* name) {
  for (int s = 0; s < SP_COUNT; s++)
    if (std::strcmp(SPRITES[s].name, name) == 0) return s;
  return -1;
}

}  // namespace dm
