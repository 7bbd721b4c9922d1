// The patchable texts built into the executable: the server address and the
// update key, each a marker followed by a fixed run of space-padded bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drevmoor {

constexpr std::string_view serverMarker = "DM_SERVER_URL_SLOT=";
constexpr size_t serverSlotRoom = 240;
constexpr std::string_view keyMarker = "DM_UPDATE_KEY_SLOT=";
constexpr size_t keySlotRoom = 64;

// White space trimmed at both ends.
std::string trim(std::string_view text);

// The address in this executable's server slot, trimmed; empty for no server.
std::string serverAddress();
// The text in this executable's update-key slot, trimmed; empty for no key.
std::string updateKeyText();

// The 32-byte key written as 64 hex digits; nothing for any other text.
std::optional<std::string> updateKey(std::string_view text);

}  // namespace drevmoor
