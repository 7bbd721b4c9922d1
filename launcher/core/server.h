// The local HTTP server that answers the routes from the document store.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include "../platform/socket.h"
#include "store.h"

namespace drevmoor {

constexpr int firstPort = 47219;
constexpr int portCount = 11;
// From a request's first byte until its head and body are in.
constexpr int headSeconds = 10;
// A kept-alive connection waiting for its next request, or an answer the client does not take in.
constexpr int idleSeconds = 60;

struct deadlines {
  std::chrono::seconds head{headSeconds};
  std::chrono::seconds idle{idleSeconds};
};

// The deadlines above, or whole seconds from DREVMOOR_HEAD_SECONDS and
// DREVMOOR_IDLE_SECONDS when they are set (tests shorten them).
deadlines deadlinesFromEnvironment();

class httpServer {
 public:
  // Called with each request's path as it arrives (for measurements).
  using observer = std::function<void(std::string_view target)>;

  // Serves from now on, all connections from one thread of its own.
  httpServer(listener on, const gameStore& store, observer watch = {}, deadlines limits = {});
  // Stops serving, ends the open connections and closes the listener.
  ~httpServer();
  httpServer(const httpServer&) = delete;
  httpServer& operator=(const httpServer&) = delete;

  int port() const { return on.port; }

 private:
  listener on;
  const gameStore& store;
  observer watch;
  deadlines limits;
  std::atomic<bool> stopping{false};
  std::thread loop;
};

}  // namespace drevmoor
