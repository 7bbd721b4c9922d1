// The shell port: everything the engine asks of the page it runs in.
#pragma once
#include <string_view>

namespace dm {

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Show the finished frame (FB) on the view surface and redraw the name tags.
  virtual void present() = 0;
  // The render resolution changed: resize the view surface and remake its image over FB.
  virtual void viewResized(int w, int h) = 0;
  // Append an entry to the page's log.
  virtual void log(std::string_view entry) = 0;
};

}  // namespace dm
