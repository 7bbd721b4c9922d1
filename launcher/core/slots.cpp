// The server-address and update-key slots and the reading of their contents.
#include "slots.h"

#include <array>

#ifndef DM_SERVER_URL
#define DM_SERVER_URL ""
#endif
#ifndef DM_UPDATE_KEY
#define DM_UPDATE_KEY ""
#endif

namespace drevmoor {

namespace {

// Lays out the marker, then Room bytes of value padded with spaces, then a terminator: 19 + Room +
// 1 bytes, hence Room + 20. A longer value would be cut off, but the asserts below stop such a
// build.
template <size_t Room>
constexpr std::array<char, Room + 20> slot(std::string_view marker, std::string_view value) {
  std::array<char, Room + 20> text{};
  size_t at = 0;
  for (char c : marker) text[at++] = c;
  for (size_t i = 0; i < Room; ++i) text[at++] = i < value.size() ? value[i] : ' ';
  text[at] = '\0';
  return text;
}

// The 19-byte marker length is what contents skips and what the +20 array size counts on.
static_assert(serverMarker.size() == 19 && keyMarker.size() == 19);
static_assert(std::string_view(DM_SERVER_URL).size() <= serverSlotRoom, "server address too long");
static_assert(std::string_view(DM_UPDATE_KEY).size() <= keySlotRoom, "update key too long");

// gnu::used keeps each slot in the executable although only contents reads it.
[[gnu::used]] const std::array<char, serverSlotRoom + 20> serverSlot =
    slot<serverSlotRoom>(serverMarker, DM_SERVER_URL);
[[gnu::used]] const std::array<char, keySlotRoom + 20> keySlot = slot<keySlotRoom>(keyMarker, DM_UPDATE_KEY);

// Read through volatile so the compiler never folds the built-in value: the
// bytes may be patched in the finished file.
template <size_t N>
std::string contents(const std::array<char, N>& slot) {
  const volatile char* bytes = slot.data();
  std::string text;
  // Only the room is read, leaving out the marker and the final terminator. For the server slot, N
  // is 260, so indices 19 to 258 give 240 bytes.
  for (size_t i = 19; i < N - 1; ++i) text.push_back(bytes[i]);
  return trim(text);
}

// Both letter cases are accepted; -1 marks a character that is not a hex digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(space);
  // Empty or all-whitespace text gives an empty string.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

std::string serverAddress() { return contents(serverSlot); }

std::string updateKeyText() { return contents(keySlot); }

std::optional<std::string> updateKey(std::string_view text) {
  std::string hex = trim(text);
  // 64 digits make 32 bytes, each pair high digit first, so "3f" becomes 63. One bad digit rejects
  // the whole text.
  if (hex.size() != 64) return std::nullopt;
  std::string key;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key.push_back(static_cast<char>(hi * 16 + lo));
  }
  return key;
}

}  // namespace drevmoor
