// The shell port: everything the engine asks of the page it runs in.
#pragma once
#include <string_view>

namespace dm {

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Append an entry to the page's log.
  virtual void log(std::string_view entry) = 0;
  // Put a text on the message line, fully visible at once. "{action}" in it stands for the name of the key bound
  // to that action, which the page knows.
  virtual void say(std::string_view text) = 0;
  // A piece of the HUD changed: a number for bars, looks and fades, a text for lines.
  virtual void hud(std::string_view piece, double value, std::string_view text) = 0;
  // Show or hide the HUD; paused keeps the touch controls hidden.
  virtual void hudOn(bool on, bool paused) = 0;
  // Show the menu on a screen: "" hides it, "home" opens the login or title screen as the page decides, "run" the
  // run menu with a title and subtitle over the game.
  virtual void menu(std::string_view screen, std::string_view title, std::string_view sub) = 0;
  // Ask for play to begin or resume: the pointer lock on a PC, full screen on a touch screen.
  virtual void wantLock() = 0;
  // Play an effect of the sound catalogue at a volume and a stereo position (-1 left to 1 right).
  virtual void sfx(std::string_view name, double vol, double pan) = 0;
  // Start a looping sound at a volume, or fade it out with volume 0.
  virtual void loop(std::string_view name, double vol) = 0;
  // Start or stop one of the view's shakes ("scare", "quake", "rumble").
  virtual void shake(std::string_view name, bool on) = 0;
  // Vibrate with a pattern of milliseconds, "on,off,on...", where the device can.
  virtual void buzz(std::string_view pattern) = 0;
  // Grant an achievement.
  virtual void ach(std::string_view id) = 0;
};

// A port that asks nothing: the engine's own until a shell plugs in.
ShellPort& nullPort();

}  // namespace dm
