// A launcher process killed at random moments of a large download and write
// leaves the saved copy either the old one or the complete new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <random>
#include <thread>

#include "fixtures.h"
#include "testserver.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr int trials = 50;
constexpr size_t newSize = 24u << 20;
constexpr size_t slice = 256u << 10;
constexpr auto slicePause = 4ms;  // ~0.4 s for the whole download

}  // namespace

TEST(KillDuringUpdate, SavedCopyIsNeverPartial) {
  tempDir dir;
  keyPair keys;
  std::string oldDoc = documentFor("v1.0", 1 << 20, "old");
  std::string newDoc = documentFor("v2.0", newSize, "new");
  std::string embedded = dir / "embedded.html", saved = dir / "game.html";
  spit(embedded, documentFor("v0.1"));

  std::string full = response(200, newDoc, "text/html");
  testServer server({
      {"/status", reply(200, R"({"version":"v2.0"})", "application/json")},
      {"/game.html",
       [&](exchange& e) {
         // Slow enough that a kill lands anywhere in it.
         for (size_t at = 0; at < full.size(); at += slice) {
           if (!e.write(std::string_view(full).substr(at, slice))) return;
           std::this_thread::sleep_for(slicePause);
         }
       }},
      {"/game.html.sig", reply(200, keys.sign(newDoc))},
  });
  std::vector<std::string> probe = {DM_UPDATE_PROBE, embedded, saved, server.url(), keys.hex()};

  // One undisturbed run tells how long download and write take together.
  spit(saved, oldDoc);
  auto t0 = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(spawn(probe), &status, 0);
  auto whole = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(slurp(saved), newDoc) << "the undisturbed update did not save the new document";

  std::mt19937 random(std::random_device{}());
  int old = 0, complete = 0;
  for (int trial = 0; trial < trials; ++trial) {
    spit(saved, oldDoc);
    // Half the kills anywhere, half in the last quarter, where the write is.
    double from = trial % 2 ? 0.75 : 0.0;
    auto at = std::chrono::duration_cast<std::chrono::microseconds>(
        whole * std::uniform_real_distribution<double>(from, 1.05)(random));
    pid_t pid = spawn(probe);
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    std::string now = slurp(saved);
    if (now == oldDoc) ++old;
    else if (now == newDoc) ++complete;
    else FAIL() << "trial " << trial << ": a partial copy of " << now.size() << " bytes after a kill at "
                << at.count() << " us";
  }
  std::printf("kills: %d left the old copy, %d the complete new one (whole update %lld ms)\n", old, complete,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()));
  EXPECT_GT(old, 0) << "no kill landed before the rename";
}
