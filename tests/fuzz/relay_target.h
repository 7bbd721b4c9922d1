// One fuzz input through a party run's dispatcher: the first byte picks the sender and whether the host or a guest
// receives it, the rest is the relayed message. Shared by the libFuzzer target and the corpus replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/game.h"
#include "online/party.h"

namespace fuzz {

// A host and a guest of a three-member run, made once; the inputs go on changing them, as a real peer would.
struct RelayRig {
  dm::Game host, guest;
  RelayRig() {
    dm::Start s;
    s.host = "c1", s.seed = 5, s.diff = "normal";
    s.members = {{"c1", "Ann"}, {"c2", "Bo"}, {"c3", "Cy"}};
    dm::runStart(host, s, "c1", "Ann");
    dm::runStart(guest, s, "c2", "Bo");
  }
};

inline void relayOne(const uint8_t* data, size_t size) {
  static RelayRig rig;
  if (size == 0) return;
  static const char* const FROM[] = {"c1", "c2", "c3", "zz"};
  const uint8_t pick = data[0];
  dm::Game& to = pick & 4 ? rig.guest : rig.host;
  const std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);
  dm::onRelay(to, FROM[pick & 3], json);
  dm::step(to, 0.05);
  // A run that ended starts again, so that later inputs still reach a run in progress.
  if (!to.NET.run) rig = RelayRig();
}

}  // namespace fuzz
