// The shell port: everything the engine asks of the page it runs in.
#pragma once
#include <string_view>

namespace dm {

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Append an entry to the page's log.
  virtual void log(std::string_view entry) = 0;
};

// A port that asks nothing: the engine's own until a shell plugs in.
ShellPort& nullPort();

}  // namespace dm
