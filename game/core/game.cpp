// The run flow: difficulty, reset, the menu, one step and the frame loop's accounting; and the players' shared rules.
#include "game.h"

#include <cmath>
#include <cstring>

#include "../play/entities.h"
#include "../play/items.h"
#include "../play/smiler.h"
#include "../play/outcome.h"
#include "../play/update.h"
#include "../play/view.h"
#include "../render/textures.h"

namespace dm {

namespace {
constexpr double PI = 3.141592653589793;
constexpr double TURN_SPEED = 0.12;   // radians per second of the view behind the menu
constexpr double MAX_DT = 0.05;       // a longer gap advances the world by this much only
constexpr double WINDOW_S = 0.5;      // frame accounting window
constexpr double SLOW_MS = 11;        // work per frame above this is slow
constexpr double PAUSE_HUSH = 0.05;   // the chase hum's fade when the game pauses
constexpr double MISS_SHARE = 0.82;   // frames below this share of the refresh rate are missed
constexpr double MISS_FPS = 55;
constexpr int SLOW_WINDOWS = 4;       // slow windows in a row before AUTO steps down
constexpr double REF_MAX = 165, FPS_CEIL = 250;
constexpr double STALKER_EXTRA_BLIND = 3;
constexpr double START_MSG_S = 4, HINT_AFTER = 4.5, HINT_S = 3, HINT_FROM = 3, HINT_UNTIL = 9;
}  // namespace

Game::Game() {
  PlayerRec me;
  me.id = "me";
  me.name = "YOU";
  me.local = true;
  PLAYERS.push_back(me);
  for (int n = 0; n < 3; n++) ents[n] = freshEntity(n, 0, 0);
}

bool targetable(const Game& g, const PlayerRec* p) {
  if (!p || p->s != PS_ALIVE) return false;
  return p->local ? g.run.graceT <= 0 : p->grace <= 0;
}

void syncMe(Game& g) {
  PlayerRec& me = g.ME();
  me.x = g.P.x;
  me.y = g.P.y;
  me.a = g.P.a;
  me.pitch = g.P.pitch;
  me.light = g.run.lightOn;
}

bool loadMap(Game& g, const char* name) {
  if (!loadMap(g.W, name)) return false;
  const size_t n = g.W.grid.size();
  for (Entity& e : g.ents)
    if (e.field.size() != n) {
      e.field.assign(n, -1);
      e.ft = -1;
    }
  return true;
}

bool applyDifficulty(Game& g, const char* name) {
  int d = -1;
  for (int k = 0; k < DIFF_COUNT; k++)
    if (std::strcmp(name, DIFF_KEYS[k]) == 0) d = k;
  if (d < 0) return false;
  g.diffName = d;
  Profile& D = g.D();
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

void reset(Game& g, Srnd* dice) {
  World& w = g.W;
  g.P = Player{};
  g.P.x = w.startX;
  g.P.y = w.startY;

  std::fill(w.doorOpen.begin(), w.doorOpen.end(), 0.0f);
  for (Door& d : w.doors) d.hold = 0;

  // Whatever still sounds from the last run stops with it.
  clearPhones(g);
  vanishSmiler(g);
  if (g.run.ending && g.run.ending->voice) g.port->hush(V_HORROR, 0);
  g.run = Run{};
  for (size_t i = 0; i < w.rustSpots.size(); i++) {
    Rust r;
    r.id = int(i);
    r.x = w.rustSpots[i].x;
    r.y = w.rustSpots[i].y;
    r.ph = std::fmod(double(i) * 1.7, 6);
    g.run.rusts.push_back(r);
  }
  spawnItems(g, Dice{dice, &g.chance});
  if (g.PROF.secret == IT_DOG || g.PROF.secret == IT_SAMSUNG) g.run.inv[0] = g.PROF.secret;
  updateInv(g);

  g.ME().s = PS_ALIVE;
  g.ME().hard = false;

  for (int n = 0; n < 3; n++) {
    Entity& e = g.ents[n];
    std::vector<int16_t> field = std::move(e.field);
    e = freshEntity(n, e.roamSp, e.chaseSp);
    e.x = w.spawns[n].x;
    e.y = w.spawns[n].y;
    e.state = e.role == STALKER ? STALK : ROAMING;
    e.wait = 0.5 + 0.4 * n;
    e.blind = START_GRACE + (e.role == STALKER ? STALKER_EXTRA_BLIND : 0);
    e.field = std::move(field);
    std::fill(e.field.begin(), e.field.end(), int16_t(-1));
    e.gx = e.x;
    e.gy = e.y;
    pickDest(g, e, false);
  }
}

void showMenu(Game& g) {
  g.state = S_TITLE;
  g.inRun = false;
  g.uiPause = false;
  applyDifficulty(g, g.D().key);
  reset(g);
  g.port->hudOn(false, false);
  g.port->menu("home", "", "");
}

void hideMenu(Game& g) { g.port->menu("", "", ""); }

bool setDur(Durations& d, const std::string& name, double secs) {
  if (!(secs > 0) || !std::isfinite(secs)) return false;
  bool found = false;
  auto set = [&](const char* n, double& v) {
    if (n == name) v = secs, found = true;
  };
  fields(set, d);
  return found;
}

void startSingle(Game& g, const char* name, bool hardOpen) {
  if (!hardOpen || !applyDifficulty(g, name)) applyDifficulty(g, "normal");
  reset(g);
  g.state = S_READY;
  g.inRun = true;
  hideMenu(g);
  g.port->wantLock();
}

void startPlay(Game& g) {
  if (g.state == S_READY) {
    g.state = S_PLAY;
    g.P.a = 0;
    g.P.pitch = 0;
    hideMenu(g);
    g.port->hudOn(true, false);
    say(g, "COLLECT ALL " + std::to_string(g.D().rust) + " RUST", START_MSG_S);
    g.run.hintT = HINT_AFTER;
  } else if (g.state == S_PAUSE) {
    g.state = S_PLAY;
    hideMenu(g);
    g.port->hudOn(true, false);
  } else if (g.state == S_PLAY && g.uiPause) {
    g.uiPause = false;
    hideMenu(g);
    g.port->hudOn(true, false);
  }
}

std::string runSub(const Game& g) {
  if (g.run.moon) return "???";
  return std::string(g.D().name) + " · rust " + std::to_string(g.run.got) + " / " + std::to_string(g.D().rust);
}

void pause(Game& g) {
  if (g.state != S_PLAY) return;
  if (g.NET.run) {
    openRunMenu(g, "");
    return;
  }
  g.state = S_PAUSE;
  // The hum fades under the pause menu; the next frame of play brings it back if the chase goes on.
  g.run.hum = false;
  g.port->hum(0, PAUSE_HUSH);
  g.port->hudOn(true, true);
  g.port->menu("run", "PAUSED", g.run.ending ? "the long hallway" : runSub(g));
}

void openRunMenu(Game& g, const char* title) {
  if (g.state != S_PLAY) return;
  g.uiPause = true;
  g.ctl.keys.clear();
  g.ctl.stick.run = false;
  g.port->hudOn(true, true);
  g.port->menu("run", *title ? title : "MENU", runSub(g) + " · the game keeps going");
}

void quitToMenu(Game& g) {
  if (g.NET.run) {
    // Leaving a party run by choice: the party is left too, without a message.
    g.port->netSend(R"({"t":"pleave"})");
    endRunLocal(g);
  }
  if (g.run.ending) saveSecret(g);
  showMenu(g);
}

// The flashlight hint, once, a while after play began, for a player who has not found the light yet.
static void flashlightHint(Game& g, double dt) {
  Run& run = g.run;
  if (run.hintT <= 0) return;
  run.hintT -= dt;
  if (run.hintT <= 0 && !run.usedLight && run.timePlayed > HINT_FROM && run.timePlayed < HINT_UNTIL)
    say(g, g.ctl.touchMode ? "TAP LIGHT FOR THE FLASHLIGHT" : "PRESS {light} FOR THE FLASHLIGHT", HINT_S);
}

void step(Game& g, double dt) {
  switch (g.state) {
    case S_PLAY:
      update(g, dt);
      flashlightHint(g, dt);
      // A party member's own scare plays over the run, which goes on.
      if (g.state == S_PLAY && g.ME().s == PS_SCARE) scareTick(g, dt);
      else if (g.state == S_PLAY) drawFrame(g);
      break;
    case S_SCARE:
      scareTick(g, dt);
      break;
    case S_TITLE:
    case S_READY:
      g.clock += dt;
      g.P.a += TURN_SPEED * dt;
      syncMe(g);
      drawFrame(g);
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
      setRes(g.R, g.R.resIdx + 1);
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
  bootTextures(g.R, g.texRnd);
  buildLight(g.R, 0);
  g.R.winW = winW;
  g.R.winH = winH;
  setRes(g.R, g.R.resIdx);
  applyDifficulty(g, "normal");
}

}  // namespace dm
