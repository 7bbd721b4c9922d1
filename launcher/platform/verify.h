// Ed25519 check of a detached signature over a downloaded document.
#pragma once

#include <string_view>

namespace drevmoor {

// key: 32 raw bytes; signature: 64 raw bytes.
bool signatureValid(std::string_view message, std::string_view signature, std::string_view key);

}  // namespace drevmoor
