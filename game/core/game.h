// The game record that owns every other: generators, profiles, world, players, entities, the run and the renderer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../platform/port.h"
#include "../online/party.h"
#include "../play/controls.h"
#include "../play/entity.h"
#include "../play/hud.h"
#include "../play/player.h"
#include "../play/run.h"
#include "../render/renderer.h"
#include "../render/tables.h"
#include "../render/view.h"
#include "fields.h"
#include "rng.h"
#include "tuning.h"
#include "world.h"

namespace dm {

enum State : int { S_BOOT, S_TITLE, S_READY, S_PLAY, S_PAUSE, S_SCARE, S_DEAD, S_WIN, S_CRASH, S_COUNT };
inline constexpr const char* STATE_NAMES[S_COUNT] = {"boot", "title", "ready", "play", "pause",
                                                     "scare", "dead", "win", "crash"};

// Sound lengths in seconds: these starting values until the recordings decode; game timers read them.
struct Durations {
  double spotted = 2.351, daze = 9.900, ring = 23.275, behind = 3.213, dontlook = 1.985, death = 2.168,
         bark = 0.470, horror = 7.811, prank = 36.545;
};

template <class V>
void fields(V& v, Durations& d) {
  v("spotted", d.spotted), v("daze", d.daze), v("ring", d.ring), v("behind", d.behind), v("dontlook", d.dontlook);
  v("death", d.death), v("bark", d.bark), v("horror", d.horror), v("prank", d.prank);
}

// A recording decoded: its own length replaces the starting one. False for an unknown name or a length that is not
// a positive number.
bool setDur(Durations& d, const std::string& name, double secs);

// What the player carries from one game to the next: the secret item and the spoiled sweets in a row.
struct Prof {
  int secret = -1;  // IT_DOG, IT_SAMSUNG or none
  int rot = 0;
};

template <class V>
void fields(V& v, Prof& p) {
  v("secret", p.secret, Names{ITEM_KEYS, IT_COUNT}, NONE_OK), v("rot", p.rot);
}

enum EisOutcome : int { EIS_GOOD, EIS_SPOILED, EIS_COUNT };
inline constexpr const char* EIS_OUTCOMES[EIS_COUNT] = {"good", "spoiled"};

// Frame accounting of the display loop.
struct FrameClock {
  double last = 0;
  double fpsAcc = 0, workAcc = 0;
  int fpsN = 0, workN = 0, slowRuns = 0;
  double refHz = 50;
  double lastFps = 0, lastMs = 0;  // figures of the last closed window, for the readout
  double tickerAt = 0;             // time stamp of the last frame, for the party game's background ticker
};

template <class V>
void fields(V& v, Profile& p) {
  v("key", p.key), v("name", p.name), v("map", p.map), v("rust", p.rust), v("speed", p.speed);
  v("giveUp", p.giveUp), v("seeFar", p.seeFar), v("seeNear", p.seeNear), v("fov", p.fov), v("fog", p.fog);
  v("stalk", p.stalk), v("port", p.port), v("hide", p.hide), v("flee", p.flee), v("viewR", p.viewR);
  v("darkSee", p.darkSee), v("darkChase", p.darkChase), v("itemChance", p.itemChance);
  v("drinkChance", p.drinkChance), v("smilerChance", p.smilerChance), v("smilerLook", p.smilerLook);
  v("smiler2Wait", p.smiler2Wait), v("fovCos", p.fovCos);
}

template <class V>
void fields(V& v, Diffs& d) {
  v.rec("normal", d.normal), v.rec("hard", d.hard);
}

struct Game {
  ShellPort* port = &nullPort();

  Rnd texRnd;      // texture noise
  Srnd dice;       // the party's shared dice
  Urand chance;    // every other roll

  Diffs DIFFS;
  int diffName = DIFF_NORMAL;

  World W;
  Player P;
  std::vector<PlayerRec> PLAYERS;
  Entity ents[3];

  int state = S_BOOT;
  bool inRun = false, uiPause = false;
  double clock = 0, scareT = 0, msgT = 0;
  double spotAt = -1e9;  // the clock when the last cry of an alert sounded
  double scareAge = 0;   // seconds since the death scare began
  int scareE = -1;       // what caught the player: an entity's index, or the Smiler
  int lastKiller = -1;
  int specId = -1;       // the player watched while spectating, -1 for none
  Net NET;               // the party run on this game
  Run run;               // everything a run reset starts afresh
  Controls ctl;          // bindings, held keys and the touch stick
  HudMemo hud;           // what the HUD shows now

  Prof PROF;
  int forceEis = -1;  // the next sweets' outcome, set from the debug handle; none for the dice

  Durations DUR;
  FrameClock fc;
  Renderer R;
  View view;  // the last frame's view, rebuilt before each frame

  Game();
  // The active difficulty profile.
  Profile& D() { return DIFFS[diffName]; }
  const Profile& D() const { return DIFFS[diffName]; }
  PlayerRec& ME() { return PLAYERS[0]; }
  const PlayerRec& ME() const { return PLAYERS[0]; }
  void log(const std::string& s) { port->log(s); }
};

template <class V>
void fields(V& v, Game& g) {
  v("state", g.state, Names{STATE_NAMES, S_COUNT});
  v("diffName", g.diffName, Names{DIFF_KEYS, DIFF_COUNT}, READ_ONLY);
  v.rec("D", g.D()), v.rec("DIFFS", g.DIFFS);
  v("seed", g.texRnd.seed), v("rseed", g.dice.rseed);
  v.rec("P", g.P), v.rec("ME", g.ME()), v.list("PLAYERS", g.PLAYERS), v.list("ents", g.ents);
  v("inRun", g.inRun), v("uiPause", g.uiPause), v("clock", g.clock), v("scareT", g.scareT), v("msgT", g.msgT);
  v("lastKiller", g.lastKiller), v("specId", g.specId), v("scareAge", g.scareAge), v("scareE", g.scareE);
  fields(v, g.run);
  fields(v, g.ctl);
  v.rec("NET", g.NET), v.rec("DUR", g.DUR), v.rec("PROF", g.PROF), v("forceEis", g.forceEis, Names{EIS_OUTCOMES, EIS_COUNT}, NONE_OK);
  fields(v, g.W);
  fields(v, lightTables());
  fields(v, g.R);
}

// Players. Every entity's choice of a target goes through targetable.
bool targetable(const Game& g, const PlayerRec* p);
void syncMe(Game& g);

// Run flow.
bool loadMap(Game& g, const char* name);
bool applyDifficulty(Game& g, const char* name);
// A fresh run; dice is the party's shared generator for the item scatter, none for the unseeded one.
void reset(Game& g, Srnd* dice = nullptr);
void showMenu(Game& g);
void hideMenu(Game& g);
// A single-player run of the named difficulty; hard only when hardOpen, else normal.
void startSingle(Game& g, const char* name, bool hardOpen);
void startPlay(Game& g);
void pause(Game& g);
void openRunMenu(Game& g, const char* title);
void quitToMenu(Game& g);
// The run menu's subtitle: the profile, the rust found and needed; "???" in the Farlands.
std::string runSub(const Game& g);
void step(Game& g, double dt);
double frameBegin(Game& g, double now, bool hold);
bool frameEnd(Game& g, double ms, bool visible);
void boot(Game& g, double winW, double winH);

}  // namespace dm
