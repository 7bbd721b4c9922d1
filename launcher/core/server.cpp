// HTTP/1.1 over the loopback listener: keep-alive connections, one request at a
// time per connection, every method answered like GET. One thread waits on all
// sockets at once, so an idle or slow client holds a socket and a little memory
// but never a thread, and deadlines end the clients that hold on too long.
#include "server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "routes.h"

namespace drevmoor {

namespace {

using clock_ = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t headLimit = 64 * 1024;
constexpr size_t readChunk = 16 * 1024;
// Open connections at most. One more takes the place of the longest idle one, or
// when all are busy is answered 503 and closed; as many again may be so refused
// at a time. The page needs a handful.
constexpr size_t connectionLimit = 256;
// How long the listener rests after accepting failed (when descriptors run out).
constexpr auto acceptPause = 100ms;
// After a last answer, input is read and dropped for a while before the close:
// closing with unread input would reset the connection and lose the answer.
constexpr auto lingerTime = 2s;
constexpr size_t lingerLimit = 1024 * 1024;
// The longest wait between two looks at the stop flag.
constexpr auto longestWait = 1s;
// More digits than this are no body length this server would read.
constexpr size_t lengthDigits = 18;
constexpr std::string_view tokenSymbols = "!#$%&'*+-.^_`|~";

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

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || tokenSymbols.find(c) != std::string_view::npos;
  });
}

// No spaces or control characters.
bool isTarget(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && c != '\x7f';
  });
}

std::optional<size_t> lengthOf(std::string_view value) {
  if (!isDigits(value) || value.size() > lengthDigits) return std::nullopt;
  size_t n = 0;
  for (char c : value) n = n * 10 + static_cast<size_t>(c - '0');
  return n;
}

// Whether a Host value or a target's authority names this server: a loopback
// name with its port. Any other name is how a rebound web address would reach it.
bool ownAuthority(std::string_view authority, int port) {
  size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos || authority.substr(colon + 1) != std::to_string(port)) return false;
  std::string_view host = authority.substr(0, colon);
  return host == "127.0.0.1" || equalsNoCase(host, "localhost") || host == "[::1]";
}

// The request line and headers: 0 for a request to route, else the error status.
int parseHead(std::string_view head, int port, request& r) {
  size_t end = head.find("\r\n");
  std::string_view line = head.substr(0, end);
  size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string_view::npos || a == b) return 400;
  std::string_view method = line.substr(0, a), target = line.substr(a + 1, b - a - 1), version = line.substr(b + 1);
  if (!isToken(method) || !isTarget(target)) return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    bool wellFormed = version.size() == 8 && version.starts_with("HTTP/") && isDigits(version.substr(5, 1)) &&
                      version[6] == '.' && isDigits(version.substr(7));
    return wellFormed ? 505 : 400;
  }
  r.method = method;
  r.target = target;
  r.keepAlive = version != "HTTP/1.0";
  int hosts = 0, lengths = 0;
  std::string_view host;
  for (head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2); !head.empty();) {
    end = head.find("\r\n");
    std::string_view field = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = field.substr(0, colon), value = trimmed(field.substr(colon + 1));
    if (equalsNoCase(name, "content-length")) {
      std::optional<size_t> n = lengthOf(value);
      // Two lengths that differ leave the body's end unknown.
      if (!n || (lengths++ && *n != r.bodyLength)) return 400;
      r.bodyLength = *n;
    } else if (equalsNoCase(name, "host")) {
      ++hosts;
      host = value;
    } else if (equalsNoCase(name, "transfer-encoding")) {
      r.chunkedBody = true;
    } else if (equalsNoCase(name, "connection")) {
      if (containsNoCase(value, "close")) r.keepAlive = false;
      else if (containsNoCase(value, "keep-alive")) r.keepAlive = true;
    }
  }
  if (hosts != 1) return 400;
  if (!ownAuthority(host, port)) return 421;
  if (size_t scheme = target.find("://"); !target.starts_with('/') && scheme != std::string_view::npos) {
    std::string_view authority = target.substr(scheme + 3);
    if (!ownAuthority(authority.substr(0, authority.find_first_of("/?#")), port)) return 421;
  }
  // A chunked body is not parsed: the connection ends after the answer.
  if (r.chunkedBody) r.bodyLength = 0;
  return 0;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Bad Request";
  }
}

