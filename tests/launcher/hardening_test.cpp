// The real launcher's loopback server against a hostile local program: foreign
// Host names, malformed heads, oversized heads, slow and idle clients, a storm
// of connections beyond its descriptor limit, and thousands of idle connections.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <vector>

#include "launcherproc.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Short deadlines so that the cases run fast; the launcher's own are longer.
constexpr int headSeconds = 2, idleSeconds = 5;
// Limit for reads that wait for the launcher to end a connection on its own; it covers both the 2
// s head deadline and the 5 s idle deadline with room to spare.
constexpr auto generous = 30s;

// The status line is everything before the first CRLF. When nothing arrived, find returns npos and
// substr gives the whole empty string, so a missing answer matches no expected status.
std::string statusOf(const received& r) { return r.bytes.substr(0, r.bytes.find("\r\n")); }

// One X server and one launcher process serve every case of the suite, so each case must leave the
// launcher listening and alive, which SetUp and TearDown check.
struct hardening : ::testing::Test {
  static inline std::unique_ptr<xServer> x;
  static inline std::unique_ptr<launcherProcess> run;
  static inline std::string tmp;

  // The head deadline is a parameter so that a derived suite can start its own launcher with a
  // longer one and the same idle deadline.
  static void SetUpTestSuite() { startLauncher(headSeconds); }
  static void startLauncher(int head) {
    // Writing to a socket the launcher has already closed would otherwise raise SIGPIPE, whose
    // default action ends the test process.
    std::signal(SIGPIPE, SIG_IGN);
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    // Raising the soft descriptor limit to the hard one lets this process hold the 2000 client
    // sockets of the idle case, and the spawned launcher inherits the raised limit.
    own.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &own);
    // The X server comes first, because start hands its display name to the launcher.
    x = std::make_unique<xServer>();
    run = std::make_unique<launcherProcess>();
    // A temporary copy as a run killed during its write leaves it.
    tmp = run->folder + "/game.html.tmp";
    // The first 300000 bytes of a 1 MiB document. StaleTemporaryCopyIsGoneAfterStart expects the
    // launcher to remove this partial file when it starts.
    spit(tmp, documentFor("v1.0", 1 << 20).substr(0, 300000));
    // The result of start is dropped here. SetUp reports a launcher that never listened instead,
    // through a port that stayed 0.
    run->start(DM_LAUNCHER, x->name(),
               {"DREVMOOR_HEAD_SECONDS=" + std::to_string(head),
                "DREVMOOR_IDLE_SECONDS=" + std::to_string(idleSeconds)});
  }
  static void TearDownTestSuite() {
    // The launcher is killed and reaped before the X server whose display it uses goes away.
    run.reset();
    x.reset();
  }
  void SetUp() override { ASSERT_TRUE(run->port) << "the launcher never listened"; }
  // A case that ends the launcher fails here, so the failure is charged to that case and not to
  // the ones after it.
  void TearDown() override { EXPECT_TRUE(run->alive()) << "the launcher has gone"; }

  static int port() { return run->port; }
  // Read again on each call: the saved document the launcher serves at /.
  static std::string served() { return slurp(run->folder + "/game.html"); }
};

}  // namespace

TEST_F(hardening, StaleTemporaryCopyIsGoneAfterStart) {
  EXPECT_FALSE(std::filesystem::exists(tmp));
  EXPECT_TRUE(std::filesystem::exists(run->folder + "/game.html"));
}

