// Reading a game document's version marker and comparing two version texts.
#pragma once

#include <string>
#include <string_view>

namespace drevmoor {

// The document's version: the text of the first "const VERSION = '...'" within
// its first 400,000 bytes, or empty.
std::string versionOf(std::string_view document);

// Whether version a is at least as new as version b (equal counts as newer).
bool newer(std::string_view a, std::string_view b);

// One dot-separated component read as an integer with base prefixes; 0 when
// there is no number or it is out of the signed 64-bit range.
long long component(std::string_view text);

}  // namespace drevmoor
