// The debug handle's view of the engine: every inspectable field by name, with its place and type.
#include "handle.h"

#include "../core/game.h"
#include "../render/tables.h"

namespace dm {

namespace {

struct Lister {
  std::vector<Field>& out;
  std::string prefix;
  void add(const std::string& n, const void* p, int32_t t, int32_t len = -1, bool w = false) {
    out.push_back({prefix + n, p, t, len, w});
  }
  void f64(const std::string& n, const double& v, bool w = false) { add(n, &v, FT_F64, -1, w); }
  void i32(const std::string& n, const int& v, bool w = false) { add(n, &v, FT_I32, -1, w); }
  void flag(const std::string& n, const bool& v, bool w = false) { add(n, &v, FT_BOOL, -1, w); }
  template <class T>
  void array(const std::string& n, const std::vector<T>& v, int32_t t) {
    add(n, v.data(), t, int32_t(v.size()));
  }
  Lister sub(const std::string& n) { return Lister{out, prefix + n + "."}; }
};

void listProfile(Lister l, const Profile& p) {
  l.add("name", p.name, FT_STRING);
  l.add("map", p.map, FT_STRING);
  l.i32("rust", p.rust);
  const std::pair<const char*, const double*> nums[] = {
      {"speed", &p.speed}, {"giveUp", &p.giveUp}, {"seeFar", &p.seeFar}, {"seeNear", &p.seeNear},
      {"fov", &p.fov}, {"fog", &p.fog}, {"stalk", &p.stalk}, {"port", &p.port}, {"hide", &p.hide},
      {"flee", &p.flee}, {"viewR", &p.viewR}, {"darkSee", &p.darkSee}, {"darkChase", &p.darkChase},
      {"itemChance", &p.itemChance}, {"drinkChance", &p.drinkChance}, {"smilerChance", &p.smilerChance},
      {"smilerLook", &p.smilerLook}, {"smiler2Wait", &p.smiler2Wait}, {"fovCos", &p.fovCos}};
  for (const auto& [n, v] : nums) l.f64(n, *v);
}

void listPlayer(Lister l, const PlayerRec& p) {
  l.add("id", p.id.c_str(), FT_STRING);
  l.add("name", p.name.c_str(), FT_STRING);
  l.f64("x", p.x);
  l.f64("y", p.y);
  l.f64("a", p.a);
  l.f64("pitch", p.pitch);
  l.flag("light", p.light);
  l.add("s", &p.s, FT_PLAYER_STATE);
  l.flag("local", p.local);
  l.f64("grace", p.grace);
  l.flag("hard", p.hard);
}

void listEntity(Lister l, const Entity& e) {
  l.add("spr", SPRITE_NAMES[e.spr], FT_STRING);
  l.i32("idx", e.idx);
  l.i32("role", e.role);
  const std::pair<const char*, const double*> nums[] = {
      {"x", &e.x}, {"y", &e.y}, {"hx", &e.hx}, {"hy", &e.hy}, {"wait", &e.wait}, {"blind", &e.blind},
      {"lose", &e.lose}, {"lx", &e.lx}, {"ly", &e.ly}, {"tx", &e.tx}, {"ty", &e.ty}, {"sway", &e.sway},
      {"hold", &e.hold}, {"think", &e.think}, {"hide", &e.hide}, {"gx", &e.gx}, {"gy", &e.gy},
      {"cue", &e.cue}, {"roamSp", &e.roamSp}, {"chaseSp", &e.chaseSp}, {"nx", &e.nx}, {"ny", &e.ny}};
  for (const auto& [n, v] : nums) l.f64(n, *v);
  l.i32("state", e.state);
  l.i32("ft", e.ft);
  l.flag("stun", e.stun);
  l.flag("goalPlayer", e.goalPlayer);
  l.array("field", e.field, FT_I16);
}

}  // namespace

std::vector<Field> debugFields(Game& g) {
  std::vector<Field> out;
  Lister l{out, ""};
  Frame& R = g.R;
  World& w = g.W;
  const LightTables& T = lightTables();

  l.add("state", &g.state, FT_STATE, -1, true);
  l.add("diffName", &g.diffName, FT_DIFF);
  listProfile(l.sub("D"), *g.D);
  listProfile(l.sub("DIFFS.normal"), g.DIFFS.normal);
  listProfile(l.sub("DIFFS.hard"), g.DIFFS.hard);
  l.add("seed", &g.seed, FT_U32, -1, true);
  l.add("rseed", &g.rseed, FT_U32, -1, true);

  Lister p = l.sub("P");
  p.f64("x", g.P.x, true);
  p.f64("y", g.P.y, true);
  p.f64("a", g.P.a, true);
  p.f64("pitch", g.P.pitch, true);
  p.f64("stam", g.P.stam);
  p.flag("out", g.P.out);
  p.f64("rest", g.P.rest);
  p.f64("phase", g.P.phase);
  p.f64("bobAmp", g.P.bobAmp);
  p.f64("bobZ", g.P.bobZ);
  p.f64("bobX", g.P.bobX);
  listPlayer(l.sub("ME"), g.ME());
  for (size_t i = 0; i < g.PLAYERS.size(); i++) listPlayer(l.sub("PLAYERS." + std::to_string(i)), g.PLAYERS[i]);
  for (int n = 0; n < 3; n++) listEntity(l.sub("ents." + std::to_string(n)), g.ents[n]);
  Lister fx = l.sub("fx");
  fx.i32("mode", g.fx.mode);
  fx.f64("t", g.fx.t);
  fx.i32("ent", g.fx.ent);

  const std::pair<const char*, const double*> durs[] = {
      {"spotted", &g.DUR.spotted}, {"daze", &g.DUR.daze}, {"ring", &g.DUR.ring}, {"behind", &g.DUR.behind},
      {"dontlook", &g.DUR.dontlook}, {"death", &g.DUR.death}, {"bark", &g.DUR.bark}, {"horror", &g.DUR.horror},
      {"prank", &g.DUR.prank}};
  for (const auto& [n, v] : durs) l.f64(std::string("DUR.") + n, *v);

  // Run variables.
  l.flag("inRun", g.inRun);
  l.flag("uiPause", g.uiPause);
  l.i32("got", g.got, true);
  l.flag("exitOpen", g.exitOpen, true);
  l.flag("lightOn", g.lightOn, true);
  l.flag("usedLight", g.usedLight);
  const std::pair<const char*, const double*> runNums[] = {
      {"flickT", &g.flickT}, {"flickAmt", &g.flickAmt}, {"timePlayed", &g.timePlayed}, {"clock", &g.clock},
      {"scareT", &g.scareT}, {"chaseAmt", &g.chaseAmt}, {"shake", &g.shake}, {"msgT", &g.msgT},
      {"boostT", &g.boostT}, {"spoilT", &g.spoilT}, {"spoilK", &g.spoilK}, {"xrayT", &g.xrayT},
      {"graceT", &g.graceT}, {"invFullT", &g.invFullT}, {"prankT", &g.prankT}, {"smT", &g.smT},
      {"ringT", &g.ringT}};
  for (const auto& [n, v] : runNums) l.f64(n, *v);
  l.flag("noLock", g.noLock);
  l.flag("muted", g.muted);
  l.flag("perfOn", g.perfOn);
  l.add("inv", g.inv, FT_I32, 3);
  l.i32("sel", g.sel);
  l.i32("nextId", g.nextId);
  l.i32("scareSaved", g.scareSaved);
  l.i32("lastKiller", g.lastKiller);
  l.i32("interactT", g.interactT);
  l.i32("specId", g.specId);
  for (size_t i = 0; i < g.rusts.size(); i++) {
    Lister r = l.sub("rusts." + std::to_string(i));
    r.i32("id", g.rusts[i].id);
    r.f64("x", g.rusts[i].x);
    r.f64("y", g.rusts[i].y);
    r.flag("taken", g.rusts[i].taken);
    r.f64("ph", g.rusts[i].ph);
  }

  for (size_t i = 0; i < g.items.size(); i++) {
    Lister r = l.sub("items." + std::to_string(i));
    const Item& it = g.items[i];
    r.i32("id", it.id);
    r.add("type", ITEM_KEYS[it.type], FT_STRING);
    r.f64("x", it.x);
    r.f64("y", it.y);
    r.flag("taken", it.taken);
    r.f64("ph", it.ph);
  }
  for (size_t i = 0; i < g.placed.size(); i++) {
    Lister r = l.sub("placed." + std::to_string(i));
    const Placed& p = g.placed[i];
    r.i32("id", p.id);
    r.f64("x", p.x);
    r.f64("y", p.y);
    r.flag("secret", p.secret);
    r.flag("ringing", p.ringing);
  }
  if (g.hasSmiler) {
    Lister r = l.sub("smiler");
    r.add("spr", SPRITE_NAMES[g.smiler.spr], FT_STRING);
    r.f64("x", g.smiler.x);
    r.f64("y", g.smiler.y);
    r.f64("gone", g.smiler.gone);
  }
  if (g.hasEnding) {
    Lister r = l.sub("ending.dog");
    r.f64("x", g.endingDog.x);
    r.f64("y", g.endingDog.y);
    r.f64("sway", g.endingDog.sway);
  }

  // The world grid.
  l.i32("MW", w.MW);
  l.i32("MH", w.MH);
  l.add("mapName", w.name.c_str(), FT_STRING);
  l.array("grid", w.grid, FT_U8);
  l.array("floorId", w.floorId, FT_U8);
  l.array("doorOpen", w.doorOpen, FT_F32);
  l.array("doorAxis", w.doorAxis, FT_U8);
  l.array("doorAt", w.doorAt, FT_I16);
  l.array("HALL", w.HALL, FT_U8);
  l.array("EXTRA", w.EXTRA, FT_U8);
  l.array("VIS", w.VIS, FT_U8);
  l.array("HID", w.HID, FT_I16);
  l.array("TRUE", w.TRUE, FT_I16);
  l.array("REACH", w.REACH, FT_I16);
  l.array("openCells", w.openCells, FT_I16);
  l.array("hallCells", w.hallCells, FT_I16);
  l.array("classCells", w.classCells, FT_I16);
  l.array("extraCells", w.extraCells, FT_I16);
  for (size_t i = 0; i < w.doors.size(); i++) {
    Lister d = l.sub("doors." + std::to_string(i));
    d.i32("i", w.doors[i].i);
    d.f64("cx", w.doors[i].cx);
    d.f64("cy", w.doors[i].cy);
    d.i32("axis", w.doors[i].axis);
    d.f64("hold", w.doors[i].hold);
  }
  const std::pair<const char*, const std::vector<Spot>*> spotLists[] = {{"rustSpots", &w.rustSpots},
                                                                       {"classSpots", &w.classSpots}};
  for (const auto& [n, list] : spotLists)
    for (size_t i = 0; i < list->size(); i++) {
      Lister s = l.sub(std::string(n) + "." + std::to_string(i));
      s.f64("x", (*list)[i].x);
      s.f64("y", (*list)[i].y);
    }
  for (int i = 0; i < 3; i++) {
    Lister s = l.sub("spawns." + std::to_string(i));
    s.f64("x", w.spawns[i].x);
    s.f64("y", w.spawns[i].y);
  }
  if (w.hasDog) {
    l.f64("dogSpawn.x", w.dogSpawn.x);
    l.f64("dogSpawn.y", w.dogSpawn.y);
  }
  l.f64("startX", w.startX);
  l.f64("startY", w.startY);
  l.f64("exitX", w.exitX);
  l.f64("exitY", w.exitY);

  // The renderer's tables and frame.
  l.add("LIGHT", T.LIGHT, FT_F32, LV);
  l.add("BAND", T.BAND, FT_U8, BANDS);
  l.add("POST", T.POST, FT_U8, 512);
  l.add("FLT", R.FLT, FT_F32, DMAX);
  l.add("AMB", R.AMB, FT_U8, DMAX);
  l.add("FOGK", R.FOGK, FT_F32, DMAX);
  l.f64("FOG_END", R.FOG_END);
  l.array("ROWD", R.ROWD, FT_F32);
  l.array("ROWF", R.ROWF, FT_F32);
  l.array("ROWA", R.ROWA, FT_U8);
  l.i32("KFOG", R.KFOG);
  l.array("CONE", R.CONE, FT_U8);
  l.array("FISH", R.FISH, FT_U32);
  l.array("ZB", R.ZB, FT_F32);
  l.array("SRC", R.SRC, FT_U32);
  l.array("FB", R.FB, FT_U32);
  l.i32("RW", R.RW);
  l.i32("RH", R.RH);
  l.f64("PLANE", R.PLANE);
  l.f64("SEEN_COS", R.SEEN_COS);
  l.f64("VIS_COS", R.VIS_COS);
  l.i32("resIdx", R.resIdx);
  l.flag("resAuto", R.resAuto);
  for (int s = 0; s < SP_COUNT; s++) {
    const Sprite& sp = R.SPR[s];
    if (sp.data.empty()) continue;
    Lister r = l.sub(std::string("SPR.") + SPRITE_NAMES[s]);
    r.i32("w", sp.w);
    r.i32("h", sp.h);
    r.array("data", sp.data, FT_U32);
  }
  return out;
}

}  // namespace dm
