// The document store: the game document in force and the boot state, shared by
// the HTTP handlers and the updater.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace drevmoor {

using document = std::shared_ptr<const std::string>;

// What the updater needs besides the store; filled from the launcher's slots.
struct updateSettings {
  std::string server;     // base address, empty for no server
  std::string path;       // the saved document's file path
  std::string key;        // update key slot text: 64 hex digits, or empty for none
  std::string caFile;     // extra trusted certificates for HTTPS, empty for the system's
};

struct bootState {
  std::string message;
  bool ready;
};

struct gameStore {
  explicit gameStore(document inForce) : game(std::move(inForce)) {}

  // The document in force; stays intact after the lock is released even if replaced.
  document get() const;
  void say(std::string text);
  void done();
  // Message and ready flag read together in one locked section.
  bootState state() const;
  // Replaces the document in force as a whole.
  void put(document next);
  // The updater; runs on a thread of its own and always ends with done().
  void update(const updateSettings& settings);

 private:
  mutable std::mutex mu;
  document game;
  bool ready = false;
  std::string message;
};

// The embedded document, or the saved copy at path when it carries a version
// at least as new as the embedded one's.
document chooseDocument(std::string_view embedded, const std::string& path);

// Whole-file read; false when the file cannot be read.
bool readFile(const std::string& path, std::string& out);

}  // namespace drevmoor
