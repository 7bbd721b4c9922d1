// The way into the Farlands, walking on the moon, and the crash that ends a visit.
#include "farlands.h"

#include <algorithm>
#include <cmath>

#include "../core/game.h"
#include "../online/party.h"
#include "../play/hud.h"
#include "../play/smiler.h"
#include "../render/textures.h"

namespace dm {

namespace {
constexpr double PI = 3.141592653589793;
constexpr double TURN_RATE = 2.6;
constexpr double HALF = 0.22;  // the player's half size on the moon
constexpr double GLITCH_BASE = 0.25, GLITCH_SPREAD = 2.2, GLITCH_TWICE = 0.3;
constexpr double ECHO_MS = 60, ECHO_SPREAD_MS = 140;  // the second broken sound's delay
constexpr double STEPS_RUN = 2.7, STEPS_WALK = 1.95;
constexpr double BOB_EASE = 9, BOB_RUN = 1, BOB_WALK = 0.62, BOB_Z = 0.05;
constexpr double LOW_FLOAT = 0.6;  // a shape floating lower than this is touched like a standing one
constexpr double TOUCH_BASE = 0.28, TOUCH_PER_SIZE = 0.3;
constexpr double HUM_CUT = 0.05;
constexpr double ARRIVAL_MSG_S = 3;
constexpr int TEARS = 26, TEAR_MAX = 14, BLOCKS = 18, BLOCK_W = 22, BLOCK_H = 6;
constexpr double TEAR_SHIFT = 0.4;
constexpr uint32_t BLOCK_COLOURS[] = {0xFFF800F8u, 0xFF00FF00u, 0xFF050505u, 0xFFFFFFFFu};

// How many corners of the player's square around (x, y) lie in cells of value v.
int cornersIn(const std::vector<uint8_t>& g, double x, double y, int v) {
  int n = 0;
  for (const double cx : {x - HALF, x + HALF})
    for (const double cy : {y - HALF, y + HALF}) n += moonSolid(g, cx, cy) == v;
  return n;
}

// Tears the finished frame: bands of rows slid sideways with wrap-around, then blocks of broken colour.
void tearFrame(Renderer& R, Urand& u) {
  const int W = R.RW, H = R.RH;
  if (W <= 0 || H <= 0 || R.FB.size() < size_t(W) * H) return;
  for (int k = 0; k < TEARS; k++) {
    const int y0 = int(urand(u) * H);
    const int h = 1 + int(TEAR_MAX * urand(u));
    const int sh = int((urand(u) - 0.5) * TEAR_SHIFT * W);
    const int by = std::min(H, y0 + h);
    const int turn = ((sh % W) + W) % W;
    for (int y = y0; y < by; y++) {
      uint32_t* row = R.FB.data() + size_t(y) * W;
      std::rotate(row, row + (W - turn) % W, row + W);
    }
  }
  for (int k = 0; k < BLOCKS; k++) {
    const int x0 = int(urand(u) * W), y0 = int(urand(u) * H);
    const uint32_t c = BLOCK_COLOURS[k % 4];
    for (int y = y0; y < std::min(H, y0 + BLOCK_H); y++) {
      uint32_t* row = R.FB.data() + size_t(y) * W;
      std::fill(row + x0, row + std::min(W, x0 + BLOCK_W), c);
    }
  }
}
}  // namespace

bool enterFarlands(Game& g) {
  Run& run = g.run;
  if (run.moon || run.ending || g.state != S_PLAY || !g.inRun) return false;
  // The textures, sky and shapes of the first visit serve every later one.
  moonTextures(g.R, g.texRnd);
  if (g.R.SKY.empty()) g.port->moonArt();
  MoonWorld w = buildMoonWorld(g.chance);
  Moon m;
  m.g = std::move(w.g);
  m.objs = std::move(w.objs);
  m.rot = urand(g.chance);
  run.moon = std::move(m);

  run.boostT = run.spoilT = run.spoilK = run.xrayT = run.prankT = 0;
  run.shake = 0;
  run.fx = Fx{};
  run.graceT = 0;
  run.interactT = InteractTarget{};  // the school's pickups are out of reach now
  g.port->shake("quake", false);
  g.port->shake("rumble", false);
  vanishSmiler(g);
  run.chaseAmt = 0;
  run.hum = false;
  g.port->hum(0, HUM_CUT);

  g.P.x = g.P.y = MOON_MID;
  g.P.pitch = 0;
  if (g.NET.run) {
    g.ME().s = PS_AWAY;
    syncMe(g);
    netState(g, true);
  }
  g.port->syncAudio();
  say(g, "WHERE...", ARRIVAL_MSG_S);
  g.port->ach("farlands");
  return true;
}

void updateMoon(Game& g, double dt) {
  if (!g.run.moon) return;
  Moon& m = *g.run.moon;
  m.t += dt;
  m.glitchT -= dt;
  if (m.glitchT <= 0) {
    m.glitchT = GLITCH_BASE + GLITCH_SPREAD * urand(g.chance);
    g.port->sfx("glitchSound", 0, 0);
    if (urand(g.chance) < GLITCH_TWICE) g.port->sfx("glitchSound", ECHO_MS + ECHO_SPREAD_MS * urand(g.chance), 0);
  }
  if (g.uiPause) return;

  Player& P = g.P;
  const Intent in = intent(g.ctl);
  P.a += in.turn * TURN_RATE * dt;
  const bool moving = in.moving();
  const bool running = moving && in.run;  // stamina plays no part here
  if (moving) {
    const double f = in.f, s = in.s;
    const double speed = (running ? RUN : WALK * in.mag) / std::hypot(f, s);
    const double dx = std::cos(P.a), dy = std::sin(P.a);
    const double nx = P.x + (dx * f - dy * s) * speed * dt;
    const double ny = P.y + (dy * f + dx * s) * speed * dt;
    if (cornersIn(m.g, nx, ny, MC_CUBE) > 0) {
      crash(g);
      return;
    }
    if (cornersIn(m.g, nx, P.y, MC_OPEN) == 4) P.x = nx;
    if (cornersIn(m.g, P.x, ny, MC_OPEN) == 4) P.y = ny;
    P.phase += (running ? STEPS_RUN : STEPS_WALK) * PI * dt;
  }
  for (const MoonShape& o : m.objs)
    if (o.z < LOW_FLOAT && std::hypot(o.x - P.x, o.y - P.y) < TOUCH_BASE + TOUCH_PER_SIZE * o.s) {
      crash(g);
      return;
    }
  const double goal = !moving ? 0 : running ? BOB_RUN : BOB_WALK;
  P.bobAmp += (goal - P.bobAmp) * std::fmin(1, BOB_EASE * dt);
  P.bobZ = std::sin(2 * P.phase) * BOB_Z * P.bobAmp;
  P.bobX = 0;
}

void crash(Game& g) {
  if (g.state == S_CRASH) return;
  g.state = S_CRASH;
  g.port->sfx("crashBuzz", 0, 0);
  g.port->syncAudio();
  tearFrame(g.R, g.chance);
  g.port->hudOn(false, false);
  if (g.NET.run) {
    // The crash leaves the party; the run ends here so that nothing of it brings the game back from this screen.
    g.port->netSend(R"({"t":"pleave"})");
    endRunLocal(g);
  }
  g.port->crashScreen();
}

}  // namespace dm
