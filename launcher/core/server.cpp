// HTTP/1.1 over the loopback listener: keep-alive connections, one request at a
// time per connection, every method answered like GET.
#include "server.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "routes.h"

namespace drevmoor {

namespace {

constexpr size_t headLimit = 64 * 1024;
constexpr size_t readChunk = 16 * 1024;

struct request {
  std::string method, target;
  bool keepAlive = true;
  bool chunkedBody = false;
  size_t bodyLength = 0;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool containsNoCase(std::string_view haystack, std::string_view needle) {
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (equalsNoCase(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The request line and headers; false for a head that is not HTTP.
bool parseHead(std::string_view head, request& r) {
  size_t end = head.find("\r\n");
  std::string_view line = head.substr(0, end);
  size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string_view::npos || a == b || a == 0) return false;
  std::string_view version = line.substr(b + 1);
  if (!version.starts_with("HTTP/1.")) return false;
  r.method = line.substr(0, a);
  r.target = line.substr(a + 1, b - a - 1);
  r.keepAlive = version != "HTTP/1.0";
  for (head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2); !head.empty();) {
    end = head.find("\r\n");
    std::string_view field = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = field.substr(0, colon), value = trimmed(field.substr(colon + 1));
    if (equalsNoCase(name, "content-length")) {
      char* stop = nullptr;
      std::string digits(value);
      unsigned long long n = std::strtoull(digits.c_str(), &stop, 10);
      if (digits.empty() || *stop != '\0') return false;
      r.bodyLength = static_cast<size_t>(n);
    } else if (equalsNoCase(name, "transfer-encoding")) {
      r.chunkedBody = true;
    } else if (equalsNoCase(name, "connection")) {
      if (containsNoCase(value, "close")) r.keepAlive = false;
      else if (containsNoCase(value, "keep-alive")) r.keepAlive = true;
    }
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    default: return "Bad Request";
  }
}

bool respond(socketHandle s, const answer& a, bool withBody, bool keepAlive) {
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
  head += "Content-Type: " + a.contentType + "\r\n";
  head += "Content-Length: " + std::to_string(a.body->size()) + "\r\n";
  if (a.noStore) head += "Cache-Control: no-store\r\n";
  if (!keepAlive) head += "Connection: close\r\n";
  head += "\r\n";
  if (!sendAll(s, head.data(), head.size())) return false;
  return !withBody || sendAll(s, a.body->data(), a.body->size());
}

answer refusal(int status) {
  return {status, "text/plain; charset=utf-8", false, std::make_shared<const std::string>(reason(status))};
}

}  // namespace

httpServer::httpServer(listener on, const gameStore& store, observer watch)
    : on(on), store(store), watch(std::move(watch)), acceptor([this] { acceptLoop(); }) {}

httpServer::~httpServer() {
  std::unique_lock lock(mu);
  stopping = true;
  wakeListener(on);
  for (socketHandle s : open) shutdownSocket(s);
  lock.unlock();
  acceptor.join();
  lock.lock();
  idle.wait(lock, [this] { return open.empty(); });
  closeSocket(on.socket);
}

void httpServer::acceptLoop() {
  for (;;) {
    socketHandle s = acceptOne(on.socket);
    std::lock_guard lock(mu);
    if (s == noSocket || stopping) {
      if (s != noSocket) closeSocket(s);
      return;
    }
    open.insert(s);
    std::thread([this, s] { connection(s); }).detach();
  }
}

void httpServer::connection(socketHandle s) {
  std::string buffer;
  char chunk[readChunk];
  for (bool more = true; more;) {
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > headLimit) {
        respond(s, refusal(431), true, false);
        more = false;
        break;
      }
      long n = receive(s, chunk, sizeof chunk);
      if (n <= 0) {
        more = false;
        break;
      }
      buffer.append(chunk, static_cast<size_t>(n));
    }
    if (!more) break;
    if (headEnd > headLimit) {
      respond(s, refusal(431), true, false);
      break;
    }

    request r;
    if (!parseHead(std::string_view(buffer).substr(0, headEnd), r)) {
      respond(s, refusal(400), true, false);
      break;
    }
    buffer.erase(0, headEnd + 4);
    if (watch) watch(r.target);

    // A body is read and dropped; a chunked one is not parsed, so the
    // connection ends after the answer.
    size_t skip = r.bodyLength;
    while (skip > buffer.size() && more) {
      skip -= buffer.size();
      buffer.clear();
      long n = receive(s, chunk, std::min(sizeof chunk, skip));
      if (n <= 0) more = false;
      else buffer.assign(chunk, static_cast<size_t>(n));
    }
    if (!more) break;
    buffer.erase(0, std::min(skip, buffer.size()));
    bool keepAlive = r.keepAlive && !r.chunkedBody;
    if (!respond(s, route(r.target, store), r.method != "HEAD", keepAlive) || !keepAlive) break;
  }
  std::lock_guard lock(mu);
  closeSocket(s);
  open.erase(s);
  idle.notify_all();
}

}  // namespace drevmoor
