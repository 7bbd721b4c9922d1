// The WebAssembly side of the seam: the engine's exports and the shell port answered by the page's imports.
#include <cstdlib>
#include <cstring>

#include "../core/game.h"
#include "../render/raycast.h"
#include "../render/tables.h"
#include "../render/textures.h"
#include "handle.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define IMPORT(name) extern "C" __attribute__((import_module("dm"), import_name(#name)))

IMPORT(present) void js_present();
IMPORT(view_resized) void js_view_resized(int w, int h);
IMPORT(log) void js_log(const char* p, int len);

namespace {

using namespace dm;

struct PagePort final : ShellPort {
  void present() override { js_present(); }
  void viewResized(int w, int h) override { js_view_resized(w, h); }
  void log(std::string_view e) override { js_log(e.data(), int(e.size())); }
};

PagePort port;
Game* game = nullptr;

// Texts from the page arrive here, NUL-terminated.
char scratch[1024];
// Results handed back as pairs of numbers.
double pair[2];
std::vector<uint32_t> baked;
std::vector<Field> fields;
// Packed field records for the page: name, pointer, type, length, writable.
std::vector<int32_t> fieldRecs;

std::vector<int16_t>* fieldByIndex(int f) {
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

}  // namespace

EXPORT(dm_scratch) char* dmScratch() { return scratch; }
EXPORT(dm_scratch_size) int dmScratchSize() { return int(sizeof scratch); }
EXPORT(dm_alloc) void* dmAlloc(int n) { return std::malloc(size_t(n)); }
EXPORT(dm_free) void dmFree(void* p) { std::free(p); }

EXPORT(dm_init) void dmInit(double seedLo, double seedHi) {
  if (!game) game = new Game();
  game->port = &port;
  seedUnseeded(*game, (uint64_t(uint32_t(seedHi)) << 32) | uint32_t(seedLo));
}

EXPORT(dm_boot) void dmBoot(double winW, double winH) { boot(*game, winW, winH); }
EXPORT(dm_show_menu) void dmShowMenu() { showMenu(*game); }
EXPORT(dm_frame_begin) double dmFrameBegin(double now, int hold) { return frameBegin(*game, now, hold != 0); }
EXPORT(dm_step) void dmStep(double dt) { step(*game, dt); }
EXPORT(dm_frame_end) int dmFrameEnd(double ms, int visible) { return frameEnd(*game, ms, visible != 0); }
EXPORT(dm_last_fps) double dmLastFps() { return game->fc.lastFps; }
EXPORT(dm_last_ms) double dmLastMs() { return game->fc.lastMs; }
EXPORT(dm_render) void dmRender() { render(*game); }

EXPORT(dm_set_res) void dmSetRes(int idx) { setRes(*game, idx); }
EXPORT(dm_build_light) void dmBuildLight(double fog) { buildLight(game->R, fog); }
EXPORT(dm_build_rows) void dmBuildRows() { buildRows(game->R); }
EXPORT(dm_unfish) double* dmUnFish(double x, double y) {
  unFish(game->R, x, y, pair[0], pair[1]);
  return pair;
}
EXPORT(dm_bake) uint32_t* dmBake(const uint8_t* rgba, int n, int glow) {
  baked = bake(rgba, n, glow);
  return baked.data();
}
EXPORT(dm_load_sprite) int dmLoadSprite(const uint8_t* rgba, int w, int h, int glow) {
  const int id = spriteByName(scratch);
  if (id < 0 || w <= 0 || h <= 0) return 0;
  game->R.SPR[id] = {w, h, bake(rgba, w * h, glow)};
  return 1;
}

EXPORT(dm_rnd) double dmRnd() { return rnd(*game); }
EXPORT(dm_srnd) double dmSrnd() { return srnd(*game); }

EXPORT(dm_load_map) int dmLoadMap() { return loadMap(*game, scratch); }
EXPORT(dm_apply_difficulty) int dmApplyDifficulty() { return applyDifficulty(*game, scratch); }
EXPORT(dm_reset) void dmReset() { reset(*game); }
EXPORT(dm_solid) int dmSolid(double x, double y) { return solid(game->W, x, y); }
EXPORT(dm_can_stand) int dmCanStand(double x, double y) { return canStand(game->W, x, y); }
EXPORT(dm_los) int dmLos(double x0, double y0, double x1, double y1, int thru) {
  return los(game->W, x0, y0, x1, y1, thru != 0);
}
EXPORT(dm_fat_los) int dmFatLos(double x0, double y0, double x1, double y1) { return fatLos(game->W, x0, y0, x1, y1); }
EXPORT(dm_in_room) int dmInRoom() { return inRoom(*game); }
// Fills one of the distance fields (0-2 the spare fields, 3-5 the entities') and returns it.
EXPORT(dm_bfs) int16_t* dmBfs(int f, int start, int hiddenOnly, int allow, int block) {
  std::vector<int16_t>* field = fieldByIndex(f);
  const int n = game->W.MW * game->W.MH;
  if (!field || start < 0 || start >= n) return nullptr;
  bfs(game->W, *field, start, hiddenOnly != 0, allow, block);
  return field->data();
}

EXPORT(dm_state_name) const char* dmStateName(int s) { return stateName(s); }
EXPORT(dm_state_by_name) int dmStateByName() { return stateByName(scratch); }
EXPORT(dm_player_state_name) const char* dmPlayerStateName(int s) {
  return s >= 0 && s < PS_COUNT ? PLAYER_STATE_NAMES[s] : "";
}
EXPORT(dm_diff_key) const char* dmDiffKey(int d) { return game->DIFFS[d].key; }

// Lists every inspectable field; the records are 5 words each: name, pointer, type, length, writable.
EXPORT(dm_fields) int32_t* dmFields() {
  fields = debugFields(*game);
  fieldRecs.clear();
  for (const Field& f : fields) {
    fieldRecs.push_back(int32_t(reinterpret_cast<uintptr_t>(f.name.c_str())));
    fieldRecs.push_back(int32_t(reinterpret_cast<uintptr_t>(f.ptr)));
    fieldRecs.push_back(f.type);
    fieldRecs.push_back(f.len);
    fieldRecs.push_back(f.writable);
  }
  return fieldRecs.data();
}
EXPORT(dm_field_count) int dmFieldCount() { return int(fields.size()); }

// Name tags of the last frame: 4 numbers each (player index, x, y, d).
std::vector<double> tagRecs;
EXPORT(dm_tags) double* dmTags() {
  tagRecs.clear();
  for (const Tag& t : game->R.TAGS) tagRecs.insert(tagRecs.end(), {double(t.player), t.x, t.y, t.d});
  return tagRecs.data();
}
EXPORT(dm_tag_count) int dmTagCount() { return int(game->R.TAGS.size()); }
EXPORT(dm_player_name) const char* dmPlayerName(int i) {
  return i >= 0 && size_t(i) < game->PLAYERS.size() ? game->PLAYERS[size_t(i)].name.c_str() : "";
}
EXPORT(dm_fb) uint32_t* dmFb() { return game->R.FB.data(); }
EXPORT(dm_rw) int dmRw() { return game->R.RW; }
EXPORT(dm_rh) int dmRh() { return game->R.RH; }
EXPORT(dm_mw) int dmMw() { return game->W.MW; }
EXPORT(dm_mh) int dmMh() { return game->W.MH; }
EXPORT(dm_perf_on) int dmPerfOn() { return game->perfOn; }