TEST_F(hardening, OnlyTheLoopbackNamesWithTheOwnPortAreServed) {
  // other is the next port up. A loopback Host with the wrong port must still be refused.
  std::string own = std::to_string(port()), other = std::to_string(port() + 1);
  struct { std::string hostLines, target, status; } cases[] = {
      {"Host: 127.0.0.1:" + own + "\r\n", "/", "HTTP/1.1 200 OK"},
      {"Host: localhost:" + own + "\r\n", "/boot-state", "HTTP/1.1 200 OK"},
      {"Host: LocalHost:" + own + "\r\n", "/", "HTTP/1.1 200 OK"},
      {"Host: [::1]:" + own + "\r\n", "/", "HTTP/1.1 200 OK"},
      {"Host: 127.0.0.1:" + own + "\r\n", "http://127.0.0.1:" + own + "/", "HTTP/1.1 200 OK"},
      // A page whose own name was rebound to 127.0.0.1.
      {"Host: attacker.example:" + own + "\r\n", "/", "HTTP/1.1 421 Misdirected Request"},
      {"Host: attacker.example:" + own + "\r\n", "/boot-state", "HTTP/1.1 421 Misdirected Request"},
      {"Host: 127.0.0.1.attacker.example:" + own + "\r\n", "/", "HTTP/1.1 421 Misdirected Request"},
      {"Host: 127.0.0.1\r\n", "/", "HTTP/1.1 421 Misdirected Request"},
      {"Host: 127.0.0.1:" + other + "\r\n", "/", "HTTP/1.1 421 Misdirected Request"},
      {"Host: 127.0.0.1:0" + own + "\r\n", "/", "HTTP/1.1 421 Misdirected Request"},
      {"Host: [::1]\r\n", "/", "HTTP/1.1 421 Misdirected Request"},
      {"Host: 127.0.0.1:" + own + "\r\n", "http://attacker.example:" + own + "/", "HTTP/1.1 421 Misdirected Request"},
      {"", "/", "HTTP/1.1 400 Bad Request"},
      {"Host: 127.0.0.1:" + own + "\r\nHost: attacker.example:" + own + "\r\n", "/", "HTTP/1.1 400 Bad Request"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.hostLines + c.target);
    // Connection: close makes the launcher end the connection after its answer, so readUntilEnd
    // returns on that close rather than at its limit.
    received r = exchangeOnce(port(), "GET " + c.target + " HTTP/1.1\r\n" + c.hostLines + "Connection: close\r\n\r\n");
    EXPECT_EQ(statusOf(r), c.status);
    EXPECT_TRUE(r.ended && !r.reset);
    if (c.status.ends_with("OK")) continue;
    // A refusal must carry neither the saved document nor the boot-state body, whose JSON contains
    // "ready".
    EXPECT_EQ(r.bytes.find(served()), std::string::npos) << "the refused answer carries the document";
    EXPECT_EQ(r.bytes.find("ready"), std::string::npos) << "the refused answer carries the boot state";
  }
}

