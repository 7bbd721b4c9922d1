// The local server with real clients: every route and method, documents sent
// whole while being replaced, and the choice of a free port.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "core/app.h"
#include "core/bootpage.h"
#include "core/routes.h"
#include "core/server.h"
#include "fixtures.h"

using namespace drevmoor;
using namespace testing_support;

namespace {

// One HTTP answer as curl delivered it: the numeric status, the raw header block (status line
// included) and the body bytes exactly as received.
struct reply {
  long status = 0;
  std::string headers, body;
  // Lower-cases a copy of the block and searches it for CRLF, then name, then a colon, so name
  // must be passed in lower case. The leading CRLF keeps the status line from matching and stops a
  // name matching the tail of a longer one. An absent header gives an empty string. For
  // "content-length" found at offset at, the value starts at at + 14 + 3, skipping CRLF, name and
  // colon. It is cut from the original, not the lower-cased copy, so its case is kept and leading
  // spaces are then dropped.
  std::string header(const std::string& name) const {
    std::string lower = headers;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return "";
    size_t start = at + name.size() + 3, end = headers.find("\r\n", start);
    std::string value = headers.substr(start, end - start);
    return value.substr(value.find_first_not_of(' '));
  }
};

// curl callback used for both headers and body. It appends size * n bytes to the std::string given
// as user data and reports all of them taken; curl aborts a transfer whose callback returns a
// smaller count.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

reply request(int port, const std::string& method, const std::string& target, CURL* reuse = nullptr) {
  CURL* curl = reuse ? reuse : curl_easy_init();
  reply r;
  std::string url = "http://127.0.0.1:" + std::to_string(port) + target;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // A NOPROXY value of "*" keeps any proxy configured in the environment away from the loopback
  // address.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // The client offers compression but has curl's decoding turned off. Any compressed reply would
  // therefore arrive as compressed bytes, and the byte-for-byte body checks and the empty
  // content-encoding check would catch it.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate, br");
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
  // HEAD uses NOBODY so that curl does not wait for a body. Every other method, including the
  // unknown BREW, is sent as written in the request line.
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  else curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // Methods that normally carry a body send a small form body, so each route is also checked with
  // request bytes present.
  if (method == "POST" || method == "PUT" || method == "PATCH")
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "name=value&more=body");
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // reply. After a failed transfer the status stays 0.
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << method << ' ' << target;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  if (!reuse) curl_easy_cleanup(curl);
  return r;
}

// Every byte value, so that any re-encoding or truncation shows.
std::string binaryDocument(size_t size) {
  // Starts from documentFor("v4.1.0") and appends pseudo-random bytes until size is reached. The
  // fixed seed 7 gives identical bytes for identical sizes. A base already longer than size is
  // returned unchanged.
  std::string d = documentFor("v4.1.0");
  std::mt19937 random(7);
  while (d.size() < size) d.push_back(static_cast<char>(random()));
  return d;
}

struct serverTest : ::testing::Test {
  // 3 << 20 is 3,145,728 bytes, far more than the 4096-byte receive buffer in
  // DocumentBeingSentStaysWholeWhenReplaced can hold.
  std::string doc = binaryDocument(3 << 20);
  gameStore store{std::make_shared<const std::string>(doc)};
  // The port search runs while the fixture is constructed. SetUp then fails the test if no port in
  // the range was free.
  std::optional<listener> on = listenFirstFree(firstPort, portCount);
  std::optional<httpServer> server;
  void SetUp() override {
    ASSERT_TRUE(on);
    // The server is built only after the listener is known to exist, and is destroyed together
    // with the fixture.
    server.emplace(*on, store);
  }
};

}  // namespace

