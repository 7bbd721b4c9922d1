// The engine's side of the HUD: the message line, and the pieces written only when what they show changed.
#pragma once
#include <string>

#include "../core/fields.h"

namespace dm {

struct Game;

// What hudTick wrote last, per piece; "-" and -1 are values no real piece has, so they force a rewrite.
struct HudMemo {
  int stamW = -1, out = -1, chase = -1, lit = -1;
  std::string fx = "-", prompt = "-", rust = "-", banner = "-";
};

template <class V>
void fields(V& v, HudMemo& h) {
  v("stamW", h.stamW), v("out", h.out), v("chase", h.chase), v("lit", h.lit), v("fx", h.fx);
  v("prompt", h.prompt), v("rust", h.rust), v("banner", h.banner);
}

// Puts text on the message line for secs seconds.
void say(Game& g, const std::string& text, double secs);
// Writes the pieces that changed since the last tick, and fades the message when its time is up.
void hudTick(Game& g, double dt);
// A name as the HUD shows it, in capitals.
std::string upper(std::string s);
// The rust counter's text, "found / needed".
std::string rustText(const Game& g);

}  // namespace dm
