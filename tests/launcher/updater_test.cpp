// The updater against a real HTTP server on loopback, one case per path
// through it, and the start-up choice of document.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "core/store.h"
#include "fixtures.h"
#include "platform/fetch.h"
#include "platform/savefile.h"
#include "testserver.h"

using namespace drevmoor;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// The boot-state messages the updater is expected to show.
const std::string checking = "Checking for updates...";
const std::string offline = "Server offline - starting the saved version";

std::string downloading(const std::string& v) { return "Downloading the new version (" + v + ")..."; }

handler status(const std::string& version) {
  // A status route announcing version as a JSON string.
  return reply(200, "{\"version\":\"" + version + "\"}", "application/json");
}

// Sleeps inside the server's connection thread, so the client gets nothing at all until wait has
// passed.
handler delayed(std::chrono::milliseconds wait, handler then) {
  return [=](exchange& e) {
    std::this_thread::sleep_for(wait);
    then(e);
  };
}

// Each test gets a signing key pair, a temporary folder for the saved copy, and a store that
// starts with inForce.
struct updaterTest : ::testing::Test {
  keyPair keys;
  tempDir dir;
  std::string saved = dir / "game.html";
  std::string inForce = documentFor("v4.1.0", 0, "in force");
  gameStore store{std::make_shared<const std::string>(inForce)};

  // The routes of a server offering doc as version, signed with the test key.
  std::map<std::string, handler> offering(const std::string& version, const std::string& doc) {
    return {{"/status", status(version)},
            {"/game.html", reply(200, doc, "text/html")},
            {"/game.html.sig", reply(200, keys.sign(doc), "application/octet-stream")}};
  }

  // An empty key stands for the fixture's own public key in hex, so callers pass a key only to try
  // a bad one.
  void run(const std::string& server, std::string key = "", std::string ca = "") {
    store.update({server, saved, key.empty() ? keys.hex() : key, ca});
  }
  void run(testServer& s) { run(s.url()); }

  // The update ended ready, yet the document is unchanged and nothing was saved.
  void expectUnchanged(const std::string& message) {
    bootState st = store.state();
    EXPECT_TRUE(st.ready);
    EXPECT_EQ(st.message, message);
    EXPECT_EQ(*store.get(), inForce);
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
  // After a success the message is still the downloading one, and no temporary file is left beside
  // the saved copy.
  void expectTaken(const std::string& doc, const std::string& version) {
    bootState st = store.state();
    EXPECT_TRUE(st.ready);
    EXPECT_EQ(st.message, downloading(version));
    EXPECT_EQ(*store.get(), doc);
    EXPECT_EQ(slurp(saved), doc);
    EXPECT_FALSE(std::filesystem::exists(saved + ".tmp"));
  }
};

}  // namespace

TEST_F(updaterTest, NoServerFinishesAtOnceWithAnEmptyMessage) {
  // An empty address makes the update finish without any network request.
  run("");
  expectUnchanged("");
}

TEST_F(updaterTest, RefusedConnectionSaysOfflineAndPausesSoTheBootPageCanShowIt) {
  auto start = std::chrono::steady_clock::now();
  run("http://127.0.0.1:" + std::to_string(closedPort()));
  // The update must take at least 600 ms, so the offline message stays up long enough to be seen.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
  expectUnchanged(offline);
}

TEST_F(updaterTest, StatusAnsweringAfterFiveSecondsCountsAsNoAnswer) {
  std::string doc = documentFor("v9");
  auto routes = offering("v9", doc);
  // The status answer comes only after five seconds; the update must treat it as offline and never
  // ask for the document.
  routes["/status"] = delayed(5s, status("v9"));
  testServer server(routes);
  run(server);
  expectUnchanged(offline);
  EXPECT_EQ(server.hits("/game.html"), 0);
}

TEST_F(updaterTest, StatusBodyStallingPastTheLimitGivesNoVersion) {
  std::string doc = documentFor("v9");
  auto routes = offering("v9", doc);
  std::string body = "{\"version\":\"v9\"}";
  // Sends the status line and headers, then holds the body back for five seconds.
  routes["/status"] = [body](exchange& e) {
    std::string full = response(200, body, "application/json");
    e.write(full.substr(0, full.size() - body.size()));
    std::this_thread::sleep_for(5s);
    e.write(body);
  };
  testServer server(routes);
  auto start = std::chrono::steady_clock::now();
  run(server);
  // The whole exchange must be abandoned before 4.9 s. Because headers did arrive, the expected
  // message stays at checking rather than offline.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4900ms) << "the limit covers the whole exchange";
  expectUnchanged(checking);
  EXPECT_EQ(server.hits("/game.html"), 0);
}