// Each route gets the same status, headers and body whatever the method, so the server chooses by
// path alone. HEAD must get the GET headers with no body.
TEST_F(serverTest, AnswersEveryMethodTheSameWay) {
  // Setting the message first makes the /boot-state body predictable, so it can be compared
  // exactly.
  store.say("Checking for updates...");
  std::string state = R"({"message":"Checking for updates...","ready":false})";
  // Only /, /boot and /boot-state are served, and a query string does not change the answer. A
  // trailing slash, upper case or a double slash all get 404. Only / is marked no-store.
  struct { const char* target; long status; const char* type; std::string body; bool noStore; } routes[] = {
      {"/", 200, "text/html; charset=utf-8", doc, true},
      {"/?launch=1&x=%20", 200, "text/html; charset=utf-8", doc, true},
      {"/boot", 200, "text/html; charset=utf-8", std::string(bootPage), false},
      {"/boot?again", 200, "text/html; charset=utf-8", std::string(bootPage), false},
      {"/boot-state", 200, "application/json", state, false},
      {"/boot/", 404, "text/plain; charset=utf-8", "404 page not found", false},
      {"/game.html", 404, "text/plain; charset=utf-8", "404 page not found", false},
      {"/favicon.ico", 404, "text/plain; charset=utf-8", "404 page not found", false},
      {"/BOOT", 404, "text/plain; charset=utf-8", "404 page not found", false},
      {"/index.html", 404, "text/plain; charset=utf-8", "404 page not found", false},
      {"//", 404, "text/plain; charset=utf-8", "404 page not found", false},
  };
  for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
    for (auto& r : routes) {
      SCOPED_TRACE(std::string(method) + " " + r.target);
      reply got = request(on->port, method, r.target);
      EXPECT_EQ(got.status, r.status);
      EXPECT_EQ(got.header("content-type"), r.type);
      // Checked for HEAD as well, where it must still give the size of the body a GET would
      // receive.
      EXPECT_EQ(got.header("content-length"), std::to_string(r.body.size()));
      EXPECT_EQ(got.header("cache-control"), r.noStore ? "no-store" : "");
      // Must be absent even though the request offered gzip, deflate and br.
      EXPECT_EQ(got.header("content-encoding"), "");
      if (std::string(method) == "HEAD") EXPECT_EQ(got.body, "");
      else EXPECT_TRUE(got.body == r.body) << "body of " << got.body.size() << " bytes differs";
    }
  }
}

TEST_F(serverTest, BootStateFollowsTheStore) {
  // With no say or done yet, the state is an empty message with ready false.
  EXPECT_EQ(request(on->port, "GET", "/boot-state").body, R"({"message":"","ready":false})");
  // The quote and backslash must be escaped in the JSON, or parsing would fail or give back a
  // different message.
  store.say("Downloading the new version (v\"9\\)...");
  store.done();
  rapidjson::Document state;
  std::string body = request(on->port, "GET", "/boot-state").body;
  state.Parse(body.c_str());
  ASSERT_TRUE(state.IsObject()) << body;
  // Checks that message is the first key, not only that it is present.
  EXPECT_EQ(std::string(state.MemberBegin()->name.GetString()), "message");
  EXPECT_EQ(std::string(state["message"].GetString()), "Downloading the new version (v\"9\\)...");
  EXPECT_TRUE(state["ready"].GetBool());
}

TEST_F(serverTest, KeepsConnectionsAliveAcrossRequests) {
  CURL* curl = curl_easy_init();
  // All four requests, one of them a 404, go over one handle.
  for (const char* target : {"/boot", "/", "/nothing", "/boot-state"}) request(on->port, "GET", target, curl);
  long connects = -1;
  // CURLINFO_NUM_CONNECTS counts only the new connections the last transfer had to open, so 0
  // means the fourth request reused the earlier connection.
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
  EXPECT_EQ(connects, 0) << "the last request opened a new connection";
  curl_easy_cleanup(curl);
}

// The client reads the first chunk of /, the document is replaced mid-transfer, and the rest must
// still be the original document.
TEST_F(serverTest, DocumentBeingSentStaysWholeWhenReplaced) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A 4096-byte receive buffer keeps most of the 3 MiB document unsent when put is called.
  int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(on->port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Connection: close makes the server end the connection after the answer, so the read loop stops
  // at end of stream.
  std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(on->port) + "\r\nConnection: close\r\n\r\n";
  ::send(fd, get.data(), get.size(), 0);
  std::string got;
  char buffer[4096];
  ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  ASSERT_GT(n, 0);
  got.append(buffer, static_cast<size_t>(n));
  // Swaps in a 1 MiB document while the old one is still being sent.
  store.put(std::make_shared<const std::string>(binaryDocument(1 << 20)));
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  // The body begins after the blank line that ends the response head.
  size_t body = got.find("\r\n\r\n") + 4;
  EXPECT_TRUE(got.substr(body) == doc) << "got " << got.size() - body << " bytes";
  // A fresh request now gets the replacement: 1 << 20 is 1,048,576 bytes.
  EXPECT_EQ(request(on->port, "GET", "/").body.size(), 1u << 20);
}

TEST_F(serverTest, AnswersMalformedRequestsWithoutStopping) {
  // Four malformed requests: an unknown request line, a request line without a version, a
  // non-numeric Content-Length, and a head over 70,000 bytes long. Each must get a 4xx status
  // line.
  for (std::string raw : {std::string("NONSENSE\r\n\r\n"), std::string("GET /\r\n\r\n"),
                          std::string("GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n"),
                          "GET / HTTP/1.1\r\nHost: " + std::string(70000, 'h') + "\r\n\r\n"}) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(on->port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    // Zeroed, and at most 63 bytes are read into it, so it stays NUL-terminated for the string
    // check. A read that returns nothing leaves it empty, and the check fails.
    char buffer[64] = {};
    ::recv(fd, buffer, sizeof buffer - 1, 0);
    EXPECT_TRUE(std::string(buffer).starts_with("HTTP/1.1 4")) << buffer;
    ::close(fd);
  }
  // Shows the server still answers normally after every malformed connection.
  EXPECT_EQ(request(on->port, "GET", "/boot-state").status, 200);
}

