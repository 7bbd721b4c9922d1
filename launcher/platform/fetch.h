// HTTP GET with a deadline over the whole exchange, for the updater.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace drevmoor {

struct fetchResult {
  bool answered = false;  // a status line and headers arrived
  long status = 0;
  std::string body;       // at most the requested number of bytes
  bool complete = false;  // the body was read to its end or cut at the limit
};

struct fetchOptions {
  std::chrono::milliseconds limit;  // the whole exchange, headers and body
  size_t maxBytes;                  // a longer body is cut at this length
  bool httpsOnly = false;           // refuse plain HTTP, also on redirects
  std::string caFile;               // extra trusted certificates, empty for the system's
};

fetchResult fetch(const std::string& url, const fetchOptions& options);

}  // namespace drevmoor
