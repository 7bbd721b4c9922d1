// The launcher's entry: the built-in slots and game document, then start-up.
#include <cstdlib>

#include "core/slots.h"
#include "core/startup.h"
#include "embed/game.h"

int main() {
  using namespace drevmoor;
  int code = launch({serverAddress(), updateKeyText(), embeddedGame(), appDataFolder(), {}});
  // An unfinished update ends with the process; nothing else is left to tidy.
  std::_Exit(code);
}
