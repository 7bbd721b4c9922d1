// The Smiler present behind the player, if any.
#pragma once
#include "../core/fields.h"

namespace dm {

enum SmilerKind : int { SMILER, SMILER2, SMILER_KINDS };
inline constexpr const char* SMILER_SPRITES[SMILER_KINDS] = {"smiler", "smiler2"};

struct Smiler {
  int kind = SMILER;
  double x = 0, y = 0;
  double gone = 0;  // vanishing time left
};

template <class V>
void fields(V& v, Smiler& s) {
  v("spr", s.kind, Names{SMILER_SPRITES, SMILER_KINDS}), v("x", s.x), v("y", s.y), v("gone", s.gone);
}

}  // namespace dm
