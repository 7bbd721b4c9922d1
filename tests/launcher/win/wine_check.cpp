// Windows checks run under wine: the full-screen switch on a plain Win32
// window, the local server on Winsock (deadlines, limits and refusals too), the
// atomic save and the portable core.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/server.h"
#include "core/version.h"
#include "platform/fullscreen.h"
#include "platform/savefile.h"
#include "platform/win/user32.h"

using namespace drevmoor;

namespace {

// Counted by check; main turns any count above zero into exit status 1.
int failures = 0;

// Prints one ok/FAIL line per expectation and carries on, so a single run reports every failing
// check.
void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++failures;
}

std::string show(const rect& r) {
  return "(" + std::to_string(r.L) + "," + std::to_string(r.T) + ")-(" + std::to_string(r.R) + "," +
         std::to_string(r.B) + ")";
}

// Compares all four edges, so a window that moved but kept its size is not the same.
bool same(const rect& a, const rect& b) { return a.L == b.L && a.T == b.T && a.R == b.R && a.B == b.B; }

rect windowRect(HWND w) {
  rect r{};
  user32::get().GetWindowRect(w, &r);
  return r;
}

uintptr_t windowStyle(HWND w) { return static_cast<uintptr_t>(GetWindowLongPtrW(w, GWL_STYLE)); }

// Dispatches pending messages in 20 rounds about 10 ms apart, roughly 200 ms. This lets a style or
// position change take effect before the window is read back.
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
  // Centres a 1280 x 720 window on the primary screen, the same framed place the Linux test
  // expects.
  int x = (GetSystemMetrics(SM_CXSCREEN) - 1280) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - 720) / 2;
  HWND w = CreateWindowExW(0, c.lpszClassName, L"Drevmoor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 1280, 720,
                           nullptr, nullptr, c.hInstance, nullptr);
  settle();
  uintptr_t framedStyle = windowStyle(w);
  rect framed = windowRect(w);
  std::printf("framed window: style %#llx rect %s\n", static_cast<unsigned long long>(framedStyle), show(framed).c_str());
  // Every bit of the mask must be set at first. The later checks need them present so their
  // removal can be seen.
  check((framedStyle & 0x00CF0000) == 0x00CF0000, "the window starts framed");

  monitorInfo m{};
  // Size must be set before GetMonitorInfoW fills the structure.
  m.Size = sizeof m;
  user32::get().GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &m);
  fullscreen full;
  full.set(w, true);
  settle();
  std::printf("full screen: style %#llx rect %s, monitor %s\n", static_cast<unsigned long long>(windowStyle(w)),
              show(windowRect(w)).c_str(), show(m.Monitor).c_str());
  check(full.on, "the record is on");
  // set keeps the style and rectangle the window had before going full screen; these are what
  // leaving restores.
  check(full.style == framedStyle && same(full.r, framed), "the framed style and rectangle are saved");
  check((windowStyle(w) & 0x00CF0000) == 0, "the frame styles are gone");
  check((windowStyle(w) & ~uintptr_t{0x00CF0000}) == (framedStyle & ~uintptr_t{0x00CF0000}), "other style bits stay");
  check(same(windowRect(w), m.Monitor), "the window covers the whole monitor");

  // A second request while already full screen must not overwrite the saved framed values with the
  // full-screen ones. Otherwise leaving would restore a full-screen window.
  full.set(w, true);
  settle();
  check(full.style == framedStyle && same(full.r, framed), "a second request keeps the saved style and rectangle");

  full.set(w, false);
  settle();
  std::printf("left: style %#llx rect %s\n", static_cast<unsigned long long>(windowStyle(w)), show(windowRect(w)).c_str());
  check(!full.on, "the record is off");
  check(windowStyle(w) == framedStyle, "the framed style is back");
  check(same(windowRect(w), framed), "the framed rectangle is back");

  // Moves the window while it is framed, so a stale saved rectangle would show if set(w, false)
  // acted while off.
  SetWindowPos(w, nullptr, 10, 20, 800, 600, SWP_NOZORDER);
  settle();
  rect moved = windowRect(w);
  full.set(w, false);
  settle();
  check(same(windowRect(w), moved) && windowStyle(w) == framedStyle, "leaving when not full screen does nothing");
  DestroyWindow(w);
}

