// The server's settings: where it listens and what it serves, and the limits a trusted game server keeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dmserver {

struct Settings {
  std::string bind = "0.0.0.0";
  std::uint16_t port = 8080;
  std::string data = "data";      // folder of the account database
  std::string doc;                // the game document offered to players and launchers
  std::string key;                // Ed25519 secret key file; the document is signed with it at start

  std::size_t maxMessage = 4096;          // bytes in one WebSocket message
  int messagesPerSecond = 60;             // sustained rate per connection
  int messageBurst = 120;                 // messages a connection may send at once before the rate applies
  std::size_t queueMessages = 512;        // outgoing messages waiting for one connection
  std::size_t queueBytes = 1 << 20;       // outgoing bytes waiting for one connection
  std::chrono::milliseconds requestTimeout{15000};  // to read one HTTP request, the upgrade included
  std::chrono::milliseconds pingEvery{15000};
  std::chrono::milliseconds silenceLimit{25000};  // closed after this long without hearing anything
  int loginFailsPerAccount = 5;           // failed log-ins per window before "slow"
  int loginFailsPerAddress = 20;
  std::chrono::milliseconds loginWindow{60000};
  std::size_t maxProfile = 2048;          // bytes of one stored profile
  int partiesPerAddress = 4;
  int connectionsPerAddress = 16;
  int pendingHashes = 64;                 // password hashes queued at once, server-wide
  std::chrono::hours tokenLife{24 * 180};

  // argon2id cost: at least 19 MiB and 2 passes for real accounts.
  std::size_t hashMemory = 19u << 20;
  unsigned long long hashPasses = 2;
};

}  // namespace dmserver
