// A scripted HTTP (or HTTPS) server on loopback for the launcher's tests: each
// path gets a handler that writes whatever raw answer the case needs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class exchange {
 public:
  virtual ~exchange() = default;
  // False once the peer has gone.
  virtual bool write(std::string_view bytes) = 0;
  std::string path;   // without the query
  std::string query;
};

using handler = std::function<void(exchange&)>;

// Files for a TLS server whose certificate a client trusts through caFile.
struct tlsFiles {
  std::string certFile, keyFile, caFile;
};
// A self-signed certificate for 127.0.0.1, written into dir.
tlsFiles makeCertificate(const std::string& dir);

class testServer {
 public:
  explicit testServer(std::map<std::string, handler> routes, const tlsFiles* tls = nullptr);
  ~testServer();
  std::string url() const;
  // How many requests each path has had.
  int hits(const std::string& path);
  // When the answer to path was last finished.
  std::chrono::steady_clock::time_point finished(const std::string& path);

 private:
  void serve(int fd);
  std::map<std::string, handler> routes;
  int listening = -1, port_ = 0;
  bool https = false;
  void* ctx = nullptr;
  std::mutex mu;
  std::map<std::string, int> counts;
  std::map<std::string, std::chrono::steady_clock::time_point> ends;
  std::atomic<bool> stopping{false};
  std::vector<std::thread> threads;
  std::thread acceptor;
};

// A complete answer with a Content-Length.
std::string response(int status, std::string_view body, std::string_view type = "text/plain");
handler reply(int status, std::string body, std::string type = "text/plain");

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace testing_support
