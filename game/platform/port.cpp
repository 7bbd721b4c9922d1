// The port that asks nothing.
#include "port.h"

namespace dm {

namespace {
struct NullPort final : ShellPort {
  void log(std::string_view) override {}
};
}  // namespace

ShellPort& nullPort() {
  static NullPort port;
  return port;
}

}  // namespace dm
