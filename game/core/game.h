// The one game record: players, entities, the run, the world grid and the renderer's state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../platform/port.h"
#include "../render/frame.h"
#include "tuning.h"
#include "world.h"

namespace dm {

enum State : int { S_BOOT, S_TITLE, S_READY, S_PLAY, S_PAUSE, S_SCARE, S_DEAD, S_WIN, S_CRASH, S_COUNT };
inline constexpr const char* STATE_NAMES[S_COUNT] = {"boot", "title", "ready", "play", "pause",
                                                     "scare", "dead", "win", "crash"};

// Player conditions.
enum PlayerState : int { PS_ALIVE, PS_SCARE, PS_DEAD, PS_ESCAPED, PS_AWAY, PS_COUNT };
inline constexpr const char* PLAYER_STATE_NAMES[PS_COUNT] = {"alive", "scare", "dead", "escaped", "away"};

enum Role : int { CHASER = 0, STALKER = 1, PORTER = 2 };
enum EntState : int { ROAMING = 0, ALERTED = 1, CHASING = 2, LOST = 3, STALK = 4, FLEE = 5, LURED = 6, FETCH = 7 };
enum FxMode : int { FX_NONE = 0, FX_GRAB = 1, FX_DAZE = 2 };

// The local player's body and camera.
struct Player {
  double x = 1.5, y = 1.5, a = 0, pitch = 0;
  double stam = STAM_MAX;
  bool out = false;
  double rest = 0, phase = 0;
  double bobAmp = 0, bobZ = 0, bobX = 0;
};

// A player as the world sees it; the local one is PLAYERS[0] (ME).
struct PlayerRec {
  std::string id, name;
  double x = 0, y = 0, a = 0, pitch = 0;
  bool light = false;
  int s = PS_ALIVE;
  bool local = false;
  double grace = 0;
  bool hard = false;
  double walk = 0;  // walking phase of a remote player, for its bob
};

struct Entity {
  int idx = 0;
  int spr = 0;    // sprite id
  int role = 0;
  int scare = 0;  // jumpscare picture id
  double x = 0, y = 0, hx = 1, hy = 0;
  int state = ROAMING;
  double wait = 0, blind = 0, lose = 0, lx = 0, ly = 0, tx = 0, ty = 0;
  std::vector<int16_t> field;
  int ft = -1;
  double sway = 0, hold = 0;
  int tgt = -1;  // index into PLAYERS, -1 for none
  bool stun = false;
  double think = 0, hide = 0;
  bool goalPlayer = false;
  double gx = 0, gy = 0;
  int T = -1;
  double cue = 0;
  double roamSp = 0, chaseSp = 0;
  int lure = -1;  // index into placed, -1 for none
  double nx = 0, ny = 0;
};

struct Rust {
  int id = 0;
  double x = 0, y = 0;
  bool taken = false;
  double ph = 0;
};

struct Item {
  int id = 0;
  int type = IT_PHONE;
  double x = 0, y = 0;
  bool taken = false;
  double ph = 0;
};

struct Placed {
  int id = 0;
  double x = 0, y = 0;
  bool secret = false;
  bool ringing = false;
};

struct Smiler {
  int spr = 0;
  double x = 0, y = 0;
  double gone = 0;  // vanishing time left
};

struct Dog {
  double x = 0, y = 0, sway = 0;
};

struct Fx {
  int mode = FX_NONE;
  double t = 0;
  int ent = -1;
};

// Sound lengths in seconds: these starting values until the recordings decode; game timers read them.
struct Durations {
  double spotted = 2.351, daze = 9.900, ring = 23.275, behind = 3.213, dontlook = 1.985, death = 2.168,
         bark = 0.470, horror = 7.811, prank = 36.545;
};

// Frame accounting of the display loop.
struct FrameClock {
  double last = 0;
  double fpsAcc = 0, workAcc = 0;
  int fpsN = 0, workN = 0, slowRuns = 0;
  double refHz = 50;
  double lastFps = 0, lastMs = 0;  // figures of the last closed window, for the readout
  double tickerAt = 0;             // time stamp of the last frame, for the background ticker
};

struct Game {
  ShellPort* port = nullptr;

  // Generators: seeded texture noise, the party's shared dice, and the shell-seeded unseeded source.
  uint32_t seed = 20261009;
  uint32_t rseed = 1;
  uint64_t urandState = 0x9E3779B97F4A7C15ull;

  Diffs DIFFS;
  int diffName = DIFF_NORMAL;
  Profile* D = &DIFFS.normal;

  World W;
  Player P;
  std::vector<PlayerRec> PLAYERS;
  Entity ents[3];

  // Run variables.
  int state = S_BOOT;
  bool inRun = false, uiPause = false;
  std::vector<Rust> rusts;
  int got = 0;
  bool exitOpen = false;
  bool lightOn = false, usedLight = false;
  double flickT = 0, flickAmt = 1;
  double timePlayed = 0, clock = 0, scareT = 0, chaseAmt = 0, shake = 0, msgT = 0;
  bool noLock = false, muted = false, perfOn = false;
  Fx fx;
  std::vector<Item> items;
  std::vector<Placed> placed;
  int inv[3] = {-1, -1, -1};
  int sel = 0;
  int nextId = 1000;
  double boostT = 0, spoilT = 0, spoilK = 0, xrayT = 0, graceT = 0, invFullT = 0, prankT = 0;
  int scareSaved = -1;
  double smT = 30;
  bool hasSmiler = false;
  Smiler smiler;
  bool hasEnding = false;
  Dog endingDog;
  bool inMoon = false;
  int lastKiller = -1;
  int interactT = -1;
  int specId = -1;
  double ringT = 1.5;
  bool netRun = false;  // a party run is going on

  Durations DUR;
  FrameClock fc;
  Frame R;  // renderer tables, textures, sprites and frame buffers

  Game();
  PlayerRec& ME() { return PLAYERS[0]; }
  const PlayerRec& ME() const { return PLAYERS[0]; }
  void log(const std::string& s) {
    if (port) port->log(s);
  }
};

// Generators.
double rnd(Game& g);
double srnd(Game& g);
void setPartySeed(Game& g, double seed);
double urand(Game& g);
void seedUnseeded(Game& g, uint64_t s);

template <class T>
inline T clamp(T v, T a, T b) {
  return v < a ? a : (v > b ? b : v);
}

// Players.
PlayerRec* byId(Game& g, const std::string& id);
bool targetable(const Game& g, const PlayerRec* p);
void syncMe(Game& g);

// Run flow.
bool applyDifficulty(Game& g, const char* name);
void reset(Game& g);
void showMenu(Game& g);
void step(Game& g, double dt);
double frameBegin(Game& g, double now, bool hold);
bool frameEnd(Game& g, double ms, bool visible);
void boot(Game& g, double winW, double winH);
const char* stateName(int s);
int stateByName(const char* name);

}  // namespace dm
