// The Windows user-interface and shell calls, loaded by name at run time from
// user32.dll and shell32.dll.
#pragma once

#include <windows.h>

#include "../fullscreen.h"

namespace drevmoor {

// Laid out as the Windows MONITORINFO.
struct monitorInfo {
  uint32_t Size;
  rect Monitor;
  rect Work;
  uint32_t Flags;
};

struct user32 {
  LONG_PTR(WINAPI* GetWindowLongPtrW)(HWND, int);
  LONG_PTR(WINAPI* SetWindowLongPtrW)(HWND, int, LONG_PTR);
  BOOL(WINAPI* GetWindowRect)(HWND, rect*);
  HMONITOR(WINAPI* MonitorFromWindow)(HWND, DWORD);
  BOOL(WINAPI* GetMonitorInfoW)(HMONITOR, monitorInfo*);
  BOOL(WINAPI* SetWindowPos)(HWND, HWND, int, int, int, int, UINT);
  int(WINAPI* MessageBoxW)(HWND, LPCWSTR, LPCWSTR, UINT);
  HINSTANCE(WINAPI* ShellExecuteW)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

  // Loaded once, on first use.
  static const user32& get();
};

}  // namespace drevmoor
