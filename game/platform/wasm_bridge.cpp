// The WebAssembly side of the seam: the engine's exports to the shell, and the shell port answered by the page's
// imports. Export names are the engine's own names; texts cross as a pointer and a byte length.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../farlands/render_moon.h"
#include "../online/codec.h"
#include "../online/party.h"
#include "../play/controls.h"
#include "../play/outcome.h"
#include "../play/update.h"
#include "../play/view.h"
#include "bridge.h"
#include "guard.h"

IMPORT(log) void portLog(const char* text, int len);
IMPORT(say) void portSay(const char* text, int len);
IMPORT(hud) void portHud(const char* piece, int pieceLen, double value, const char* text, int len);
IMPORT(hudOn) void portHudOn(int on, int paused);
IMPORT(menu) void portMenu(const char* screen, int screenLen, const char* title, int titleLen, const char* sub,
                           int subLen);
IMPORT(wantLock) void portWantLock();
IMPORT(sfx) void portSfx(const char* name, int len, double a, double b);
IMPORT(playSnd) void portPlaySnd(const char* name, int len, double vol, int exclusive);
IMPORT(voice) void portVoice(int id, const char* name, int len, double vol, int loop, double wet);
IMPORT(steer) void portSteer(int id, double gain, double pan);
IMPORT(hush) void portHush(int id, double tc);
IMPORT(hum) void portHum(double level, double tc);
IMPORT(shake) void portShake(const char* name, int len, int on);
IMPORT(buzz) void portBuzz(const char* pattern, int len);
IMPORT(ach) void portAch(const char* id, int len);
IMPORT(saveProf) void portSaveProf(const char* secret, int len, int rot);
IMPORT(relay) void portRelay(const char* to, int toLen, const char* json, int len);
IMPORT(netSend) void portNetSend(const char* json, int len);
IMPORT(moonArt) void portMoonArt();
IMPORT(syncAudio) void portSyncAudio();
IMPORT(crashScreen) void portCrashScreen();