namespace {

// Every holder sets SO_REUSEADDR so that it can bind over connections that
// earlier tests left in TIME_WAIT.
enum class hold { listening, listeningReusePort };

// Another process holding a port until killed.
pid_t holdPort(int port, hold how) {
  // The pipe makes the parent wait until the child reports that it has bound and listened, or
  // failed, so the port is already taken when holdPort returns.
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // With SO_REUSEPORT the holder also permits others to share the port. That is the case
    // FirstFreePortIsTakenEvenBesideSharingOptions uses to show listenFirstFree still skips it.
    if (how == hold::listeningReusePort) ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // ok is 1 only if both bind and listen succeeded. The child then sleeps in pause with the
    // socket open until it is killed. _exit ends it without running the handlers it inherited from
    // the test process.
    char ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  // If the child dies before writing, read returns 0 and ok stays 0, so the expectation below
  // fails.
  char ok = 0;
  (void)!::read(ready[0], &ok, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(ok) << "could not hold port " << port;
  return child;
}

// SIGKILL ends the paused child, and waitpid reaps it so no zombie is left and its socket is
// closed.
void release(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace

TEST(Ports, FirstFreePortIsTakenEvenBesideSharingOptions) {
  // For each holder kind, the first port is busy, so the listener must land on firstPort + 1 and
  // serve there.
  for (hold how : {hold::listening, hold::listeningReusePort}) {
    SCOPED_TRACE(static_cast<int>(how));
    pid_t holder = holdPort(firstPort, how);
    std::optional<listener> on = listenFirstFree(firstPort, portCount);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->port, firstPort + 1);
    gameStore store{std::make_shared<const std::string>("doc")};
    {
      // Scoped so that the server is destroyed before the holder is released and the next pass
      // starts.
      httpServer server(*on, store);
      EXPECT_EQ(request(on->port, "GET", "/").body, "doc");
    }
    release(holder);
  }
}

TEST(Ports, NoneFreeOfTheElevenGivesNothing) {
  std::vector<pid_t> holders;
  // Holds every port from firstPort to firstPort + portCount - 1.
  for (int p = firstPort; p < firstPort + portCount; ++p) holders.push_back(holdPort(p, hold::listening));
  EXPECT_FALSE(listenFirstFree(firstPort, portCount));
  // Freeing only the last port shows that the search goes on to the end of the range.
  release(holders.back());
  holders.pop_back();
  std::optional<listener> on = listenFirstFree(firstPort, portCount);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->port, firstPort + portCount - 1);
  // No server took this listener, so its socket is closed directly.
  closeSocket(on->socket);
  for (pid_t h : holders) release(h);
}

TEST(Ports, RestartGetsTheSamePortBackFromClosedConnections) {
  gameStore store{std::make_shared<const std::string>("doc")};
  std::optional<listener> first = listenFirstFree(firstPort, portCount);
  ASSERT_TRUE(first);
  {
    httpServer server(*first, store);
    // The server ends the connection first, leaving it in TIME_WAIT on our port.
    CURL* curl = curl_easy_init();
    request(first->port, "GET", "/", curl);
    request(first->port, "GET", "/boot", curl);
    curl_easy_cleanup(curl);
  }
  // Runs after the server's scope has ended, so only the closed connections remain on the old
  // port.
  std::optional<listener> again = listenFirstFree(firstPort, portCount);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->port, first->port);
  closeSocket(again->socket);
}

TEST(AppObject, JSONTextHasItsKeysInOrderWithoutSpaces) {
  struct { std::string server; std::string json; } cases[] = {
      {"", R"({"app":"1.0","full":true,"server":""})"},
      {"https://play.example:8443", R"({"app":"1.0","full":true,"server":"https://play.example:8443"})"},
      {"http://x/\"q\"\\", R"({"app":"1.0","full":true,"server":"http://x/\"q\"\\"})"},
      {"a\nb\x01", R"({"app":"1.0","full":true,"server":"a\nb\u0001"})"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(appJSON(c.server), c.json);
    rapidjson::Document parsed;
    parsed.Parse(appJSON(c.server).c_str());
    ASSERT_TRUE(parsed.IsObject());
    // Parsing the text back must give the original address. The length comes from rapidjson, so
    // the whole string is compared.
    EXPECT_EQ(std::string(parsed["server"].GetString(), parsed["server"].GetStringLength()), c.server);
  }
}
