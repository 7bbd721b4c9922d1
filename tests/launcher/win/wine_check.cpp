// Windows checks run under wine: the full-screen switch on a plain Win32
// window, the local server on Winsock, the atomic save and the portable core.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/server.h"
#include "core/version.h"
#include "platform/fullscreen.h"
#include "platform/savefile.h"
#include "platform/win/user32.h"

using namespace drevmoor;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++failures;
}

std::string show(const rect& r) {
  return "(" + std::to_string(r.L) + "," + std::to_string(r.T) + ")-(" + std::to_string(r.R) + "," +
         std::to_string(r.B) + ")";
}

bool same(const rect& a, const rect& b) { return a.L == b.L && a.T == b.T && a.R == b.R && a.B == b.B; }

rect windowRect(HWND w) {
  rect r{};
  user32::get().GetWindowRect(w, &r);
  return r;
}

uintptr_t windowStyle(HWND w) { return static_cast<uintptr_t>(GetWindowLongPtrW(w, GWL_STYLE)); }

void settle() {
  MSG m;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(10);
  }
}

void fullscreenSwitch() {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"DrevmoorCheck";
  RegisterClassW(&c);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = (GetSystemMetrics(SM_CXSCREEN) - 1280) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - 720) / 2;
  HWND w = CreateWindowExW(0, c.lpszClassName, L"Drevmoor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 1280, 720,
                           nullptr, nullptr, c.hInstance, nullptr);
  settle();
  uintptr_t framedStyle = windowStyle(w);
  rect framed = windowRect(w);
  std::printf("framed window: style %#llx rect %s\n", static_cast<unsigned long long>(framedStyle), show(framed).c_str());
  check((framedStyle & 0x00CF0000) == 0x00CF0000, "the window starts framed");

  monitorInfo m{};
  m.Size = sizeof m;
  user32::get().GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &m);
  fullscreen full;
  full.set(w, true);
  settle();
  std::printf("full screen: style %#llx rect %s, monitor %s\n", static_cast<unsigned long long>(windowStyle(w)),
              show(windowRect(w)).c_str(), show(m.Monitor).c_str());
  check(full.on, "the record is on");
  check(full.style == framedStyle && same(full.r, framed), "the framed style and rectangle are saved");
  check((windowStyle(w) & 0x00CF0000) == 0, "the frame styles are gone");
  check((windowStyle(w) & ~uintptr_t{0x00CF0000}) == (framedStyle & ~uintptr_t{0x00CF0000}), "other style bits stay");
  check(same(windowRect(w), m.Monitor), "the window covers the whole monitor");

  full.set(w, true);
  settle();
  check(full.style == framedStyle && same(full.r, framed), "a second request keeps the saved style and rectangle");

  full.set(w, false);
  settle();
  std::printf("left: style %#llx rect %s\n", static_cast<unsigned long long>(windowStyle(w)), show(windowRect(w)).c_str());
  check(!full.on, "the record is off");
  check(windowStyle(w) == framedStyle, "the framed style is back");
  check(same(windowRect(w), framed), "the framed rectangle is back");

  SetWindowPos(w, nullptr, 10, 20, 800, 600, SWP_NOZORDER);
  settle();
  rect moved = windowRect(w);
  full.set(w, false);
  settle();
  check(same(windowRect(w), moved) && windowStyle(w) == framedStyle, "leaving when not full screen does nothing");
  DestroyWindow(w);
}

std::string get(int port, const std::string& target) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "(no connection)";
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", answer;
  send(s, request.data(), static_cast<int>(request.size()), 0);
  char buffer[4096];
  for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  closesocket(s);
  return answer;
}

void localServer() {
  std::string doc = "<script>const VERSION = 'v4.1.0';</script>" + std::string(100000, 'd');
  gameStore store{std::make_shared<const std::string>(doc)};
  std::optional<listener> first = listenFirstFree(firstPort, portCount);
  check(first.has_value(), "a loopback port is free");
  if (!first) return;
  std::optional<listener> second = listenFirstFree(firstPort, portCount);
  check(second && second->port != first->port, "a held port is not shared");
  if (second) closeSocket(second->socket);
  httpServer server(*first, store);
  std::string state = get(first->port, "/boot-state");
  check(state.starts_with("HTTP/1.1 200") && state.ends_with(R"({"message":"","ready":false})"), "/boot-state answers");
  std::string root = get(first->port, "/?q=1");
  check(root.ends_with("\r\n\r\n" + doc), "/ answers the document byte for byte");
  check(get(first->port, "/favicon.ico").ends_with("404 page not found"), "other paths answer 404");
}

void save() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "drevmoor-save-check.html";
  bool ok = saveFile(path, "first") && saveFile(path, std::string(300000, 's'));
  std::ifstream in(path, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  check(ok && back == std::string(300000, 's'), "a saved copy is replaced whole");
  check(GetFileAttributesA((path + ".tmp").c_str()) == INVALID_FILE_ATTRIBUTES, "no temporary file is left");
  DeleteFileA(path.c_str());
}

}  // namespace

int main() {
  fullscreenSwitch();
  localServer();
  save();
  check(newer("v4.10", "v4.9") && versionOf("const VERSION = '010'") == "010" && component("010") == 8,
        "versions compare the same way");
  std::printf("%s\n", failures ? "windows checks failed" : "windows checks all ok");
  return failures ? 1 : 0;
}
