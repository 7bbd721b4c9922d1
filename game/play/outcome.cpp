// The death scare and the drink's revive, the grab and the teleport, the escape and the win, and the ending.
#include "outcome.h"

#include <algorithm>
#include <cmath>

#include "../core/game.h"
#include "../render/scare.h"
#include "entities.h"
#include "hud.h"
#include "../online/relay.h"
#include "items.h"
#include "smiler.h"

namespace dm {

namespace {
constexpr double SCARE_MIN = 2.2;
constexpr double SAVED_GRACE = 2.5, SAVED_MSG_S = 2.6;
constexpr double CLEARANCE = 9;
constexpr double WHERE_S = 2.5;
constexpr double END_FOG = 9;
constexpr double BARK_NEAR = 4.5, BARK_AFTER = 45, BARK_PAUSE = 1.9;
constexpr double DOG_SWAY = 14, DOG_CATCH = 0.6, DOG_DONE_S = 2.6, DOG_GONE = -1000;
constexpr double CHASE_FADE = 0.9;
constexpr double HUSH_FAST = 0.05, HUSH_SLOW = 0.1;  // the hum's fade: a death or grab, the end of a run
constexpr double PI = 3.141592653589793;

// The chase bar empties and the hum fades with time constant tc.
void clearChase(Game& g, double tc) {
  g.run.chaseAmt = 0;
  g.hud.chase = 0;
  g.port->hud("chase", 0, "");
  g.run.hum = false;
  g.port->hum(0, tc);
}

}  // namespace

std::string fmtTime(double s) {
  // Negative, zero, NaN and infinite seconds all print as 0:00, and the fraction is dropped: 125.9
  // gives t = 125, so the result is "2:05".
  const long t = std::isfinite(s) && s > 0 ? long(std::floor(s)) : 0;
  const long sec = t % 60;
  return std::to_string(t / 60) + (sec < 10 ? ":0" : ":") + std::to_string(sec);
}

void die(Game& g, int who) {
  Run& run = g.run;
  // Only the first drink in the inventory is used. scareSaved then holds who caught the player, so
  // scareTick revives instead of killing. It stays -1 when no drink is held.
  run.scareSaved = -1;
  for (int& slot : run.inv)
    if (slot == IT_DRINK) {
      slot = -1;
      run.scareSaved = who;
      updateInv(g);
      break;
    }
  // The Smiler's voice flag is cleared along with its sound, so a later vanishSmiler does not hush
  // it a second time.
  if (run.smiler && run.smiler->voice) {
    g.port->hush(V_SMILER, 0);
    run.smiler->voice = false;
  }
  g.scareE = who;
  g.scareAge = 0;
  const bool scream = who == BY_SMILER;
  // The scare lasts the longer of SCARE_MIN and the matching clip plus a small margin. The Smiler
  // uses the death clip and an entity uses the spotted clip. For example, a 1.5 s death clip gives
  // max(2.2, 1.65) = 2.2 s.
  g.scareT = std::fmax(SCARE_MIN, scream ? g.DUR.death + 0.15 : g.DUR.spotted + 0.1);
  // In a party run the scare is the local player's shared state. In a solo run it is the game
  // state.
  if (g.NET.run) {
    g.ME().s = PS_SCARE;
    netState(g, true);
  }
  else g.state = S_SCARE;
  // Any grab or daze effect and all shaking are cleared, so none of them carries into the scare or
  // into a revive.
  run.fx = Fx{};
  run.shake = 0;
  g.port->shake("quake", false);
  g.port->shake("rumble", false);
  // The first frame is drawn at age 0. scareTick redraws it every frame with the growing age and a
  // fresh random offset.
  drawScare(g.R, g.R.SCARE[scareOf(g, who)], 0, urand(g.chance) - 0.5);
  g.port->shake("scare", true);
  g.port->hudOn(false, false);
  g.port->buzz("220,60,420");
  clearChase(g, HUSH_FAST);
  g.port->sfx("scare", g.scareT, scream ? 1 : 0);
}

int scareOf(const Game& g, int who) {
  // The Smiler's picture depends on its kind. For any other catcher, who must be a valid index
  // into g.ents.
  if (who == BY_SMILER) return g.run.smiler && g.run.smiler->kind == SMILER2 ? SC_S2 : SC_S1;
  return g.ents[who].scare;
}

void scareTick(Game& g, double dt) {
  g.scareT -= dt;
  g.scareAge += dt;
  if (g.scareT > 0) {
    drawScare(g.R, g.R.SCARE[scareOf(g, g.scareE)], g.scareAge, urand(g.chance) - 0.5);
    return;
  }
  g.port->shake("scare", false);
  // A saved scare is checked before the party branch, so the drink revives in both party and solo
  // runs.
  if (g.run.scareSaved >= 0) {
    survived(g);
    return;
  }
  // In a party run the local player becomes dead and spectates while the run goes on. In a solo
  // run the run ends at the menu.
  if (g.NET.run) {
    g.ME().s = PS_DEAD;
    g.scareE = -1;
    netState(g, true);
    g.port->hudOn(true, false);
    startSpectate(g);
    say(g, "YOU DIED - SPECTATING", 3);
    return;
  }
  g.state = S_DEAD;
  g.inRun = false;
  g.port->menu("end", "YOU DIED", "One life. Everything resets.");
}

void survived(Game& g) {
  const int who = g.run.scareSaved;
  // The value is cleared as soon as it is read, so the revive happens only once.
  g.run.scareSaved = -1;
  if (g.NET.run) {
    g.ME().s = PS_ALIVE;
    g.scareE = -1;
    netState(g, true);
  } else {
    g.state = S_PLAY;
  }
  g.port->hudOn(true, false);
  g.run.graceT = SAVED_GRACE;
  say(g, "THE DRINK SAVED YOU", SAVED_MSG_S);
  g.port->ach("wing");
  // The catcher leaves: the Smiler vanishes, the host sends its own entity away, and a guest asks
  // the host to do it.
  if (who == BY_SMILER) {
    vanishSmiler(g);
  } else if (HOSTING(g)) {
    fetchAway(g, g.ents[who]);
  } else {
    // The host's entity walks off with the drink; a guest tells the host which one.
    Msg saved = ofKind("saved");
    saved.e = who;
    netTo(g, "host", saved);
  }
}

void grab(Game& g, Entity& e) {
  Run& run = g.run;
  // The grab effect remembers the entity and lasts as long as the spotted clip. afterGrab gets
  // that length only in a party run and 0 otherwise.
  run.fx = Fx{FX_GRAB, g.DUR.spotted, e.idx};
  g.port->playSnd("spotted", 0.95, true);
  run.shake = 1;
  g.port->shake("quake", true);
  g.port->buzz("120,50,120,50,600");
  afterGrab(g, e, 0, g.NET.run ? run.fx.t : 0);
  clearChase(g, HUSH_FAST);
}

void teleport(Game& g) {
  std::vector<Spot> spots = g.W.classSpots;
  // The class spots are shuffled (on a copy), so the first clear spot, and ties between spots,
  // fall at random.
  for (size_t i = spots.size(); i > 1; i--) std::swap(spots[i - 1], spots[size_t(urand(g.chance) * i)]);
  Player& P = g.P;
  const Spot* best = nullptr;
  double bestC = -1;
  for (const Spot& s : spots) {
    // A spot's clearance is its distance to the nearest of the player and every entity. The first
    // spot with at least 9 tiles wins. Otherwise the spot with the largest clearance wins. With no
    // spots at all, the player stays put but is still turned.
    double c = std::hypot(s.x - P.x, s.y - P.y);
    for (const Entity& e : g.ents) c = std::fmin(c, std::hypot(s.x - e.x, s.y - e.y));
    if (c >= CLEARANCE) {
      best = &s;
      break;
    }
    if (c > bestC) bestC = c, best = &s;
  }
  if (best) {
    P.x = best->x;
    P.y = best->y;
  }
  P.a = urand(g.chance) * 2 * PI;
  P.pitch = 0;
  g.port->shake("quake", false);
  // The daze keeps the entity index from the grab that came before it.
  g.run.fx = Fx{FX_DAZE, g.DUR.daze, g.run.fx.ent};
  g.port->playSnd("daze", 1.5, true);
  say(g, "WHERE AM I?", WHERE_S);
}

void escapeSchool(Game& g) {
  if (!g.run.usedLight) g.port->ach("eco");
  if (g.diffName != DIFF_HARD) g.port->ach("dismissed");
  // In a party run the player escapes and spectates, and me.hard picks the message. Only a solo
  // hard run goes into the ending.
  if (g.NET.run) {
    PlayerRec& me = g.ME();
    me.s = PS_ESCAPED;
    me.hard = g.diffName == DIFF_HARD;
    netState(g, true);
    say(g, me.hard ? "YOU ESCAPED - THE HALLWAY WAITS" : "YOU ESCAPED", 3);
    g.port->sfx("win", 1, 0);
    startSpectate(g);
    return;
  }
  if (g.diffName == DIFF_HARD) startEnding(g);
  else win(g);
}

void win(Game& g) {
  g.state = S_WIN;
  g.inRun = false;
  g.port->hudOn(false, false);
  clearChase(g, HUSH_SLOW);
  g.run.fx = Fx{};
  g.run.shake = 0;
  g.port->shake("quake", false);
  g.port->sfx("win", 1, 0);
  const Profile& D = g.D();
  g.port->menu("end", "YOU ESCAPED",
               std::string(D.name) + " · all " + std::to_string(D.rust) + " rust · time " + fmtTime(g.run.timePlayed));
}

void startEnding(Game& g) {
  Run& run = g.run;
  // The ending starts from a clean slate: the phones and the Smiler are gone, the end map is
  // loaded with fog 9, and the player stands at the start with full stamina and no timed effects.
  clearPhones(g);
  vanishSmiler(g);
  loadMap(g, "end");
  buildLight(g.R, END_FOG);
  buildRows(g.R);
  Player& P = g.P;
  P.x = g.W.startX;
  P.y = g.W.startY;
  P.a = P.pitch = 0;
  P.stam = STAM_MAX;
  P.out = false;
  run.boostT = run.spoilT = run.spoilK = run.xrayT = run.prankT = 0;
  run.shake = 0;
  run.fx = Fx{};
  run.lightOn = true;
  g.port->shake("quake", false);
  g.port->shake("rumble", false);
  Ending end;
  // The dog appears at the map's dog spawn, or at the player's start when the map has none.
  const Spot dog = g.W.dogSpawn.value_or(Spot{g.W.startX, g.W.startY});
  end.dog.x = dog.x;
  end.dog.y = dog.y;
  run.ending = end;
  g.ME().s = PS_ALIVE;
  g.state = S_PLAY;
  g.port->hud("ending", 1, "");
  clearChase(g, HUSH_SLOW);
  g.msgT = 0;
  g.port->hud("msg", -1, "");
  g.port->hudOn(true, false);
  g.port->ach("final");
}

void updateEnding(Game& g, double dt) {
  // This dereferences the ending without a check, so it may only be called while one exists, as
  // update does.
  Ending& end = *g.run.ending;
  Dog& dog = end.dog;
  const Player& P = g.P;
  end.t += dt;
  const double d = std::hypot(dog.x - P.x, dog.y - P.y);
  switch (end.phase) {
    case EP_WALK:
      // The dog barks when the player comes within 4.5 tiles or after 45 s, whichever is first.
      // Then it waits for the bark clip plus 1.9 s before chasing.
      if (d < BARK_NEAR || end.t > BARK_AFTER) {
        end.phase = EP_BARK;
        g.port->voice(V_BARK, "bark", 1.8, false, 1.4);
        end.wait = g.DUR.bark + BARK_PAUSE;
        g.port->buzz("80,40,80");
      }
      break;
    case EP_BARK:
      end.wait -= dt;
      if (end.wait <= 0) {
        end.phase = EP_CHASE;
        g.port->voice(V_HORROR, "horror", 1, true, 0);
        end.voice = true;
      }
      break;
    case EP_CHASE: {
      const double st = RUN * dt;
      // When this frame's step covers the whole gap, the dog lands on the player. This avoids
      // overshooting, and it avoids dividing by a zero distance.
      if (d <= st) {
        dog.x = P.x;
        dog.y = P.y;
      } else {
        dog.hx = (P.x - dog.x) / d;
        dog.hy = (P.y - dog.y) / d;
        dog.x += dog.hx * st;
        dog.y += dog.hy * st;
      }
      dog.sway += DOG_SWAY * dt;
      g.run.chaseAmt = 1;
      // The chase bar is held full, and the run ends once the dog is within 0.6 tiles.
      if (std::hypot(dog.x - P.x, dog.y - P.y) < DOG_CATCH) finishEnding(g);
      break;
    }
    // This is the done phase after pickDog. The wait runs down from 2.6 s while the chase bar
    // shrinks by a factor of 0.9 each frame; after 10 frames it is at about 0.35.
    default:
      end.wait -= dt;
      g.run.chaseAmt *= CHASE_FADE;
      if (end.wait <= 0) finishEnding(g);
  }
}

void pickDog(Game& g) {
  Run& run = g.run;
  // This does nothing without a live ending. With a full inventory, the warning is shown only when
  // invFullT has run out, and it is then reset to 1.
  if (!run.ending || run.ending->phase == EP_DONE) return;
  if (freeSlot(run) < 0) {
    if (run.invFullT <= 0) {
      run.invFullT = 1;
      say(g, "INVENTORY FULL - DROP SOMETHING", 1.6);
      g.port->sfx("locked", 1, 0);
    }
    return;
  }
  Ending& end = *run.ending;
  g.port->hush(V_HORROR, 0);
  end.voice = false;
  end.phase = EP_DONE;
  end.wait = DOG_DONE_S;
  // The dog is moved far off the map, since the map's coordinates are never negative.
  end.dog.x = end.dog.y = DOG_GONE;
  addItem(g, IT_DOG);
  saveSecret(g);
  g.port->sfx("yip", 1, 0);
  g.port->sfx("item", 1, 0);
  say(g, "YOU GOT THE DOG.", DOG_DONE_S);
}

void finishEnding(Game& g) {
  // A repeated call does nothing once the ending is reset. Otherwise the sound stops, the secret
  // is saved and play returns to the menu.
  if (!g.run.ending) return;
  g.port->hush(V_HORROR, 0);
  saveSecret(g);
  g.run.ending.reset();
  g.port->hud("ending", 0, "");
  g.inRun = false;
  showMenu(g);
}

}  // namespace dm
