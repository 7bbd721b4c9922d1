// Lookups over the item tables.
#include "tuning.h"

#include <cstring>

namespace dm {

int itemType(const char* key) {
  for (int t = 0; t < IT_COUNT; t++)
    if (std::strcmp(ITEM_KEYS[t], key) == 0) return t;
  return -1;
}

}  // namespace dm