std::string headOf(const answer& a, bool keepAlive) {
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
  head += "Content-Type: " + a.contentType + "\r\n";
  head += "Content-Length: " + std::to_string(a.body->size()) + "\r\n";
  if (a.noStore) head += "Cache-Control: no-store\r\n";
  if (!keepAlive) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

answer refusal(int status) {
  return {status, "text/plain; charset=utf-8", false, std::make_shared<const std::string>(reason(status))};
}

enum class phase { reading, sending, lingering, closed };

struct connection {
  socketHandle s;
  clock_::time_point deadline;
  phase now = phase::reading;
  std::string in;          // received and not yet taken
  bool inRequest = false;  // part of a request is in: the head deadline runs
  size_t bodyLeft = 0;     // body bytes still to drop before the answer goes
  std::string head;        // the answer: its head, then its body if the method wants it
  document body;
  size_t sent = 0;
  bool keepAlive = false;
  size_t lingered = 0;
  bool refused = false;  // over the limit: answered 503, counted apart
};

class connectionLoop {
 public:
  connectionLoop(listener on, const gameStore& store, const httpServer::observer& watch, deadlines limits)
      : on(on), store(store), watch(watch), limits(limits) {}

  void run(const std::atomic<bool>& stopping) {
    std::vector<socketWait> waits;
    while (!stopping) {
      now = clock_::now();
      waits.clear();
      bool listening = now >= resumeAccepting;
      clock_::time_point wake = listening ? now + longestWait : std::min(now + longestWait, resumeAccepting);
      if (listening) waits.push_back({on.socket, true, false});
      for (auto& c : open) {
        waits.push_back({c->s, c->now != phase::sending, c->now == phase::sending});
        wake = std::min(wake, c->deadline);
      }
      waitForSockets(waits, std::chrono::ceil<std::chrono::milliseconds>(std::max<clock_::duration>(wake - now, 0s)));
      if (stopping) break;
      now = clock_::now();
      size_t first = listening ? 1 : 0, known = open.size();
      for (size_t i = 0; i < known; ++i)
        if (waits[first + i].ready) onReady(*open[i]);
      if (listening && waits[0].ready) acceptWaiting();
      for (auto& c : open)
        if (now >= c->deadline) expire(*c);
      std::erase_if(open, [](const std::unique_ptr<connection>& c) {
        if (c->now == phase::closed) closeSocket(c->s);
        return c->now == phase::closed;
      });
    }
    for (auto& c : open) closeSocket(c->s);
  }

 private:
  void acceptWaiting() {
    for (;;) {
      // With as many refusals still lingering, the rest wait in the backlog for a while.
      if (std::count_if(open.begin(), open.end(), [](auto& c) { return c->refused; }) >= long(connectionLimit)) {
        resumeAccepting = now + acceptPause;
        return;
      }
      accepted a = acceptOne(on.socket);
      if (a.socket == noSocket) {
        if (a.error) {
          // Said once while it lasts; the listener rests and is tried again.
          if (!acceptFailing)
            std::fprintf(stderr, "drevmoor: accepting a connection failed (%s); trying again\n",
                         std::system_category().message(a.error).c_str());
          acceptFailing = true;
          resumeAccepting = now + acceptPause;
        }
        return;
      }
      acceptFailing = false;
      bool room = std::count_if(open.begin(), open.end(), [](auto& c) { return !c->refused; }) <
                      long(connectionLimit) ||
                  closeLongestIdle();
      auto c = std::make_unique<connection>(connection{a.socket, now + limits.idle});
      if (!room) {
        c->refused = true;
        refuse(*c, 503);
        advance(*c);
      }
      open.push_back(std::move(c));
    }
  }

  // Makes room by closing the connection that has waited longest for a request,
  // as a client must expect of any kept-alive connection; false if none waits.
  bool closeLongestIdle() {
    auto idle = [](const std::unique_ptr<connection>& c) {
      return !c->refused && c->now == phase::reading && !c->inRequest;
    };
    for (;;) {
      auto oldest = open.end();
      for (auto it = open.begin(); it != open.end(); ++it)
        if (idle(*it) && (oldest == open.end() || (*it)->deadline < (*oldest)->deadline)) oldest = it;
      if (oldest == open.end()) return false;
      // What came meanwhile is taken first: one that has begun a request is busy,
      // and closing it with its bytes unread would reset it.
      onReady(**oldest);
      if (idle(*oldest) || (*oldest)->now == phase::closed) {
        closeSocket((*oldest)->s);
        open.erase(oldest);
        return true;
      }
    }
  }

  void onReady(connection& c) {
    if (c.now == phase::sending) return advance(c);
    char chunk[readChunk];
    long n = receive(c.s, chunk, sizeof chunk);
    if (n == socketNotReady) return;
    if (n <= 0) {
      c.now = phase::closed;
      return;
    }
    if (c.now == phase::lingering) {
      c.lingered += static_cast<size_t>(n);
      if (c.lingered > lingerLimit) c.now = phase::closed;
      return;
    }
    if (!c.inRequest) {
      c.inRequest = true;
      c.deadline = now + limits.head;
    }
    c.in.append(chunk, static_cast<size_t>(n));
    advance(c);
  }

  void advance(connection& c) {
    while ((c.now == phase::reading && takeRequest(c)) || (c.now == phase::sending && sendAnswer(c))) {
    }
  }

  // Takes what has come in: drops body bytes, or reads a whole head and prepares
  // its answer or a refusal. False when it needs more input.
  bool takeRequest(connection& c) {
    if (c.bodyLeft > 0) {
      size_t drop = std::min(c.bodyLeft, c.in.size());
      c.in.erase(0, drop);
      c.bodyLeft -= drop;
      if (c.bodyLeft > 0) return false;
      c.now = phase::sending;
      return true;
    }
    size_t headEnd = c.in.find("\r\n\r\n");
    if (headEnd == std::string::npos ? c.in.size() > headLimit : headEnd > headLimit) return refuse(c, 431);
    if (headEnd == std::string::npos) return false;
    request r;
    int status = parseHead(std::string_view(c.in).substr(0, headEnd), on.port, r);
    c.in.erase(0, headEnd + 4);
    if (status) return refuse(c, status);
    if (watch) watch(r.target);
    prepare(c, route(r.target, store), r.method != "HEAD", r.keepAlive && !r.chunkedBody);
    c.bodyLeft = r.bodyLength;
    if (c.bodyLeft == 0) c.now = phase::sending;
    return true;
  }

  bool refuse(connection& c, int status) {
    prepare(c, refusal(status), true, false);
    c.bodyLeft = 0;
    c.now = phase::sending;
    return true;
  }

  void prepare(connection& c, const answer& a, bool withBody, bool keepAlive) {
    c.head = headOf(a, keepAlive);
    c.body = withBody ? a.body : nullptr;
    c.sent = 0;
    c.keepAlive = keepAlive;
  }

  // True when the whole answer is sent and the connection reads its next request.
  bool sendAnswer(connection& c) {
    size_t total = c.head.size() + (c.body ? c.body->size() : 0);
    while (c.sent < total) {
      bool inHead = c.sent < c.head.size();
      const char* from = inHead ? c.head.data() + c.sent : c.body->data() + (c.sent - c.head.size());
      long n = sendSome(c.s, from, inHead ? c.head.size() - c.sent : total - c.sent);
      if (n == socketNotReady) return false;
      if (n < 0) {
        c.now = phase::closed;
        return false;
      }
      c.sent += static_cast<size_t>(n);
      c.deadline = now + limits.idle;
    }
    c.head.clear();
    c.body.reset();
    if (!c.keepAlive) {
      linger(c);
      return false;
    }
    c.now = phase::reading;
    c.inRequest = !c.in.empty();
    c.deadline = now + (c.inRequest ? limits.head : limits.idle);
    return true;
  }

  void linger(connection& c) {
    finishSending(c.s);
    c.in.clear();
    c.now = phase::lingering;
    c.deadline = now + lingerTime;
  }

  void expire(connection& c) {
    if (c.now == phase::reading && c.inRequest) {
      refuse(c, 408);
      advance(c);
    } else {
      c.now = phase::closed;
    }
  }

  listener on;
  const gameStore& store;
  const httpServer::observer& watch;
  deadlines limits;
  std::vector<std::unique_ptr<connection>> open;
  clock_::time_point now, resumeAccepting;
  bool acceptFailing = false;
};

}  // namespace

deadlines deadlinesFromEnvironment() {
  deadlines d;
  for (auto [name, into] : {std::pair{"DREVMOOR_HEAD_SECONDS", &d.head}, {"DREVMOOR_IDLE_SECONDS", &d.idle}}) {
    const char* text = std::getenv(name);
    if (text && isDigits(text) && std::string_view(text).size() < 6 && std::atoi(text) > 0)
      *into = std::chrono::seconds(std::atoi(text));
  }
  return d;
}

httpServer::httpServer(listener on, const gameStore& store, observer watch, deadlines limits)
    : on(on), store(store), watch(std::move(watch)), limits(limits), loop([this] {
        connectionLoop(this->on, this->store, this->watch, this->limits).run(stopping);
      }) {}

httpServer::~httpServer() {
  stopping = true;
  wakeListener(on);
  loop.join();
  closeSocket(on.socket);
}

}  // namespace drevmoor
