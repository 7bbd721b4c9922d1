// The local HTTP server that answers the routes from the document store.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "../platform/socket.h"
#include "store.h"

namespace drevmoor {

constexpr int firstPort = 47219;
constexpr int portCount = 11;

class httpServer {
 public:
  // Called with each request's path as it arrives (for measurements).
  using observer = std::function<void(std::string_view target)>;

  // Serves on its own thread from now on, one thread per connection.
  httpServer(listener on, const gameStore& store, observer watch = {});
  // Stops accepting, ends the open connections and waits for their threads.
  ~httpServer();
  httpServer(const httpServer&) = delete;
  httpServer& operator=(const httpServer&) = delete;

  int port() const { return on.port; }

 private:
  void acceptLoop();
  void connection(socketHandle s);

  listener on;
  const gameStore& store;
  observer watch;
  std::mutex mu;
  std::condition_variable idle;
  std::set<socketHandle> open;
  bool stopping = false;
  std::thread acceptor;
};

}  // namespace drevmoor