// Returns INVALID_SOCKET when nothing listens on the loopback port. The 20000 ms receive limit
// keeps readToEnd from blocking forever.
SOCKET connectTo(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  DWORD limit = 20000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  return s;
}

// What came back until the server closed the connection in order; "(reset)" or
// "(open)" appended when it was reset or still open after 20 s.
std::string readToEnd(SOCKET s) {
  std::string answer;
  char buffer[4096];
  int n;
  while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
  // WSAETIMEDOUT comes from the receive limit set in connectTo, so the connection was still open.
  if (n < 0) answer += WSAGetLastError() == WSAETIMEDOUT ? "(open)" : "(reset)";
  return answer;
}

// The whole request goes out in one send, and the answer is read until the server ends the
// connection.
std::string roundTrip(int port, const std::string& request) {
  SOCKET s = connectTo(port);
  if (s == INVALID_SOCKET) return "(no connection)";
  send(s, request.data(), static_cast<int>(request.size()), 0);
  std::string answer = readToEnd(s);
  closesocket(s);
  return answer;
}

std::string get(int port, const std::string& target, const std::string& host = "") {
  std::string named = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
  // Connection: close makes the server end the connection after answering, so readToEnd returns
  // without waiting out the limit.
  return roundTrip(port, "GET " + target + " HTTP/1.1\r\nHost: " + named + "\r\nConnection: close\r\n\r\n");
}

bool waitAnswered(int port) {
  // Up to 50 tries with 100 ms after each failed one, about 5 seconds in all.
  for (int i = 0; i < 50; ++i, Sleep(100))
    if (get(port, "/boot-state").starts_with("HTTP/1.1 200")) return true;
  return false;
}

