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
  // Play an effect of the sound catalogue; a and b are the entry's own arguments: a volume and a stereo position
  // (-1 left to 1 right) for most, running for "step", on for "light", the length and the death flag for "scare".
  virtual void sfx(std::string_view name, double a, double b) = 0;
  // Play a recording once at a volume; exclusive puts it on the shared channel, cutting off what plays there.
  virtual void playSnd(std::string_view name, double vol, bool exclusive) = 0;
  // Start a recording as a voice under an id the engine chose: looping when loop, with a reverb send of wet.
  virtual void voice(int id, std::string_view name, double vol, bool loop, double wet) = 0;
  // Glide a voice to a loudness and a stereo position; the engine works both out from where it is heard.
  virtual void steer(int id, double gain, double pan) = 0;
  // Fade a voice to silence with a time constant in seconds and let it go; 0 stops it at once.
  virtual void hush(int id, double tc) = 0;
  // Glide the chase hum to a level with a time constant in seconds.
  virtual void hum(double level, double tc) = 0;
  // Start or stop one of the view's shakes ("scare", "quake", "rumble").
  virtual void shake(std::string_view name, bool on) = 0;
  // Vibrate with a pattern of milliseconds, "on,off,on...", where the device can.
  virtual void buzz(std::string_view pattern) = 0;
  // Grant an achievement.
  virtual void ach(std::string_view id) = 0;
  // Relay a game message (JSON text) through the server: to "host", to "others" or to one member's id.
  virtual void relay(std::string_view to, std::string_view json) = 0;
  // Send a message (JSON text) to the server itself.
  virtual void netSend(std::string_view json) = 0;
  // The Farlands' first visit: draw the sky panorama and the six shape sprites and hand them in (loadSky,
  // loadSprite) before this returns.
  virtual void moonArt() = 0;
  // The ambience's conditions changed (the Farlands began, the game crashed): bring the sound in line.
  virtual void syncAudio() = 0;
  // The game crashed in the Farlands: leave the pointer lock, show the torn frame, and the crash screen after it.
  virtual void crashScreen() = 0;
  // The profile's secret item ("dog", "samsung" or "") or its spoiled sweets in a row changed: store them.
  virtual void saveProf(std::string_view secret, int rot) = 0;
};

// A port that asks nothing: the engine's own until a shell plugs in.
ShellPort& nullPort();

}  // namespace dm
