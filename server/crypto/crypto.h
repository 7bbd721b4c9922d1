// Secrets and randomness from libsodium: password hashes, tokens, party codes and ids, run seeds, update signatures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dmserver::crypto {

// Must succeed before anything else here is used.
bool init();

// argon2id in libsodium's encoded form; empty when the hash could not be made (out of memory).
std::string hashPassword(std::string_view password, unsigned long long passes, std::size_t memory);
bool verifyPassword(std::string_view encoded, std::string_view password);

// A bearer token for the client (hex) and the digest of it that is the only thing stored.
std::string newToken();
std::string tokenDigest(std::string_view token);

// Uniform random text over the alphabet.
std::string randomText(std::string_view alphabet, std::size_t length);
std::uint32_t randomSeed();

// Ed25519: a key file holds the 32-byte seed as 64 hex digits; the public key is printed as 64 hex digits.
bool writeNewKey(const std::string& path, std::string& publicHex);
std::optional<std::string> signDetached(const std::string& keyPath, std::string_view message);
std::string hex(std::string_view bytes);

}  // namespace dmserver::crypto
