// What the server keeps between runs: accounts with their password hashes and profiles, and log-in tokens by digest.
// The protocol code sees only this interface, so a networked database can take SQLite's place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dmserver {

struct AccountRecord {
  std::int64_t id = 0;
  std::string name;      // as the player spelled it at sign-up
  std::string passHash;  // argon2id, encoded
  std::string profile;   // JSON object text
};

class Store {
 public:
  virtual ~Store() = default;
  // Looked up by the name in lower case.
  virtual std::optional<AccountRecord> account(std::string_view nameKey) = 0;
  virtual std::optional<AccountRecord> accountById(std::int64_t id) = 0;
  // No value when the name is taken.
  virtual std::optional<std::int64_t> createAccount(std::string_view name, std::string_view nameKey,
                                                    std::string_view passHash, std::string_view profile) = 0;
  virtual void saveProfile(std::int64_t id, std::string_view profile) = 0;
  virtual void addToken(std::string_view digest, std::int64_t account, std::int64_t expires) = 0;
  // The account a live token belongs to.
  virtual std::optional<std::int64_t> tokenAccount(std::string_view digest, std::int64_t now) = 0;
  virtual void dropToken(std::string_view digest) = 0;
};

// SQLite in WAL mode at DIR/drevmoor.db (":memory:" as DIR for a store that lives only in the process).
// Throws std::runtime_error when the database cannot be opened.
std::unique_ptr<Store> openSqliteStore(const std::string& dir);

}  // namespace dmserver
