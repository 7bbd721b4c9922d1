// libFuzzer target for the hub's message handling: arbitrary bytes become the messages of four connections.
// Each line is one event: its first byte picks the connection (low two bits) and the kind (0x80 reconnects,
// 0x40 is a binary frame, else the rest of the line is a text message); "@0" to "@3" in a message stand for
// the four connection ids, so that kicks and relays can name real members.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/crypto.h"
#include "hub/hub.h"
#include "log.h"

namespace {

using namespace dmserver;

constexpr int connections = 4;
constexpr const char* addresses[connections] = {"a", "a", "b", "c"};

struct CountingOutbox final : Outbox {
  std::size_t bytes = 0;
  void send(const std::string&, const Bytes& message) override { bytes += message->size(); }
};

struct InlineWorker final : Worker {
  void run(std::function<std::string()> work, std::function<void(std::string)> done) override { done(work()); }
};

Settings fuzzSettings() {
  Settings s;
  // The cheapest argon2id: hashing speed is not what is under test here.
  s.hashMemory = 8192;
  s.hashPasses = 1;
  s.messageBurst = 1 << 20;
  return s;
}

std::string substitute(std::string_view text, const std::string (&cids)[connections]) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] < '0' + connections) {
      out += cids[text[++i] - '0'];
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    logEnabled = false;
    return crypto::init();
  }();
  if (!ready) return 0;
  static const Settings settings = fuzzSettings();
  auto store = openSqliteStore(":memory:");
  CountingOutbox outbox;
  InlineWorker worker;
  Hub hub(settings, *store, outbox, worker);
  std::string cids[connections];
  for (int i = 0; i < connections; ++i) cids[i] = hub.open(addresses[i]);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.empty()) continue;
    auto head = static_cast<unsigned char>(line[0]);
    int c = head & 3;
    if (head & 0x80) {
      hub.close(cids[c]);
      cids[c] = hub.open(addresses[c]);
    } else if (head & 0x40) {
      hub.binary(cids[c]);
    } else {
      hub.receive(cids[c], substitute(line.substr(1), cids));
    }
  }
  for (const std::string& cid : cids) hub.close(cid);
  return hub.connectionCount() == 0 ? 0 : -1;
}
