// The local server's three routes: the game document, the boot page and the
// boot state.
#pragma once

#include <string>
#include <string_view>

#include "store.h"

namespace drevmoor {

struct answer {
  int status;
  std::string contentType;
  bool noStore;   // Cache-Control: no-store
  document body;  // shared, so a document in force is sent without copying or locking
};

// The same answer for every method.
answer route(std::string_view target, const gameStore& store);

// The boot state as the JSON text {"message":...,"ready":...}.
std::string bootStateJSON(const bootState& state);

}  // namespace drevmoor
