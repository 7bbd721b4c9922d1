// The engine's side of the HUD: the message line and the pieces that hudTick writes only when they change.
#include "hud.h"

#include <cctype>
#include <cmath>

#include "../core/game.h"

namespace dm {

namespace {
// Stamina is rounded to 200 steps and the chase meter to 20, so a piece is rewritten only when its
// rounded value moves; for example, stamina at 37% of STAM_MAX gives stamW 74, sent as 0.37.
constexpr int STAM_STEPS = 200, CHASE_STEPS = 20;
// The chase meter pulses as chaseAmt × (0.7 + 0.3·sin(9·timePlayed)), so it swings between 0.4 and
// 1.0 times chaseAmt.
constexpr double CHASE_BASE = 0.7, CHASE_PULSE = 0.3, CHASE_RATE = 9;

// Seconds left, rounded up, as the effect line shows them.
std::string secs(double t) { return std::to_string(int(std::ceil(t))); }

// Each running timer adds its label, its seconds left and three spaces. The phones listed are this
// player's own, plus any other player's phone that is ringing.
std::string effectLine(const Game& g) {
  const Run& r = g.run;
  std::string s;
  if (r.boostT > 0) s += "SPEED " + secs(r.boostT) + "   ";
  if (r.spoilT > 0) s += "SPOILED " + secs(r.spoilT) + "   ";
  if (r.xrayT > 0) s += "X-RAY " + secs(r.xrayT) + "   ";
  for (const Placed& p : r.placed) {
    if (p.owner != g.ME().id && !p.ringing) continue;
    if (p.secret) s += "???   ";
    else if (p.ringing) s += "PHONE RINGING   ";
    else s += "PHONE " + secs(std::fmax(0, p.t)) + "   ";
  }
  return s;
}
}  // namespace

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string rustText(const Game& g) { return std::to_string(g.run.got) + " / " + std::to_string(g.D().rust); }

// hudTick counts msgT down and clears the message line once it reaches zero.
void say(Game& g, const std::string& text, double secs) {
  g.msgT = secs;
  g.port->say(text);
}

void hudTick(Game& g, double dt) {
  HudMemo& m = g.hud;
  const Player& P = g.P;
  ShellPort& port = *g.port;

  const int w = int(std::lround(P.stam / STAM_MAX * STAM_STEPS));
  if (w != m.stamW) {
    m.stamW = w;
    port.hud("stamFill", double(w) / STAM_STEPS, "");
  }
  // The memo starts at -1, which is neither 0 nor 1, so the first tick always writes this piece.
  if (int(P.out) != m.out) {
    m.out = P.out;
    port.hud("stam", P.out ? 1 : 0, P.out ? "EXHAUSTED - WAIT" : "STAMINA");
  }
  const int v = int(std::lround(g.run.chaseAmt * (CHASE_BASE + CHASE_PULSE * std::sin(CHASE_RATE * g.run.timePlayed)) *
                                CHASE_STEPS));
  if (v != m.chase) {
    m.chase = v;
    port.hud("chase", double(v) / CHASE_STEPS, "");
  }
  if (g.msgT > 0) {
    g.msgT -= dt;
    // The clear is sent only on the tick where the timer crosses zero, because later ticks skip
    // this branch.
    if (g.msgT <= 0) port.hud("msg", 0, "");
  }
  const std::string fx = effectLine(g);
  if (fx != m.fx) {
    m.fx = fx;
    port.hud("fxline", 0, fx);
  }
  if (int(g.run.lightOn) != m.lit) {
    m.lit = g.run.lightOn;
    port.hud("bLight", g.run.lightOn ? 1 : 0, "");
  }
  // What the interact action would pick up now.
  const bool playing = g.ME().s == PS_ALIVE && g.state == S_PLAY && !g.uiPause;
  const InteractTarget& t = g.run.interactT;
  std::string prompt;
  if (playing && t.kind == IK_DOG) prompt = "PICK UP THE DOG";
  else if (playing && t.kind == IK_RUST) prompt = "PICK UP RUST";
  else if (playing && t.kind == IK_ITEM)
    for (const Item& it : g.run.items)
      if (it.id == t.id) prompt = std::string("PICK UP ") + ITEM_NAMES[it.type];
  if (prompt != m.prompt) {
    m.prompt = prompt;
    port.hud("prompt", 0, prompt);
  }
  // The spectate banner: its two lines joined by a line break, or empty when hidden.
  std::string banner;
  const PlayerRec& me = g.ME();
  // The banner exists only in a networked run and only after this player died or escaped;
  // otherwise it is empty, which hides it.
  if (g.NET.run && (me.s == PS_DEAD || me.s == PS_ESCAPED)) {
    const int s = g.specId;
    // The specId must be a valid index and must name someone other than the local player.
    // Otherwise the banner falls back to this player's own fate.
    const bool watching = s >= 0 && size_t(s) < g.PLAYERS.size() && !g.PLAYERS[size_t(s)].local;
    banner = watching ? "SPECTATING " + upper(g.PLAYERS[size_t(s)].name) : me.s == PS_DEAD ? "YOU DIED" : "YOU ESCAPED";
    banner += "\n";
    // Switching is offered only when more than one player is alive to watch.
    if (alivePlayers(g).size() > 1) banner += g.ctl.touchMode ? "TAP TO SWITCH PLAYER" : "CLICK TO SWITCH PLAYER";
    else banner += "WAITING FOR THE RUN TO END";
  }
  if (banner != m.banner) {
    m.banner = banner;
    port.hud("spec", banner.empty() ? 0 : 1, banner);
  }
  const std::string rust = rustText(g);
  if (rust != m.rust) {
    m.rust = rust;
    port.hud("phoneTxt", 0, rust);
  }
}

}  // namespace dm
