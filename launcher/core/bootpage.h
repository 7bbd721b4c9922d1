// The boot page shown while the updater works.
#pragma once

#include <string_view>

namespace drevmoor {

extern const std::string_view bootPage;

}  // namespace drevmoor
