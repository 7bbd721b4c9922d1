// The borderless full-screen switch of the launcher's window.
#pragma once

#include <cstdint>

namespace drevmoor {

struct rect {
  int32_t L, T, R, B;
};

struct fullscreen {
  bool on = false;
  // The frame style saved when full screen began: the window's style bits, or
  // on GTK whether it was decorated.
  uintptr_t style = 0;
  rect r{};  // the window's rectangle saved when full screen began

  // Switches the window (a native handle) to full screen or back; runs on the
  // window's thread. A request for the state already in force does nothing.
  void set(void* window, bool on);
};

}  // namespace drevmoor
