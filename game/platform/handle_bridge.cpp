// The WebAssembly exports of the debug handle: the field table, and the operations only the handle calls.
#include <cmath>
#include <cstring>
#include <vector>

#include "../farlands/farlands.h"
#include "../farlands/moon.h"
#include "../play/entities.h"
#include "../play/hud.h"
#include "../play/items.h"
#include "../play/smiler.h"
#include "../play/outcome.h"
#include "../play/update.h"
#include "../render/raycast.h"
#include "bridge.h"
#include "guard.h"
#include "handle.h"

namespace {

using namespace dm;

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

// The field table, listed again only when the layout signature changes.
uint64_t tableSig = 0;
int32_t tableGen = 0;
std::vector<Field> table;
std::vector<FieldOut> tableOut;
std::vector<std::vector<int32_t>> nameLists;
double pairOut[2];
std::vector<uint32_t> baked;

const int32_t* packNames(Names n) {
  std::vector<int32_t> pairs;
  for (int i = 0; i < n.count; i++) {
    pairs.push_back(int32_t(reinterpret_cast<uintptr_t>(n.names[i])));
    pairs.push_back(int32_t(std::strlen(n.names[i])));
  }
  nameLists.push_back(std::move(pairs));
  return nameLists.back().data();
}

std::vector<int16_t>* distanceField(Game& g, int f) {
  switch (f) {
    case 0: return &g.W.HID;
    case 1: return &g.W.TRUE;
    case 2: return &g.W.REACH;
    case 3:
    case 4:
    case 5: return &g.ents[f - 3].field;
    default: return nullptr;
  }
}

}  // namespace

