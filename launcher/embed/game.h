// The game document built into the program.
#pragma once

#include <string_view>

namespace drevmoor {

std::string_view embeddedGame();

}  // namespace drevmoor
