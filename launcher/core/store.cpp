// The document store's locked accessors and the start-up choice of document.
#include "store.h"

#include <cstdio>

#include "version.h"

namespace drevmoor {

document gameStore::get() const {
  std::lock_guard lock(mu);
  // Returns a copy of the shared pointer. A caller keeps reading the old text even after put swaps
  // in a new one.
  return game;
}

void gameStore::say(std::string text) {
  std::lock_guard lock(mu);
  message = std::move(text);
}

void gameStore::done() {
  std::lock_guard lock(mu);
  ready = true;
}

bootState gameStore::state() const {
  std::lock_guard lock(mu);
  // Both fields are taken under one lock, so a reader never pairs a message from one moment with a
  // ready flag from another.
  return {message, ready};
}

void gameStore::put(document next) {
  std::lock_guard lock(mu);
  game = std::move(next);
}

bool readFile(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char chunk[1 << 16];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, f)) out.append(chunk, n);
  // An empty file gives true with empty out. A read error gives false, and out may already hold
  // part of the file.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

document chooseDocument(std::string_view embedded, const std::string& path) {
  std::string saved;
  if (readFile(path, saved)) {
    std::string version = versionOf(saved);
    // A saved copy without a marker never wins, and equal versions pick the saved copy. Example:
    // saved "1.2" against embedded "1.2" returns the saved text.
    if (!version.empty() && newer(version, versionOf(embedded)))
      return std::make_shared<const std::string>(std::move(saved));
  }
  return std::make_shared<const std::string>(embedded);
}

}  // namespace drevmoor
