// Message boxes and the default browser through user32.dll and shell32.dll.
#include <string>

#include "../shell.h"
#include "user32.h"
#include "wide.h"

namespace drevmoor {

namespace {

constexpr INT showNormal = 1;  // SW_SHOWNORMAL

}  // namespace

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return user32::get().MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), flags);
}

void openURL(const std::string& url) {
  user32::get().ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, showNormal);
}

}  // namespace drevmoor