// The generation of the field table: it moves on, and the table is listed again, whenever the layout changed.
EXPORT(fieldsGen) int exFieldsGen() {
  Game& g = bridgeGame();
  const uint64_t sig = layoutSignature(g);
  if (sig != tableSig || tableOut.empty()) {
    tableSig = sig;
    tableGen++;
    table = debugFields(g);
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

EXPORT(buildLight) int exBuildLight(double fog) {
  if (!std::isfinite(fog) || fog < 0) return 0;
  buildLight(bridgeGame().R, fog);
  return 1;
}
EXPORT(buildRows) void exBuildRows() { buildRows(bridgeGame().R); }
EXPORT(unFish) const double* exUnFish(double x, double y) {
  unFish(bridgeGame().R, x, y, pairOut[0], pairOut[1]);
  return pairOut;
}
EXPORT(bake) const uint32_t* exBake(const uint8_t* rgba, int bytes, int n, int glow) {
  if (!pixelsFit(n, bytes)) return nullptr;
  baked = bake(rgba, n, glow);
  return baked.data();
}
EXPORT(rnd) double exRnd() { return rnd(bridgeGame().texRnd); }
EXPORT(srnd) double exSrnd() { return srnd(bridgeGame().dice); }

EXPORT(loadMap) int exLoadMap(const char* name, int len) { return loadMap(bridgeGame(), bridgeText(name, len).c_str()); }
EXPORT(applyDifficulty) int exApplyDifficulty(const char* name, int len) {
  return applyDifficulty(bridgeGame(), bridgeText(name, len).c_str());
}
EXPORT(reset) void exReset() { reset(bridgeGame()); }
// A point off the map is solid, and nobody stands or sees there.
EXPORT(solid) int exSolid(double x, double y) {
  const World& w = bridgeGame().W;
  return !onMap(w, x, y) || solid(w, x, y);
}
EXPORT(canStand) int exCanStand(double x, double y) {
  const World& w = bridgeGame().W;
  return onMap(w, x - BODY, y - BODY) && onMap(w, x + BODY, y + BODY) && canStand(w, x, y);
}
EXPORT(los) int exLos(double x0, double y0, double x1, double y1, int thru) {
  const World& w = bridgeGame().W;
  return onMap(w, x0, y0) && onMap(w, x1, y1) && los(w, x0, y0, x1, y1, thru != 0);
}
EXPORT(fatLos) int exFatLos(double x0, double y0, double x1, double y1) {
  const World& w = bridgeGame().W;
  return onMap(w, x0, y0) && onMap(w, x1, y1) && fatLos(w, x0, y0, x1, y1);
}
// -1 when the player stands off the map.
EXPORT(inRoom) int exInRoom() {
  const Game& g = bridgeGame();
  if (!onMap(g.W, g.P.x, g.P.y)) return -1;
  return inRoom(g.W, g.P.x, g.P.y);
}
// Fills one of the distance fields (0-2 the spare fields, 3-5 the entities') and returns it; none for a bad cell.
EXPORT(bfs) const int16_t* exBfs(int f, int start, int hiddenOnly, int allow, int block) {
  Game& g = bridgeGame();
  std::vector<int16_t>* field = distanceField(g, f);
  const int n = int(g.W.grid.size());
  if (!field || int(field->size()) != n || !cellOnMap(g.W, start)) return nullptr;
  bfs(g.W, *field, start, hiddenOnly != 0, allow, block);
  return field->data();
}

// The steps of play, one by one, for checks that drive the game without the frame loop.
EXPORT(update) void exUpdate(double dt) { update(bridgeGame(), safeDt(dt)); }
EXPORT(updatePlayer) int exUpdatePlayer(double dt) { return updatePlayer(bridgeGame(), safeDt(dt)); }
EXPORT(updateDoors) void exUpdateDoors(double dt) { updateDoors(bridgeGame(), safeDt(dt)); }
EXPORT(worldTick) void exWorldTick(double dt) { worldTick(bridgeGame(), safeDt(dt)); }
EXPORT(threat) void exThreat(double dt) { threat(bridgeGame(), safeDt(dt)); }
EXPORT(hudTick) void exHudTick(double dt) { hudTick(bridgeGame(), safeDt(dt)); }
EXPORT(syncMe) void exSyncMe() { syncMe(bridgeGame()); }
EXPORT(angDiff) double exAngDiff(double a, double b) { return angDiff(a, b); }
// The camera's player as an index into PLAYERS.
EXPORT(camObj) int exCamObj() {
  const Game& g = bridgeGame();
  return int(&camObj(g) - g.PLAYERS.data());
}
EXPORT(isDown) int exIsDown(const char* action, int len) {
  const int a = actionByName(bridgeText(action, len));
  return a >= 0 && isDown(bridgeGame().ctl, a);
}
EXPORT(say) void exSay(const char* text, int len, double secs) { say(bridgeGame(), bridgeText(text, len), secs); }

// The entities' rules and a run's outcomes, one by one; an entity is named by its index.
static Entity* entityAt(int i) { return i >= 0 && i < 3 ? &bridgeGame().ents[i] : nullptr; }
EXPORT(die) int exDie(int who) {
  if (who < 0 || who > BY_SMILER || (who == BY_SMILER && !bridgeGame().run.smiler)) return 0;
  die(bridgeGame(), who);
  return 1;
}
EXPORT(grab) int exGrab(int e) {
  if (!entityAt(e)) return 0;
  grab(bridgeGame(), *entityAt(e));
  return 1;
}
EXPORT(teleport) void exTeleport() { teleport(bridgeGame()); }
EXPORT(escapeSchool) void exEscapeSchool() { escapeSchool(bridgeGame()); }
EXPORT(win) void exWin() { win(bridgeGame()); }
EXPORT(startEnding) void exStartEnding() { startEnding(bridgeGame()); }
EXPORT(updateEnding) void exUpdateEnding(double dt) {
  if (bridgeGame().run.ending) updateEnding(bridgeGame(), safeDt(dt));
}
EXPORT(pickDog) void exPickDog() { pickDog(bridgeGame()); }
EXPORT(finishEnding) void exFinishEnding() { finishEnding(bridgeGame()); }

// Items and the Smilers, one by one.
static int itemType(const char* name, int len) {
  const std::string t = bridgeText(name, len);
  for (int i = 0; i < IT_COUNT; i++)
    if (t == ITEM_KEYS[i]) return i;
  return -1;
}
EXPORT(spawnItems) void exSpawnItems() {
  Game& g = bridgeGame();
  g.run.items.clear();
  spawnItems(g, Dice{g.NET.run ? &g.dice : nullptr, &g.chance});
}
EXPORT(findInteract) void exFindInteract() { bridgeGame().run.interactT = findInteract(bridgeGame()); }
EXPORT(interact) void exInteract() { interact(bridgeGame()); }
EXPORT(dropItem) void exDropItem() { dropItem(bridgeGame()); }
EXPORT(useItem) void exUseItem() { useItem(bridgeGame()); }
EXPORT(addItem) int exAddItem(const char* type, int len) {
  const int t = itemType(type, len);
  if (t < 0) return -1;
  return addItem(bridgeGame(), t) ? 1 : 0;
}
EXPORT(selectSlot) void exSelectSlot(int i) { selectSlot(bridgeGame(), i); }
EXPORT(updateInv) void exUpdateInv() { updateInv(bridgeGame()); }
EXPORT(saveSecret) void exSaveSecret() { saveSecret(bridgeGame()); }
EXPORT(updatePhones) void exUpdatePhones(double dt) { updatePhones(bridgeGame(), safeDt(dt)); }
EXPORT(updateSmiler) void exUpdateSmiler(double dt) { updateSmiler(bridgeGame(), safeDt(dt)); }
EXPORT(spawnSmiler) int exSpawnSmiler(int kind) {
  if (kind != SMILER && kind != SMILER2) return -1;
  return spawnSmiler(bridgeGame(), kind) ? 1 : 0;
}
EXPORT(vanishSmiler) void exVanishSmiler() { vanishSmiler(bridgeGame()); }
// Whether the face of a thing standing at (x, y) is seen; the present Smiler when no point is given.
EXPORT(faceSeen) int exFaceSeen(double x, double y, int atSmiler) {
  const Game& g = bridgeGame();
  if (atSmiler) {
    if (!g.run.smiler) return -1;
    x = g.run.smiler->x, y = g.run.smiler->y;
  }
  if (!onMap(g.W, x, y)) return -1;
  return faceSeen(g, x, y) ? 1 : 0;
}
EXPORT(scareTick) void exScareTick(double dt) {
  if (bridgeGame().scareE >= 0) scareTick(bridgeGame(), safeDt(dt));
}
EXPORT(pickDest) int exPickDest(int e, int away) {
  if (!entityAt(e)) return 0;
  pickDest(bridgeGame(), *entityAt(e), away != 0);
  return 1;
}
EXPORT(nearestTarget) int exNearestTarget(int e) { return entityAt(e) ? nearestTarget(bridgeGame(), *entityAt(e)) : -2; }
EXPORT(refPlayer) int exRefPlayer(int e) { return entityAt(e) ? refPlayer(bridgeGame(), *entityAt(e)) : -2; }
EXPORT(updateHunter) int exUpdateHunter(int e, double dt) {
  if (!entityAt(e) || entityAt(e)->role == STALKER) return 0;
  updateHunter(bridgeGame(), *entityAt(e), safeDt(dt));
  return 1;
}
EXPORT(updateStalker) int exUpdateStalker(int e, double dt) {
  if (!entityAt(e) || entityAt(e)->role != STALKER) return 0;
  updateStalker(bridgeGame(), *entityAt(e), safeDt(dt));
  return 1;
}
EXPORT(stalkerThink) int exStalkerThink(int e) {
  if (!entityAt(e) || entityAt(e)->role != STALKER) return 0;
  stalkerThink(bridgeGame(), *entityAt(e));
  return 1;
}
EXPORT(stalkerSeen) int exStalkerSeen(int e) { return entityAt(e) ? stalkerSeen(bridgeGame(), *entityAt(e)) : -1; }
EXPORT(computeVis) void exComputeVis() { computeVis(bridgeGame()); }
EXPORT(fetchAway) int exFetchAway(int e) {
  if (!entityAt(e)) return 0;
  fetchAway(bridgeGame(), *entityAt(e));
  return 1;
}
EXPORT(release) int exRelease(int e, int fromFetch) {
  if (!entityAt(e)) return 0;
  release(bridgeGame(), *entityAt(e), fromFetch != 0);
  return 1;
}

// A text handed back: its place and length, good until the next call.
struct TextOut {
  const char* text;
  int32_t len;
};
EXPORT(fmtTime) const TextOut* exFmtTime(double s) {
  static std::string kept;
  static TextOut out;
  kept = fmtTime(s);
  out = {kept.data(), int32_t(kept.size())};
  return &out;
}

// The Farlands.
EXPORT(enterFarlands) int exEnterFarlands() { return enterFarlands(bridgeGame()); }
EXPORT(updateMoon) void exUpdateMoon(double dt) { updateMoon(bridgeGame(), safeDt(dt)); }
EXPORT(crash) void exCrash() { crash(bridgeGame()); }
// The cell value at a point, or -1 outside the Farlands.
EXPORT(moonSolid) int exMoonSolid(double x, double y) {
  const Game& g = bridgeGame();
  return g.run.moon ? moonSolid(g.run.moon->g, x, y) : -1;
}
// A fresh moon, as built for a visit, good until the next call: the cells and the shapes.
struct MoonWorldOut {
  const uint8_t* g;
  int32_t gLen;
  const MoonShape* objs;
  int32_t objCount;
};
static_assert(sizeof(MoonShape) == 48, "the shell reads shapes at fixed offsets");
EXPORT(buildMoonWorld) const MoonWorldOut* exBuildMoonWorld() {
  static MoonWorld kept;
  static MoonWorldOut out;
  kept = buildMoonWorld(bridgeGame().chance);
  out = {kept.g.data(), int32_t(kept.g.size()), kept.objs.data(), int32_t(kept.objs.size())};
  return &out;
}