TEST_F(updaterTest, StatusRepliesThatGiveNoVersionDownloadNothing) {
  std::string doc = documentFor("v9");
  // Each case changes only /status: an unknown or unchanged version, an empty one, a reply over
  // 4096 bytes, an error page, JSON of the wrong shape, and an empty body. None may lead to a
  // download.
  struct { const char* name; handler status; } cases[] = {
      {"question mark", status("?")},
      {"same version", status("v4.1.0")},
      {"empty version", status("")},
      {"over 4096 bytes", reply(200, "{\"version\":\"v9\",\"pad\":\"" + std::string(5000, 'p') + "\"}")},
      {"HTML error page", reply(500, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html")},
      {"not an object", reply(200, "[\"v9\"]", "application/json")},
      {"number", reply(200, "{\"version\":9}", "application/json")},
      {"other key", reply(200, "{\"ver\":\"v9\"}", "application/json")},
      {"empty body", reply(200, "")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store and server for each case, so no hits or state carry over.
    gameStore fresh{std::make_shared<const std::string>(inForce)};
    auto routes = offering("v9", doc);
    routes["/status"] = c.status;
    testServer server(routes);
    fresh.update({server.url(), saved, keys.hex(), ""});
    EXPECT_EQ(fresh.state().message, checking);
    EXPECT_TRUE(fresh.state().ready);
    EXPECT_EQ(*fresh.get(), inForce);
    EXPECT_EQ(server.hits("/game.html"), 0);
  }
  // No case may leave a saved copy.
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(updaterTest, VersionKeyMatchesInAnyLetterCase) {
  // The saved copy is removed each pass, so each save can be seen on its own. The version key is
  // preceded by another key, so the lookup cannot depend on position.
  for (std::string key : {"version", "Version", "VERSION", "vErSiOn"}) {
    SCOPED_TRACE(key);
    std::filesystem::remove(saved);
    gameStore fresh{std::make_shared<const std::string>(inForce)};
    std::string doc = documentFor("v9");
    auto routes = offering("v9", doc);
    routes["/status"] = reply(200, "{\"other\":1,\"" + key + "\":\"v9\"}", "application/json");
    testServer server(routes);
    fresh.update({server.url(), saved, keys.hex(), ""});
    EXPECT_EQ(*fresh.get(), doc);
    EXPECT_EQ(slurp(saved), doc);
  }
}

TEST_F(updaterTest, NewerVersionIsDownloadedSavedAndPutInForce) {
  std::string doc = documentFor("v9", 300000);
  testServer server(offering("v9", doc));
  run(server);
  expectTaken(doc, "v9");
  struct stat st{};
  ASSERT_EQ(::stat(saved.c_str(), &st), 0);
  // The saved copy must be created with mode 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(updaterTest, OlderVersionIsFollowedAndTheNextStartPrefersTheEmbeddedOne) {
  std::string doc = documentFor("v4.0.0", 0, "older");
  testServer server(offering("v4.0.0", doc));
  // The server's version is taken even though it is older than the one in force.
  run(server);
  expectTaken(doc, "v4.0.0");
  // Next start: the embedded v4.1.0 beats the saved v4.0.0, and the server's
  // version is downloaded again.
  gameStore next{chooseDocument(inForce, saved)};
  EXPECT_EQ(*next.get(), inForce);
  next.update({server.url(), saved, keys.hex(), ""});
  EXPECT_EQ(*next.get(), doc);
  // One download for each of the two updates.
  EXPECT_EQ(server.hits("/game.html"), 2);
}

TEST_F(updaterTest, DownloadsThatFailTheirChecksChangeNothing) {
  std::string doc = documentFor("v9", 100000);
  keyPair stranger;
  std::string full = response(200, doc, "text/html");
  // Each case alters one route: a version mismatch between the status reply and the document, a
  // document without a version, a failed or truncated download, or a missing, foreign, mismatched,
  // over-long or text signature. The document must stay in force and no copy may be saved.
  struct { const char* name; std::map<std::string, handler> changes; } cases[] = {
      {"marker v9.0 against announced v9", {{"/status", status("v9.0")}}},
      {"document without a marker", {{"/game.html", reply(200, documentFor(""))}}},
      {"404 download", {{"/game.html", reply(404, "404 page not found")}}},
      {"body cut off mid-way",
       {{"/game.html", [full](exchange& e) { e.write(full.substr(0, full.size() / 2)); }}}},
      {"missing signature", {{"/game.html.sig", reply(404, "not found")}}},
      {"signature by another key", {{"/game.html.sig", reply(200, stranger.sign(doc))}}},
      {"signature of another document", {{"/game.html.sig", reply(200, keys.sign(documentFor("v9")))}}},
      {"signature too long", {{"/game.html.sig", reply(200, keys.sign(doc) + "x")}}},
      {"signature as text", {{"/game.html.sig", reply(200, std::string(128, 'a'))}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto routes = offering("v9", doc);
    for (auto& [path, h] : c.changes) routes[path] = h;
    testServer server(routes);
    gameStore fresh{std::make_shared<const std::string>(inForce)};
    // The expected message names the version the status route announced.
    std::string announced = c.changes.count("/status") ? "v9.0" : "v9";
    fresh.update({server.url(), saved, keys.hex(), ""});
    // The message stays at downloading, as the checks come after the download starts.
    EXPECT_EQ(fresh.state().message, downloading(announced));
    EXPECT_TRUE(fresh.state().ready);
    EXPECT_EQ(*fresh.get(), inForce);
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
}

TEST_F(updaterTest, UnwritableFolderStillServesTheDownloadForThisRun) {
  std::string doc = documentFor("v9");
  testServer server(offering("v9", doc));
  spit(dir / "file", "not a folder");
  // The folder for the saved path is an ordinary file, so saving must fail.
  saved = dir / "file/game.html";
  run(server);
  // The download still goes into force for this run even though it could not be saved.
  EXPECT_EQ(*store.get(), doc);
  EXPECT_TRUE(store.state().ready);
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(updaterTest, MalformedKeyAcceptsNoUpdate) {
  std::string doc = documentFor("v9");
  testServer server(offering("v9", doc));
  run(server.url(), "not-a-key");
  // Status and download go ahead, so the message names v9, but with a key that cannot be read
  // nothing is taken.
  expectUnchanged(downloading("v9"));
}

TEST_F(updaterTest, WithoutAKeyOnlyAVerifiedHttpsServerIsFollowed) {
  tlsFiles tls = makeCertificate(dir.path.string());
  tempDir other;
  tlsFiles untrusted = makeCertificate(other.path.string());
  std::string doc = documentFor("v9");
  auto routes = offering("v9", doc);
  // With no signature route, only the TLS check can vouch for the download.
  routes.erase("/game.html.sig");
  // Plain HTTP is not followed and stays at checking. An untrusted certificate fails the
  // connection and shows offline. Only verified HTTPS is taken, with exactly one document request.
  struct { const char* name; const tlsFiles* serverTls; std::string ca; bool taken; std::string message; } cases[] = {
      {"plain HTTP", nullptr, "", false, checking},
      {"HTTPS with an untrusted certificate", &untrusted, tls.caFile, false, offline},
      {"HTTPS verified", &tls, tls.caFile, true, downloading("v9")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(saved);
    testServer server(routes, c.serverTls);
    gameStore fresh{std::make_shared<const std::string>(inForce)};
    // The empty key is passed straight to update, bypassing run, which would replace it with the
    // test key.
    fresh.update({server.url(), saved, "", c.ca});
    EXPECT_EQ(fresh.state().message, c.message);
    EXPECT_EQ(*fresh.get(), c.taken ? doc : inForce);
    EXPECT_EQ(std::filesystem::exists(saved), c.taken);
    EXPECT_EQ(server.hits("/game.html"), c.taken ? 1 : 0);
  }
}

TEST_F(updaterTest, LockIsFreeWhileTheDownloadRuns) {
  std::promise<void> asked, release;
  std::string doc = documentFor("v9");
  auto routes = offering("v9", doc);
  // The handler signals once the document has been requested, then blocks until release is set.
  // The shared_future is captured by value so copies of the handler can wait on it.
  routes["/game.html"] = [&, gate = release.get_future().share()](exchange& e) {
    asked.set_value();
    gate.wait();
    e.write(response(200, doc, "text/html"));
  };
  testServer server(routes);
  std::thread updater([&] { run(server); });
  asked.get_future().wait();
  // state must be readable within 2 s while the download is blocked; it shows ready false and the
  // old document still in force.
  auto reader = std::async(std::launch::async, [&] { return store.state(); });
  ASSERT_EQ(reader.wait_for(2s), std::future_status::ready) << "the store's lock is held during the download";
  EXPECT_FALSE(reader.get().ready);
  EXPECT_EQ(*store.get(), inForce);
  // Unblocks the handler so that the update can finish and be checked.
  release.set_value();
  updater.join();
  expectTaken(doc, "v9");
}

TEST(Fetch, CutsALongBodyAtTheLimitAndCountsItRead) {
  testServer server({{"/big", reply(200, std::string(5000, 'b'))}});
  // With a 1000-byte limit, a 5000-byte body is cut to the first 1000 bytes and the fetch still
  // counts as answered and complete.
  fetchResult r = fetch(server.url() + "/big", {4s, 1000});
  EXPECT_TRUE(r.answered);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.body, std::string(1000, 'b'));
}

TEST(ChooseDocument, SavedCopyWinsWhenAtLeastAsNew) {
  tempDir dir;
  // The saved copy wins when its version is equal or newer, compared part by part as numbers, so
  // v4.10 beats v4.9. A saved copy without a version loses. An embedded document without a version
  // loses to a saved one with a version. An empty or missing file gives the embedded document.
  struct { const char* name; const char* embedded; std::optional<std::string> saved; bool savedWins; } cases[] = {
      {"equal versions", "v4.1.0", documentFor("v4.1.0", 0, "saved"), true},
      {"older saved copy", "v4.1.0", documentFor("v4.0.9", 0, "saved"), false},
      {"v4.10 against v4.9", "v4.9", documentFor("v4.10", 0, "saved"), true},
      {"saved without a marker", "v4.1.0", documentFor("", 0, "saved"), false},
      {"empty saved file", "v4.1.0", std::string(), false},
      {"no saved file", "v4.1.0", std::nullopt, false},
      {"embedded without a marker", "", documentFor("v0", 0, "saved"), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "game.html";
    std::filesystem::remove(path);
    if (c.saved) spit(path, *c.saved);
    std::string embedded = documentFor(c.embedded, 0, "embedded");
    EXPECT_EQ(*chooseDocument(embedded, path), c.savedWins ? *c.saved : embedded);
  }
  std::filesystem::create_directory(dir / "folder");
  // A folder at the saved path is not read as a document, so the embedded one is kept.
  EXPECT_EQ(*chooseDocument("embedded", dir / "folder"), "embedded");
}

TEST(SaveFile, ReplacesWholeAndLeavesTheOldCopyWhileAnotherWriterHoldsTheTemporaryFile) {
  tempDir dir;
  std::string path = dir / "game.html";
  ASSERT_TRUE(saveFile(path, "first"));
  ASSERT_TRUE(saveFile(path, "second, longer"));
  EXPECT_EQ(slurp(path), "second, longer");
  // A successful save leaves no temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Another launcher in the middle of writing the same temporary file.
  int other = ::open((path + ".tmp").c_str(), O_WRONLY | O_CREAT, 0644);
  // While another writer holds an exclusive lock on the temporary file, the save must fail and
  // leave the saved copy as it was. Once that descriptor is closed, releasing the lock, the save
  // succeeds.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_FALSE(saveFile(path, "third"));
  EXPECT_EQ(slurp(path), "second, longer");
  ::close(other);
  EXPECT_TRUE(saveFile(path, "third"));
  EXPECT_EQ(slurp(path), "third");
}

TEST(SaveFile, StaleTemporaryFileIsRemovedUnlessAnotherWriterHoldsIt) {
  tempDir dir;
  std::string path = dir / "game.html", tmp = path + ".tmp";
  spit(path, "saved");
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "stale");
    spit(tmp, "partial");
    // Opened in both cases, but locked only in the held one. removeStaleTemporary must delete the
    // file only when nobody holds the lock, and never touch the saved copy.
    int other = ::open(tmp.c_str(), O_WRONLY);
    if (held) ASSERT_EQ(::flock(other, LOCK_EX), 0);
    removeStaleTemporary(path);
    EXPECT_EQ(std::filesystem::exists(tmp), held);
    EXPECT_EQ(slurp(path), "saved");
    ::close(other);
  }
}