TEST_F(hardening, MalformedRequestLinesAndLengthsAreAnswered400) {
  // An accepted Host, so that each case below fails only on its request line or its lengths.
  std::string host = "Host: " + ownHost(port()) + "\r\n";
  // Content-Length must be unsigned decimal, in range, without an overlong run of leading zeros,
  // and given once. The method must be a token, the parts must be split by single spaces, and the
  // version must be HTTP/1.x with one digit. HTTP/1.9 and 2.0 parse but get 505, and an unknown
  // method on /boot-state is answered.
  struct { std::string request, status; } cases[] = {
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: 18446744073709551615\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: 00000000000000000000001\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: +5\r\n\r\nhello", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: 5 5\r\n\r\nhello", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: 0x10\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length:\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + host + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
       "HTTP/1.1 400 Bad Request"},
      {"G(T / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"G\x01T / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET  / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / x HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / http/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.10\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.9\r\n" + host + "\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
      {"GET / HTTP/2.0\r\n" + host + "\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
      {"BREW /boot-state HTTP/1.0\r\n" + host + "\r\n", "HTTP/1.1 200 OK"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.request);
    received r = exchangeOnce(port(), c.request);
    EXPECT_EQ(statusOf(r), c.status);
    EXPECT_TRUE(r.ended && !r.reset) << "the answer did not end in order";
    if (c.status.ends_with("OK")) continue;
    // Every error answer must announce that the connection ends after it.
    EXPECT_NE(r.bytes.find("Connection: close"), std::string::npos);
  }
  // A body is read and dropped, and the next request on the connection answered.
  received two = exchangeOnce(port(), "POST /boot-state HTTP/1.1\r\n" + host +
                                          "Content-Length: 5\r\n\r\nhelloGET /boot-state HTTP/1.1\r\n" + host +
                                          "Content-Length: 0\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // The first answer is for the POST, whose five body bytes "hello" were dropped. The second is
  // searched from offset 1 and answers the GET that follows in the same stream. Its two equal
  // Content-Length lines are accepted, unlike the 5 and 6 pair above.
  EXPECT_EQ(statusOf(two), "HTTP/1.1 200 OK");
  size_t second = two.bytes.find("HTTP/1.1 200 OK", 1);
  ASSERT_NE(second, std::string::npos) << "the request after the body was not answered";
  // The boot-state body: an empty message, ready true.
  EXPECT_TRUE(two.bytes.ends_with(R"({"message":"","ready":true})"));
}

TEST_F(hardening, OversizedHeadsReceiveTheir431WithoutAReset) {
  // A 256 KiB header line, far beyond the head size the launcher accepts.
  std::string head = "GET / HTTP/1.1\r\nHost: " + ownHost(port()) + "\r\nX-Filler: " + std::string(256 * 1024, 'f') +
                     "\r\n\r\n";
  // Far more than is read before the answer: without the drain before the close, the rest resets the connection.
  for (int i = 0; i < 200; ++i) {
    // Repeated 200 times, because a reset may show only under some timings. The ASSERT stops at
    // the first failing attempt and names it.
    received r = exchangeOnce(port(), head);
    ASSERT_EQ(statusOf(r), "HTTP/1.1 431 Request Header Fields Too Large") << "attempt " << i;
    ASSERT_TRUE(r.ended && !r.reset) << "attempt " << i;
  }
}

TEST_F(hardening, SlowAndUnfinishedHeadsAreCutOffWhileOthersAreServed) {
  // Taken before either slow socket is opened, so cutAfter is at most the time the launcher
  // actually gave them.
  auto started = std::chrono::steady_clock::now();
  int drip = connectTo(port()), unfinished = connectTo(port());
  ASSERT_GE(drip, 0);
  ASSERT_GE(unfinished, 0);
  // A 60 KiB head with no blank line to end it. The case expects 408 for it, not 431, so only the
  // deadline may end it.
  sendText(unfinished, "GET / HTTP/1.1\r\nHost: " + ownHost(port()) + "\r\nX-Filler: " + std::string(60 * 1024, 'f'));
  // One byte every 200 ms for far longer than the head deadline.
  std::string slow = "GET / HTTP/1.1\r\nHost: " + ownHost(port()) + "\r\nX-Filler: " + std::string(1000, 'f');
  // Lets the main thread stop the dripper once both cuts are seen. A failed send stops it as well.
  std::atomic<bool> dripping = true;
  std::thread dripper([&] {
    for (char c : slow) {
      if (!dripping || ::send(drip, &c, 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(200ms);
    }
  });

  // Served while both slow connections are still open, so neither of them holds the launcher up.
  received normal = exchangeOnce(port(), getRequest(port(), "/"));
  EXPECT_EQ(statusOf(normal), "HTTP/1.1 200 OK");
  EXPECT_TRUE(normal.bytes.ends_with(served()));

  for (int fd : {drip, unfinished}) {
    received cut = readUntilEnd(fd, generous);
    EXPECT_EQ(statusOf(cut), "HTTP/1.1 408 Request Timeout");
    EXPECT_TRUE(cut.ended) << "the slow client was not cut off";
  }
  auto cutAfter = std::chrono::steady_clock::now() - started;
  dripping = false;
  dripper.join();
  // With about 1050 bytes at 200 ms each, the drip would take over three minutes, so only the
  // deadline can have ended it. This checks that neither connection was cut before 2 s.
  EXPECT_GE(cutAfter, std::chrono::seconds(headSeconds)) << "cut off before the deadline";
  ::close(drip);
  ::close(unfinished);
}

TEST_F(hardening, IdleConnectionsAreClosedAfterTheirDeadline) {
  auto started = std::chrono::steady_clock::now();
  // silent never sends. kept sends one request without Connection: close, so after its answer it
  // stays open and is idle.
  int silent = connectTo(port()), kept = connectTo(port());
  ASSERT_GE(silent, 0);
  ASSERT_GE(kept, 0);
  sendText(kept, "GET /boot-state HTTP/1.1\r\nHost: " + ownHost(port()) + "\r\n\r\n");
  for (int fd : {silent, kept}) {
    received r = readUntilEnd(fd, generous);
    EXPECT_TRUE(r.ended) << "an idle connection stayed open";
    EXPECT_TRUE(fd == silent || r.bytes.starts_with("HTTP/1.1 200 OK"));
    // Closing an idle connection carries no 408 answer.
    EXPECT_EQ(r.bytes.find("408"), std::string::npos) << "an idle connection is no late request";
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(idleSeconds));
  ::close(silent);
  ::close(kept);
}

namespace {

std::vector<int> openConnections(int port, int count) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    // Each connect gives up after 2 s, and openConnections stops at the first failure, which caps
    // the storm once the launcher's backlog is full.
    int fd = connectTo(port, 2s);
    if (fd < 0) break;
    fds.push_back(fd);
  }
  return fds;
}

void closeAll(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

bool answered(int port) {
  // A 5 s read limit keeps each probe short inside the polling of waitUntil.
  return statusOf(exchangeOnce(port, getRequest(port, "/boot-state"), 5s)) == "HTTP/1.1 200 OK";
}

}  // namespace

TEST_F(hardening, RequestsAreAnsweredAgainAfterADescriptorStorm) {
  // Waits until the threads and memory stop changing, so the descriptor count read next does not
  // grow later while the page loads.
  run->settle();
  rlimit before{};
  ASSERT_EQ(::prlimit(run->pid, RLIMIT_NOFILE, nullptr, &before), 0);
  // If the launcher holds 40 descriptors, low is 104 and 204 connections are tried, 100 more than
  // it can accept.
  rlim_t low = openDescriptors(run->pid) + 64;
  rlimit storm{low, before.rlim_max};
  ASSERT_EQ(::prlimit(run->pid, RLIMIT_NOFILE, &storm, nullptr), 0);
  std::vector<int> fds = openConnections(port(), static_cast<int>(low) + 100);
  std::printf("%zu connections made against a descriptor limit of %llu\n", fds.size(),
              static_cast<unsigned long long>(low));
  // This phrase in the launcher's standard error shows that accept really failed on the lowered
  // limit.
  EXPECT_TRUE(waitUntil([&] { return slurp(run->errors).find("accepting a connection failed") != std::string::npos; },
                        generous))
      << "the storm never ran the launcher out of descriptors";
  closeAll(fds);
  EXPECT_TRUE(waitUntil([&] { return answered(port()); }, generous)) << "the server stopped accepting";
  // The original limit is put back, so the five probes below and later cases run under it.
  ASSERT_EQ(::prlimit(run->pid, RLIMIT_NOFILE, &before, nullptr), 0);
  int again = 0;
  // Five answers in a row show a lasting recovery rather than one accept that happened to succeed.
  for (int i = 0; i < 5; ++i) again += answered(port());
  EXPECT_EQ(again, 5);
}

TEST_F(hardening, ThousandsOfIdleConnectionsHoldNeitherThreadsNorMemory) {
  constexpr int connections = 2000;
  run->settle();
  // Baseline taken after settling, so page loading is not counted as growth.
  long threads = procStatus(run->pid, "Threads"), rss = procStatus(run->pid, "VmRSS");
  std::vector<int> fds = openConnections(port(), connections);
  // Every socket must connect; the limit raised in startLauncher allows this many here.
  ASSERT_EQ(fds.size(), static_cast<size_t>(connections));
  // Gives the launcher time to take all 2000 before the second measurement.
  std::this_thread::sleep_for(1s);
  long heldThreads = procStatus(run->pid, "Threads"), heldRss = procStatus(run->pid, "VmRSS");
  std::printf("%d idle connections: threads %ld -> %ld, VmRSS %ld -> %ld kB\n", connections, threads, heldThreads,
              rss, heldRss);
  // One thread per connection would add thousands, and their stacks tens of megabytes.
  EXPECT_LT(heldThreads - threads, 20);
  // VmRSS is in kB, so the bound is 20 MiB.
  EXPECT_LT(heldRss - rss, 20 * 1024);
  EXPECT_TRUE(answered(port())) << "idle connections kept a request out";

  // The oldest idle ones made room for the newer: closed in order, never reset.
  int open = 0, closed = 0;
  for (int fd : fds) {
    pollfd p{fd, POLLIN, 0};
    // A zero timeout: no event means the connection is still open and quiet, and any event is read
    // to its end.
    if (::poll(&p, 1, 0) == 0) {
      ++open;
      continue;
    }
    received r = readUntilEnd(fd, 5s);
    EXPECT_TRUE(r.bytes.empty() && r.ended) << r.bytes;
    closed += r.bytes.empty() && r.ended;
  }
  EXPECT_GT(open, 0);
  EXPECT_GT(closed, 0);
  // An answer or a reset counts as neither open nor closed, so the sum falls short.
  EXPECT_EQ(open + closed, connections);
  closeAll(fds);
}

// A head deadline long enough for every connection to be busy at once.
struct hardeningSlowHeads : hardening {
  // Ten seconds, far longer than the 1 s wait below, so the 400 partial heads are all still busy
  // when the probe arrives.
  static constexpr int longHeadSeconds = 10;
  // Hides the base version, so this suite starts its own X server and launcher in the shared
  // static members, and the inherited TearDownTestSuite removes them.
  static void SetUpTestSuite() { startLauncher(longHeadSeconds); }
};

TEST_F(hardeningSlowHeads, BeyondTheLimitOfBusyConnectionsOthersAreTurnedAwayPolitely) {
  constexpr int connections = 400;
  std::vector<int> fds;
  // Each begins a request at once, so that it is busy rather than idle.
  for (int i = 0; i < connections; ++i) {
    int fd = connectTo(port());
    ASSERT_GE(fd, 0);
    // A request line without the rest of the head makes the connection busy.
    sendText(fd, "GET / HTTP/1.1\r\n");
    fds.push_back(fd);
  }
  std::this_thread::sleep_for(1s);
  received busy = exchangeOnce(port(), getRequest(port(), "/boot-state"));
  // Past the limit of busy connections, a new one gets a 503 and an orderly close.
  EXPECT_EQ(statusOf(busy), "HTTP/1.1 503 Service Unavailable");
  EXPECT_TRUE(busy.ended && !busy.reset);

  // Turned away, or cut off at the deadline; one taken while its first bytes were
  // still on the way counted as idle and may have made room for a later one.
  int turnedAway = 0, cutOff = 0, madeRoom = 0;
  for (int fd : fds) {
    // The generous limit covers the 10 s head deadline.
    received r = readUntilEnd(fd, generous);
    EXPECT_TRUE(r.ended && !r.reset) << "left open or reset (reset " << r.reset << ", got [" << r.bytes << "])";
    turnedAway += statusOf(r) == "HTTP/1.1 503 Service Unavailable";
    cutOff += statusOf(r) == "HTTP/1.1 408 Request Timeout";
    madeRoom += r.bytes.empty() && r.ended;
  }
  std::printf("%d connections beginning a request: %d turned away, %d cut off at the head deadline, %d made room\n",
              connections, turnedAway, cutOff, madeRoom);
  EXPECT_GT(turnedAway, 0);
  EXPECT_GT(cutOff, 0);
  // Every connection must end in exactly one of the three ways.
  EXPECT_EQ(turnedAway + cutOff + madeRoom, connections);
  closeAll(fds);
  // Once all of them are closed, the launcher serves again.
  EXPECT_TRUE(answered(port()));
}
