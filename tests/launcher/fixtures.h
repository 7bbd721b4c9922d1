// Small fixtures shared by the launcher's tests: documents with version
// markers, an Ed25519 key pair, temporary folders and whole-file helpers.
#pragma once

#include <sodium.h>
#include <spawn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// Starts a program found on PATH, with env or else this process's environment.
inline pid_t spawn(std::vector<std::string> args, std::optional<std::vector<std::string>> env = std::nullopt) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (env) {
    for (auto& e : *env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env ? envp.data() : environ) != 0) return -1;
  return pid;
}

// A document declaring version (none when empty), padded with filler.
inline std::string documentFor(const std::string& version, size_t size = 0, const std::string& tag = "") {
  std::string d = "<!doctype html><title>" + tag + "</title><script>";
  if (!version.empty()) d += "const VERSION = '" + version + "';";
  d += "</script>";
  if (d.size() < size) d += std::string(size - d.size(), 'x');
  return d;
}

struct keyPair {
  unsigned char pub[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  keyPair() {
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    crypto_sign_keypair(pub, secret);
  }
  std::string sign(const std::string& message) const {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret);
    return sig;
  }
  std::string hex() const {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char b : pub) h += {digits[b >> 4], digits[b & 15]};
    return h;
  }
};

// A fresh folder removed with the fixture.
struct tempDir {
  std::filesystem::path path;
  tempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dmtest-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~tempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testing_support
