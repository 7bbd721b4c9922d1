// Prints the server address and update key that this executable's slots hold.
#include <cstdio>

#include "core/slots.h"

int main() {
  std::printf("%s\n%s\n", drevmoor::serverAddress().c_str(), drevmoor::updateKeyText().c_str());
}