void localServer() {
  // The 100000 bytes after the script make the document larger than one receive buffer, so the
  // byte-for-byte check spans many reads.
  std::string doc = "<script>const VERSION = 'v4.1.0';</script>" + std::string(100000, 'd');
  gameStore store{std::make_shared<const std::string>(doc)};
  std::optional<listener> first = listenFirstFree(firstPort, portCount);
  check(first.has_value(), "a loopback port is free");
  if (!first) return;
  std::optional<listener> second = listenFirstFree(firstPort, portCount);
  // The first listener is still held, so the second search must settle on a different port.
  check(second && second->port != first->port, "a held port is not shared");
  if (second) closeSocket(second->socket);
  int port = first->port;
  // Two short deadlines replace the launcher's own, so the slow-client checks below end within
  // seconds.
  httpServer server(*first, store, {}, {std::chrono::seconds(1), std::chrono::seconds(2)});
  std::string state = get(port, "/boot-state");
  check(state.starts_with("HTTP/1.1 200") && state.ends_with(R"({"message":"","ready":false})"), "/boot-state answers");
  // The query string is ignored when choosing the path, so this is answered as /.
  std::string root = get(port, "/?q=1");
  check(root.ends_with("\r\n\r\n" + doc), "/ answers the document byte for byte");
  check(get(port, "/favicon.ico").ends_with("404 page not found"), "other paths answer 404");
  check(get(port, "/", "attacker.example:" + std::to_string(port)).starts_with("HTTP/1.1 421 "),
        "a foreign Host is refused");
  check(roundTrip(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Length: -1\r\n\r\n")
            .starts_with("HTTP/1.1 400 "),
        "a negative Content-Length answers 400");

  // The request has no Host line and still expects 431, so a header of about 70000 bytes is
  // refused for its size. It is repeated 50 times because a reset before the answer is fully read
  // shows as "(reset)" and fails ends_with.
  std::string oversized = "GET / HTTP/1.1\r\nX-Filler: " + std::string(70000, 'f') + "\r\n\r\n";
  int whole = 0;
  for (int i = 0; i < 50; ++i) {
    std::string answer = roundTrip(port, oversized);
    whole += answer.starts_with("HTTP/1.1 431 ") && answer.ends_with("Request Header Fields Too Large");
  }
  check(whole == 50, "every 431 arrives whole (" + std::to_string(whole) + " of 50)");

  // idle sends nothing. unfinished sends a head without its closing blank line, so neither request
  // is ever complete.
  SOCKET idle = connectTo(port), unfinished = connectTo(port);
  std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  send(unfinished, head.data(), static_cast<int>(head.size()), 0);
  // Answered while both slow clients are still open, so they do not hold up other connections.
  check(get(port, "/boot-state").starts_with("HTTP/1.1 200"), "a request is answered beside slow clients");
  check(readToEnd(unfinished).starts_with("HTTP/1.1 408 "), "an unfinished head is cut off at its deadline");
  // An idle connection must be closed in order with no bytes, not left open ("(open)") or reset
  // ("(reset)").
  check(readToEnd(idle).empty(), "an idle connection is closed at its deadline");
  closesocket(idle);
  closesocket(unfinished);

  // The limit with the launcher's own deadlines, long enough for every connection to be busy.
  {
    std::optional<listener> another = listenFirstFree(firstPort, portCount);
    check(another.has_value(), "another loopback port is free");
    if (!another) return;
    // No deadlines are passed here, so this server uses its default ones.
    httpServer limited(*another, store);
    std::vector<SOCKET> many;
    std::string begun = "GET / HTTP/1.1\r\n";
    // Each of the 400 connections sends an incomplete head and stays open, trying to keep every
    // connection the server will serve busy.
    for (int i = 0; i < 400; ++i) {
      many.push_back(connectTo(another->port));
      send(many.back(), begun.data(), static_cast<int>(begun.size()), 0);
    }
    Sleep(500);
    int busy = 0;
    u_long waiting = 0;
    for (SOCKET s : many) {
      // Only sockets with bytes already waiting are read; these are the ones the server has
      // answered. The rest are still held as busy and are closed unread, since reading them would
      // wait out the 20 s limit each.
      if (ioctlsocket(s, FIONREAD, &waiting) == 0 && waiting > 0) busy += readToEnd(s).starts_with("HTTP/1.1 503 ");
      closesocket(s);
    }
    // Some but not all must be refused. All 400 refused would mean no busy connection was kept,
    // and none refused would mean there is no limit.
    check(busy > 0 && busy < 400,
          "connections beyond the limit of busy ones are answered 503 (" + std::to_string(busy) + " of 400)");
    check(waitAnswered(another->port), "requests are answered after the busy ones are closed");
  }
}

void save() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "drevmoor-save-check.html";
  // The second, much larger save must replace the first entirely, with nothing of "first" left
  // around it.
  bool ok = saveFile(path, "first") && saveFile(path, std::string(300000, 's'));
  std::ifstream in(path, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  check(ok && back == std::string(300000, 's'), "a saved copy is replaced whole");
  check(GetFileAttributesA((path + ".tmp").c_str()) == INVALID_FILE_ATTRIBUTES, "no temporary file is left");

  // A temporary copy left by a killed run goes; one another writer holds stays.
  std::ofstream(path + ".tmp") << "partial";
  removeStaleTemporary(path);
  check(GetFileAttributesA((path + ".tmp").c_str()) == INVALID_FILE_ATTRIBUTES, "a stale temporary file is removed");
  // Share mode 0 opens the temporary file exclusively, as a writer still working on it would.
  HANDLE held = CreateFileA((path + ".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  removeStaleTemporary(path);
  check(GetFileAttributesA((path + ".tmp").c_str()) != INVALID_FILE_ATTRIBUTES, "a temporary file being written stays");
  CloseHandle(held);
  DeleteFileA((path + ".tmp").c_str());
  DeleteFileA(path.c_str());
}

}  // namespace

int main() {
  fullscreenSwitch();
  localServer();
  save();
  // The same version results as the portable tests, checked again in this Windows build.
  check(newer("v4.10", "v4.9") && versionOf("const VERSION = '010'") == "010" && component("010") == 8,
        "versions compare the same way");
  std::printf("%s\n", failures ? "windows checks failed" : "windows checks all ok");
  return failures ? 1 : 0;
}
