// Borderless full screen for a Win32 window: frame styles taken away and the
// window stretched over its monitor's full rectangle, then put back exactly.
#include "../fullscreen.h"
#include "user32.h"

namespace drevmoor {

namespace {

constexpr int styleIndex = -16;                 // GWL_STYLE
constexpr DWORD nearestMonitor = 2;             // MONITOR_DEFAULTTONEAREST
constexpr uintptr_t frameStyles = 0x00CF0000;   // WS_OVERLAPPEDWINDOW
constexpr UINT toTop = 0x220;                   // SWP_FRAMECHANGED | SWP_NOOWNERZORDER
constexpr UINT inPlace = 0x224;                 // ... | SWP_NOZORDER

}  // namespace

void fullscreen::set(void* handle, bool full) {
  if (full == on) return;
  const user32& u = user32::get();
  HWND window = static_cast<HWND>(handle);
  if (full) {
    style = static_cast<uintptr_t>(u.GetWindowLongPtrW(window, styleIndex));
    u.GetWindowRect(window, &r);
    monitorInfo m{};
    m.Size = sizeof m;
    u.GetMonitorInfoW(u.MonitorFromWindow(window, nearestMonitor), &m);
    u.SetWindowLongPtrW(window, styleIndex, static_cast<LONG_PTR>(style & ~frameStyles));
    u.SetWindowPos(window, nullptr, m.Monitor.L, m.Monitor.T, m.Monitor.R - m.Monitor.L, m.Monitor.B - m.Monitor.T,
                   toTop);
  } else {
    u.SetWindowLongPtrW(window, styleIndex, static_cast<LONG_PTR>(style));
    u.SetWindowPos(window, nullptr, r.L, r.T, r.R - r.L, r.B - r.T, inPlace);
  }
  on = full;
}

}  // namespace drevmoor
