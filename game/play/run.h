// The variables of the run in progress; a fresh run starts from a default Run.
#pragma once
#include <optional>
#include <vector>

#include "../core/fields.h"
#include "../farlands/moon.h"
#include "ending.h"
#include "items.h"
#include "smiler.h"

namespace dm {

// The engine's ids for the voices it starts; a placed phone's voice goes by the phone's own id (1000 on).
enum VoiceId : int { V_SMILER = 1, V_BARK = 2, V_HORROR = 3 };

enum FxMode : int { FX_NONE = 0, FX_GRAB = 1, FX_DAZE = 2 };

// The player's special condition: held by the teleporter, or dazed after a teleport.
struct Fx {
  int mode = FX_NONE;
  double t = 0;
  int ent = -1;
};

template <class V>
void fields(V& v, Fx& f) {
  v("mode", f.mode), v("t", f.t), v("ent", f.ent);
}

struct Run {
  std::vector<Rust> rusts;
  int got = 0;
  bool exitOpen = false;
  bool lightOn = false, usedLight = false;
  double flickT = 0, flickAmt = 1;
  double timePlayed = 0, chaseAmt = 0, shake = 0;
  Fx fx;
  std::vector<Item> items;
  std::vector<Placed> placed;
  int inv[3] = {-1, -1, -1};
  int sel = 0;
  int nextId = 1000;
  double boostT = 0, spoilT = 0, spoilK = 0, xrayT = 0, graceT = 0, invFullT = 0, prankT = 0;
  int scareSaved = -1;
  double smT = 30;
  std::optional<Smiler> smiler;
  std::optional<Ending> ending;
  std::optional<Moon> moon;  // the Farlands, while a visit lasts
  InteractTarget interactT;  // what the interact key would take now
  double ringT = 1.5;  // the nearest rust's next crackle
  double beatT = 0;    // the next heartbeat while chased
  bool hum = false;    // the chase hum is up
  double hintT = 0;    // the flashlight hint's wait after play begins
};

template <class V>
void fields(V& v, Run& r) {
  v.list("rusts", r.rusts), v("got", r.got), v("exitOpen", r.exitOpen);
  v("lightOn", r.lightOn), v("usedLight", r.usedLight), v("flickT", r.flickT), v("flickAmt", r.flickAmt);
  v("timePlayed", r.timePlayed), v("chaseAmt", r.chaseAmt), v("shake", r.shake), v.rec("fx", r.fx);
  v.list("items", r.items), v.list("placed", r.placed), v.slots("inv", r.inv, Names{ITEM_KEYS, IT_COUNT}, NONE_OK), v("sel", r.sel), v("nextId", r.nextId);
  v("boostT", r.boostT), v("spoilT", r.spoilT), v("spoilK", r.spoilK), v("xrayT", r.xrayT);
  v("graceT", r.graceT), v("invFullT", r.invFullT), v("prankT", r.prankT), v("scareSaved", r.scareSaved);
  v("smT", r.smT), v.maybe("smiler", r.smiler), v.maybe("ending", r.ending);
  v.maybe("moon", r.moon);
  v.rec("interactT", r.interactT), v("ringT", r.ringT), v("beatT", r.beatT);
}

}  // namespace dm
