// What the player's hands hold this frame: the bindings, the keys held, the touch stick's output and run toggle.
#pragma once
#include <string>
#include <vector>

#include "../core/fields.h"

namespace dm {

// Actions in the order of the binding table.
enum Action : int {
  A_FORWARD, A_BACK, A_LEFT, A_RIGHT, A_RUN, A_LIGHT, A_INTERACT, A_USE, A_DROP, A_SLOT1, A_SLOT2, A_SLOT3,
  A_TURNL, A_TURNR, A_MUTE, ACTION_COUNT
};
inline constexpr const char* ACTION_NAMES[ACTION_COUNT] = {
    "forward", "back", "left", "right", "run", "light", "interact", "use", "drop", "slot1", "slot2", "slot3",
    "turnL", "turnR", "mute"};
inline constexpr const char* DEF_BINDS[ACTION_COUNT] = {
    "KeyW", "KeyS", "KeyA", "KeyD", "ShiftLeft", "KeyF", "KeyE", "Mouse0", "KeyQ", "Digit1", "Digit2", "Digit3",
    "ArrowLeft", "ArrowRight", "KeyM"};

// The touch stick's output and the run toggle.
struct Stick {
  double mx = 0, my = 0;  // -1 to 1 each, x right and y down, after the dead zone
  bool run = false;
};

template <class V>
void fields(V& v, Stick& s) {
  v("mx", s.mx), v("my", s.my), v("run", s.run);
}

struct Controls {
  std::string binds[ACTION_COUNT] = {DEF_BINDS[0],  DEF_BINDS[1],  DEF_BINDS[2],  DEF_BINDS[3],  DEF_BINDS[4],
                                     DEF_BINDS[5],  DEF_BINDS[6],  DEF_BINDS[7],  DEF_BINDS[8],  DEF_BINDS[9],
                                     DEF_BINDS[10], DEF_BINDS[11], DEF_BINDS[12], DEF_BINDS[13], DEF_BINDS[14]};
  std::vector<std::string> keys;  // the codes held down
  Stick stick;
  bool touchMode = false;
};

template <class V>
void fields(V& v, Controls& c) {
  v.list("keys", c.keys), v.rec("stick", c.stick), v("touchMode", c.touchMode, READ_ONLY);
}

// The action named, or -1.
int actionByName(const std::string& name);
bool held(const Controls& c, const std::string& code);
void setHeld(Controls& c, const std::string& code, bool down);
// A held action: its bound code is held; the up and down arrows also walk, and the right Shift also runs while
// running is bound to the left Shift.
bool isDown(const Controls& c, int action);

// What the held keys or the touch stick ask of a body: the turn (right minus left), forward and sideways parts, the
// stick's push (1 for keys), and run held on its key or the touch toggle.
struct Intent {
  double turn = 0, f = 0, s = 0, mag = 1;
  bool run = false;
  bool moving() const { return f != 0 || s != 0; }
};
// The stick, when it is off centre, replaces the moving keys.
Intent intent(const Controls& c);

struct Game;
// One press of a bound key or mouse button during play: the pressed actions in the binding table's order.
void press(Game& g, const std::string& code);
void toggleLight(Game& g);
// The wheel during play picks the next inventory slot (dir > 0) or the previous one, round the three.
void wheel(Game& g, double dir);
// A tap on inventory box k on a touch screen: the selected box uses its item, any other box is selected.
void tapSlot(Game& g, int k);
// Mouse look by a movement of dx, dy pixels.
void mouseLook(Game& g, double dx, double dy, double sens);
// The look finger moved by dx, dy pixels on a window winW wide.
void touchLook(Game& g, double dx, double dy, double sens, double winW);

}  // namespace dm
