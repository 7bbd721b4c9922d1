// The updater: asks the online server for its version and, when it differs,
// downloads, checks, saves and puts in force the server's document.
#include <rapidjson/document.h>

#include <chrono>
#include <optional>
#include <thread>

#include "../platform/fetch.h"
#include "../platform/savefile.h"
#include "../platform/verify.h"
#include "slots.h"
#include "store.h"
#include "version.h"

namespace drevmoor {

namespace {

using namespace std::chrono_literals;

constexpr auto statusLimit = 4s;
constexpr auto downloadLimit = 90s;
constexpr size_t statusMax = 4096;
constexpr size_t documentMax = 64u << 20;
constexpr size_t signatureSize = 64;
constexpr auto offlinePause = 600ms;

// The status reply's version: the key "version" in any letter case; a reply
// that is not an object or whose value is not text gives no version.
std::string statusVersion(const std::string& body) {
  rapidjson::Document reply;
  reply.Parse<rapidjson::kParseStopWhenDoneFlag>(body.c_str(), body.size());
  if (reply.HasParseError() || !reply.IsObject()) return {};
  std::string version;
  for (const auto& member : reply.GetObject()) {
    std::string_view name(member.name.GetString(), member.name.GetStringLength());
    if (name.size() != 7 || !std::equal(name.begin(), name.end(), "version", [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b;
        }))
      continue;
    if (!member.value.IsString()) return {};
    version.assign(member.value.GetString(), member.value.GetStringLength());
  }
  return version;
}

bool isHttps(const std::string& url) {
  return url.size() > 8 && std::equal(url.begin(), url.begin() + 8, "https://", [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b;
         });
}

}  // namespace

void gameStore::update(const updateSettings& settings) {
  struct finish {
    gameStore& store;
    ~finish() { store.done(); }
  } finisher{*this};

  if (settings.server.empty()) return;
  const std::string& server = settings.server;
  std::optional<std::string> key = updateKey(settings.key);
  bool signedUpdates = !trim(settings.key).empty();

  say("Checking for updates...");
  fetchResult status = fetch(server + "/status", {statusLimit, statusMax, false, settings.caFile});
  if (!status.answered) {
    say("Server offline - starting the saved version");
    std::this_thread::sleep_for(offlinePause);
    return;
  }
  std::string reported = status.complete ? statusVersion(status.body) : std::string();

  std::string inForce = versionOf(*get());
  if (reported.empty() || reported == "?" || reported == inForce) return;
  // Without an update key only a verified HTTPS server is trusted for code.
  if (!signedUpdates && !isHttps(server)) return;

  say("Downloading the new version (" + reported + ")...");
  auto deadline = std::chrono::steady_clock::now() + downloadLimit;
  fetchResult download =
      fetch(server + "/game.html", {downloadLimit, documentMax, !signedUpdates, settings.caFile});
  if (!download.answered || download.status != 200 || !download.complete) return;
  if (versionOf(download.body) != reported) return;

  if (signedUpdates) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!key || left <= 0ms) return;
    fetchResult signature = fetch(server + "/game.html.sig", {left, signatureSize + 1, false, settings.caFile});
    if (!signature.answered || signature.status != 200 || !signature.complete ||
        !signatureValid(download.body, signature.body, *key))
      return;
  }

  auto next = std::make_shared<const std::string>(std::move(download.body));
  saveFile(settings.path, *next);
  put(std::move(next));
}

}  // namespace drevmoor
