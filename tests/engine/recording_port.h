// A shell port that records what the engine asked of the page, for tests.
#pragma once
#include <string>
#include <vector>

#include "platform/port.h"

// Each override only appends its arguments to a vector or bumps a counter, so a test reads back
// every request in the order made. Tests start over with `port = RecordingPort()`, which keeps the
// object's address, so the pointer the game holds stays valid.
struct RecordingPort : dm::ShellPort {
  struct Hud {
    std::string piece;
    double value;
    std::string text;
  };
  struct Sfx {
    std::string name;
    double vol, pan;
  };
  struct Voice {
    int id;
    std::string name;
    double vol;
    bool loop;
    double wet;
  };
  struct Steer {
    int id;
    double gain, pan;
  };
  // Several calls are flattened into one string each, so tests can compare against literals: menus
  // become "screen|title|sub", plays "name@vol" with a trailing "!" when exclusive, shakes the
  // name plus "+" or "-", profs "text:rot" and relays "to json".
  std::vector<std::string> logs, says, menus, plays, shakes, buzzes, achs, profs, relays, sent;
  std::vector<Voice> voices;
  std::vector<Steer> steers;
  std::vector<std::pair<int, double>> hushes;
  std::vector<std::pair<double, double>> hums;
  std::vector<Hud> huds;
  std::vector<Sfx> sfxs;
  std::vector<std::pair<bool, bool>> hudOns;
  // Calls that carry no arguments are only counted.
  int lockAsks = 0, moonArts = 0, audioSyncs = 0, crashScreens = 0;
  void log(std::string_view e) override { logs.emplace_back(e); }
  void say(std::string_view t) override { says.emplace_back(t); }
  void hud(std::string_view p, double v, std::string_view t) override { huds.push_back({std::string(p), v, std::string(t)}); }
  void hudOn(bool on, bool paused) override { hudOns.emplace_back(on, paused); }
  void menu(std::string_view s, std::string_view title, std::string_view sub) override {
    // For example, menu("end", "YOU DIED", "One life. Everything resets.") is stored as "end|YOU
    // DIED|One life. Everything resets.".
    menus.push_back(std::string(s) + "|" + std::string(title) + "|" + std::string(sub));
  }
  void wantLock() override { lockAsks++; }
  void sfx(std::string_view n, double v, double p) override { sfxs.push_back({std::string(n), v, p}); }
  void playSnd(std::string_view n, double v, bool ex) override {
    // std::to_string prints a double with six decimals, so a volume of 0.5 is stored as
    // "0.500000", and expected strings must use that form.
    plays.push_back(std::string(n) + "@" + std::to_string(v) + (ex ? "!" : ""));
  }
  void voice(int id, std::string_view n, double v, bool loop, double wet) override {
    voices.push_back({id, std::string(n), v, loop, wet});
  }
  void steer(int id, double gain, double pan) override { steers.push_back({id, gain, pan}); }
  void hush(int id, double tc) override { hushes.emplace_back(id, tc); }
  void hum(double level, double tc) override { hums.emplace_back(level, tc); }
  void shake(std::string_view n, bool on) override { shakes.push_back(std::string(n) + (on ? "+" : "-")); }
  void buzz(std::string_view p) override { buzzes.emplace_back(p); }
  void ach(std::string_view id) override { achs.emplace_back(id); }
  void saveProf(std::string_view s, int rot) override { profs.push_back(std::string(s) + ":" + std::to_string(rot)); }
  void relay(std::string_view to, std::string_view j) override { relays.push_back(std::string(to) + " " + std::string(j)); }
  void netSend(std::string_view j) override { sent.emplace_back(j); }
  void moonArt() override { moonArts++; }
  void syncAudio() override { audioSyncs++; }
  void crashScreen() override { crashScreens++; }

  // How many times an effect of the sound catalogue was played.
  int sfxCount(const std::string& name) const {
    // Only entries made through sfx are counted; sounds sent through playSnd or voice are not.
    // Each matching name adds the bool as 1.
    int n = 0;
    for (const Sfx& s : sfxs) n += s.name == name;
    return n;
  }
};
