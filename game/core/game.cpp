// The game record, the generators, the players and the run flow: difficulty, reset, step and the frame loop.
#include "game.h"

#include <cmath>
#include <cstring>

#include "../render/raycast.h"
#include "../render/tables.h"
#include "../render/textures.h"

namespace dm {

namespace {
constexpr double PI = 3.141592653589793;
constexpr double TURN_SPEED = 0.12;   // radians per second of the view behind the menu
constexpr double MAX_DT = 0.05;       // a longer gap advances the world by this much only
constexpr double WINDOW_S = 0.5;      // frame accounting window
constexpr double SLOW_MS = 11;        // work per frame above this is slow
constexpr double MISS_SHARE = 0.82;   // frames below this share of the refresh rate are missed
constexpr double MISS_FPS = 55;
constexpr int SLOW_WINDOWS = 4;       // slow windows in a row before AUTO steps down
constexpr double REF_MAX = 165, FPS_CEIL = 250;
constexpr double STALKER_EXTRA_BLIND = 3;
constexpr int ENT_SPRITE[3] = {SP_ENTA, SP_ENTB, SP_ENTC};
constexpr int ENT_ROLE[3] = {CHASER, STALKER, PORTER};
}  // namespace

Game::Game() {
  PlayerRec me;
  me.id = "me";
  me.name = "YOU";
  me.local = true;
  PLAYERS.push_back(me);
  for (int n = 0; n < 3; n++) {
    ents[n].idx = n;
    ents[n].spr = ENT_SPRITE[n];
    ents[n].role = ENT_ROLE[n];
    ents[n].scare = n;
    ents[n].sway = 2.1 * n;
  }
}

double rnd(Game& g) {
  g.seed = g.seed * 1664525u + 1013904223u;
  return g.seed / 4294967296.0;
}

// Reduces a double to an unsigned 32-bit integer the way the party's peers do: truncate, then modulo 2^32.
static uint32_t toU32(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  t = std::fmod(t, 4294967296.0);
  if (t < 0) t += 4294967296.0;
  return uint32_t(t);
}

double srnd(Game& g) {
  // The multiply-add is done in doubles on purpose: its rounding past 2^53 is part of the generator.
  const double sum = double(g.rseed) * 1103515245.0 + 12345.0;
  g.rseed = toU32(sum);
  return double((g.rseed >> 8) & 0xFFFFFF) / 16777216.0;
}

void setPartySeed(Game& g, double seed) {
  const uint32_t s = toU32(seed);
  g.rseed = s == 0 ? 1 : s;
}

void seedUnseeded(Game& g, uint64_t s) { g.urandState = s ? s : 0x9E3779B97F4A7C15ull; }

double urand(Game& g) {
  // xorshift64*: any fair source will do for the unseeded rolls.
  uint64_t x = g.urandState;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  g.urandState = x;
  return double((x * 2685821657736338717ull) >> 11) / 9007199254740992.0;
}

PlayerRec* byId(Game& g, const std::string& id) {
  for (PlayerRec& p : g.PLAYERS)
    if (p.id == id) return &p;
  return nullptr;
}

bool targetable(const Game& g, const PlayerRec* p) {
  if (!p || p->s != PS_ALIVE) return false;
  return p->local ? g.graceT <= 0 : p->grace <= 0;
}

void syncMe(Game& g) {
  PlayerRec& me = g.ME();
  me.x = g.P.x;
  me.y = g.P.y;
  me.a = g.P.a;
  me.pitch = g.P.pitch;
  me.light = g.lightOn;
}

const char* stateName(int s) { return s >= 0 && s < S_COUNT ? STATE_NAMES[s] : ""; }

int stateByName(const char* name) {
  for (int s = 0; s < S_COUNT; s++)
    if (std::strcmp(STATE_NAMES[s], name) == 0) return s;
  return -1;
}

bool applyDifficulty(Game& g, const char* name) {
  int d;
  if (std::strcmp(name, "normal") == 0)
    d = DIFF_NORMAL;
  else if (std::strcmp(name, "hard") == 0)
    d = DIFF_HARD;
  else
    return false;
  g.diffName = d;
  g.D = &g.DIFFS[d];
  Profile& D = *g.D;
  loadMap(g, D.map);
  buildLight(g.R, D.fog);
  buildRows(g.R);
  D.fovCos = std::cos(D.fov * PI / 180);
  Entity* e = g.ents;
  e[0].roamSp = ROAM * D.speed;
  e[0].chaseSp = RUN * D.speed;
  e[1].roamSp = e[1].chaseSp = RUN * D.speed * D.stalk * STALKER_PACE;
  e[2].roamSp = ROAM * D.speed * D.port;
  e[2].chaseSp = RUN * D.speed * D.port;
  return true;
}

void reset(Game& g) {
  World& w = g.W;
  Player& P = g.P;
  P.x = w.startX;
  P.y = w.startY;
  P.a = 0;
  P.pitch = 0;
  P.stam = STAM_MAX;
  P.out = false;
  P.rest = 0;
  P.phase = 0;
  P.bobAmp = P.bobZ = P.bobX = 0;

  std::fill(w.doorOpen.begin(), w.doorOpen.end(), 0.0f);
  for (Door& d : w.doors) d.hold = 0;

  g.rusts.clear();
  for (size_t i = 0; i < w.rustSpots.size(); i++) {
    Rust r;
    r.id = int(i);
    r.x = w.rustSpots[i].x;
    r.y = w.rustSpots[i].y;
    r.ph = std::fmod(double(i) * 1.7, 6);
    g.rusts.push_back(r);
  }
  g.items.clear();
  g.nextId = 1000;

  g.placed.clear();
  for (int& s : g.inv) s = -1;
  g.sel = 0;

  g.boostT = g.spoilT = g.spoilK = g.xrayT = g.graceT = g.invFullT = g.prankT = 0;
  g.scareSaved = -1;
  g.smT = 30;
  g.hasSmiler = false;
  g.hasEnding = false;
  g.inMoon = false;

  g.got = 0;
  g.exitOpen = false;
  g.lightOn = g.usedLight = false;
  g.flickT = 0;
  g.timePlayed = 0;
  g.chaseAmt = 0;
  g.ringT = 1.5;
  g.shake = 0;
  g.fx = Fx{};
  g.interactT = -1;

  g.ME().s = PS_ALIVE;
  g.ME().hard = false;

  for (int n = 0; n < 3; n++) {
    Entity& e = g.ents[n];
    const double roamSp = e.roamSp, chaseSp = e.chaseSp;
    std::vector<int16_t> field = std::move(e.field);
    e = Entity{};
    e.idx = n;
    e.spr = ENT_SPRITE[n];
    e.role = ENT_ROLE[n];
    e.scare = n;
    e.sway = 2.1 * n;
    e.roamSp = roamSp;
    e.chaseSp = chaseSp;
    e.x = w.spawns[n].x;
    e.y = w.spawns[n].y;
    e.hx = 1;
    e.hy = 0;
    e.state = e.role == STALKER ? STALK : ROAMING;
    e.wait = 0.5 + 0.4 * n;
    e.blind = START_GRACE + (e.role == STALKER ? STALKER_EXTRA_BLIND : 0);
    e.field = std::move(field);
    std::fill(e.field.begin(), e.field.end(), int16_t(-1));
    e.ft = -1;
  }
}

void showMenu(Game& g) {
  g.state = S_TITLE;
  g.inRun = false;
  g.uiPause = false;
  g.hasEnding = false;
  g.inMoon = false;
  applyDifficulty(g, g.DIFFS[g.diffName].key);
  reset(g);
}

void step(Game& g, double dt) {
  switch (g.state) {
    case S_PLAY:
      render(g);
      break;
    case S_TITLE:
    case S_READY:
      g.clock += dt;
      g.P.a += TURN_SPEED * dt;
      syncMe(g);
      render(g);
      break;
    default:
      break;
  }
}

double frameBegin(Game& g, double now, bool hold) {
  FrameClock& f = g.fc;
  const double dt = (now - f.last) / 1000;
  f.last = now;
  f.tickerAt = now;
  if (!(dt > 0) || hold) return 0;
  f.fpsAcc += dt;
  f.fpsN++;
  return dt < MAX_DT ? dt : MAX_DT;
}

bool frameEnd(Game& g, double ms, bool visible) {
  FrameClock& f = g.fc;
  f.workAcc += ms;
  f.workN++;
  if (f.fpsAcc < WINDOW_S) return false;
  const double wms = f.workAcc / f.workN;
  const double fps = f.fpsN / f.fpsAcc;
  f.lastMs = wms;
  f.lastFps = fps;
  if (fps > f.refHz && fps < FPS_CEIL) f.refHz = fps < REF_MAX ? fps : REF_MAX;
  if (g.R.resAuto && g.state == S_PLAY && visible) {
    const bool slow = wms > SLOW_MS || (fps < MISS_SHARE * f.refHz && fps < MISS_FPS);
    f.slowRuns = slow ? f.slowRuns + 1 : 0;
    if (f.slowRuns >= SLOW_WINDOWS && g.R.resIdx < 3) {
      setRes(g, g.R.resIdx + 1);
      f.slowRuns = 0;
      g.log("auto-res:" + std::to_string(g.R.RH));
    }
  }
  f.workAcc = 0;
  f.workN = 0;
  f.fpsAcc = 0;
  f.fpsN = 0;
  return true;
}

void boot(Game& g, double winW, double winH) {
  bootTextures(g);
  buildLight(g.R, 0);
  g.R.winW = winW;
  g.R.winH = winH;
  setRes(g, g.R.resIdx);
  applyDifficulty(g, "normal");
}

}  // namespace dm
