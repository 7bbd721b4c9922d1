// Ed25519 signature check on libsodium.
#include <sodium.h>

#include "../verify.h"

namespace drevmoor {

bool signatureValid(std::string_view message, std::string_view signature, std::string_view key) {
  // Only a negative result is failure: libsodium returns 0 on its first initialisation and 1 when
  // it has already run; failure makes the signature count as invalid.
  if (sodium_init() < 0) return false;
  // Lengths are checked first because the verify call reads fixed-size signature and key buffers.
  if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

}  // namespace drevmoor
