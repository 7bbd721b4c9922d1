// The WebAssembly side of the seam: the engine's exports to the shell, and the shell port answered by the page's
// imports. Export names are the engine's own names; texts cross as a pointer and a byte length.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../play/view.h"
#include "bridge.h"

IMPORT(log) void portLog(const char* text, int len);

namespace {

using namespace dm;

struct PagePort final : ShellPort {
  void log(std::string_view e) override { portLog(e.data(), int(e.size())); }
};

// What the shell reads after a step or a render, without calling back: the finished frame and its name tags.
struct TagOut {
  double x, y, d;  // on the finished frame, in its pixels
  const char* name;
  int32_t nameLen;
};
struct FrameOut {
  const uint32_t* fb;
  int32_t rw, rh;
  int32_t drawn;  // this call drew a new frame
  int32_t tagCount;
  const TagOut* tags;
  double fps, ms;  // the frame loop's last closed window
};
static_assert(sizeof(TagOut) == 32 && sizeof(FrameOut) == 40, "the shell reads these at fixed offsets");

struct SpriteOut {
  const char* name;
  int32_t nameLen, glow, picture;
};

PagePort port;
Game* game = nullptr;
FrameOut out{};
std::vector<TagOut> tagsOut;

const FrameOut* frameOut(bool drawn) {
  const Renderer& R = game->R;
  tagsOut.clear();
  for (const Tag& t : R.TAGS) {
    const std::string& name = game->PLAYERS[size_t(t.player)].name;
    tagsOut.push_back({t.x, t.y, t.d, name.data(), int32_t(name.size())});
  }
  out.fb = R.FB.data();
  out.rw = R.RW;
  out.rh = R.RH;
  out.drawn = drawn;
  out.tagCount = int32_t(tagsOut.size());
  out.tags = tagsOut.data();
  out.fps = game->fc.lastFps;
  out.ms = game->fc.lastMs;
  return &out;
}

}  // namespace

Game& dm::bridgeGame() { return *game; }

EXPORT(alloc) void* exAlloc(int n) { return std::malloc(size_t(n > 0 ? n : 1)); }
EXPORT(free) void exFree(void* p) { std::free(p); }

EXPORT(init) void exInit(double seedLo, double seedHi) {
  if (!game) game = new Game();
  game->port = &port;
  seedUnseeded(game->chance, (uint64_t(uint32_t(seedHi)) << 32) | uint32_t(seedLo));
}

EXPORT(boot) void exBoot(double winW, double winH) { boot(*game, winW, winH); }
EXPORT(showMenu) void exShowMenu() { showMenu(*game); }
EXPORT(frameBegin) double exFrameBegin(double now, int hold) { return frameBegin(*game, now, hold != 0); }
EXPORT(step) const FrameOut* exStep(double dt) {
  const uint32_t before = game->R.frames;
  step(*game, dt);
  return frameOut(game->R.frames != before);
}
// The frame with the closed window's figures when this frame closed one, else none.
EXPORT(frameEnd) const FrameOut* exFrameEnd(double ms, int visible) {
  return frameEnd(*game, ms, visible != 0) ? frameOut(false) : nullptr;
}
EXPORT(render) const FrameOut* exRender() {
  drawFrame(*game);
  return frameOut(true);
}
EXPORT(frame) const FrameOut* exFrame() { return frameOut(false); }
EXPORT(setRes) void exSetRes(int idx) { setRes(game->R, idx); }

EXPORT(spriteTable) const SpriteOut* exSpriteTable() {
  static SpriteOut table[SP_COUNT];
  for (int s = 0; s < SP_COUNT; s++)
    table[s] = {SPRITES[s].name, int32_t(std::strlen(SPRITES[s].name)), SPRITES[s].glow, SPRITES[s].picture};
  return table;
}
EXPORT(spriteCount) int exSpriteCount() { return SP_COUNT; }
EXPORT(loadSprite) int exLoadSprite(const char* name, int nameLen, const uint8_t* rgba, int w, int h, int glow) {
  const int id = spriteByName(bridgeText(name, nameLen).c_str());
  if (id < 0 || w <= 0 || h <= 0) return 0;
  game->R.SPR[id] = {w, h, bake(rgba, w * h, glow)};
  return 1;
}
