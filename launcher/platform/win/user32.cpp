// Loads the window and shell functions by name.
#include "user32.h"

namespace drevmoor {

namespace {

template <class F>
void load(HMODULE dll, const char* name, F& f) {
  // GetProcAddress returns null for a name it cannot find, so that entry is left a null pointer;
  // the cast goes through void* to reach the typed function pointer.
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

const user32& user32::get() {
  // A function-local static, so the lambda runs once on the first call and the language makes that
  // initialisation thread-safe; neither library is freed here, so the loaded pointers stay usable.
  static const user32 calls = [] {
    user32 u{};
    HMODULE ui = LoadLibraryW(L"user32.dll"), shell = LoadLibraryW(L"shell32.dll");
    load(ui, "GetWindowLongPtrW", u.GetWindowLongPtrW);
    load(ui, "SetWindowLongPtrW", u.SetWindowLongPtrW);
    load(ui, "GetWindowRect", u.GetWindowRect);
    load(ui, "MonitorFromWindow", u.MonitorFromWindow);
    load(ui, "GetMonitorInfoW", u.GetMonitorInfoW);
    load(ui, "SetWindowPos", u.SetWindowPos);
    load(ui, "MessageBoxW", u.MessageBoxW);
    load(shell, "ShellExecuteW", u.ShellExecuteW);
    return u;
  }();
  return calls;
}

}  // namespace drevmoor
