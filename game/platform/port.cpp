// The port that asks nothing.
#include "port.h"

namespace dm {

namespace {
// Each override ignores its arguments and returns at once, so the engine can call the port before
// any shell plugs in without checking for one.
struct NullPort final : ShellPort {
  void log(std::string_view) override {}
  void say(std::string_view) override {}
  void hud(std::string_view, double, std::string_view) override {}
  void hudOn(bool, bool) override {}
  void menu(std::string_view, std::string_view, std::string_view) override {}
  void wantLock() override {}
  void sfx(std::string_view, double, double) override {}
  void playSnd(std::string_view, double, bool) override {}
  void voice(int, std::string_view, double, bool, double) override {}
  void steer(int, double, double) override {}
  void hush(int, double) override {}
  void hum(double, double) override {}
  void shake(std::string_view, bool) override {}
  void buzz(std::string_view) override {}
  void ach(std::string_view) override {}
  void saveProf(std::string_view, int) override {}
  void relay(std::string_view, std::string_view) override {}
  void netSend(std::string_view) override {}
  void moonArt() override {}
  void syncAudio() override {}
  void crashScreen() override {}
};
}  // namespace

// A function-local static, built on the first call and kept for the program's life; every caller
// gets the same object, so the returned reference never dangles.
ShellPort& nullPort() {
  static NullPort port;
  return port;
}

}  // namespace dm
