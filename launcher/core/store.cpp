// The document store's locked accessors and the start-up choice of document.
#include "store.h"

#include <fstream>
#include <iterator>

#include "version.h"

namespace drevmoor {

document gameStore::get() const {
  std::lock_guard lock(mu);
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
  return {message, ready};
}

void gameStore::put(document next) {
  std::lock_guard lock(mu);
  game = std::move(next);
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

document chooseDocument(std::string_view embedded, const std::string& path) {
  std::string saved;
  if (readFile(path, saved)) {
    std::string version = versionOf(saved);
    if (!version.empty() && newer(version, versionOf(embedded)))
      return std::make_shared<const std::string>(std::move(saved));
  }
  return std::make_shared<const std::string>(embedded);
}

}  // namespace drevmoor
