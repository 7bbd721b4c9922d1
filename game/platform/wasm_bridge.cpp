// The WebAssembly side of the seam: the engine's exports, and the shell port answered by the page's imports.
// Export names are the engine's own names; texts cross as a pointer and a byte length.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../core/game.h"
#include "../play/view.h"
#include "../render/textures.h"
#include "handle.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define IMPORT(name) extern "C" __attribute__((import_module("dm"), import_name(#name)))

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

// A field as the shell reads it: name, place, type, length, flags and the value names of an enumeration.
struct FieldOut {
  const char* name;
  int32_t nameLen;
  const void* ptr;
  int32_t type, len, flags;
  const int32_t* names;  // pairs of text pointer and length
  int32_t nameCount;
};
static_assert(sizeof(FieldOut) == 32, "the shell reads these at fixed offsets");

struct SpriteOut {
  const char* name;
  int32_t nameLen, glow, picture;
};

PagePort port;
Game* game = nullptr;
FrameOut out{};
std::vector<TagOut> tagsOut;
double pairOut[2];
std::vector<uint32_t> baked;

// The field table, listed again only when the layout signature changes.
uint64_t tableSig = 0;
int32_t tableGen = 0;
std::vector<Field> table;
std::vector<FieldOut> tableOut;
std::vector<std::vector<int32_t>> nameLists;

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

const int32_t* packNames(Names n) {
  std::vector<int32_t> pairs;
  for (int i = 0; i < n.count; i++) {
    pairs.push_back(int32_t(reinterpret_cast<uintptr_t>(n.names[i])));
    pairs.push_back(int32_t(std::strlen(n.names[i])));
  }
  nameLists.push_back(std::move(pairs));
  return nameLists.back().data();
}

std::vector<int16_t>* distanceField(int f) {
  World& w = game->W;
  switch (f) {
    case 0: return &w.HID;
    case 1: return &w.TRUE;
    case 2: return &w.REACH;
    case 3:
    case 4:
    case 5: return &game->ents[f - 3].field;
    default: return nullptr;
  }
}

std::string text(const char* p, int len) { return p && len > 0 ? std::string(p, size_t(len)) : std::string(); }

}  // namespace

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
EXPORT(buildLight) void exBuildLight(double fog) { buildLight(game->R, fog); }
EXPORT(buildRows) void exBuildRows() { buildRows(game->R); }
EXPORT(unFish) const double* exUnFish(double x, double y) {
  unFish(game->R, x, y, pairOut[0], pairOut[1]);
  return pairOut;
}
EXPORT(bake) const uint32_t* exBake(const uint8_t* rgba, int n, int glow) {
  baked = bake(rgba, n > 0 ? n : 0, glow);
  return baked.data();
}
EXPORT(spriteTable) const SpriteOut* exSpriteTable() {
  static SpriteOut table[SP_COUNT];
  for (int s = 0; s < SP_COUNT; s++)
    table[s] = {SPRITES[s].name, int32_t(std::strlen(SPRITES[s].name)), SPRITES[s].glow, SPRITES[s].picture};
  return table;
}
EXPORT(spriteCount) int exSpriteCount() { return SP_COUNT; }
EXPORT(loadSprite) int exLoadSprite(const char* name, int nameLen, const uint8_t* rgba, int w, int h, int glow) {
  const int id = spriteByName(text(name, nameLen).c_str());
  if (id < 0 || w <= 0 || h <= 0) return 0;
  game->R.SPR[id] = {w, h, bake(rgba, w * h, glow)};
  return 1;
}

EXPORT(rnd) double exRnd() { return rnd(game->texRnd); }
EXPORT(srnd) double exSrnd() { return srnd(game->dice); }

EXPORT(loadMap) int exLoadMap(const char* name, int len) { return loadMap(*game, text(name, len).c_str()); }
EXPORT(applyDifficulty) int exApplyDifficulty(const char* name, int len) {
  return applyDifficulty(*game, text(name, len).c_str());
}
EXPORT(reset) void exReset() { reset(*game); }
EXPORT(solid) int exSolid(double x, double y) { return solid(game->W, x, y); }
EXPORT(canStand) int exCanStand(double x, double y) { return canStand(game->W, x, y); }
EXPORT(los) int exLos(double x0, double y0, double x1, double y1, int thru) {
  return los(game->W, x0, y0, x1, y1, thru != 0);
}
EXPORT(fatLos) int exFatLos(double x0, double y0, double x1, double y1) { return fatLos(game->W, x0, y0, x1, y1); }
EXPORT(inRoom) int exInRoom() { return inRoom(game->W, game->P.x, game->P.y); }
// Fills one of the distance fields (0-2 the spare fields, 3-5 the entities') and returns it; none for a bad cell.
EXPORT(bfs) const int16_t* exBfs(int f, int start, int hiddenOnly, int allow, int block) {
  std::vector<int16_t>* field = distanceField(f);
  const int n = int(game->W.grid.size());
  if (!field || int(field->size()) != n || start < 0 || start >= n) return nullptr;
  bfs(game->W, *field, start, hiddenOnly != 0, allow, block);
  return field->data();
}

// The generation of the field table: it moves on, and the table is listed again, whenever the layout changed.
EXPORT(fieldsGen) int exFieldsGen() {
  const uint64_t sig = layoutSignature(*game);
  if (sig != tableSig || tableOut.empty()) {
    tableSig = sig;
    tableGen++;
    table = debugFields(*game);
    nameLists.clear();
    tableOut.clear();
    for (const Field& f : table)
      tableOut.push_back({f.name.data(), int32_t(f.name.size()), f.ptr, f.type, f.len, f.flags,
                          f.names.names ? packNames(f.names) : nullptr, f.names.count});
  }
  return tableGen;
}
EXPORT(fieldTable) const FieldOut* exFieldTable() { return tableOut.data(); }
EXPORT(fieldCount) int exFieldCount() { return int(tableOut.size()); }