namespace {

using namespace dm;

struct PagePort final : ShellPort {
  void log(std::string_view e) override { portLog(e.data(), int(e.size())); }
  void say(std::string_view t) override { portSay(t.data(), int(t.size())); }
  void hud(std::string_view p, double v, std::string_view t) override {
    portHud(p.data(), int(p.size()), v, t.data(), int(t.size()));
  }
  void hudOn(bool on, bool paused) override { portHudOn(on, paused); }
  void menu(std::string_view s, std::string_view t, std::string_view sub) override {
    portMenu(s.data(), int(s.size()), t.data(), int(t.size()), sub.data(), int(sub.size()));
  }
  void wantLock() override { portWantLock(); }
  void sfx(std::string_view n, double a, double b) override { portSfx(n.data(), int(n.size()), a, b); }
  void playSnd(std::string_view n, double v, bool ex) override { portPlaySnd(n.data(), int(n.size()), v, ex); }
  void voice(int id, std::string_view n, double v, bool loop, double wet) override {
    portVoice(id, n.data(), int(n.size()), v, loop, wet);
  }
  void steer(int id, double gain, double pan) override { portSteer(id, gain, pan); }
  void hush(int id, double tc) override { portHush(id, tc); }
  void hum(double level, double tc) override { portHum(level, tc); }
  void shake(std::string_view n, bool on) override { portShake(n.data(), int(n.size()), on); }
  void buzz(std::string_view p) override { portBuzz(p.data(), int(p.size())); }
  void ach(std::string_view id) override { portAch(id.data(), int(id.size())); }
  void saveProf(std::string_view s, int rot) override { portSaveProf(s.data(), int(s.size()), rot); }
  void relay(std::string_view to, std::string_view j) override {
    portRelay(to.data(), int(to.size()), j.data(), int(j.size()));
  }
  void netSend(std::string_view j) override { portNetSend(j.data(), int(j.size())); }
  void moonArt() override { portMoonArt(); }
  void syncAudio() override { portSyncAudio(); }
  void crashScreen() override { portCrashScreen(); }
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

constexpr double REFIT_TOLERANCE = 0.03;  // window and render shapes this close are the same
constexpr double BACKGROUND_MAX_DT = 0.1;  // the longest step of a hidden page's party run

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
EXPORT(frameBegin) double exFrameBegin(double now, int hold) {
  return std::isfinite(now) ? frameBegin(*game, now, hold != 0) : 0;
}
EXPORT(step) const FrameOut* exStep(double dt) {
  const uint32_t before = game->R.frames;
  step(*game, safeDt(dt));
  return frameOut(game->R.frames != before);
}
// The frame with the closed window's figures when this frame closed one, else none.
EXPORT(frameEnd) const FrameOut* exFrameEnd(double ms, int visible) {
  return frameEnd(*game, std::isfinite(ms) && ms > 0 ? ms : 0, visible != 0) ? frameOut(false) : nullptr;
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
EXPORT(loadSprite) int exLoadSprite(const char* name, int nameLen, const uint8_t* rgba, int bytes, int w, int h,
                                    int glow) {
  const int id = spriteByName(bridgeText(name, nameLen).c_str());
  if (id < 0 || !spriteFits(w, h, bytes)) return 0;
  game->R.SPR[id] = {w, h, bake(rgba, w * h, glow)};
  return 1;
}

// Input from the page: keys held and released, presses, looking, the touch stick, the bindings and the scheme.
EXPORT(key) void exKey(const char* code, int len, int down) { setHeld(game->ctl, bridgeText(code, len), down != 0); }
EXPORT(releaseKeys) void exReleaseKeys() { game->ctl.keys.clear(); }
EXPORT(press) void exPress(const char* code, int len) { press(*game, bridgeText(code, len)); }
EXPORT(toggleLight) void exToggleLight() { toggleLight(*game); }
EXPORT(look) void exLook(double dx, double dy, double sens) {
  if (std::isfinite(dx) && std::isfinite(dy) && std::isfinite(sens)) mouseLook(*game, dx, dy, sens);
}
EXPORT(touchLook) void exTouchLook(double dx, double dy, double sens, double winW) {
  if (std::isfinite(dx) && std::isfinite(dy) && std::isfinite(sens) && std::isfinite(winW))
    touchLook(*game, dx, dy, sens, winW);
}
EXPORT(stick) void exStick(double mx, double my, int run) {
  const bool ok = std::isfinite(mx) && std::isfinite(my);
  game->ctl.stick = Stick{ok ? clamp(mx, -1.0, 1.0) : 0, ok ? clamp(my, -1.0, 1.0) : 0, run != 0};
}
EXPORT(setBind) int exSetBind(const char* action, int actionLen, const char* code, int codeLen) {
  const int a = actionByName(bridgeText(action, actionLen));
  if (a < 0) return 0;
  game->ctl.binds[a] = bridgeText(code, codeLen);
  return 1;
}
EXPORT(setTouchMode) void exSetTouchMode(int on) { game->ctl.touchMode = on != 0; }
EXPORT(wheel) void exWheel(double dir) {
  if (std::isfinite(dir)) wheel(*game, dir);
}
EXPORT(tapSlot) void exTapSlot(int k) { tapSlot(*game, k); }

// The run flow, as the screens and the input drive it.
// The profile as stored on the device: a secret item other than the dog or the secret phone is none.
EXPORT(setProf) void exSetProf(const char* secret, int len, double rot) {
  const std::string s = bridgeText(secret, len);
  game->PROF.secret = s == "dog" ? IT_DOG : s == "samsung" ? IT_SAMSUNG : -1;
  game->PROF.rot = std::isfinite(rot) ? int(clamp(rot, 0.0, 99.0)) : 0;
}
EXPORT(setDur) int exSetDur(const char* name, int len, double secs) {
  return setDur(game->DUR, bridgeText(name, len), secs) ? 1 : 0;
}
EXPORT(startSingle) void exStartSingle(const char* name, int len, int hardOpen) {
  startSingle(*game, bridgeText(name, len).c_str(), hardOpen != 0);
}
EXPORT(startPlay) void exStartPlay() { startPlay(*game); }
EXPORT(pause) void exPause() { pause(*game); }
EXPORT(openRunMenu) void exOpenRunMenu(const char* title, int len) {
  openRunMenu(*game, bridgeText(title, len).c_str());
}
EXPORT(quitToMenu) void exQuitToMenu() { quitToMenu(*game); }
// What the page's input rules ask of the game: 0 boot, title and the rest by the state's order; and the flags.
EXPORT(state) int exState() { return game->state; }
EXPORT(inFarlands) int exInFarlands() { return game->run.moon.has_value(); }
// The sky panorama the page drew; 0 when its bytes do not fit.
EXPORT(loadSky) int exLoadSky(const uint8_t* rgba, int bytes) {
  return bytes > 0 && loadSky(game->R, rgba, size_t(bytes));
}
EXPORT(partyMenu) int exPartyMenu() { return game->uiPause; }
EXPORT(alive) int exAlive() { return game->ME().s == PS_ALIVE; }
EXPORT(stamOut) int exStamOut() { return game->P.out; }
EXPORT(netRun) int exNetRun() { return game->NET.run; }
EXPORT(netHost) int exNetHost() { return game->NET.host; }

// The party run: what the server and the other members send, as text that the engine reads and checks itself.
EXPORT(relay) void exRelay(const char* from, int fromLen, const char* json, int len) {
  onRelay(*game, bridgeText(from, fromLen), std::string_view(json, size_t(len)));
}
EXPORT(runStart) int exRunStart(const char* json, int len, const char* cid, int cidLen, const char* name, int nameLen) {
  Start s;
  if (!decodeStart(std::string_view(json, size_t(len)), s)) return 0;
  runStart(*game, s, bridgeText(cid, cidLen), bridgeText(name, nameLen));
  return 1;
}
EXPORT(partyChanged) int exPartyChanged(const char* json, int len) {
  std::string host;
  std::vector<Member> members;
  if (!decodeMembers(std::string_view(json, size_t(len)), host, members)) return 0;
  partyChanged(*game, host, members);
  return 1;
}
EXPORT(abortRun) void exAbortRun(const char* reason, int len) { abortRun(*game, bridgeText(reason, len)); }
EXPORT(nextSpectate) void exNextSpectate() {
  if (game->NET.run && game->ME().s != PS_ALIVE) nextSpectate(*game);
}
// The background step of a party run in a hidden page: the time since the last step or frame, at most 0.1 s.
EXPORT(ticker) int exTicker(double now) {
  FrameClock& f = game->fc;
  if (!game->NET.run || game->state != S_PLAY || !std::isfinite(now)) return 0;
  const double dt = std::fmin(BACKGROUND_MAX_DT, (now - f.tickerAt) / 1000);
  f.tickerAt = now;
  if (!(dt > 0)) return 0;
  update(*game, dt);
  return 1;
}
// The window changed size: a new render shape when the window's differs from it, the frozen picture redrawn.
EXPORT(refit) const FrameOut* exRefit(double w, double h) {
  Renderer& R = game->R;
  R.winW = w;
  R.winH = h;
  if (R.RH == 0 || std::fabs(viewAspect(R) - double(R.RW) / R.RH) <= REFIT_TOLERANCE) return frameOut(false);
  setRes(R, R.resIdx);
  const bool still = game->state != S_PLAY && game->state != S_TITLE && game->state != S_READY;
  if (still) drawFrame(*game);
  return frameOut(still);
}

EXPORT(loadScare) int exLoadScare(const char* name, int nameLen, const uint8_t* rgba, int bytes, int w, int h) {
  const int id = scareByName(bridgeText(name, nameLen).c_str());
  if (id < 0 || !spriteFits(w, h, bytes)) return 0;
  game->R.SCARE[id] = Picture{w, h, std::vector<uint8_t>(rgba, rgba + size_t(w) * h * 4)};
  return 1;
}
// "PLAY AGAIN": a new run on the difficulty just played.
EXPORT(playAgain) void exPlayAgain() { startSingle(*game, game->D().key, true); }
