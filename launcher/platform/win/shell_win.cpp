// Message boxes and the default browser through user32.dll and shell32.dll.
#include <string>

#include "../shell.h"
#include "user32.h"

namespace drevmoor {

namespace {

constexpr INT showNormal = 1;  // SW_SHOWNORMAL

std::wstring wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return user32::get().MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), flags);
}

void openURL(const std::string& url) {
  user32::get().ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, showNormal);
}

}  // namespace drevmoor
