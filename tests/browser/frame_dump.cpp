// Renders one frame natively for the render match test: the scene as JSON, the page's baked sprites from a file,
// the finished frame written out as raw RGBA.
#include <rapidjson/document.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/game.h"
#include "play/view.h"
#include "render/tables.h"

using namespace dm;

namespace {

bool readFile(const char* path, std::vector<char>& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// Sprites as the page holds them: per sprite a name length, the name, width, height and the baked words.
bool loadSprites(Game& g, const std::vector<char>& bytes) {
  size_t at = 0;
  auto take = [&](void* dst, size_t n) {
    if (at + n > bytes.size()) return false;
    std::copy(bytes.begin() + long(at), bytes.begin() + long(at + n), static_cast<char*>(dst));
    at += n;
    return true;
  };
  while (at < bytes.size()) {
    int32_t len, w, h;
    if (!take(&len, 4) || len <= 0 || len > 64) return false;
    std::string name(size_t(len), '\0');
    if (!take(name.data(), size_t(len)) || !take(&w, 4) || !take(&h, 4) || w <= 0 || h <= 0) return false;
    const int id = spriteByName(name.c_str());
    if (id < 0) return false;
    Sprite& s = g.R.SPR[id];
    s.w = w, s.h = h;
    s.data.resize(size_t(w) * h * LV);
    if (!take(s.data.data(), s.data.size() * 4)) return false;
  }
  return true;
}

// Places listed [x, y] pairs on the records of a list, in order.
template <class List>
void place(List& list, const rapidjson::Value& spots) {
  for (rapidjson::SizeType i = 0; i < spots.Size() && i < std::size(list); i++)
    list[i].x = spots[i][0].GetDouble(), list[i].y = spots[i][1].GetDouble();
}

// The scene: difficulty, resolution, the player's place, heading and pitch, the light, the sweets, the clock, x-ray and
// where the entities and rusts stand. Applied the way the page's test applies it through the debug handle.
void applyScene(Game& g, const rapidjson::Document& s) {
  applyDifficulty(g, s["difficulty"].GetString());
  reset(g);
  setRes(g.R, s["res"].GetInt());
  g.state = S_PLAY;
  g.P.x = s["x"].GetDouble(), g.P.y = s["y"].GetDouble(), g.P.a = s["a"].GetDouble(), g.P.pitch = s["pitch"].GetDouble();
  g.run.lightOn = s["lightOn"].GetBool();
  g.run.spoilK = s["spoilK"].GetDouble();
  g.run.xrayT = s["xrayT"].GetDouble();
  g.clock = s["clock"].GetDouble();
  place(g.ents, s["ents"]);
  place(g.run.rusts, s["rusts"]);
  // The item scatter is rolled afresh at every reset, differently on each side: none of it is drawn.
  for (Item& it : g.run.items) it.taken = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: frame_dump WIN_W WIN_H SCENE_JSON SPRITES_FILE > FRAME_RGBA\n");
    return 2;
  }
  Game g;
  boot(g, std::stod(argv[1]), std::stod(argv[2]));
  showMenu(g);
  std::vector<char> sprites;
  if (!readFile(argv[4], sprites) || !loadSprites(g, sprites)) {
    std::fprintf(stderr, "frame_dump: cannot read the sprites in %s\n", argv[4]);
    return 1;
  }
  rapidjson::Document scene;
  if (scene.Parse(argv[3]).HasParseError() || !scene.IsObject()) {
    std::fprintf(stderr, "frame_dump: the scene is not JSON\n");
    return 1;
  }
  applyScene(g, scene);
  drawFrame(g);
  std::fwrite(g.R.FB.data(), 4, g.R.FB.size(), stdout);
  return 0;
}
