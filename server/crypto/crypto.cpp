// libsodium behind the few calls the server makes; secret keys are wiped from memory after use.
#include "crypto.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace dmserver::crypto {

namespace {

constexpr std::size_t tokenBytes = 32;

}  // namespace

// A result of 1 means libsodium was already initialised, so only a negative result is failure; the
// hashing and random calls below rely on it.
bool init() { return sodium_init() >= 0; }

std::string hashPassword(std::string_view password, unsigned long long passes, std::size_t memory) {
  char out[crypto_pwhash_STRBYTES];
  // The buffer fits the longest encoded hash with its terminator; when hashing fails the empty
  // string tells the caller.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), passes, memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  // The encoded hash is NUL-terminated, so the copy into std::string stops there.
  return out;
}

bool verifyPassword(std::string_view encoded, std::string_view password) {
  // Copied because the verify call needs a NUL-terminated string and a string_view need not end in
  // one.
  std::string z(encoded);
  return crypto_pwhash_str_verify(z.c_str(), password.data(), password.size()) == 0;
}

std::string hex(std::string_view bytes) {
  // sodium_bin2hex writes a terminator, hence the extra byte that pop_back drops again; 32 bytes
  // become 64 hex digits.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.pop_back();
  return out;
}

std::string newToken() {
  unsigned char raw[tokenBytes];
  randombytes_buf(raw, sizeof raw);
  // 32 random bytes become 64 lowercase hex digits, and the raw bytes are wiped once the text
  // exists.
  std::string token = hex({reinterpret_cast<char*>(raw), sizeof raw});
  sodium_memzero(raw, sizeof raw);
  return token;
}

// Tokens carry 256 random bits, so a fast unkeyed digest is enough to keep them unusable from a stolen database.
std::string tokenDigest(std::string_view token) {
  // A generic hash of the default size with no key (the nullptr, 0 pair), returned as hex: a
  // 32-byte digest gives 64 digits.
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return hex({reinterpret_cast<char*>(digest), sizeof digest});
}

std::string randomText(std::string_view alphabet, std::size_t length) {
  std::string out(length, ' ');
  // randombytes_uniform draws without modulo bias, so each alphabet character is equally likely;
  // the alphabet must not be empty since an index is taken from it.
  for (char& c : out) c = alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
  return out;
}

std::uint32_t randomSeed() { return randombytes_random(); }

bool writeNewKey(const std::string& path, std::string& publicHex) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], seed[crypto_sign_SEEDBYTES];
  randombytes_buf(seed, sizeof seed);
  // Only the seed is saved: the keypair can always be derived again from it, so the secret key is
  // wiped at once and the seed as soon as it is hex text.
  crypto_sign_seed_keypair(pk, sk, seed);
  std::string seedHex = hex({reinterpret_cast<char*>(seed), sizeof seed});
  sodium_memzero(seed, sizeof seed);
  sodium_memzero(sk, sizeof sk);
  // Created owner-only and never replaced: losing a release key by a slip is worse than an error.
  mode_t old = umask(077);
  FILE* f = std::fopen(path.c_str(), "wx");
  // The old mask is restored straight away so later files the process creates keep their usual
  // permissions.
  umask(old);
  // Success needs both the write and the close, since buffered text may only reach the file on
  // fclose; the file is closed even after a failed write.
  bool ok = f && std::fprintf(f, "%s\n", seedHex.c_str()) > 0;
  if (f) ok = std::fclose(f) == 0 && ok;
  // The hex copy of the seed is wiped whether or not the file was written.
  sodium_memzero(seedHex.data(), seedHex.size());
  // The public key is filled in even when saving failed; the return value says whether the seed
  // was saved.
  publicHex = hex({reinterpret_cast<char*>(pk), sizeof pk});
  return ok;
}

std::optional<std::string> signDetached(const std::string& keyPath, std::string_view message) {
  std::ifstream in(keyPath);
  std::string seedHex;
  // Reads the first whitespace-separated word, so the newline after the seed is skipped.
  if (!(in >> seedHex)) return std::nullopt;
  unsigned char seed[crypto_sign_SEEDBYTES], pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  std::size_t got = 0;
  // Exactly 64 hex digits must decode to 32 bytes; with no characters to ignore, anything else
  // makes the decode fail.
  bool ok = seedHex.size() == 2 * sizeof seed &&
            sodium_hex2bin(seed, sizeof seed, seedHex.data(), seedHex.size(), nullptr, &got, nullptr) == 0 &&
            got == sizeof seed;
  sodium_memzero(seedHex.data(), seedHex.size());
  if (!ok) return std::nullopt;
  // The keypair is derived again from the seed, so it matches the public key printed when the key
  // file was made.
  crypto_sign_seed_keypair(pk, sk, seed);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
  sodium_memzero(seed, sizeof seed);
  sodium_memzero(sk, sizeof sk);
  // The 64 raw signature bytes, not hex.
  return std::string(reinterpret_cast<char*>(sig), sizeof sig);
}

}  // namespace dmserver::crypto
